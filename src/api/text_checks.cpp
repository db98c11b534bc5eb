#include "api/text_checks.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "util/text_limits.h"

namespace api {

namespace {

namespace lim = util::limits;

using Field = std::pair<std::string_view, const util::TextLimit&>;

util::Status firstOver(std::initializer_list<Field> fields) {
  for (const auto& [text, limit] : fields)
    if (auto st = util::checkLength(text, limit); !st) return st;
  return {};
}

// A measurement typed into a cell: a number, or a short mark.
constexpr util::TextLimit kCell{"Значение в ячейке", 50};

}  // namespace

util::Status checkTexts(const store::Product& p) {
  return firstOver({{p.Name, lim::kProductName}, {p.DrawingNo, lim::kDrawingNo}});
}

util::Status checkTexts(const store::Operation& o) {
  return firstOver({{o.Name, lim::kOperationName}, {o.Workshop, lim::kWorkshop}});
}

util::Status checkTexts(const store::Characteristic& c) {
  return firstOver(
      {{c.Name, lim::kCharacteristicName}, {c.Unit, lim::kUnit}, {c.Number.value_or(""), lim::kCharacteristicNumber}});
}

util::Status checkTexts(const store::Instrument& i) {
  return firstOver({{i.Designation, lim::kInstrumentDesignation},
                    {i.Kind, lim::kInstrumentKind},
                    {i.Unit, lim::kUnit},
                    {i.Note, lim::kInstrumentNote}});
}

util::Status checkTexts(const store::User& u) { return firstOver({{u.Name, lim::kUserName}}); }

util::Status checkTexts(const store::SessionEvent& e) {
  return firstOver({{e.EventType, lim::kEventType}, {e.Comment, lim::kEventComment}, {e.CreatedBy, lim::kUserName}});
}

util::Status checkTexts(const DraftRequest& d) {
  if (auto st = util::checkLength(d.batchNo, lim::kBatchNo); !st) return st;
  for (const std::string& cell : d.cells)
    if (auto st = util::checkLength(cell, kCell); !st) return st;
  return {};
}

util::Status checkTexts(const ProtocolRequest& p) {
  return firstOver({{p.protocolNo, lim::kProtocolNo},
                    {p.workshop, lim::kWorkshop},
                    {p.paramName, lim::kParamName},
                    {p.partName, lim::kPartName},
                    {p.operatorName, lim::kOperator},
                    {p.batchNo, lim::kBatchNo}});
}

util::Status checkTexts(const VoidRequest& v) { return firstOver({{v.reason, lim::kVoidReason}}); }

}  // namespace api

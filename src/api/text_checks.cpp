#include "api/text_checks.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "util/text_limits.h"

namespace api {

namespace {

namespace lim = util::limits;

using Field = std::pair<std::string_view, const util::TextLimit&>;

util::Status FirstOver(std::initializer_list<Field> fields) {
  for (const auto& [text, limit] : fields)
    if (auto st = util::CheckLength(text, limit); !st) return st;
  return {};
}

// A measurement typed into a cell: a number, or a short mark.
constexpr util::TextLimit kCell{"Значение в ячейке", 50};

}  // namespace

util::Status CheckTexts(const store::Product& p) {
  return FirstOver({{p.Name, lim::kProductName}, {p.DrawingNo, lim::kDrawingNo}});
}

util::Status CheckTexts(const store::Operation& o) {
  return FirstOver({{o.Name, lim::kOperationName}, {o.Workshop, lim::kWorkshop}});
}

util::Status CheckTexts(const store::Characteristic& c) {
  return FirstOver(
      {{c.Name, lim::kCharacteristicName}, {c.Unit, lim::kUnit}, {c.Number.value_or(""), lim::kCharacteristicNumber}});
}

util::Status CheckTexts(const store::Instrument& i) {
  return FirstOver({{i.Designation, lim::kInstrumentDesignation},
                    {i.Kind, lim::kInstrumentKind},
                    {i.Unit, lim::kUnit},
                    {i.Note, lim::kInstrumentNote}});
}

util::Status CheckTexts(const store::User& u) { return FirstOver({{u.Name, lim::kUserName}}); }

util::Status CheckTexts(const store::SessionEvent& e) {
  return FirstOver({{e.EventType, lim::kEventType}, {e.Comment, lim::kEventComment}, {e.CreatedBy, lim::kUserName}});
}

util::Status CheckTexts(const DraftRequest& d) {
  if (auto st = util::CheckLength(d.BatchNo, lim::kBatchNo); !st) return st;
  for (const std::string& cell : d.Cells)
    if (auto st = util::CheckLength(cell, kCell); !st) return st;
  return {};
}

util::Status CheckTexts(const ProtocolRequest& p) {
  return FirstOver({{p.ProtocolNo, lim::kProtocolNo},
                    {p.Workshop, lim::kWorkshop},
                    {p.ParamName, lim::kParamName},
                    {p.PartName, lim::kPartName},
                    {p.OperatorName, lim::kOperator},
                    {p.BatchNo, lim::kBatchNo}});
}

util::Status CheckTexts(const VoidRequest& v) { return FirstOver({{v.Reason, lim::kVoidReason}}); }

}  // namespace api

#include "api/baselines.h"

#include <vector>

#include "api/answer.h"
#include "api/audit.h"
#include "api/baseline_json.h"
#include "api/catalog.h"
#include "compute/analysis.h"
#include "compute/baseline.h"
#include "util/format.h"
#include "util/text_limits.h"
#include "util/utf8.h"

namespace api {

namespace {

constexpr size_t kMinReasonChars = 5;
constexpr util::TextLimit kReasonLimit{"Причина", 1000};

// The trimmed reason, or none when it is shorter than the minimum.
std::optional<std::string> reasonOf(std::string_view sent) {
  std::string reason = util::trimSpace(sent);
  if (util::utf8Length(reason) < kMinReasonChars) return std::nullopt;
  return reason;
}

std::optional<int64_t> idOrAnswer(http::ResponseWriter& w, const http::Request& r) {
  auto id = pathID(r);
  if (!id) writeError(w, 400, kBadIDText);
  return id;
}

// The first text over its limit among the reasons, or none.
std::optional<std::string> overLimit(const BaselineRequest& req) {
  if (auto st = util::checkLength(req.Reason, kReasonLimit); !st) return st.error().message();
  for (const store::ExcludedPoint& p : req.Excluded) {
    if (auto st = util::checkLength(p.Reason, kReasonLimit); !st) return st.error().message();
  }
  if (auto st = util::checkLength(req.Source, util::limits::kProtocolNo); !st) return st.error().message();
  return std::nullopt;
}

std::string createdDetails(const store::Characteristic& c, const store::Baseline& b) {
  std::string out = util::format("зафиксированы границы характеристики «%s»: карта %s, точек %d", c.Name, b.ChartType,
                                 b.Points);
  if (!b.Excluded.empty()) {
    out += "; исключены:";
    for (size_t i = 0; i < b.Excluded.size(); ++i) {
      out += util::format("%s точка %d — %s", i == 0 ? "" : ";", b.Excluded[i].Index + 1, b.Excluded[i].Reason);
    }
  }
  out += "; причина: " + b.Reason;
  return out;
}

}  // namespace

void Baselines::registerRoutes(Routes& router) {
  registerMethods<Baselines>(router, shared_from_this(),
                             {
                                 {"POST /api/characteristics/{id}/baselines", Access::Engineer, &Baselines::Create},
                                 {"GET /api/characteristics/{id}/baselines", Access::SignedIn, &Baselines::List},
                                 {"POST /api/baselines/{id}/retire", Access::Engineer, &Baselines::Retire},
                             });
}

void Baselines::Create(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  BaselineRequest req;
  if (!decodeBody(w, r, [&req](const Json& v) { return decode(v, req); })) return;
  auto reason = reasonOf(req.Reason);
  if (!reason) return writeError(w, 422, kBaselineReasonText);
  req.Reason = *reason;
  std::vector<int64_t> excluded;
  for (store::ExcludedPoint& p : req.Excluded) {
    p.Reason = util::trimSpace(p.Reason);
    if (p.Reason.empty()) return writeError(w, 422, util::format(kExcludedReasonFormat, p.Index + 1));
    excluded.push_back(p.Index);
  }
  req.Source = util::trimSpace(req.Source);
  if (auto fault = overLimit(req)) return writeError(w, 422, *fault);

  auto ch = store_.GetCharacteristic(*id);
  if (!ch) return writeStoreErr(w, ch.error());
  const std::string chart = store::suggestedChart(*ch);
  if (req.Data.chartType != chart) {
    return writeError(w, 422, util::format(kBaselineChartTypeFormat, chart, req.Data.chartType));
  }
  auto figures = compute::FreezeLimits(ChartInputOf(req.Data), excluded);
  if (!figures) return writeError(w, 422, figures.error().message());
  if (compute::IsVariableChart(chart) && figures->SubgroupSize != ch->SubgroupSize) {
    return writeError(w, 422, util::format(kBaselineSubgroupFormat, figures->SubgroupSize, ch->SubgroupSize));
  }

  store::Baseline b;
  b.CharacteristicID = *id;
  b.CreatedBy = actorName(r);
  b.Reason = std::move(req.Reason);
  b.Points = figures->Points;
  b.ChartType = chart;
  b.SubgroupSize = chart == compute::kChartNP || compute::IsVariableChart(chart) ? figures->SubgroupSize
                                                                                 : ch->SubgroupSize;
  b.CL = figures->CL;
  b.Sigma = figures->Sigma;
  b.UCL = figures->UCL;
  b.LCL = figures->LCL;
  b.CLR = figures->CLR;
  b.UCLR = figures->UCLR;
  b.LCLR = figures->LCLR;
  b.Excluded = std::move(req.Excluded);
  b.Source = req.Source.empty() ? std::string(kDraftSource) : std::move(req.Source);
  auto created = store_.CreateBaseline(b, auditEntry(r, kActCreate, kBaselineEntity, 0, createdDetails(*ch, b)));
  if (!created) return writeStoreErr(w, created.error());
  writeJSON(w, 201, encode(*created));
}

void Baselines::List(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  if (auto ch = store_.GetCharacteristic(*id); !ch) return writeStoreErr(w, ch.error());
  listJSON(w, store_.ListBaselines(*id), [](const store::Baseline& b) { return encode(b); });
}

void Baselines::Retire(http::ResponseWriter& w, http::Request& r) {
  auto id = idOrAnswer(w, r);
  if (!id) return;
  RetireRequest req;
  if (!decodeBody(w, r, [&req](const Json& v) { return decode(v, req); })) return;
  auto reason = reasonOf(req.Reason);
  if (!reason) return writeError(w, 422, kRetireReasonText);
  if (auto st = util::checkLength(*reason, kReasonLimit); !st) return writeError(w, 422, st.error().message());
  const std::string details = util::format("снята фиксация границ (база № %d); причина: %s", *id, *reason);
  auto retired = store_.RetireBaseline(*id, actorName(r), *reason,
                                       auditEntry(r, kActUpdate, kBaselineEntity, *id, details));
  if (!retired) return writeStoreErr(w, retired.error());
  writeJSON(w, 200, encode(*retired));
}

}  // namespace api

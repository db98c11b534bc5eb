/*
 * Handles creating, listing and retiring baselines. Create first trims and checks the reasons and
 * the source. It then loads the characteristic and requires the request's chart type to equal the
 * characteristic's suggested chart. Next it freezes the limits with compute::FreezeLimits over the
 * data, leaving out the excluded positions. Finally it stores the baseline with an audit entry
 * whose details list the exclusions. Retire checks its reason and passes the id, the actor and the
 * reason to the store, which returns the retired record that is sent back.
 */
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
std::optional<std::string> ReasonOf(std::string_view sent) {
  // The length is counted in UTF-8 characters, not bytes, so a five-letter Cyrillic reason (ten
  // bytes) passes, while "  ab  " trims to two characters and fails.
  std::string reason = util::TrimSpace(sent);
  if (util::Utf8Length(reason) < kMinReasonChars) return std::nullopt;
  return reason;
}

// Writes the 400 itself, so callers only need to return when the result is empty.
std::optional<int64_t> IdOrAnswer(http::ResponseWriter& w, const http::Request& r) {
  auto id = PathID(r);
  if (!id) WriteError(w, 400, kBadIDText);
  return id;
}

// The first text over its limit among the reasons, or none.
std::optional<std::string> OverLimit(const BaselineRequest& req) {
  // Checks the main reason first, then each exclusion's reason, then the source against the
  // protocol-number limit, and returns the first failure's message.
  if (auto st = util::CheckLength(req.Reason, kReasonLimit); !st) return st.error().message();
  for (const store::ExcludedPoint& p : req.Excluded) {
    if (auto st = util::CheckLength(p.Reason, kReasonLimit); !st) return st.error().message();
  }
  if (auto st = util::CheckLength(req.Source, util::limits::kProtocolNo); !st) return st.error().message();
  return std::nullopt;
}

// Excluded indices are zero-based in the request but shown one-based, so index 0 is written as
// point 1. Only the first item has no leading ";".
std::string CreatedDetails(const store::Characteristic& c, const store::Baseline& b) {
  std::string out = util::Format("зафиксированы границы характеристики «%s»: карта %s, точек %d", c.Name, b.ChartType,
                                 b.Points);
  if (!b.Excluded.empty()) {
    out += "; исключены:";
    for (size_t i = 0; i < b.Excluded.size(); ++i) {
      out += util::Format("%s точка %d — %s", i == 0 ? "" : ";", b.Excluded[i].Index + 1, b.Excluded[i].Reason);
    }
  }
  out += "; причина: " + b.Reason;
  return out;
}

}  // namespace

void Baselines::RegisterRoutes(Routes& router) {
  RegisterMethods<Baselines>(router, shared_from_this(),
                             {
                                 {"POST /api/characteristics/{id}/baselines", Access::Engineer, &Baselines::Create},
                                 {"GET /api/characteristics/{id}/baselines", Access::SignedIn, &Baselines::List},
                                 {"POST /api/baselines/{id}/retire", Access::Engineer, &Baselines::Retire},
                             });
}

void Baselines::Create(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  BaselineRequest req;
  // DecodeBody writes its own 400 when the body is bad.
  if (!DecodeBody(w, r, [&req](const Json& v) { return Decode(v, req); })) return;
  auto reason = ReasonOf(req.Reason);
  if (!reason) return WriteError(w, 422, kBaselineReasonText);
  // The trimmed reason replaces the one sent, so the stored and audited reason carries no
  // surrounding spaces.
  req.Reason = *reason;
  std::vector<int64_t> excluded;
  for (store::ExcludedPoint& p : req.Excluded) {
    p.Reason = util::TrimSpace(p.Reason);
    // Index + 1 keeps the message's numbering in line with CreatedDetails.
    if (p.Reason.empty()) return WriteError(w, 422, util::Format(kExcludedReasonFormat, p.Index + 1));
    // Range and repetition of these positions are left to FreezeLimits; any refusal from it
    // becomes a 422 carrying its message.
    excluded.push_back(p.Index);
  }
  req.Source = util::TrimSpace(req.Source);
  // Lengths are checked only after trimming, so surrounding spaces do not count against the
  // limits.
  if (auto fault = OverLimit(req)) return WriteError(w, 422, *fault);

  auto ch = store_.GetCharacteristic(*id);
  if (!ch) return WriteStoreErr(w, ch.error());
  // The chart comes from the characteristic, not the request; a request naming another chart is
  // refused rather than frozen.
  const std::string chart = store::SuggestedChart(*ch);
  if (req.Data.ChartType != chart) {
    return WriteError(w, 422, util::Format(kBaselineChartTypeFormat, chart, req.Data.ChartType));
  }
  auto figures = compute::FreezeLimits(ChartInputOf(req.Data), excluded);
  if (!figures) return WriteError(w, 422, figures.error().message());
  // For variable charts the subgroup size found in the data must equal the characteristic's; data
  // in subgroups of 4 for a characteristic of 5 is refused.
  if (compute::IsVariableChart(chart) && figures->SubgroupSize != ch->SubgroupSize) {
    return WriteError(w, 422, util::Format(kBaselineSubgroupFormat, figures->SubgroupSize, ch->SubgroupSize));
  }

  store::Baseline b;
  b.CharacteristicID = *id;
  b.CreatedBy = ActorName(r);
  b.Reason = std::move(req.Reason);
  b.Points = figures->Points;
  b.ChartType = chart;
  // NP and variable charts record the subgroup size computed from the data (for variable charts it
  // equals the characteristic's, by the check above); the other attribute charts record the
  // characteristic's size.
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
  // A source that is empty after trimming is stored as kDraftSource.
  b.Source = req.Source.empty() ? std::string(kDraftSource) : std::move(req.Source);
  // The entity id is 0 because the baseline has no id until the store creates it.
  store::AuditEntry audit = AuditEntry(r, kActCreate, kBaselineEntity, 0, CreatedDetails(*ch, b));
  audit.Reason = b.Reason;
  auto created = store_.CreateBaseline(b, audit);
  if (!created) return WriteStoreErr(w, created.error());
  WriteJSON(w, 201, Encode(*created));
}

void Baselines::List(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  // The characteristic is read first so that a missing one answers 404 rather than an empty list.
  if (auto ch = store_.GetCharacteristic(*id); !ch) return WriteStoreErr(w, ch.error());
  ListJSON(w, store_.ListBaselines(*id), [](const store::Baseline& b) { return Encode(b); });
}

void Baselines::Retire(http::ResponseWriter& w, http::Request& r) {
  auto id = IdOrAnswer(w, r);
  if (!id) return;
  RetireRequest req;
  if (!DecodeBody(w, r, [&req](const Json& v) { return Decode(v, req); })) return;
  auto reason = ReasonOf(req.Reason);
  if (!reason) return WriteError(w, 422, kRetireReasonText);
  // Retire has no OverLimit pass, so the length of its single reason is checked here.
  if (auto st = util::CheckLength(*reason, kReasonLimit); !st) return WriteError(w, 422, st.error().message());
  const std::string details = util::Format("снята фиксация границ (база № %d); причина: %s", *id, *reason);
  store::AuditEntry audit = AuditEntry(r, kActUpdate, kBaselineEntity, *id, details);
  audit.Reason = *reason;
  auto retired = store_.RetireBaseline(*id, ActorName(r), *reason, audit);
  if (!retired) return WriteStoreErr(w, retired.error());
  WriteJSON(w, 200, Encode(*retired));
}

}  // namespace api

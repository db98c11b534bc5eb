#include "api/msa.h"

#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/msa_json.h"
#include "compute/analysis.h"
#include "conclusion/conclusion.h"
#include "conclusion/texts.h"
#include "refdata/cache.h"

namespace api {

namespace {

template <class Request>
bool ReadRequest(http::ResponseWriter& w, http::Request& r, Request& req) {
  if (!RequirePost(w, r)) return false;
  return DecodeBody(w, r, [&](const Json& v) { return Decode(v, req); });
}

}  // namespace

msa::VerdictThresholds GrrThresholds() {
  const refdata::GRRThresholds g = refdata::Load().Grr;
  return msa::ConfiguredThresholds(g.AcceptPct, g.ConditionalPct, g.MinNdc);
}

std::string GrrConclusion(const msa::GRRResult& result) {
  std::vector<std::string> parts;
  parts.push_back(conclusion::ForGRR({result.PctGRR, result.VerdictTV, result.NDCFloor, result.NDCOk,
                                      std::string(conclusion::text::kBaseTotalVariation)}));
  if (result.PctGRRTol) {
    parts.push_back(conclusion::ForGRR({*result.PctGRRTol, result.VerdictTol, result.NDCFloor, result.NDCOk,
                                        std::string(conclusion::text::kBaseTolerance)}));
  }
  return conclusion::Join(parts);
}

TolFromPair ToleranceFromPair(http::ResponseWriter& w, const std::optional<double>& usl,
                              const std::optional<double>& lsl) {
  if (usl && lsl) return {msa::Tolerance{*usl, *lsl}, true};
  if (!usl && !lsl) return {std::nullopt, true};
  WriteError(w, 422, kMsgTolerancePair);
  return {std::nullopt, false};
}

void MSAHandler(http::ResponseWriter& w, http::Request& r) {
  MSARequest req;
  if (!ReadRequest(w, r, req)) return;
  const bool crossed = req.Method == "ARM" || req.Method == "ANOVA";
  if (crossed && req.Data.empty()) {
    WriteError(w, 422, kMsgGRRNeedsData);
    return;
  }
  TolFromPair tol = ToleranceFromPair(w, req.Usl, req.Lsl);
  if (!tol.Ok) return;
  const msa::VerdictThresholds thresholds = GrrThresholds();

  if (crossed) {
    auto study = req.Method == "ARM" ? msa::ComputeARM(req.Data, tol.Tol) : msa::ComputeANOVA(req.Data, tol.Tol);
    if (!study) {
      WriteError(w, 422, study.error().message());
      return;
    }
    GRRResponse out{std::move(*study), std::move(req.OperatorNames), ""};
    out.Result.ApplyThresholds(thresholds);
    out.Conclusion = GrrConclusion(out.Result);
    WriteJSON(w, 200, Encode(out));
    return;
  }
  if (req.Method != "RANGE") {
    WriteError(w, 400, kMsgUnknownMethod);
    return;
  }
  auto study = msa::ComputeRange(req.A, req.B, tol.Tol);
  if (!study) {
    WriteError(w, 422, study.error().message());
    return;
  }
  RangeResponse out{std::move(*study), std::move(req.OperatorNames)};
  out.Result.ApplyThresholds(thresholds);
  WriteJSON(w, 200, Encode(out));
}

void BiasHandler(http::ResponseWriter& w, http::Request& r) {
  BiasRequest req;
  if (!ReadRequest(w, r, req)) return;
  TolFromPair tol = ToleranceFromPair(w, req.Usl, req.Lsl);
  if (!tol.Ok) return;
  auto study = msa::ComputeBias(req.Values, tol.Tol, req.Reference);
  if (!study) {
    WriteError(w, 422, study.error().message());
    return;
  }
  WriteJSON(w, 200, Encode(*study));
}

void LinearityHandler(http::ResponseWriter& w, http::Request& r) {
  LinearityRequest req;
  if (!ReadRequest(w, r, req)) return;
  auto study = msa::ComputeLinearity(req.Parts);
  if (!study) {
    WriteError(w, 422, study.error().message());
    return;
  }
  WriteJSON(w, 200, Encode(*study));
}

void Type1Handler(http::ResponseWriter& w, http::Request& r) {
  Type1Request req;
  if (!ReadRequest(w, r, req)) return;
  if (!req.Usl || !req.Lsl) {
    WriteError(w, 422, kMsgType1NeedsTolerance);
    return;
  }
  auto study = msa::ComputeType1(req.Values, req.Reference, *req.Usl, *req.Lsl, req.K, req.L);
  if (!study) {
    WriteError(w, 422, study.error().message());
    return;
  }
  WriteJSON(w, 200, Encode(*study));
}

void StabilityHandler(http::ResponseWriter& w, http::Request& r) {
  StabilityRequest req;
  if (!ReadRequest(w, r, req)) return;
  const std::string ruleSet(compute::RuleSetName(refdata::Load().RuleSet));
  auto study = msa::ComputeStability(req.Groups, req.Reference, ruleSet);
  if (!study) {
    WriteError(w, 422, study.error().message());
    return;
  }
  StabilityResponse out;
  out.Chart = NewComputeResponse(std::move(study->Chart));
  out.GroupCount = study->GroupCount;
  out.TrialsPerGroup = study->TrialsPerGroup;
  out.Reference = study->Reference;
  out.SchemeOk = study->SchemeOk;
  out.Stable = study->Stable;
  out.Signals = std::move(study->Signals);
  Json body = Encode(out);
  WriteJSON(w, 200, body);
  json::Dispose(body);  // the stability chart's lists
}

}  // namespace api

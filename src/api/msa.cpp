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
bool readRequest(http::ResponseWriter& w, http::Request& r, Request& req) {
  if (!requirePost(w, r)) return false;
  return decodeBody(w, r, [&](const Json& v) { return decode(v, req); });
}

}  // namespace

msa::VerdictThresholds grrThresholds() {
  const refdata::GRRThresholds g = refdata::Load().grr;
  return msa::ConfiguredThresholds(g.acceptPct, g.conditionalPct, g.minNdc);
}

std::string grrConclusion(const msa::GRRResult& result) {
  std::vector<std::string> parts;
  parts.push_back(conclusion::ForGRR({result.PctGRR, result.VerdictTV, result.NDCFloor, result.NDCOk,
                                      std::string(conclusion::text::kBaseTotalVariation)}));
  if (result.PctGRRTol) {
    parts.push_back(conclusion::ForGRR({*result.PctGRRTol, result.VerdictTol, result.NDCFloor, result.NDCOk,
                                        std::string(conclusion::text::kBaseTolerance)}));
  }
  return conclusion::Join(parts);
}

TolFromPair tolFromPair(http::ResponseWriter& w, const std::optional<double>& usl, const std::optional<double>& lsl) {
  if (usl && lsl) return {msa::Tolerance{*usl, *lsl}, true};
  if (!usl && !lsl) return {std::nullopt, true};
  writeError(w, 422, kMsgTolerancePair);
  return {std::nullopt, false};
}

void MSAHandler(http::ResponseWriter& w, http::Request& r) {
  MSARequest req;
  if (!readRequest(w, r, req)) return;
  const bool crossed = req.method == "ARM" || req.method == "ANOVA";
  if (crossed && req.data.empty()) {
    writeError(w, 422, kMsgGRRNeedsData);
    return;
  }
  TolFromPair tol = tolFromPair(w, req.usl, req.lsl);
  if (!tol.ok) return;
  const msa::VerdictThresholds thresholds = grrThresholds();

  if (crossed) {
    auto study = req.method == "ARM" ? msa::ComputeARM(req.data, tol.tol) : msa::ComputeANOVA(req.data, tol.tol);
    if (!study) {
      writeError(w, 422, study.error().message());
      return;
    }
    GRRResponse out{std::move(*study), std::move(req.operatorNames), ""};
    out.result.ApplyThresholds(thresholds);
    out.conclusion = grrConclusion(out.result);
    writeJSON(w, 200, encode(out));
    return;
  }
  if (req.method != "RANGE") {
    writeError(w, 400, kMsgUnknownMethod);
    return;
  }
  auto study = msa::ComputeRange(req.a, req.b, tol.tol);
  if (!study) {
    writeError(w, 422, study.error().message());
    return;
  }
  RangeResponse out{std::move(*study), std::move(req.operatorNames)};
  out.result.ApplyThresholds(thresholds);
  writeJSON(w, 200, encode(out));
}

void BiasHandler(http::ResponseWriter& w, http::Request& r) {
  BiasRequest req;
  if (!readRequest(w, r, req)) return;
  TolFromPair tol = tolFromPair(w, req.usl, req.lsl);
  if (!tol.ok) return;
  auto study = msa::ComputeBias(req.values, tol.tol, req.reference);
  if (!study) {
    writeError(w, 422, study.error().message());
    return;
  }
  writeJSON(w, 200, encode(*study));
}

void LinearityHandler(http::ResponseWriter& w, http::Request& r) {
  LinearityRequest req;
  if (!readRequest(w, r, req)) return;
  auto study = msa::ComputeLinearity(req.parts);
  if (!study) {
    writeError(w, 422, study.error().message());
    return;
  }
  writeJSON(w, 200, encode(*study));
}

void Type1Handler(http::ResponseWriter& w, http::Request& r) {
  Type1Request req;
  if (!readRequest(w, r, req)) return;
  if (!req.usl || !req.lsl) {
    writeError(w, 422, kMsgType1NeedsTolerance);
    return;
  }
  auto study = msa::ComputeType1(req.values, req.reference, *req.usl, *req.lsl, req.k, req.l);
  if (!study) {
    writeError(w, 422, study.error().message());
    return;
  }
  writeJSON(w, 200, encode(*study));
}

void StabilityHandler(http::ResponseWriter& w, http::Request& r) {
  StabilityRequest req;
  if (!readRequest(w, r, req)) return;
  const std::string ruleSet(compute::RuleSetName(refdata::Load().ruleSet));
  auto study = msa::ComputeStability(req.groups, req.reference, ruleSet);
  if (!study) {
    writeError(w, 422, study.error().message());
    return;
  }
  StabilityResponse out;
  out.chart = newComputeResponse(std::move(study->Chart));
  out.groupCount = study->GroupCount;
  out.trialsPerGroup = study->TrialsPerGroup;
  out.reference = study->Reference;
  out.schemeOk = study->SchemeOk;
  out.stable = study->Stable;
  out.signals = std::move(study->Signals);
  Json body = encode(out);
  writeJSON(w, 200, body);
  json::dispose(body);  // the stability chart's lists
}

}  // namespace api

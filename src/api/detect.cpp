#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/compute.h"
#include "api/compute_json.h"
#include "compute/detect.h"

namespace api {

void DetectHandler(http::ResponseWriter& w, http::Request& r) {
  if (!requirePost(w, r)) return;
  DetectRequest req;
  if (!decodeBody(w, r, [&](const Json& v) { return decode(v, req); })) return;

  auto analysis = compute::AnalyseDetectors({req.values, &req.subgroups, req.target, req.lambda, req.l, req.k, req.h});
  if (!analysis) {
    writeError(w, 422, analysis.error().message());
    return;
  }
  DetectResponse out;
  out.mode = std::move(analysis->mode);
  out.target = analysis->target;
  out.sigmaHat = analysis->sigmaHat;
  out.sigmaSeries = analysis->sigmaSeries;
  out.ewma = std::move(analysis->ewma);
  out.cusum = std::move(analysis->cusum);
  Json body = encode(out);
  writeJSON(w, 200, body);
  json::dispose(body);
}

}  // namespace api

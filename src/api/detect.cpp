#include <nlohmann/json.hpp>

#include "api/answer.h"
#include "api/compute.h"
#include "api/compute_json.h"
#include "compute/detect.h"

namespace api {

void DetectHandler(http::ResponseWriter& w, http::Request& r) {
  if (!RequirePost(w, r)) return;
  DetectRequest req;
  if (!DecodeBody(w, r, [&](const Json& v) { return Decode(v, req); })) return;

  auto analysis = compute::AnalyseDetectors(
      {req.Values, &req.SubgroupValues, req.Target, req.Lambda, req.L, req.K, req.H});
  if (!analysis) {
    WriteError(w, 422, analysis.error().message());
    return;
  }
  DetectResponse out;
  out.Mode = std::move(analysis->Mode);
  out.Target = analysis->Target;
  out.SigmaHat = analysis->SigmaHat;
  out.SigmaSeries = analysis->SigmaSeries;
  out.Ewma = std::move(analysis->Ewma);
  out.Cusum = std::move(analysis->Cusum);
  Json body = Encode(out);
  WriteJSON(w, 200, body);
  json::Dispose(body);
}

}  // namespace api

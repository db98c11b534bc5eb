// The JSON forms of baselines: the record as the list, the creation and the
// Phase II answers carry it, and the strict decoders of the creation and
// retirement bodies.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "api/compute.h"
#include "store/baseline_records.h"
#include "util/error.h"

namespace api {

using Json = nlohmann::ordered_json;

// The body of POST /api/characteristics/{id}/baselines: the chart's data as
// /api/compute takes it, the excluded points with their reasons, the reason
// and where the values came from (a protocol number; empty: the draft).
struct BaselineRequest {
  ComputeRequest Data;
  std::vector<store::ExcludedPoint> Excluded;
  std::string Reason;
  std::string Source;
};

// The body of POST /api/baselines/{id}/retire.
struct RetireRequest {
  std::string Reason;
};

// id, createdAt, createdBy, reason, points, chartType, subgroupSize, cl,
// sigma, ucl, lcl, clR, uclR, lclR (absent figures null), then
// characteristicId, excluded [{index, reason}], source, retiredAt,
// retiredBy, retireReason (null while in force).
Json Encode(const store::Baseline& b);

util::Status Decode(const Json& v, BaselineRequest& out);
util::Status Decode(const Json& v, RetireRequest& out);

}  // namespace api

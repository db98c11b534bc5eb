// The JSON forms of the SPC records: one encode per record, members in the
// record's defined order, lists always arrays (never null), absent optionals
// null unless the record leaves the member out; and the strict decoders of
// the request bodies (wrong types and unknown members refused).
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "api/compute.h"
#include "compute/types.h"
#include "util/error.h"

namespace api {

using Json = nlohmann::ordered_json;

// `note` is left out when empty.
Json Encode(const compute::NormalityCheck& n);
// `bins` and `normal` are null when absent.
Json Encode(const compute::Histogram& h);
Json Encode(const compute::RuleHit& hit);
Json Encode(const std::vector<compute::RuleHit>& hits);
// `lcl` entries are null where absent; `adequacyMsg` is left out when empty.
Json Encode(const compute::AttributeResult& a);
Json Encode(const compute::EWMAResult& e);
Json Encode(const compute::CUSUMResult& c);
// `cp`, `cpk`, `pp`, `ppk`, `ppmExpected` and `lclR` are null when absent;
// `conclusion` is left out when empty; `capabilityModel` and `candidates`
// are left out without a model.
Json Encode(const ComputeResponse& r);
// Every figure null where undefined (NaN or infinite); `parameters` by name,
// with the Johnson family as text first.
Json Encode(const compute::CapabilityModel& m);
// `reason` is left out when the model was fitted.
Json Encode(const compute::ModelCandidate& c);
Json Encode(const DetectResponse& r);

// `nominal`, `usl`, `lsl`; absent members stay 0; `usl` or `lsl` null
// clears HasUSL or HasLSL (no such limit).
util::Status Decode(const Json& v, compute::Tolerances& out, const std::string& prefix = "");
util::Status Decode(const Json& v, ComputeRequest& out);
util::Status Decode(const Json& v, DetectRequest& out);

}  // namespace api

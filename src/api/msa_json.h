// The JSON forms of the MSA records: one encode per record, members in the
// record's defined order; members the records define as left out (absent
// tolerance shares and verdicts, zero mean squares, an unpooled flag, an
// absent resolution, empty operator names and conclusion, an absent
// reference) are left out, other absent optionals are null. And the strict
// decoders of the request bodies.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "api/msa.h"
#include "util/error.h"

namespace api {

using Json = nlohmann::ordered_json;

Json Encode(const msa::OperatorBlock& b);
Json Encode(const msa::CollectionSheet& s);
Json Encode(const GRRResponse& r);
Json Encode(const RangeResponse& r);
Json Encode(const msa::BiasResult& r);
Json Encode(const msa::LinearityResult& r);
Json Encode(const msa::Type1Result& r);
Json Encode(const msa::StabilitySignal& s);
Json Encode(const StabilityResponse& r);

// A study's data [part][operator][trial] at `path` (for the messages).
util::Status DecodeStudy(const Json& v, const std::string& path, msa::StudyData& out);

util::Status Decode(const Json& v, MSARequest& out);
util::Status Decode(const Json& v, BiasRequest& out);
util::Status Decode(const Json& v, LinearityRequest& out);
util::Status Decode(const Json& v, Type1Request& out);
util::Status Decode(const Json& v, StabilityRequest& out);

}  // namespace api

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

Json encode(const msa::OperatorBlock& b);
Json encode(const msa::CollectionSheet& s);
Json encode(const GRRResponse& r);
Json encode(const RangeResponse& r);
Json encode(const msa::BiasResult& r);
Json encode(const msa::LinearityResult& r);
Json encode(const msa::Type1Result& r);
Json encode(const msa::StabilitySignal& s);
Json encode(const StabilityResponse& r);

// A study's data [part][operator][trial] at `path` (for the messages).
util::Status decodeStudy(const Json& v, const std::string& path, msa::StudyData& out);

util::Status decode(const Json& v, MSARequest& out);
util::Status decode(const Json& v, BiasRequest& out);
util::Status decode(const Json& v, LinearityRequest& out);
util::Status decode(const Json& v, Type1Request& out);
util::Status decode(const Json& v, StabilityRequest& out);

}  // namespace api

// The decoders of the workbook requests. Members a request does not know are
// ignored (the interface sends whole snapshots); known members of the wrong
// type make the body invalid.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "report/xlsx.h"
#include "report/xlsx_grr.h"
#include "report/xlsx_summary.h"
#include "util/error.h"

namespace api {

using Json = nlohmann::ordered_json;

util::Status Decode(const Json& v, report::Request& out);
util::Status Decode(const Json& v, report::GRRRequest& out);
util::Status Decode(const Json& v, report::SummaryRequest& out);

}  // namespace api

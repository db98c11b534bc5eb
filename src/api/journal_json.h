// JSON forms of drafts, process events, protocols and the period summary,
// and the decoders of the journal's request bodies.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json.h"
#include "store/journal_records.h"
#include "util/error.h"

namespace api {

using json::Json;

Json toJson(const store::Session& s);
Json toJson(const store::SessionEvent& e);
Json toJson(const store::ProtocolSummary& p);
Json toJson(const store::ProtocolSummaryReport& r);
// The whole protocol as JSON text: the journal row, the links and, last,
// `snapshot` as the stored JSON value itself (compacted), not as a quoted
// text. A stored snapshot that is not JSON goes out as a text.
util::Result<std::string> protocolJSONText(const store::Protocol& p);

// POST /api/sessions.
struct SessionRequest {
  int64_t characteristicID = 0;
  std::optional<int64_t> userID;
};
util::Status fromJson(const Json& v, SessionRequest& out);

// PUT /api/sessions/{id}: absent or null cells are no cells.
struct DraftRequest {
  std::vector<std::string> cells;
  std::string batchNo;
};
util::Status fromJson(const Json& v, DraftRequest& out);

// POST /api/events; an `id` or `createdAt` in the body is read and dropped.
util::Status fromJson(const Json& v, store::SessionEvent& out);

// POST /api/protocols. `snapshot` is taken raw from the body text (see
// readProtocolRequest); here only its presence is recorded.
struct ProtocolRequest {
  std::string protocolNo;
  std::string workshop;
  std::string kind;
  std::optional<int64_t> characteristicID;
  std::optional<int64_t> sessionID;
  std::optional<int64_t> userID;
  std::string paramName;
  std::string partName;
  std::string operatorName;
  std::string batchNo;
  std::string status;
  bool hasSnapshot = false;
  std::string snapshot;  // the raw JSON text of the member
};
util::Status fromJson(const Json& v, ProtocolRequest& out);

// POST /api/protocols/{id}/void.
struct VoidRequest {
  std::string reason;
};
util::Status fromJson(const Json& v, VoidRequest& out);

}  // namespace api

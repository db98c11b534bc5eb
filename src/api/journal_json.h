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

Json ToJson(const store::Session& s);
Json ToJson(const store::SessionEvent& e);
Json ToJson(const store::ProtocolSummary& p);
Json ToJson(const store::ProtocolSummaryReport& r);
// The whole protocol as JSON text: the journal row, the links and, last,
// `snapshot` as the stored JSON value itself (compacted), not as a quoted
// text. A stored snapshot that is not JSON goes out as a text.
util::Result<std::string> ProtocolJSONText(const store::Protocol& p);

// POST /api/sessions.
struct SessionRequest {
  int64_t CharacteristicID = 0;
  std::optional<int64_t> UserID;
};
util::Status FromJson(const Json& v, SessionRequest& out);

// PUT /api/sessions/{id}: absent or null cells are no cells.
struct DraftRequest {
  std::vector<std::string> Cells;
  std::string BatchNo;
};
util::Status FromJson(const Json& v, DraftRequest& out);

// POST /api/events; an `id` or `createdAt` in the body is read and dropped.
util::Status FromJson(const Json& v, store::SessionEvent& out);

// POST /api/protocols. `snapshot` is taken raw from the body text (see
// readProtocolRequest); here only its presence is recorded.
struct ProtocolRequest {
  std::string ProtocolNo;
  std::string Workshop;
  std::string Kind;
  std::optional<int64_t> CharacteristicID;
  std::optional<int64_t> SessionID;
  std::optional<int64_t> UserID;
  std::string ParamName;
  std::string PartName;
  std::string OperatorName;
  std::string BatchNo;
  std::string Status;
  bool HasSnapshot = false;
  std::string Snapshot;  // the raw JSON text of the member
};
util::Status FromJson(const Json& v, ProtocolRequest& out);

// POST /api/protocols/{id}/void.
struct VoidRequest {
  std::string Reason;
};
util::Status FromJson(const Json& v, VoidRequest& out);

}  // namespace api

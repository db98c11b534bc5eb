// What the journal does to a protocol's snapshot and kind before storing it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace api {

// The protocol kind of a request: `kind` trimmed and upper-cased, "SPC" or
// "MSA". Empty: "MSA" when the snapshot is an object whose "chartType" is
// "GRR" in any letter case, otherwise "SPC". Any other value: none.
std::optional<std::string> ProtocolKind(std::string_view kind, std::string_view snapshot);

// The snapshot with the protocol number in meta.protocolNo. An object comes
// back re-encoded: its members in ascending order of their names without
// white space, values as received (compacted), and `meta` (an empty object
// when absent or null) with its members in ascending order at every level
// and its numbers in the shortest form that reads back as the same double.
// A snapshot that is not an object, or whose meta is not an object, comes
// back exactly as received.
std::string StampSnapshotNo(std::string_view snapshot, std::string_view protocolNo);

// The snapshot with `anchor` as its member "auditAnchor" (replacing one
// sent), re-encoded as StampSnapshotNo does; a snapshot that is not an
// object comes back exactly as received.
std::string StampSnapshotAnchor(std::string_view snapshot, const json::Json& anchor);

}  // namespace api

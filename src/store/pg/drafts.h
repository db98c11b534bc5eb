// A characteristic's draft (its measurement session in progress) taken for
// writing inside the caller's transaction, on PostgreSQL.
//
// One draft per characteristic holds across instances of the program: the
// unique index on drafts decides which opening wins, and the row stays
// locked against other writers until the caller's transaction ends, so two
// transactions appending to one draft do so one after the other.
#pragma once

#include <cstdint>
#include <optional>

#include "store/journal_records.h"
#include "store/pg/connection.h"
#include "util/error.h"

namespace store::pg {

// The characteristic's draft, locked; none: ErrNotFound.
util::Result<Session> LockedDraft(Connection& c, int64_t characteristicID);

// The characteristic's draft, locked; opened for `userID` when it has none
// (a draft another transaction opened meanwhile is the one given). A
// missing characteristic or user: ErrInUse.
util::Result<Session> OpenDraft(Connection& c, int64_t characteristicID, std::optional<int64_t> userID);

}  // namespace store::pg

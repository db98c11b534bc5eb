// Ending a user's sign-in sessions, for the operations of other areas that
// must sign him out in their own transaction (deactivation, a new secret).
#pragma once

#include <cstdint>

#include "store/pg/connection.h"
#include "util/error.h"

namespace store::pg {

// Deletes every sign-in session of the user on c (inside the caller's
// transaction). Failures: the database's error, unchanged.
util::Status EndSessions(Connection& c, int64_t userID);

}  // namespace store::pg

// The keys of the PostgreSQL advisory locks the store takes, in one place so
// that no two uses ever share a key. A key is one bigint, the same for every
// instance of the program on a database.
#pragma once

#include <cstdint>

namespace store::pg {

// Held by the migration runner for its whole run (migrate.h): of several
// instances starting at once, one migrates, the others wait and then find
// nothing left to do. "Kvarta" in ASCII, then 1.
inline constexpr int64_t kMigrationLock = 0x4B76'6172'7461'0001;

// Held by every transaction that appends to the audit chain, from before it
// reads the head to its commit or rollback (pg_advisory_xact_lock): the
// chain's next position is taken by one writer at a time, whichever
// instance it runs in.
inline constexpr int64_t kAuditChainLock = 0x4B76'6172'7461'0002;

// Held by every guarded change of a user (UpdateUserGuarded,
// DeleteUserGuarded) from before it reads the row to its commit or
// rollback: the check that an active administrator remains and the change
// it allows are not interleaved with another instance's.
inline constexpr int64_t kUsersLock = 0x4B76'6172'7461'0003;

}  // namespace store::pg

// Secrets and sign-in sessions.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Result<std::string> PgStore::UserSecretHash(int64_t userID) { return NotYet(); }

util::Status PgStore::SetUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::CreateAuthSession(std::string_view tokenHash, int64_t userID, std::time_t expires,
                                        const AuditEntry& audit) {
  return NotYet();
}

util::Result<User> PgStore::SessionUser(std::string_view tokenHash) { return NotYet(); }

util::Result<User> PgStore::SessionUser(std::string_view tokenHash, std::time_t now) { return NotYet(); }

util::Status PgStore::DeleteAuthSession(std::string_view tokenHash, const AuditEntry& audit) { return NotYet(); }

}  // namespace store

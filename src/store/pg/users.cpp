// Users, with the guard that keeps an active administrator.
#include "store/pg/pg_store.h"

namespace store {

namespace {
util::Error NotYet() { return util::Error("хранилище PostgreSQL: операция ещё не перенесена"); }
}  // namespace

util::Result<std::vector<User>> PgStore::ListUsers() { return NotYet(); }

util::Result<User> PgStore::GetUser(int64_t id) { return NotYet(); }

util::Result<User> PgStore::CreateUser(const User& u, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::UpdateUserGuarded(const User& u, const AuditEntry& audit) { return NotYet(); }

util::Status PgStore::DeleteUserGuarded(int64_t id, const AuditEntry& audit) { return NotYet(); }

util::Result<int64_t> PgStore::CountUsers() { return NotYet(); }

util::Result<int64_t> PgStore::CountActiveAdmins() { return NotYet(); }

}  // namespace store

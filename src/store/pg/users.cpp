// Users, with the guard that keeps an active administrator. The guarded
// changes run one at a time under an advisory lock, so two instances cannot
// each take away one of the last two administrators.
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/pg/auth_sessions.h"
#include "store/pg/changes.h"
#include "store/pg/locks.h"
#include "store/pg/pg_store.h"
#include "store/pg/row_reader.h"

namespace store {

namespace {

constexpr std::string_view kUserColumns = "id, name, role, active";

User ReadUser(pg::RowReader& r) { return User{r.Int(0), r.Text(1), r.Text(2), r.Flag(3)}; }

util::Result<int64_t> ReadCount(util::Result<pg::Rows> rows) {
  if (!rows) return rows.error();
  return rows->Get<int64_t>(0, 0);
}

// f, run once the users' lock is taken (held to the transaction's end): a
// guarded change reads the row and counts the administrators only after
// the guarded change before it, in whichever instance, is committed.
template <class F>
auto UnderUsersLock(F f) {
  using R = std::invoke_result_t<F&, pg::Connection&>;
  return [f = std::move(f)](pg::Connection& c) mutable -> R {
    if (auto locked = c.QueryValues("SELECT pg_advisory_xact_lock($1)", pg::kUsersLock); !locked) return locked.error();
    return f(c);
  };
}

// Runs inside the caller's transaction, under the users' lock: refuses a
// change of user `id` when he is the last active administrator. No such
// user: ErrNotFound.
util::Status GuardLastAdmin(pg::Connection& c, int64_t id) {
  auto rows = c.QueryValues("SELECT role, active FROM users WHERE id = $1", id);
  if (!rows) return rows.error();
  if (rows->Count() == 0) return ErrNotFound;
  pg::RowReader r(*rows, 0);
  const std::string role = r.Text(0);
  const bool active = r.Flag(1);
  if (!r.Ok()) return r.Error();
  if (role != kRoleAdmin || !active) return {};

  auto n = ReadCount(c.QueryValues("SELECT COUNT(*) FROM users WHERE id <> $1 AND role = 'admin' AND active = 1", id));
  if (!n) return n.error();
  if (*n == 0) return ErrLastAdmin;
  return {};
}

// The outcome of an UPDATE or DELETE of one row by key: ErrNotFound when it
// touched none.
util::Status MustAffect(const util::Result<pg::Rows>& ran) {
  if (!ran) return ran.error();
  if (ran->Affected() == 0) return ErrNotFound;
  return {};
}

}  // namespace

util::Result<std::vector<User>> PgStore::ListUsers() {
  return WithConn([](pg::Connection& c) -> util::Result<std::vector<User>> {
    auto rows = c.Query("SELECT " + std::string(kUserColumns) + " FROM users ORDER BY name, id");
    if (!rows) return rows.error();
    return pg::ReadAll<User>(*rows, ReadUser);
  });
}

util::Result<User> PgStore::GetUser(int64_t id) {
  return WithConn([id](pg::Connection& c) -> util::Result<User> {
    auto rows = c.QueryValues("SELECT " + std::string(kUserColumns) + " FROM users WHERE id = $1", id);
    if (!rows) return rows.error();
    if (rows->Count() == 0) return ErrNotFound;
    pg::RowReader r(*rows, 0);
    User u = ReadUser(r);
    if (!r.Ok()) return r.Error();
    return u;
  });
}

util::Result<User> PgStore::CreateUser(const User& u, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&u](pg::Connection& c) -> util::Result<User> {
    auto rows = c.QueryValues("INSERT INTO users (name, role, active) VALUES ($1, $2, $3) RETURNING id", u.Name, u.Role,
                              static_cast<int64_t>(u.Active));
    if (!rows) return rows.error();
    auto id = rows->Get<int64_t>(0, 0);
    if (!id) return id.error();
    User out = u;
    out.ID = *id;
    return out;
  });
}

util::Status PgStore::UpdateUserGuarded(const User& u, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, UnderUsersLock(pg::WithRowChanges(e, "users", u.ID, [&u](pg::Connection& c) -> util::Status {
                         const bool staysActiveAdmin = u.Role == kRoleAdmin && u.Active;
                         if (!staysActiveAdmin) {
                           if (auto s = GuardLastAdmin(c, u.ID); !s) return s;
                         }
                         auto ran = c.QueryValues("UPDATE users SET name = $1, role = $2, active = $3 WHERE id = $4",
                                                  u.Name, u.Role, static_cast<int64_t>(u.Active), u.ID);
                         if (auto s = MustAffect(ran); !s) return s;
                         // A deactivated user is signed out everywhere at once.
                         if (!u.Active) return pg::EndSessions(c, u.ID);
                         return {};
                       })));
}

util::Status PgStore::DeleteUserGuarded(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, UnderUsersLock(pg::WithRowChanges(e, "users", id, [id](pg::Connection& c) -> util::Status {
                         if (auto s = GuardLastAdmin(c, id); !s) return s;
                         return MustAffect(c.QueryValues("DELETE FROM users WHERE id = $1", id));
                       })));
}

util::Result<int64_t> PgStore::CountUsers() {
  return WithConn([](pg::Connection& c) { return ReadCount(c.Query("SELECT COUNT(*) FROM users")); });
}

util::Result<int64_t> PgStore::CountActiveAdmins() {
  return WithConn([](pg::Connection& c) {
    return ReadCount(c.Query("SELECT COUNT(*) FROM users WHERE role = 'admin' AND active = 1"));
  });
}

}  // namespace store

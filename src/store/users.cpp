// Users and the guard that keeps at least one active administrator.
#include "store/changes.h"
#include "store/rows.h"
#include "store/sqlite_store.h"

namespace store {

using detail::EndSessions;
using detail::ReadOne;
using detail::ReadRows;

namespace {

User ReadUser(const sqlite::Statement& st) {
  return User{st.Column<int64_t>(0), st.Column<std::string>(1), st.Column<std::string>(2), st.Column<bool>(3)};
}

util::Result<int64_t> ReadCount(sqlite::Statement& st) {
  return ReadOne<int64_t>(st, [](const sqlite::Statement& s) { return s.Column<int64_t>(0); });
}

// Runs inside the caller's transaction: refuses a change of user `id` when
// he is the last active administrator. No such user: ErrNotFound.
util::Status GuardLastAdmin(sqlite::Connection& c, int64_t id) {
  auto st = c.Prepare("SELECT role, active FROM users WHERE id = ?");
  if (!st) return st.error();
  st->Bind(1, id);
  struct Current {
    std::string Role;
    bool Active;
  };
  auto cur = ReadOne<Current>(*st, [](const sqlite::Statement& s) {
    return Current{s.Column<std::string>(0), s.Column<bool>(1)};
  });
  if (!cur) return cur.error();
  if (cur->Role != kRoleAdmin || !cur->Active) return {};

  auto others = c.Prepare("SELECT COUNT(*) FROM users WHERE id <> ? AND role = 'admin' AND active = 1");
  if (!others) return others.error();
  others->Bind(1, id);
  auto n = ReadCount(*others);
  if (!n) return n.error();
  if (*n == 0) return ErrLastAdmin;
  return {};
}

}  // namespace

namespace detail {

util::Status EndSessions(sqlite::Connection& c, int64_t userID) {
  auto st = c.Prepare("DELETE FROM auth_sessions WHERE user_id = ?");
  if (!st) return st.error();
  return st->Bind(1, userID).Run();
}

}  // namespace detail

util::Result<std::vector<User>> SqliteStore::ListUsers() {
  return WithConn([](sqlite::Connection& c) -> util::Result<std::vector<User>> {
    auto st = c.Prepare("SELECT id, name, role, active FROM users ORDER BY name, id");
    if (!st) return st.error();
    return ReadRows<User>(*st, ReadUser);
  });
}

util::Result<User> SqliteStore::GetUser(int64_t id) {
  return WithConn([id](sqlite::Connection& c) -> util::Result<User> {
    auto st = c.Prepare("SELECT id, name, role, active FROM users WHERE id = ?");
    if (!st) return st.error();
    st->Bind(1, id);
    return ReadOne<User>(*st, ReadUser);
  });
}

util::Result<User> SqliteStore::CreateUser(const User& u, const AuditEntry& audit) {
  return WithAuditedTx(audit, [&u](sqlite::Connection& c) -> util::Result<User> {
    auto st = c.Prepare("INSERT INTO users (name, role, active) VALUES (?, ?, ?)");
    if (!st) return st.error();
    if (auto s = WrapConstraint(st->BindAll(u.Name, u.Role, u.Active).Run()); !s) return s.error();
    User out = u;
    out.ID = c.LastInsertId();
    return out;
  });
}

util::Status SqliteStore::UpdateUserGuarded(const User& u, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, detail::WithRowChanges(e, "users", u.ID, [&u](sqlite::Connection& c) -> util::Status {
                         const bool staysActiveAdmin = u.Role == kRoleAdmin && u.Active;
                         if (!staysActiveAdmin) {
                           if (auto s = GuardLastAdmin(c, u.ID); !s) return s;
                         }
                         auto st = c.Prepare("UPDATE users SET name = ?, role = ?, active = ? WHERE id = ?");
                         if (!st) return st.error();
                         util::Status ran = st->BindAll(u.Name, u.Role, u.Active, u.ID).Run();
                         if (auto s = MustAffect(ran, c.Changes()); !s) return s;
                         // A deactivated user is signed out everywhere at once.
                         if (!u.Active) return EndSessions(c, u.ID);
                         return {};
                       }));
}

util::Status SqliteStore::DeleteUserGuarded(int64_t id, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, detail::WithRowChanges(e, "users", id, [id](sqlite::Connection& c) -> util::Status {
                         if (auto s = GuardLastAdmin(c, id); !s) return s;
                         auto st = c.Prepare("DELETE FROM users WHERE id = ?");
                         if (!st) return st.error();
                         util::Status ran = st->Bind(1, id).Run();
                         return MustAffect(ran, c.Changes());
                       }));
}

util::Result<int64_t> SqliteStore::CountUsers() {
  return WithConn([](sqlite::Connection& c) -> util::Result<int64_t> {
    auto st = c.Prepare("SELECT COUNT(*) FROM users");
    if (!st) return st.error();
    return ReadCount(*st);
  });
}

util::Result<int64_t> SqliteStore::CountActiveAdmins() {
  return WithConn([](sqlite::Connection& c) -> util::Result<int64_t> {
    auto st = c.Prepare("SELECT COUNT(*) FROM users WHERE role = 'admin' AND active = 1");
    if (!st) return st.error();
    return ReadCount(*st);
  });
}

}  // namespace store

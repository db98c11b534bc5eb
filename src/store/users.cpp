// Users and the guard that keeps at least one active administrator.
#include "store/rows.h"
#include "store/store.h"

namespace store {

using detail::endSessions;
using detail::readOne;
using detail::readRows;

namespace {

User readUser(const sqlite::Statement& st) {
  return User{st.column<int64_t>(0), st.column<std::string>(1), st.column<std::string>(2), st.column<bool>(3)};
}

util::Result<int64_t> readCount(sqlite::Statement& st) {
  return readOne<int64_t>(st, [](const sqlite::Statement& s) { return s.column<int64_t>(0); });
}

// Runs inside the caller's transaction: refuses a change of user `id` when
// he is the last active administrator. No such user: ErrNotFound.
util::Status guardLastAdmin(sqlite::Connection& c, int64_t id) {
  auto st = c.prepare("SELECT role, active FROM users WHERE id = ?");
  if (!st) return st.error();
  st->bind(1, id);
  struct Current {
    std::string role;
    bool active;
  };
  auto cur = readOne<Current>(*st, [](const sqlite::Statement& s) {
    return Current{s.column<std::string>(0), s.column<bool>(1)};
  });
  if (!cur) return cur.error();
  if (cur->role != kRoleAdmin || !cur->active) return {};

  auto others = c.prepare("SELECT COUNT(*) FROM users WHERE id <> ? AND role = 'admin' AND active = 1");
  if (!others) return others.error();
  others->bind(1, id);
  auto n = readCount(*others);
  if (!n) return n.error();
  if (*n == 0) return ErrLastAdmin;
  return {};
}

}  // namespace

namespace detail {

util::Status endSessions(sqlite::Connection& c, int64_t userID) {
  auto st = c.prepare("DELETE FROM auth_sessions WHERE user_id = ?");
  if (!st) return st.error();
  return st->bind(1, userID).run();
}

}  // namespace detail

util::Result<std::vector<User>> Store::ListUsers() {
  return withConn([](sqlite::Connection& c) -> util::Result<std::vector<User>> {
    auto st = c.prepare("SELECT id, name, role, active FROM users ORDER BY name, id");
    if (!st) return st.error();
    return readRows<User>(*st, readUser);
  });
}

util::Result<User> Store::GetUser(int64_t id) {
  return withConn([id](sqlite::Connection& c) -> util::Result<User> {
    auto st = c.prepare("SELECT id, name, role, active FROM users WHERE id = ?");
    if (!st) return st.error();
    st->bind(1, id);
    return readOne<User>(*st, readUser);
  });
}

util::Result<User> Store::CreateUser(const User& u, const AuditEntry& audit) {
  return withAuditedTx(audit, [&u](sqlite::Connection& c) -> util::Result<User> {
    auto st = c.prepare("INSERT INTO users (name, role, active) VALUES (?, ?, ?)");
    if (!st) return st.error();
    if (auto s = wrapConstraint(st->bindAll(u.Name, u.Role, u.Active).run()); !s) return s.error();
    User out = u;
    out.ID = c.lastInsertId();
    return out;
  });
}

util::Status Store::UpdateUserGuarded(const User& u, const AuditEntry& audit) {
  return withAuditedTx(audit, [&u](sqlite::Connection& c) -> util::Status {
    const bool staysActiveAdmin = u.Role == kRoleAdmin && u.Active;
    if (!staysActiveAdmin) {
      if (auto s = guardLastAdmin(c, u.ID); !s) return s;
    }
    auto st = c.prepare("UPDATE users SET name = ?, role = ?, active = ? WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->bindAll(u.Name, u.Role, u.Active, u.ID).run();
    if (auto s = mustAffect(ran, c.changes()); !s) return s;
    // A deactivated user is signed out everywhere at once.
    if (!u.Active) return endSessions(c, u.ID);
    return {};
  });
}

util::Status Store::DeleteUserGuarded(int64_t id, const AuditEntry& audit) {
  return withAuditedTx(audit, [id](sqlite::Connection& c) -> util::Status {
    if (auto s = guardLastAdmin(c, id); !s) return s;
    auto st = c.prepare("DELETE FROM users WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->bind(1, id).run();
    return mustAffect(ran, c.changes());
  });
}

util::Result<int64_t> Store::CountUsers() {
  return withConn([](sqlite::Connection& c) -> util::Result<int64_t> {
    auto st = c.prepare("SELECT COUNT(*) FROM users");
    if (!st) return st.error();
    return readCount(*st);
  });
}

util::Result<int64_t> Store::CountActiveAdmins() {
  return withConn([](sqlite::Connection& c) -> util::Result<int64_t> {
    auto st = c.prepare("SELECT COUNT(*) FROM users WHERE role = 'admin' AND active = 1");
    if (!st) return st.error();
    return readCount(*st);
  });
}

}  // namespace store

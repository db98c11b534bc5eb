// Users' secret hashes and the server-side sign-in sessions.
#include "store/rows.h"
#include "store/store.h"
#include "util/clock.h"

namespace store {

using detail::readOne;

util::Result<std::string> Store::UserSecretHash(int64_t userID) {
  return withConn([userID](sqlite::Connection& c) -> util::Result<std::string> {
    auto st = c.prepare("SELECT secret_hash FROM users WHERE id = ?");
    if (!st) return st.error();
    st->bind(1, userID);
    return readOne<std::string>(*st, [](const sqlite::Statement& s) { return s.column<std::string>(0); });
  });
}

util::Status Store::SetUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) {
  return withAuditedTx(audit, [userID, hash](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("UPDATE users SET secret_hash = ? WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->bindAll(hash, userID).run();
    if (auto s = mustAffect(ran, c.changes()); !s) return s;
    return detail::endSessions(c, userID);
  });
}

util::Status Store::CreateAuthSession(std::string_view tokenHash, int64_t userID, std::time_t expires,
                                      const AuditEntry& audit) {
  const std::string expiresAt = util::utcTimestamp(expires);
  return withAuditedTx(audit, [&](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("INSERT INTO auth_sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)");
    if (!st) return st.error();
    return wrapConstraint(st->bindAll(tokenHash, userID, expiresAt).run());
  });
}

util::Result<User> Store::SessionUser(std::string_view tokenHash) { return SessionUser(tokenHash, std::time(nullptr)); }

util::Result<User> Store::SessionUser(std::string_view tokenHash, std::time_t now) {
  // Both texts have the fixed form, so comparing them as text compares times.
  const std::string nowText = util::utcTimestamp(now);
  return withConn([&](sqlite::Connection& c) -> util::Result<User> {
    if (auto purge = c.prepare("DELETE FROM auth_sessions WHERE expires_at < ?")) {
      (void)purge->bind(1, nowText).run();  // a failed clean-up does not stop the lookup
    }
    auto st = c.prepare(
        "SELECT u.id, u.name, u.role, u.active FROM auth_sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = ? AND s.expires_at >= ?");
    if (!st) return st.error();
    st->bindAll(tokenHash, nowText);
    return readOne<User>(*st, [](const sqlite::Statement& s) {
      return User{s.column<int64_t>(0), s.column<std::string>(1), s.column<std::string>(2), s.column<bool>(3)};
    });
  });
}

util::Status Store::DeleteAuthSession(std::string_view tokenHash, const AuditEntry& audit) {
  return withAuditedTx(audit, [tokenHash](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("DELETE FROM auth_sessions WHERE token_hash = ?");
    if (!st) return st.error();
    return st->bind(1, tokenHash).run();
  });
}

}  // namespace store

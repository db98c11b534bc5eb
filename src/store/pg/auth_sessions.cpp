// Users' secret hashes and the server-side sign-in sessions. Sessions are
// rows of the shared database: a session opened through one instance is
// accepted by every other.
#include "store/pg/auth_sessions.h"

#include <string>

#include "store/pg/pg_store.h"
#include "store/pg/row_reader.h"
#include "util/clock.h"

namespace store {

namespace pg {

util::Status EndSessions(Connection& c, int64_t userID) {
  auto ran = c.QueryValues("DELETE FROM auth_sessions WHERE user_id = $1", userID);
  if (!ran) return ran.error();
  return {};
}

}  // namespace pg

util::Result<std::string> PgStore::UserSecretHash(int64_t userID) {
  return WithConn([userID](pg::Connection& c) -> util::Result<std::string> {
    auto rows = c.QueryValues("SELECT secret_hash FROM users WHERE id = $1", userID);
    if (!rows) return rows.error();
    if (rows->Count() == 0) return ErrNotFound;
    return rows->Get<std::string>(0, 0);
  });
}

util::Status PgStore::SetUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) {
  return WithAuditedTx(audit, [userID, hash](pg::Connection& c) -> util::Status {
    auto ran = c.QueryValues("UPDATE users SET secret_hash = $1 WHERE id = $2", hash, userID);
    if (!ran) return ran.error();
    if (ran->Affected() == 0) return ErrNotFound;
    return pg::EndSessions(c, userID);
  });
}

util::Result<bool> PgStore::SetFirstUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, [userID, hash, &e](pg::Connection& c) -> util::Result<bool> {
    // The condition is checked again on the newest row version when another
    // transaction changed it meanwhile: a secret set by another instance
    // leaves nothing to update.
    auto ran = c.QueryValues("UPDATE users SET secret_hash = $1 WHERE id = $2 AND secret_hash = ''", hash, userID);
    if (!ran) return ran.error();
    if (ran->Affected() == 0) {
      e.Action.clear();  // nothing changed, nothing to record
      auto exists = c.QueryValues("SELECT 1 FROM users WHERE id = $1", userID);
      if (!exists) return exists.error();
      if (exists->Count() == 0) return ErrNotFound;
      return false;
    }
    if (auto s = pg::EndSessions(c, userID); !s) return s.error();
    return true;
  });
}

util::Status PgStore::CreateAuthSession(std::string_view tokenHash, int64_t userID, std::time_t expires,
                                        const AuditEntry& audit) {
  const std::string expiresAt = util::UtcTimestamp(expires);
  return WithAuditedTx(audit, [&](pg::Connection& c) -> util::Status {
    // A user that does not exist fails on the foreign key: ErrInUse.
    auto ran = c.QueryValues("INSERT INTO auth_sessions (token_hash, user_id, expires_at) VALUES ($1, $2, $3)",
                             tokenHash, userID, expiresAt);
    if (!ran) return ran.error();
    return {};
  });
}

util::Result<User> PgStore::SessionUser(std::string_view tokenHash) {
  return SessionUser(tokenHash, std::time(nullptr));
}

util::Result<User> PgStore::SessionUser(std::string_view tokenHash, std::time_t now) {
  // Both texts have the fixed form and the "C" collation, so comparing them
  // as text compares times.
  const std::string nowText = util::UtcTimestamp(now);
  return WithConn([&](pg::Connection& c) -> util::Result<User> {
    // Outside a transaction: a failed clean-up does not stop the lookup.
    (void)c.QueryValues("DELETE FROM auth_sessions WHERE expires_at < $1", nowText);
    auto rows = c.QueryValues(
        "SELECT u.id, u.name, u.role, u.active FROM auth_sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = $1 AND s.expires_at >= $2",
        tokenHash, nowText);
    if (!rows) return rows.error();
    if (rows->Count() == 0) return ErrNotFound;
    pg::RowReader r(*rows, 0);
    User u{r.Int(0), r.Text(1), r.Text(2), r.Flag(3)};
    if (!r.Ok()) return r.Error();
    return u;
  });
}

util::Status PgStore::DeleteAuthSession(std::string_view tokenHash, const AuditEntry& audit) {
  return WithAuditedTx(audit, [tokenHash](pg::Connection& c) -> util::Status {
    auto ran = c.QueryValues("DELETE FROM auth_sessions WHERE token_hash = $1", tokenHash);
    if (!ran) return ran.error();
    return {};
  });
}

}  // namespace store

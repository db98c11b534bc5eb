// Users' secret hashes and the server-side sign-in sessions.
#include "store/rows.h"
#include "store/sqlite_store.h"
#include "util/clock.h"

namespace store {

using detail::ReadOne;

// Reads one user's stored secret hash. Whatever ReadOne returns when no row matches is passed up
// unchanged.
util::Result<std::string> SqliteStore::UserSecretHash(int64_t userID) {
  return WithConn([userID](sqlite::Connection& c) -> util::Result<std::string> {
    auto st = c.Prepare("SELECT secret_hash FROM users WHERE id = ?");
    if (!st) return st.error();
    st->Bind(1, userID);
    return ReadOne<std::string>(*st, [](const sqlite::Statement& s) { return s.Column<std::string>(0); });
  });
}

// Sets the new hash and then calls detail::EndSessions for the user, both in one audited
// transaction. MustAffect gets the run's status and the changed-row count, so EndSessions runs
// only after an update that actually changed a row.
util::Status SqliteStore::SetUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) {
  return WithAuditedTx(audit, [userID, hash](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("UPDATE users SET secret_hash = ? WHERE id = ?");
    if (!st) return st.error();
    util::Status ran = st->BindAll(hash, userID).Run();
    if (auto s = MustAffect(ran, c.Changes()); !s) return s;
    return detail::EndSessions(c, userID);
  });
}

// Sets a secret only while the stored one is the empty string. The result is true when it was set
// and false when the user exists but already has a secret, so a second call for the same user
// changes nothing.
util::Result<bool> SqliteStore::SetFirstUserSecret(int64_t userID, std::string_view hash, const AuditEntry& audit) {
  AuditEntry e = audit;
  return WithAuditedTx(e, [userID, hash, &e](sqlite::Connection& c) -> util::Result<bool> {
    auto st = c.Prepare("UPDATE users SET secret_hash = ? WHERE id = ? AND secret_hash = ''");
    if (!st) return st.error();
    if (auto s = st->BindAll(hash, userID).Run(); !s) return s.error();
    // Zero changed rows means either that no such user exists or that a secret is already set. The
    // existence query tells the two apart, and false is returned only once the row is found.
    if (c.Changes() == 0) {
      e.Action.clear();  // nothing changed, nothing to record
      auto exists = c.Prepare("SELECT 1 FROM users WHERE id = ?");
      if (!exists) return exists.error();
      exists->Bind(1, userID);
      auto found = ReadOne<int64_t>(*exists, [](const sqlite::Statement& s) { return s.Column<int64_t>(0); });
      if (!found) return found.error();
      return false;
    }
    if (auto s = detail::EndSessions(c, userID); !s) return s.error();
    return true;
  });
}

util::Status SqliteStore::CreateAuthSession(std::string_view tokenHash, int64_t userID, std::time_t expires,
                                            const AuditEntry& audit) {
  // The expiry is turned into the fixed UTC text form before the transaction, the same form
  // SessionUser compares against.
  const std::string expiresAt = util::UtcTimestamp(expires);
  return WithAuditedTx(audit, [&](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("INSERT INTO auth_sessions (token_hash, user_id, expires_at) VALUES (?, ?, ?)");
    if (!st) return st.error();
    // Any constraint failure of the insert is passed through WrapConstraint rather than returned
    // raw.
    return WrapConstraint(st->BindAll(tokenHash, userID, expiresAt).Run());
  });
}

util::Result<User> SqliteStore::SessionUser(std::string_view tokenHash) {
  // Checks the session against the current wall-clock time.
  return SessionUser(tokenHash, std::time(nullptr));
}

util::Result<User> SqliteStore::SessionUser(std::string_view tokenHash, std::time_t now) {
  // Both texts have the fixed form, so comparing them as text compares times.
  const std::string nowText = util::UtcTimestamp(now);
  return WithConn([&](sqlite::Connection& c) -> util::Result<User> {
    // Expired rows are deleted with a strict <, while the lookup accepts expires_at >= now. A
    // session whose expiry equals nowText exactly is therefore still valid and survives the purge:
    // expiry 08:00:00Z at now 08:00:00Z matches, and one second later it is deleted.
    if (auto purge = c.Prepare("DELETE FROM auth_sessions WHERE expires_at < ?")) {
      (void)purge->Bind(1, nowText).Run();  // a failed clean-up does not stop the lookup
    }
    auto st = c.Prepare(
        "SELECT u.id, u.name, u.role, u.active FROM auth_sessions s JOIN users u ON u.id = s.user_id "
        "WHERE s.token_hash = ? AND s.expires_at >= ?");
    if (!st) return st.error();
    st->BindAll(tokenHash, nowText);
    return ReadOne<User>(*st, [](const sqlite::Statement& s) {
      return User{s.Column<int64_t>(0), s.Column<std::string>(1), s.Column<std::string>(2), s.Column<bool>(3)};
    });
  });
}

// Deletes by token hash without MustAffect, so an unknown token still succeeds.
util::Status SqliteStore::DeleteAuthSession(std::string_view tokenHash, const AuditEntry& audit) {
  return WithAuditedTx(audit, [tokenHash](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("DELETE FROM auth_sessions WHERE token_hash = ?");
    if (!st) return st.error();
    return st->Bind(1, tokenHash).Run();
  });
}

}  // namespace store

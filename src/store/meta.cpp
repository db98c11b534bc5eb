// Service marks of the application: a key/value table.
#include "store/sqlite_store.h"

namespace store {

util::Result<std::string> SqliteStore::GetMeta(std::string_view key) {
  return WithConn([key](sqlite::Connection& c) -> util::Result<std::string> {
    auto st = c.Prepare("SELECT v FROM app_meta WHERE k = ?");
    if (!st) return st.error();
    auto s = st->Bind(1, key).Next();
    if (!s) return s.error();
    if (*s == sqlite::Step::Done) return std::string();
    return st->Column<std::string>(0);
  });
}

util::Status SqliteStore::SetMeta(std::string_view key, std::string_view value) {
  return WithConn([key, value](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("INSERT INTO app_meta (k, v) VALUES (?, ?) ON CONFLICT (k) DO UPDATE SET v = excluded.v");
    if (!st) return st.error();
    return st->BindAll(key, value).Run();
  });
}

util::Status SqliteStore::SetMeta(std::string_view key, std::string_view value, const AuditEntry& audit) {
  return WithAuditedTx(audit, [key, value](sqlite::Connection& c) -> util::Status {
    auto st = c.Prepare("INSERT INTO app_meta (k, v) VALUES (?, ?) ON CONFLICT (k) DO UPDATE SET v = excluded.v");
    if (!st) return st.error();
    return st->BindAll(key, value).Run();
  });
}

}  // namespace store

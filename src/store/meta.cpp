// Service marks of the application: a key/value table.
#include "store/store.h"

namespace store {

util::Result<std::string> Store::GetMeta(std::string_view key) {
  return withConn([key](sqlite::Connection& c) -> util::Result<std::string> {
    auto st = c.prepare("SELECT v FROM app_meta WHERE k = ?");
    if (!st) return st.error();
    auto s = st->bind(1, key).step();
    if (!s) return s.error();
    if (*s == sqlite::Step::Done) return std::string();
    return st->column<std::string>(0);
  });
}

util::Status Store::SetMeta(std::string_view key, std::string_view value) {
  return withConn([key, value](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("INSERT INTO app_meta (k, v) VALUES (?, ?) ON CONFLICT (k) DO UPDATE SET v = excluded.v");
    if (!st) return st.error();
    return st->bindAll(key, value).run();
  });
}

util::Status Store::SetMeta(std::string_view key, std::string_view value, const AuditEntry& audit) {
  return withAuditedTx(audit, [key, value](sqlite::Connection& c) -> util::Status {
    auto st = c.prepare("INSERT INTO app_meta (k, v) VALUES (?, ?) ON CONFLICT (k) DO UPDATE SET v = excluded.v");
    if (!st) return st.error();
    return st->bindAll(key, value).run();
  });
}

}  // namespace store

// Store: the one open database of the system and every operation on it.
//
// All data lives in one SQLite file. Store owns one connection to it; every
// operation, from any thread, runs on that connection in turn, serialised by
// mu_, which it holds for the whole operation (a transaction holds it until
// commit or rollback). One Store is shared by all request handlers.
//
// Every failure is an error result: its message is given per operation and
// its class, if any, is one of store/errors.h (an error wrapped with %w keeps
// its class). Errors of the database passed "unchanged" carry SQLite's own
// message and no class.
//
// The operations of each area (catalogue, users, sessions, protocols, audit,
// backup) are member functions declared here and defined in one .cpp per
// area; they reach the connection only through withConn()/withTx() below:
//
//   util::Status Store::DeleteProduct(int64_t id) {
//     return withConn([&](sqlite::Connection& c) -> util::Status {
//       auto st = c.prepare("DELETE FROM products WHERE id = ?");
//       if (!st) return st.error();
//       util::Status ran = st->bind(1, id).run();
//       return mustAffect(ran, c.changes());
//     });
//   }
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "store/errors.h"
#include "store/sqlite.h"
#include "util/embedded.h"

namespace store {

// The configuration document row: `found` is false (and `text` empty) when
// no document was ever saved.
struct ConfigDocument {
  std::string text;
  bool found = false;
};

class Store {
 public:
  // Opens (creating if missing) the database file at `path` and brings its
  // schema up to date with the built-in migrations. Backslashes in the path
  // are turned into forward slashes; the rest is taken literally as a file
  // name ('?', '#', '%' included), and a missing folder is not created. The
  // connection enforces foreign keys, waits up to 5000 ms for a lock held by
  // another process and keeps its journal in WAL mode (files "<path>-wal"
  // and "<path>-shm" exist while it is open).
  // Failures: "открытие БД %s: %w" (path, cause); a migration failure is
  // returned as the runner gives it (see store/migrate.h), the file closed.
  static util::Result<std::unique_ptr<Store>> Open(const std::string& path);
  // The same with another set of migration scripts in place of the
  // built-in ones (tests: older schema versions, a failing migration).
  static util::Result<std::unique_ptr<Store>> Open(const std::string& path, util::EmbeddedFiles migrations);

  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  ~Store();  // closes the database if Close() was not called

  // Closes the database, waiting for the running operation to finish.
  // Later operations fail with kClosedText; a second Close() does nothing.
  // Failure: the database's error, unchanged.
  util::Status Close();

  // The path given to Open, unchanged (backslashes not turned).
  const std::string& Path() const { return path_; }

  // The highest applied migration version, 0 when none; 7 after the
  // built-in migrations. Failure: "версия схемы: %w".
  util::Result<int64_t> SchemaVersion();

  // The configuration document (config row 1). No row: found = false, no
  // error. Failures: the database's error, unchanged.
  util::Result<ConfigDocument> LoadJSON();
  // Writes the document into config row 1, inserting the row if missing
  // (one statement). Failures: the database's error, unchanged.
  util::Status SaveJSON(std::string_view text);

 private:
  Store(std::string path, sqlite::Connection conn) : path_(std::move(path)), conn_(std::move(conn)) {}

  // Runs f(sqlite::Connection&) under mu_ and returns its result, which must
  // be a util::Result<T> or util::Status; after Close() it returns
  // kClosedText without calling f. f must finish every Statement it makes
  // and must not call another Store operation (mu_ is not recursive).
  template <class F>
  auto withConn(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&>;

  // withConn inside a transaction: committed when f succeeds, rolled back
  // when f fails; a failed BEGIN or COMMIT is returned unchanged.
  template <class F>
  auto withTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&>;

  friend struct StoreTestAccess;  // tests reach the connection through it

  const std::string path_;
  std::mutex mu_;
  sqlite::Connection conn_;  // guarded by mu_; closed after Close()
};

template <class F>
auto Store::withConn(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
  std::lock_guard<std::mutex> lock(mu_);
  if (!conn_.isOpen()) return util::Error(std::string(kClosedText));
  return f(conn_);
}

template <class F>
auto Store::withTx(F&& f) -> std::invoke_result_t<F&, sqlite::Connection&> {
  using R = std::invoke_result_t<F&, sqlite::Connection&>;
  return withConn([&f](sqlite::Connection& conn) -> R {
    auto tx = sqlite::Transaction::begin(conn);
    if (!tx) return tx.error();
    R result = f(conn);
    if (!result.ok()) return result;  // the guard rolls back
    if (auto s = tx->commit(); !s) return s.error();
    return result;
  });
}

}  // namespace store

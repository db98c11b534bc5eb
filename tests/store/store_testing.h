// Helpers of the store tests: a private temporary folder, small query
// shortcuts and the test door into Store's connection.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "store/fold_case.h"
#include "store/migrate.h"
#include "store/sqlite.h"
#include "store/sqlite_store.h"
#include "store/store.h"

namespace store {

// Runs work on a file store's own connection, under its lock (a store of
// another kind is a fault of the test).
struct StoreTestAccess {
  template <class F>
  static auto WithConn(Store& s, F&& f) {
    return dynamic_cast<SqliteStore&>(s).WithConn(std::forward<F>(f));
  }
  template <class F>
  static auto WithTx(Store& s, F&& f) {
    return dynamic_cast<SqliteStore&>(s).WithTx(std::forward<F>(f));
  }
};

namespace testing {

// A fresh folder from mkdtemp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kvarta-store-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The version of the newest built-in migration: what a fresh database
// reaches (tests follow the scripts' count instead of naming it).
inline int64_t LatestVersion() {
  int64_t latest = 0;
  for (const auto& f : MigrationFiles())
    latest = std::max<int64_t>(latest, std::stoll(std::string(f.Path.substr(0, 4))));
  return latest;
}

// The first column of every row, as text ("" for NULL); a failure is
// reported as a test failure and gives what was read so far.
inline std::vector<std::string> Column(sqlite::Connection& c, const std::string& sql) {
  std::vector<std::string> out;
  auto st = c.Prepare(sql);
  if (!st) {
    ADD_FAILURE() << sql << ": " << st.error().message();
    return out;
  }
  for (;;) {
    auto s = st->Next();
    if (!s) {
      ADD_FAILURE() << sql << ": " << s.error().message();
      return out;
    }
    if (*s == sqlite::Step::Done) return out;
    out.push_back(st->Column<std::string>(0));
  }
}

inline int64_t Scalar(sqlite::Connection& c, const std::string& sql) {
  auto rows = Column(c, sql);
  return rows.empty() ? -1 : std::stoll(rows.front());
}

inline void ExecOrFail(sqlite::Connection& c, const std::string& sql) {
  auto s = c.Exec(sql);
  ASSERT_TRUE(s.ok()) << sql << ": " << s.error().message();
}

// A second connection to a database file, for looking at it from outside.
inline sqlite::Connection OpenRaw(const std::string& path) {
  auto c = sqlite::Connection::Open(path, sqlite::OpenMode::ReadWriteCreate);
  EXPECT_TRUE(c.ok()) << (c.ok() ? "" : c.error().message());
  if (c.ok()) {
    EXPECT_TRUE(DefineFoldCase(*c).ok());  // the journal's triggers call it
  }
  return std::move(c).value();
}

}  // namespace testing
}  // namespace store

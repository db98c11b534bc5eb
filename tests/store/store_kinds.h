// The kinds of store the store tests run on: every parameterised store test
// runs once on a file (SQLite) and, in a build with the PostgreSQL layer,
// once on a fresh PostgreSQL database of a private cluster.
//
//   class CatalogTest : public AreaTest {};
//   TEST_P(CatalogTest, …) { … store_->… }
//   KVARTA_ALL_STORES(CatalogTest);
//
// The PostgreSQL instances ("…/PostgreSQL") run in one process, so that the
// cluster starts once (see tests/CMakeLists.txt, kvarta_test's STORES).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "store/store.h"

#ifdef KVARTA_POSTGRES
#include "store/pg/connection.h"
#endif

namespace store::testing {

enum class StoreKind { Sqlite, Postgres };

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Sqlite ? "SQLite" : "PostgreSQL";
}

#ifdef KVARTA_POSTGRES
#define KVARTA_ALL_STORES(fixture)                                                                               \
  INSTANTIATE_TEST_SUITE_P(Stores, fixture,                                                                      \
                           ::testing::Values(::store::testing::StoreKind::Sqlite,                                \
                                             ::store::testing::StoreKind::Postgres),                             \
                           ::store::testing::StoreKindName)
#else
#define KVARTA_ALL_STORES(fixture)                                                                               \
  INSTANTIATE_TEST_SUITE_P(Stores, fixture, ::testing::Values(::store::testing::StoreKind::Sqlite),              \
                           ::store::testing::StoreKindName)
#endif

#ifdef KVARTA_POSTGRES

// The private cluster of the test program (scripts/pg-cluster), started on
// first use and removed when the program ends.
class TestCluster {
 public:
  static TestCluster& Get();

  // A new database with the schema brought up to date: its connection
  // string. Made from a template migrated once, so each test starts from a
  // fresh schema in a few milliseconds.
  std::string FreshDatabase();
  // The connection string of the cluster's first database (kvarta).
  const std::string& URL() const { return url_; }
  void Stop();

 private:
  TestCluster() = default;
  void Start();

  std::string dir_;
  std::string url_;
  bool templateReady_ = false;
  int next_ = 0;
};

#endif

}  // namespace store::testing

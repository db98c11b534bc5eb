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
#include <ostream>
#include <string>

#include "store/store.h"

namespace store::testing {

enum class StoreKind { Sqlite, Postgres };

// How gtest names the parameter in its messages.
inline void PrintTo(StoreKind kind, std::ostream* os) { *os << (kind == StoreKind::Sqlite ? "SQLite" : "PostgreSQL"); }

inline std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::Sqlite ? "SQLite" : "PostgreSQL";
}

#ifdef KVARTA_POSTGRES
#define KVARTA_ALL_STORES(fixture)                                                                                    \
  INSTANTIATE_TEST_SUITE_P(                                                                                           \
      Stores, fixture, ::testing::Values(::store::testing::StoreKind::Sqlite, ::store::testing::StoreKind::Postgres), \
      ::store::testing::StoreKindName)
#else
#define KVARTA_ALL_STORES(fixture)                                                                  \
  INSTANTIATE_TEST_SUITE_P(Stores, fixture, ::testing::Values(::store::testing::StoreKind::Sqlite), \
                           ::store::testing::StoreKindName)
#endif

#ifdef KVARTA_POSTGRES
// A fresh database of the tests' private cluster with the schema brought up
// to date: its connection string. Made from a template migrated once, so
// each test starts from a fresh schema in a few milliseconds.
std::string FreshPgStoreDatabase();
#endif

}  // namespace store::testing

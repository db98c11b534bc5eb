#include "store_kinds.h"

#ifdef KVARTA_POSTGRES

#include <mutex>

#include "pg/pg_cluster.h"

namespace store::testing {

std::string FreshPgStoreDatabase() {
  // The cluster's first database, migrated by opening a store on it once, is
  // the template of every test's database.
  static std::once_flag migrated;
  std::call_once(migrated, [] {
    auto s = Store::Open(pg::testing::ClusterURL());
    if (!s) {
      ADD_FAILURE() << s.error().message();
      return;
    }
    (void)(*s)->Close();
  });
  return pg::testing::FreshDatabase("kvarta");
}

}  // namespace store::testing

#endif

// The PostgreSQL schema against the SQLite one: a fresh database of each
// store holds the same tables with the same columns in the same order, the
// same indexes and triggers, and the same initial rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "pg_cluster.h"
#include "store/errors.h"
#include "store/pg/migrate.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace store::pg {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Each column as "<name> <PostgreSQL type>[ NOT NULL][ DEFAULT]". A key
// column is NOT NULL: PostgreSQL's keys are, and the store never writes a
// NULL key to SQLite.
std::vector<std::string> SqliteColumns(sqlite::Connection& c, const std::string& table) {
  return store::testing::Column(
      c,
      "SELECT name || ' ' || CASE upper(type) WHEN 'INTEGER' THEN 'bigint' WHEN 'REAL' THEN 'double precision' "
      "WHEN 'TEXT' THEN 'text' ELSE type END || CASE WHEN \"notnull\" OR pk > 0 THEN ' NOT NULL' ELSE '' END "
      "|| CASE WHEN dflt_value IS NOT NULL THEN ' DEFAULT' ELSE '' END FROM pragma_table_info('" +
          table + "') ORDER BY cid");
}

std::vector<std::string> PgColumns(Connection& c, const std::string& table) {
  return testing::Column(
      c,
      "SELECT column_name || ' ' || data_type || CASE WHEN is_nullable = 'NO' THEN ' NOT NULL' ELSE '' END "
      "|| CASE WHEN column_default IS NOT NULL THEN ' DEFAULT' ELSE '' END FROM information_schema.columns "
      "WHERE table_schema = current_schema() AND table_name = '" +
          table + "' ORDER BY ordinal_position");
}

TEST(PgSchema, AFreshDatabaseHasTheShapeAndRowsOfAFreshSQLiteOne) {
  store::testing::TempDir dir;
  const std::string file = dir.File("kvarta.db");
  {
    auto opened = Store::Open(file);
    ASSERT_TRUE(opened) << opened.error().message();
  }
  sqlite::Connection lite = store::testing::OpenRaw(file);
  Connection pg = testing::Connect(testing::FreshDatabase());
  auto migrated = Migrate(pg);
  ASSERT_TRUE(migrated) << migrated.error().message();

  const std::vector<std::string> tables = Sorted(
      store::testing::Column(lite, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
  ASSERT_EQ(tables, Sorted(testing::Column(pg,
                                           "SELECT table_name FROM information_schema.tables "
                                           "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'")));

  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    std::vector<std::string> pgColumns = PgColumns(pg, table);
    // The one column only PostgreSQL has: the configuration's version, which
    // tells other instances that the document changed.
    if (table == "config") {
      ASSERT_FALSE(pgColumns.empty());
      EXPECT_EQ(pgColumns.back(), "version bigint NOT NULL DEFAULT");
      pgColumns.pop_back();
    }
    EXPECT_EQ(SqliteColumns(lite, table), pgColumns);
    // The same initial rows; the version journal holds one row per script.
    if (table != "schema_migrations") {
      EXPECT_EQ(store::testing::Scalar(lite, "SELECT count(*) FROM " + table), testing::CountOf(pg, table));
    }
  }
  // Texts compare by their bytes, as SQLite's do, whatever the database's locale.
  EXPECT_EQ(testing::Column(pg,
                            "SELECT table_name || '.' || column_name FROM information_schema.columns "
                            "WHERE table_schema = current_schema() AND data_type = 'text' "
                            "AND collation_name IS DISTINCT FROM 'C'"),
            std::vector<std::string>{});
  EXPECT_EQ(store::testing::Column(lite, "SELECT k || '=' || v FROM app_meta ORDER BY k"),
            testing::Column(pg, "SELECT k || '=' || v FROM app_meta ORDER BY k"));

  // Indexes of their own (not those behind a PRIMARY KEY or UNIQUE column),
  // as "<name> ON <table>[ UNIQUE][ PARTIAL]".
  EXPECT_EQ(Sorted(store::testing::Column(
                lite,
                "SELECT m.name || ' ON ' || m.tbl_name || CASE WHEN l.\"unique\" THEN ' UNIQUE' ELSE '' END "
                "|| CASE WHEN l.partial THEN ' PARTIAL' ELSE '' END FROM sqlite_master m "
                "JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name "
                "WHERE m.type = 'index' AND m.name NOT LIKE 'sqlite_autoindex%'")),
            Sorted(testing::Column(
                pg,
                "SELECT i.relname || ' ON ' || t.relname || CASE WHEN x.indisunique THEN ' UNIQUE' ELSE '' END "
                "|| CASE WHEN x.indpred IS NOT NULL THEN ' PARTIAL' ELSE '' END FROM pg_index x "
                "JOIN pg_class i ON i.oid = x.indexrelid JOIN pg_class t ON t.oid = x.indrelid "
                "WHERE t.relnamespace = current_schema()::regnamespace AND NOT EXISTS (SELECT 1 FROM pg_constraint k "
                "WHERE k.conindid = x.indexrelid AND k.conrelid = x.indrelid AND k.contype IN ('p', 'u'))")));

  // Triggers, but the journal search's: the PostgreSQL store fills that
  // table itself.
  std::vector<std::string> liteTriggers = store::testing::Column(
      lite, "SELECT name || ' ON ' || tbl_name FROM sqlite_master WHERE type = 'trigger'");
  std::erase(liteTriggers, "trg_protocols_search ON protocols");
  EXPECT_EQ(Sorted(liteTriggers),
            Sorted(testing::Column(pg,
                                   "SELECT g.tgname || ' ON ' || t.relname FROM pg_trigger g "
                                   "JOIN pg_class t ON t.oid = g.tgrelid "
                                   "WHERE t.relnamespace = current_schema()::regnamespace AND NOT g.tgisinternal")));
}

TEST(PgSchema, DefaultsTriggersAndRulesActAsInSQLite) {
  Connection c = testing::Connect(testing::FreshDatabase());
  ASSERT_TRUE(Migrate(c));
  testing::Exec(c,
                "INSERT INTO products (name) VALUES ('Вал');"
                "INSERT INTO operations (product_id, name) VALUES (1, '010');"
                "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Ø12');"
                "INSERT INTO sessions (characteristic_id, updated_at) VALUES (1, 'давно');"
                "INSERT INTO audit_log (action, entity) VALUES ('create', 'product')");
  // Times are UTC texts of one fixed form; the database keeps updated_at.
  const std::string kTime = "'^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z$'";
  testing::Exec(c, "UPDATE sessions SET batch_no = 'П-1'");
  EXPECT_EQ(
      testing::Scalar(c, "SELECT count(*) FROM sessions WHERE created_at ~ " + kTime + " AND updated_at ~ " + kTime),
      1);
  EXPECT_EQ(testing::Scalar(c, "SELECT count(*) FROM audit_log WHERE created_at ~ " + kTime), 1);

  struct Case {
    const char* Name;
    const char* SQL;
    const util::ErrorClass* Class;  // or nullptr …
    const char* Text;               // … and the text the refusal starts with
  };
  const Case cases[] = {
      {"a second draft", "INSERT INTO sessions (characteristic_id) VALUES (1)", &ErrUnique, ""},
      {"a second baseline in force",
       "INSERT INTO baselines (characteristic_id, chart_type, subgroup_size, cl, points, reason) VALUES "
       "(1, 'I-MR', 1, 10, 20, 'а'), (1, 'I-MR', 1, 10, 20, 'б')",
       &ErrUnique, ""},
      {"a characteristic with history", "DELETE FROM characteristics", &ErrInUse, ""},
      {"an audit record changed", "UPDATE audit_log SET actor = 'кто-то'", nullptr,
       "записи журнала аудита не изменяются"},
      {"an audit record deleted", "DELETE FROM audit_log", nullptr, "записи журнала аудита не удаляются"},
      {"a second configuration row", "INSERT INTO config (id, json) VALUES (2, '{}')", nullptr, "new row"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    auto ran = c.Query(k.SQL);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().Class(), k.Class) << ran.error().message();
    EXPECT_EQ(ran.error().message().rfind(k.Text, 0), 0u) << ran.error().message();
  }
  // A finished session frees the characteristic for a new draft; a retired
  // baseline for a new one.
  testing::Exec(c,
                "UPDATE sessions SET status = 'done';"
                "INSERT INTO sessions (characteristic_id) VALUES (1);"
                "INSERT INTO baselines (characteristic_id, chart_type, subgroup_size, cl, points, reason, retired_at) "
                "VALUES (1, 'I-MR', 1, 10, 20, 'а', '2026-01-01T00:00:00Z');"
                "INSERT INTO baselines (characteristic_id, chart_type, subgroup_size, cl, points, reason) "
                "VALUES (1, 'I-MR', 1, 10, 20, 'б')");
}

}  // namespace
}  // namespace store::pg

// The schema the built-in migrations leave behind, read back from the
// database itself: columns in order with type, NOT NULL and default; foreign
// keys with their ON DELETE actions; indexes; the trigger; CHECK rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "store/store.h"
#include "store_testing.h"

namespace store {
namespace {

using testing::Column;
using testing::OpenRaw;
using testing::TempDir;
using Lines = std::vector<std::string>;

const std::string kNow = "DEFAULT strftime('%Y-%m-%dT%H:%M:%SZ', 'now')";

// "name TYPE[ NOT NULL][ DEFAULT x][ PK]" per column, in table order.
Lines DescribeColumns(sqlite::Connection& c, const std::string& table) {
  return Column(c,
                "SELECT name || ' ' || type || CASE WHEN \"notnull\" THEN ' NOT NULL' ELSE '' END"
                " || CASE WHEN dflt_value IS NULL THEN '' ELSE ' DEFAULT ' || dflt_value END"
                " || CASE WHEN pk THEN ' PK' ELSE '' END"
                " FROM pragma_table_info('" +
                    table + "') ORDER BY cid");
}

// "from -> table(to) ACTION", sorted.
Lines DescribeForeignKeys(sqlite::Connection& c, const std::string& table) {
  Lines fks = Column(c,
                     "SELECT \"from\" || ' -> ' || \"table\" || '(' || \"to\" || ') ' || on_delete"
                     " FROM pragma_foreign_key_list('" +
                         table + "')");
  std::sort(fks.begin(), fks.end());
  return fks;
}

class SchemaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = Store::Open(path_);
    ASSERT_TRUE(s.ok()) << s.error().message();
    ASSERT_TRUE((*s)->Close().ok());
  }
  TempDir dir_;
  const std::string path_ = dir_.File("kvarta.db");
};

TEST_F(SchemaTest, TablesAndColumnsAreExactlyTheDefinedOnes) {
  const std::map<std::string, Lines> expected = {
      {"users",
       {"id INTEGER PK", "name TEXT NOT NULL", "role TEXT NOT NULL", "active INTEGER NOT NULL DEFAULT 1",
        "secret_hash TEXT NOT NULL DEFAULT ''"}},
      {"instruments",
       {"id INTEGER PK", "designation TEXT NOT NULL", "kind TEXT NOT NULL DEFAULT ''", "resolution REAL",
        "range_min REAL", "range_max REAL", "note TEXT NOT NULL DEFAULT ''", "active INTEGER NOT NULL DEFAULT 1",
        "unit TEXT NOT NULL DEFAULT ''", "verified_at TEXT NOT NULL DEFAULT ''",
        "verified_until TEXT NOT NULL DEFAULT ''"}},
      {"products",
       {"id INTEGER PK", "name TEXT NOT NULL", "drawing_no TEXT NOT NULL DEFAULT ''",
        "active INTEGER NOT NULL DEFAULT 1"}},
      {"operations",
       {"id INTEGER PK", "product_id INTEGER NOT NULL", "name TEXT NOT NULL", "workshop TEXT NOT NULL DEFAULT ''",
        "active INTEGER NOT NULL DEFAULT 1"}},
      {"characteristics",
       {"id INTEGER PK", "operation_id INTEGER NOT NULL", "name TEXT NOT NULL", "unit TEXT NOT NULL DEFAULT ''",
        "nominal REAL", "lsl REAL", "usl REAL", "data_kind TEXT NOT NULL DEFAULT 'variable'",
        "subgroup_size INTEGER NOT NULL DEFAULT 1", "instrument_id INTEGER", "chart_type TEXT NOT NULL DEFAULT ''",
        "active INTEGER NOT NULL DEFAULT 1", "distribution TEXT NOT NULL DEFAULT 'normal'", "decimals INTEGER",
        "number TEXT"}},
      {"sessions",
       {"id INTEGER PK", "characteristic_id INTEGER NOT NULL", "user_id INTEGER", "batch_no TEXT NOT NULL DEFAULT ''",
        "status TEXT NOT NULL DEFAULT 'draft'", "values_json TEXT NOT NULL DEFAULT '[]'",
        "created_at TEXT NOT NULL " + kNow, "updated_at TEXT NOT NULL " + kNow}},
      {"protocols",
       {"id INTEGER PK", "protocol_no TEXT NOT NULL", "characteristic_id INTEGER", "session_id INTEGER",
        "user_id INTEGER", "snapshot_json TEXT NOT NULL", "created_at TEXT NOT NULL " + kNow,
        "param_name TEXT NOT NULL DEFAULT ''", "part_name TEXT NOT NULL DEFAULT ''",
        "operator TEXT NOT NULL DEFAULT ''", "batch_no TEXT NOT NULL DEFAULT ''", "status TEXT NOT NULL DEFAULT ''",
        "kind TEXT NOT NULL DEFAULT 'SPC'", "voided_at TEXT NOT NULL DEFAULT ''", "voided_by TEXT NOT NULL DEFAULT ''",
        "void_reason TEXT NOT NULL DEFAULT ''"}},
      {"config", {"id INTEGER PK", "json TEXT NOT NULL"}},
      {"protocol_search",
       {"protocol_id INTEGER PK", "created_at TEXT NOT NULL", "kind TEXT NOT NULL", "protocol_no TEXT NOT NULL",
        "param_name TEXT NOT NULL", "part_name TEXT NOT NULL", "operator TEXT NOT NULL", "batch_no TEXT NOT NULL"}},
      {"session_events",
       {"id INTEGER PK", "session_id INTEGER NOT NULL", "point_index INTEGER NOT NULL DEFAULT 0",
        "event_type TEXT NOT NULL", "comment TEXT NOT NULL DEFAULT ''", "created_by TEXT NOT NULL DEFAULT ''",
        "created_at TEXT NOT NULL " + kNow}},
      {"audit_log",
       {"id INTEGER PK", "created_at TEXT NOT NULL " + kNow, "actor TEXT NOT NULL DEFAULT ''", "action TEXT NOT NULL",
        "entity TEXT NOT NULL", "entity_id INTEGER NOT NULL DEFAULT 0", "details TEXT NOT NULL DEFAULT ''",
        "changes TEXT NOT NULL DEFAULT ''", "reason TEXT NOT NULL DEFAULT ''", "chain_pos INTEGER",
        "prev_hash TEXT NOT NULL DEFAULT ''", "hash TEXT NOT NULL DEFAULT ''"}},
      {"auth_sessions",
       {"token_hash TEXT PK", "user_id INTEGER NOT NULL", "created_at TEXT NOT NULL " + kNow,
        "expires_at TEXT NOT NULL"}},
      {"app_meta", {"k TEXT PK", "v TEXT NOT NULL"}},
      {"baselines",
       {"id INTEGER PK",
        "characteristic_id INTEGER NOT NULL",
        "chart_type TEXT NOT NULL",
        "subgroup_size INTEGER NOT NULL",
        "cl REAL NOT NULL",
        "sigma REAL",
        "ucl REAL",
        "lcl REAL",
        "cl_r REAL",
        "ucl_r REAL",
        "lcl_r REAL",
        "points INTEGER NOT NULL",
        "excluded_json TEXT NOT NULL DEFAULT '[]'",
        "source TEXT NOT NULL DEFAULT ''",
        "reason TEXT NOT NULL",
        "created_at TEXT NOT NULL " + kNow,
        "created_by TEXT NOT NULL DEFAULT ''",
        "retired_at TEXT",
        "retired_by TEXT",
        "retire_reason TEXT"}},
      {"schema_migrations", {"version INTEGER PK"}},
  };
  sqlite::Connection c = OpenRaw(path_);
  Lines tables = Column(c, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  std::sort(tables.begin(), tables.end());
  Lines expectedTables;
  for (const auto& [name, cols] : expected) expectedTables.push_back(name);
  EXPECT_EQ(tables, expectedTables);

  for (const auto& [table, cols] : expected) EXPECT_EQ(DescribeColumns(c, table), cols) << table;

  // Every id is AUTOINCREMENT: an id once used is never handed out again.
  for (const auto& [table, cols] : expected) {
    const bool autoId = cols.front() == "id INTEGER PK" && table != "config";
    const std::string sql = Column(c, "SELECT sql FROM sqlite_master WHERE name = '" + table + "'").front();
    EXPECT_EQ(sql.find("AUTOINCREMENT") != std::string::npos, autoId) << table;
  }
}

TEST_F(SchemaTest, ForeignKeysCarryTheirDeleteActions) {
  const std::map<std::string, Lines> expected = {
      {"operations", {"product_id -> products(id) CASCADE"}},
      {"characteristics", {"instrument_id -> instruments(id) SET NULL", "operation_id -> operations(id) CASCADE"}},
      {"sessions", {"characteristic_id -> characteristics(id) RESTRICT", "user_id -> users(id) SET NULL"}},
      {"protocols",
       {"characteristic_id -> characteristics(id) SET NULL", "session_id -> sessions(id) SET NULL",
        "user_id -> users(id) SET NULL"}},
      {"session_events", {"session_id -> sessions(id) CASCADE"}},
      {"protocol_search", {"protocol_id -> protocols(id) CASCADE"}},
      {"auth_sessions", {"user_id -> users(id) CASCADE"}},
      {"baselines", {"characteristic_id -> characteristics(id) RESTRICT"}},
  };
  sqlite::Connection c = OpenRaw(path_);
  for (const char* table :
       {"users", "instruments", "products", "operations", "characteristics", "sessions", "protocols", "config",
        "session_events", "audit_log", "auth_sessions", "app_meta", "protocol_search", "baselines"}) {
    auto it = expected.find(table);
    EXPECT_EQ(DescribeForeignKeys(c, table), it == expected.end() ? Lines{} : it->second) << table;
  }
}

TEST_F(SchemaTest, IndexesAndTrigger) {
  sqlite::Connection c = OpenRaw(path_);
  // "index table(columns[ DESC])[ UNIQUE][ PARTIAL]" for the declared indexes.
  Lines indexes = Column(c,
                         "SELECT m.name || ' ' || m.tbl_name || '(' ||"
                         " (SELECT group_concat(x.name || CASE WHEN x.desc THEN ' DESC' ELSE '' END, ',')"
                         "  FROM pragma_index_xinfo(m.name) x WHERE x.key = 1) || ')' ||"
                         " CASE WHEN l.\"unique\" THEN ' UNIQUE' ELSE '' END ||"
                         " CASE WHEN l.partial THEN ' PARTIAL' ELSE '' END"
                         " FROM sqlite_master m JOIN pragma_index_list(m.tbl_name) l ON l.name = m.name"
                         " WHERE m.type = 'index' AND m.sql IS NOT NULL ORDER BY m.name");
  EXPECT_EQ(indexes, (Lines{
                         "idx_audit_chain_pos audit_log(chain_pos) UNIQUE",
                         "idx_audit_entity audit_log(entity,entity_id)",
                         "idx_audit_id_desc audit_log(id DESC)",
                         "idx_auth_sessions_user auth_sessions(user_id)",
                         "idx_baselines_active baselines(characteristic_id) UNIQUE PARTIAL",
                         "idx_baselines_characteristic baselines(characteristic_id,id)",
                         "idx_characteristics_operation characteristics(operation_id)",
                         "idx_operations_product operations(product_id)",
                         "idx_protocol_search_created protocol_search(created_at)",
                         "idx_protocol_search_kind protocol_search(kind,created_at)",
                         "idx_protocols_by_part protocols(part_name,kind,status,voided_at,created_at)",
                         "idx_protocols_created protocols(created_at)",
                         "idx_protocols_kind protocols(kind)",
                         "idx_protocols_param protocols(param_name)",

                         "idx_session_events_session session_events(session_id)",
                         "idx_sessions_char_draft sessions(characteristic_id) UNIQUE PARTIAL",
                         "idx_sessions_characteristic sessions(characteristic_id)",
                     }));
  EXPECT_EQ(Column(c, "SELECT name || ' ' || tbl_name FROM sqlite_master WHERE type = 'trigger' ORDER BY name"),
            (Lines{"audit_log_no_delete audit_log", "audit_log_no_update audit_log", "trg_protocols_search protocols",
                   "trg_sessions_updated sessions"}));
}

TEST_F(SchemaTest, ChecksAndUniqueRules) {
  sqlite::Connection c = OpenRaw(path_);
  testing::ExecOrFail(c,
                      "INSERT INTO products (name) VALUES ('Вал');"
                      "INSERT INTO operations (product_id, name) VALUES (1, 'Токарная');"
                      "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр');"
                      "INSERT INTO sessions (characteristic_id) VALUES (1);"
                      "INSERT INTO protocols (protocol_no, snapshot_json) VALUES ('SPC-1', '{}');");
  struct Case {
    const char* Sql;
    const char* Failure;  // start of the message; "" = accepted
  };
  const Case cases[] = {
      {"INSERT INTO users (name, role) VALUES ('А', 'boss')", "CHECK constraint failed"},
      {"INSERT INTO users (name, role) VALUES ('А', 'admin')", ""},
      {"INSERT INTO characteristics (operation_id, name, data_kind) VALUES (1, 'x', 'mixed')",
       "CHECK constraint failed"},
      {"INSERT INTO characteristics (operation_id, name, subgroup_size) VALUES (1, 'x', 0)", "CHECK constraint failed"},
      {"INSERT INTO sessions (characteristic_id, status) VALUES (1, 'open')", "CHECK constraint failed"},
      {"INSERT INTO config (id, json) VALUES (2, '{}')", "CHECK constraint failed"},
      // One draft per characteristic, any number of finished sessions.
      {"INSERT INTO sessions (characteristic_id) VALUES (1)", "UNIQUE constraint failed: sessions.characteristic_id"},
      {"INSERT INTO sessions (characteristic_id, status) VALUES (1, 'done')", ""},
      {"INSERT INTO sessions (characteristic_id, status) VALUES (1, 'done')", ""},
      {"INSERT INTO protocols (protocol_no, snapshot_json) VALUES ('SPC-1', '{}')",
       "UNIQUE constraint failed: protocols.protocol_no"},
  };
  for (const Case& tc : cases) {
    util::Status s = c.Exec(tc.Sql);
    if (*tc.Failure == '\0') {
      EXPECT_TRUE(s.ok()) << tc.Sql << ": " << s.error().message();
    } else {
      ASSERT_FALSE(s.ok()) << tc.Sql;
      EXPECT_EQ(s.error().message().rfind(tc.Failure, 0), 0u) << tc.Sql << ": " << s.error().message();
    }
  }
}

}  // namespace
}  // namespace store

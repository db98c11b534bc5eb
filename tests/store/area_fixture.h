// Fixture of the store's area tests: a Store of the test's kind (a fresh
// temporary file, or a fresh PostgreSQL database; see store_kinds.h), with
// shortcuts for raw SQL on its database and for building a small catalogue.
// Raw SQL must read the same on both databases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/records.h"
#include "store/store.h"
#include "store_kinds.h"
#ifdef KVARTA_POSTGRES
#include "store/pg/connection.h"
#endif
#include "store_testing.h"

namespace store::testing {

// The success or the error of a result, without its value.
template <class T>
util::Status StatusOf(const util::Result<T>& r) {
  return r.ok() ? util::Status() : util::Status(r.error());
}

class AreaTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    std::string dbSetting = dir_.File("kvarta.db");
#ifdef KVARTA_POSTGRES
    if (GetParam() == StoreKind::Postgres) {
      dbSetting = FreshPgStoreDatabase();
      ASSERT_FALSE(dbSetting.empty());
      auto raw = pg::Connection::Open(dbSetting);
      ASSERT_TRUE(raw.ok()) << raw.error().message();
      raw_.emplace(std::move(raw).value());
    }
#endif
    auto s = Store::Open(dbSetting);
    ASSERT_TRUE(s.ok()) << s.error().message();
    store_ = std::move(s).value();
    dbSetting_ = dbSetting;
  }

  bool OnPostgres() const { return GetParam() == StoreKind::Postgres; }

  void Exec(const std::string& sql) {
#ifdef KVARTA_POSTGRES
    if (raw_) {
      auto ran = raw_->ExecScript(sql);
      ASSERT_TRUE(ran.ok()) << sql << ": " << ran.error().message();
      return;
    }
#endif
    auto s = StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) { return c.Exec(sql); });
    ASSERT_TRUE(s.ok()) << sql << ": " << s.error().message();
  }
  int64_t Count(const std::string& sql) {
    std::string text = Text(sql);
    return text.empty() ? -1 : std::stoll(text);
  }
  // The first column of the first row as text ("" for none or NULL).
  std::string Text(const std::string& sql) {
#ifdef KVARTA_POSTGRES
    if (raw_) {
      auto rows = raw_->Query(sql);
      EXPECT_TRUE(rows.ok()) << sql << ": " << (rows.ok() ? "" : rows.error().message());
      if (!rows.ok() || rows->Count() == 0 || rows->IsNull(0, 0)) return std::string();
      auto v = rows->Get<std::string>(0, 0);
      return v.ok() ? *v : std::string();
    }
#endif
    auto r = StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) -> util::Result<std::string> {
      auto rows = testing::Column(c, sql);
      return rows.empty() ? std::string() : rows.front();
    });
    return r.ok() ? *r : std::string();
  }

  // Creation shortcuts; a failure fails the test and gives id 0.
  int64_t AddProduct(const std::string& name, bool active = true) {
    auto r = store_->CreateProduct(Product{0, name, "", active});
    EXPECT_TRUE(r.ok()) << r.error().message();
    return r.ok() ? r->ID : 0;
  }
  int64_t AddOperation(int64_t productID, const std::string& name, bool active = true) {
    auto r = store_->CreateOperation(Operation{0, productID, name, "", active});
    EXPECT_TRUE(r.ok()) << r.error().message();
    return r.ok() ? r->ID : 0;
  }
  static Characteristic Passport(int64_t operationID, const std::string& name) {
    Characteristic c;
    c.OperationID = operationID;
    c.Name = name;
    c.DataKind = kDataKindVariable;
    c.SubgroupSize = 1;
    c.Active = true;
    return c;
  }
  int64_t AddCharacteristic(const Characteristic& c) {
    auto r = store_->CreateCharacteristic(c);
    EXPECT_TRUE(r.ok()) << r.error().message();
    return r.ok() ? r->ID : 0;
  }
  int64_t AddCharacteristic(int64_t operationID, const std::string& name) {
    return AddCharacteristic(Passport(operationID, name));
  }
  int64_t AddUser(const std::string& name, const std::string& role, bool active = true) {
    auto r = store_->CreateUser(User{0, name, role, active});
    EXPECT_TRUE(r.ok()) << r.error().message();
    return r.ok() ? r->ID : 0;
  }
  // A measurement session (history) on a characteristic.
  void Measure(int64_t characteristicID) {
    Exec("INSERT INTO sessions (characteristic_id, status) VALUES (" + std::to_string(characteristicID) + ", 'done')");
  }

  TempDir dir_;
  std::unique_ptr<Store> store_;
  std::string dbSetting_;  // the database setting store_ was opened with (a second store may open it too)
#ifdef KVARTA_POSTGRES
  std::optional<pg::Connection> raw_;  // the test's own connection to a PostgreSQL store's database
#endif
};

}  // namespace store::testing

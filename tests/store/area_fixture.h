// Fixture of the store's area tests: a Store on a fresh temporary file, with
// shortcuts for raw SQL on its own connection and for building a small
// catalogue.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "store/records.h"
#include "store/store.h"
#include "store_testing.h"

namespace store::testing {

// The success or the error of a result, without its value.
template <class T>
util::Status StatusOf(const util::Result<T>& r) {
  return r.ok() ? util::Status() : util::Status(r.error());
}

class AreaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = Store::Open(dir_.File("kvarta.db"));
    ASSERT_TRUE(s.ok()) << s.error().message();
    store_ = std::move(s).value();
  }

  void Exec(const std::string& sql) {
    auto s = StoreTestAccess::WithConn(*store_, [&](sqlite::Connection& c) { return c.Exec(sql); });
    ASSERT_TRUE(s.ok()) << sql << ": " << s.error().message();
  }
  int64_t Count(const std::string& sql) {
    auto r = StoreTestAccess::WithConn(
        *store_, [&](sqlite::Connection& c) -> util::Result<int64_t> { return testing::Scalar(c, sql); });
    return r.ok() ? *r : -1;
  }
  std::string Text(const std::string& sql) {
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
};

}  // namespace store::testing

// What an audit record keeps of a change: the changed fields before and
// after (never a secret), and the reason of a voiding.
#include "store/changes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area_fixture.h"

namespace store {
namespace {

using testing::AreaTest;

TEST(AuditChanges, ChangedMembersByPathWithNullForAMissingSide) {
  const struct {
    const char* Before;
    const char* After;
    const char* Changes;
  } cases[] = {
      {R"({"name":"Вал","active":true})", R"({"name":"Вал","active":true})", ""},
      {R"({"name":"Вал","drawingNo":""})", R"({"name":"Вал-2","drawingNo":""})", R"({"name":["Вал","Вал-2"]})"},
      {"", R"({"name":"Вал"})", R"({"name":[null,"Вал"]})"},
      {R"({"name":"Вал","note":"x"})", "", R"({"name":["Вал",null],"note":["x",null]})"},
      {R"({"limits":{"cpk":1.33,"ppk":1.0},"rules":[1,2]})", R"({"limits":{"cpk":1.67,"ppk":1.0},"rules":[1,3]})",
       R"({"limits.cpk":[1.33,1.67],"rules":[[1,2],[1,3]]})"},
      {"не JSON", R"({"a":1})", R"({"a":[null,1]})"},
  };
  for (const auto& c : cases) EXPECT_EQ(detail::ChangesText(c.Before, c.After), c.Changes) << c.Before;
}

// A row read column by column writes the text SQLite's json_object writes
// for it: hidden columns left out, API names, flags as true/false, reals
// with 15 significant digits.
TEST(AuditChanges, RowFromColumnsAsTheFileStoreWritesIt) {
  using detail::ColumnType;
  const std::vector<detail::ColumnValue> row = {
      {"id", ColumnType::Integer, "7"},
      {"operation_id", ColumnType::Integer, "1"},
      {"name", ColumnType::Text, "Ж \"1\""},
      {"nominal", ColumnType::Real, "1e+20"},
      {"lsl", ColumnType::Real, "3"},
      {"usl", ColumnType::Real, "0.3333333333333333"},
      {"decimals", ColumnType::Integer, std::nullopt},
      {"active", ColumnType::Integer, "0"},
      {"secret_hash", ColumnType::Text, "$argon2id$"},
  };
  EXPECT_EQ(detail::ChangesText("", detail::RowJSON(row)),
            R"({"operationId":[null,1],"name":[null,"Ж \"1\""],"nominal":[null,1e+20],"lsl":[null,3.0],)"
            R"("usl":[null,0.333333333333333],"active":[null,false]})");
}

class AuditChangesTest : public AreaTest {
 protected:
  AuditEntry Entry(const char* action, const char* entity, int64_t id) {
    return {0, "", "Анна", action, entity, id, ""};
  }
  // The changes and reason of the newest record.
  std::string LastChanges() { return Text("SELECT changes FROM audit_log ORDER BY id DESC LIMIT 1"); }
  std::string LastReason() { return Text("SELECT reason FROM audit_log ORDER BY id DESC LIMIT 1"); }
};

TEST_P(AuditChangesTest, CatalogueUsersConfigurationAndVoidingKeepTheirChanges) {
  const int64_t product = AddProduct("Вал");
  ASSERT_TRUE(store_->UpdateProduct({product, "Вал-2", "ВЛ-01", false}, Entry("update", "product", product)).ok());
  EXPECT_EQ(LastChanges(), R"({"name":["Вал","Вал-2"],"drawingNo":["","ВЛ-01"],"active":[true,false]})");
  ASSERT_TRUE(store_->DeleteProduct(product, Entry("delete", "product", product)).ok());
  EXPECT_EQ(LastChanges(), R"({"name":["Вал-2",null],"drawingNo":["ВЛ-01",null],"active":[false,null]})");

  auto user = store_->CreateUser({0, "Пётр", "controller", true});
  ASSERT_TRUE(user.ok());
  ASSERT_TRUE(store_->SetUserSecret(user->ID, "$argon2id$секрет").ok());
  ASSERT_TRUE(store_->UpdateUserGuarded({user->ID, "Пётр", "engineer", true}, Entry("update", "user", user->ID)).ok());
  EXPECT_EQ(LastChanges(), R"({"role":["controller","engineer"]})");
  ASSERT_TRUE(store_->DeleteUserGuarded(user->ID, Entry("delete", "user", user->ID)).ok());
  EXPECT_EQ(LastChanges().find("argon2"), std::string::npos) << LastChanges();

  ASSERT_TRUE(store_->SaveJSON(R"({"limits":{"cpk":1.33}})", Entry("update", "config", 0)).ok());
  ASSERT_TRUE(store_->SaveJSON(R"({"limits":{"cpk":1.67}})", Entry("update", "config", 0)).ok());
  EXPECT_EQ(LastChanges(), R"({"limits.cpk":[1.33,1.67]})");

  Protocol p;
  p.ProtocolNo = "SPC-1";
  p.Snapshot = "{}";
  auto saved = store_->CreateProtocol(p);
  ASSERT_TRUE(saved.ok());
  ASSERT_TRUE(store_->VoidProtocol(saved->ID, "Анна", "  ошибка ввода ", Entry("update", "protocol", saved->ID)).ok());
  EXPECT_EQ(LastReason(), "ошибка ввода");
  const std::string voided = LastChanges();
  EXPECT_NE(voided.find(R"("voidedBy":["","Анна"],"voidReason":["","ошибка ввода"])"), std::string::npos) << voided;
  EXPECT_NE(voided.find(R"("voidedAt":["",")"), std::string::npos) << voided;
  ASSERT_TRUE(store_->UnvoidProtocol(saved->ID, Entry("update", "protocol", saved->ID)).ok());
  EXPECT_EQ(LastReason(), "");
  EXPECT_NE(LastChanges().find(R"("voidReason":["ошибка ввода",""])"), std::string::npos) << LastChanges();

  // Without an audit record nothing is read or written.
  const int64_t records = Count("SELECT COUNT(*) FROM audit_log");
  ASSERT_TRUE(store_->UpdateProduct({AddProduct("Ось"), "Ось-2", "", true}).ok());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log"), records);
}

KVARTA_ALL_STORES(AuditChangesTest);

}  // namespace
}  // namespace store

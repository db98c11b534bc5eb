// What an audit record keeps of a change: the changed fields before and
// after (never a secret), and the reason of a voiding.
#include "store/changes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "area_fixture.h"

namespace store {
namespace {

using testing::AreaTest;

// Each case traces the diff rules: equal documents give "", unchanged members are left out, nested
// objects are named by dotted path ("limits.cpk" while equal "ppk" is dropped), arrays are
// compared and reported whole, and a missing side becomes null. Text that is not JSON counts as a
// missing side, so {"a":1} after it yields {"a":[null,1]}.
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

// Runs on every store kind and reads the audit_log rows directly through the fixture's raw SQL.
class AuditChangesTest : public AreaTest {
 protected:
  // Passing this entry to a store method makes the store write an audit record with the change;
  // the id names the affected row.
  AuditEntry Entry(const char* action, const char* entity, int64_t id) {
    return {0, "", "Анна", action, entity, id, ""};
  }
  // The changes and reason of the newest record.
  std::string LastChanges() { return Text("SELECT changes FROM audit_log ORDER BY id DESC LIMIT 1"); }
  // Newest by id; Text gives "" both when the reason is NULL and when no record exists.
  std::string LastReason() { return Text("SELECT reason FROM audit_log ORDER BY id DESC LIMIT 1"); }
};

// An update lists only the columns whose values differ, each as [before, after]. A delete lists
// every column, with null as its after value.
TEST_P(AuditChangesTest, CatalogueChangesKeepTheChangedColumns) {
  const int64_t product = AddProduct("Вал");
  ASSERT_TRUE(store_->UpdateProduct({product, "Вал-2", "ВЛ-01", false}, Entry("update", "product", product)).ok());
  EXPECT_EQ(LastChanges(), R"({"name":["Вал","Вал-2"],"drawingNo":["","ВЛ-01"],"active":[true,false]})");
  ASSERT_TRUE(store_->DeleteProduct(product, Entry("delete", "product", product)).ok());
  EXPECT_EQ(LastChanges(), R"({"name":["Вал-2",null],"drawingNo":["ВЛ-01",null],"active":[false,null]})");

  // Without an audit record nothing is read or written.
  const int64_t records = Count("SELECT COUNT(*) FROM audit_log");
  // This call has no audit entry, so the record count taken just above must not move.
  ASSERT_TRUE(store_->UpdateProduct({AddProduct("Ось"), "Ось-2", "", true}).ok());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log"), records);
}

// The secret is set before the guarded edits. Only role differs in the update, so it is the only
// member listed. The delete's changes must not carry the argon2 secret.
TEST_P(AuditChangesTest, UsersConfigurationAndVoidingKeepTheirChanges) {
  auto user = store_->CreateUser({0, "Пётр", "controller", true});
  ASSERT_TRUE(user.ok());
  ASSERT_TRUE(store_->SetUserSecret(user->ID, "$argon2id$секрет").ok());
  ASSERT_TRUE(store_->UpdateUserGuarded({user->ID, "Пётр", "engineer", true}, Entry("update", "user", user->ID)).ok());
  EXPECT_EQ(LastChanges(), R"({"role":["controller","engineer"]})");
  ASSERT_TRUE(store_->DeleteUserGuarded(user->ID, Entry("delete", "user", user->ID)).ok());
  EXPECT_EQ(LastChanges().find("argon2"), std::string::npos) << LastChanges();

  // The first save gives the baseline; the second records only the one member that differs, as a
  // dotted path.
  ASSERT_TRUE(store_->SaveJSON(R"({"limits":{"cpk":1.33}})", Entry("update", "config", 0)).ok());
  ASSERT_TRUE(store_->SaveJSON(R"({"limits":{"cpk":1.67}})", Entry("update", "config", 0)).ok());
  EXPECT_EQ(LastChanges(), R"({"limits.cpk":[1.33,1.67]})");

  Protocol p;
  p.ProtocolNo = "SPC-1";
  p.Snapshot = "{}";
  auto saved = store_->CreateProtocol(p);
  ASSERT_TRUE(saved.ok());
  // The reason is stored trimmed, so "  ошибка ввода " is kept as "ошибка ввода".
  ASSERT_TRUE(store_->VoidProtocol(saved->ID, "Анна", "  ошибка ввода ", Entry("update", "protocol", saved->ID)).ok());
  EXPECT_EQ(LastReason(), "ошибка ввода");
  const std::string voided = LastChanges();
  EXPECT_NE(voided.find(R"("voidedBy":["","Анна"],"voidReason":["","ошибка ввода"])"), std::string::npos) << voided;
  // voidedAt holds the time of voiding, so only its empty before value and the start of its after
  // value are checked.
  EXPECT_NE(voided.find(R"("voidedAt":["",")"), std::string::npos) << voided;
  // Unvoiding clears the reason column and records the reason going back to "".
  ASSERT_TRUE(store_->UnvoidProtocol(saved->ID, Entry("update", "protocol", saved->ID)).ok());
  EXPECT_EQ(LastReason(), "");
  EXPECT_NE(LastChanges().find(R"("voidReason":["ошибка ввода",""])"), std::string::npos) << LastChanges();
}

KVARTA_ALL_STORES(AuditChangesTest);

// Catalogue edits with awkward values: reals SQLite writes in 15 digits,
// a negative zero, absent numbers, texts with quotes and line breaks.
void EditCatalogue(Store& s) {
  auto entry = [](const char* action, const char* entity, int64_t id) {
    return AuditEntry{0, "", "Анна", action, entity, id, ""};
  };
  auto product = s.CreateProduct({0, "Вал", "", true}, entry("create", "product", 0));
  ASSERT_TRUE(product.ok()) << product.error().message();
  ASSERT_TRUE(
      s.UpdateProduct({product->ID, "Вал \"2\"", "ВЛ\\01", false}, entry("update", "product", product->ID)).ok());
  auto op = s.CreateOperation({0, product->ID, "Токарная", "", true}, entry("create", "operation", 0));
  ASSERT_TRUE(op.ok()) << op.error().message();
  ASSERT_TRUE(
      s.UpdateOperation({op->ID, product->ID, "Токарная", "Цех\t2\n", true}, entry("update", "operation", op->ID))
          .ok());
  auto inst = s.CreateInstrument(
      {0, "ШЦ-1", "штангенциркуль", "мм", 0.01, std::nullopt, 150, "2024-01-10", "", "", true},
      entry("create", "instrument", 0));
  ASSERT_TRUE(inst.ok()) << inst.error().message();

  Characteristic ch;
  ch.OperationID = op->ID;
  ch.Name = "Диаметр";
  ch.DataKind = kDataKindVariable;
  ch.SubgroupSize = 1;
  ch.Active = true;
  ch.Distribution = "normal";
  ch.Nominal = 10.0;
  // 0.1 + 0.2 is 0.30000000000000004 as a double; at 15 significant digits it is written as 0.3,
  // as the expected changes show.
  ch.LSL = 0.1 + 0.2;
  // 2.0 / 3.0 is written as 0.666666666666667 at 15 digits.
  ch.USL = 2.0 / 3.0;
  ch.InstrumentID = inst->ID;
  ch.Number = "D67 H9";
  ch.Decimals = 3;
  auto created = s.CreateCharacteristic(ch, entry("create", "characteristic", 0));
  ASSERT_TRUE(created.ok()) << created.error().message();
  Characteristic next = *created;
  next.Name = "Диаметр «наружный» 😀";
  next.Nominal = 1e-7;
  // A negative zero must be recorded as 0.0 on both stores.
  next.LSL = -0.0;
  // This becomes 123456789.123457 at 15 significant digits.
  next.USL = 123456789.123456789;
  next.InstrumentID.reset();
  next.Decimals.reset();
  next.ChartType = "XR";
  next.SubgroupSize = 5;
  next.Distribution = "auto";
  // The callback receives the characteristic as it was before the update, and its text becomes the
  // record's details, here "было: Диаметр".
  auto old = s.UpdateCharacteristicReturningOld(next, entry("update", "characteristic", next.ID),
                                                [](const Characteristic& before) { return "было: " + before.Name; });
  ASSERT_TRUE(old.ok()) << old.error().message();
  ASSERT_TRUE(s.UpdateInstrument({inst->ID, "ШЦ-1", "", "мм", 1e21, -1.5, 1e300, "", "2025-01-10", "ок", false},
                                 entry("update", "instrument", inst->ID))
                  .ok());
  ASSERT_TRUE(s.DeleteCharacteristic(next.ID, entry("delete", "characteristic", next.ID)).ok());
  ASSERT_TRUE(s.DeleteInstrument(inst->ID, entry("delete", "instrument", inst->ID)).ok());
  ASSERT_TRUE(s.DeleteOperation(op->ID, entry("delete", "operation", op->ID)).ok());
  ASSERT_TRUE(s.DeleteProduct(product->ID, entry("delete", "product", product->ID)).ok());
}

// A PostgreSQL store beside a file store: the same edits on both must leave
// the same audit records byte for byte (the chain hashes them, the journal
// shows them).
class AuditChangesTwinTest : public AreaTest {};

// The file store sits in the same temporary directory beside the parameter's store. Both run the
// same edits, and their records are compared one by one in the order ListAudit returns them.
TEST_P(AuditChangesTwinTest, CatalogueEditsLeaveTheSameRecordsOnBothStores) {
  auto file = Store::Open(dir_.File("twin.db"));
  ASSERT_TRUE(file.ok()) << file.error().message();
  EditCatalogue(**file);
  EditCatalogue(*store_);
  auto want = (*file)->ListAudit("", 100, 0);
  auto got = store_->ListAudit("", 100, 0);
  ASSERT_TRUE(want.ok() && got.ok());
  ASSERT_EQ(got->size(), want->size());
  for (size_t i = 0; i < want->size(); ++i) {
    // Only entity id, details and changes are compared. Other fields, such as record ids or times,
    // may differ between the two runs.
    const AuditEntry &w = (*want)[i], &g = (*got)[i];
    SCOPED_TRACE(w.Action + " " + w.Entity);
    EXPECT_EQ(g.EntityID, w.EntityID);
    EXPECT_EQ(g.Details, w.Details);
    EXPECT_EQ(g.Changes, w.Changes);
  }
  // The passport's change, as the file store writes it: reals in 15 digits,
  // no negative zero.
  auto passport = std::find_if(got->begin(), got->end(), [](const AuditEntry& e) {
    return e.Action == "update" && e.Entity == "characteristic";
  });
  ASSERT_NE(passport, got->end());
  EXPECT_EQ(passport->Details, "было: Диаметр");
  EXPECT_EQ(passport->Changes,
            R"({"name":["Диаметр","Диаметр «наружный» 😀"],"nominal":[10.0,1e-07],"lsl":[0.3,0.0],)"
            R"("usl":[0.666666666666667,123456789.123457],"subgroupSize":[1,5],"instrumentId":[1,null],)"
            R"("chartType":["","XR"],"distribution":["normal","auto"],"decimals":[3,null]})");
}

#ifdef KVARTA_POSTGRES
// Only the PostgreSQL kind is instantiated, because the twin is always a file store and comparing
// a file store with itself proves nothing.
INSTANTIATE_TEST_SUITE_P(Stores, AuditChangesTwinTest, ::testing::Values(testing::StoreKind::Postgres),
                         testing::StoreKindName);
#else
// Without PostgreSQL the suite has no instances, and this keeps googletest from reporting that as
// a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AuditChangesTwinTest);
#endif

}  // namespace
}  // namespace store

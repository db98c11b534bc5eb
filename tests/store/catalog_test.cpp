/*
 * Tests the catalogue of products, operations, characteristics and measuring instruments on each
 * store kind. Records are created through fixture helpers or the store and read back through list,
 * get and Tree calls. The checks cover how optional numbers, parent links, missing ids, foreign
 * key and CHECK failures, and deletes blocked by history come out as error classes. SuggestedChart
 * is tested as a function of data kind, subgroup size and chart type, and Tree reports its result
 * for each characteristic. A separate suite, instantiated only for PostgreSQL, runs two Store
 * objects against one database.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "area_fixture.h"
#include "store/errors.h"

namespace store {
namespace {

using testing::AreaTest;
using testing::StatusOf;

class CatalogTest : public AreaTest {};

// Reduces a product list to its names, so the order can be compared in one expectation.
std::vector<std::string> Names(const std::vector<Product>& ps) {
  std::vector<std::string> out;
  for (const auto& p : ps) out.push_back(p.Name);
  return out;
}

TEST_P(CatalogTest, CreatedRecordsComeBackWithNewIdsAndListsAreOrderedByBytes) {
  // The given id 99 is not kept, while the inactive flag is.
  auto p = store_->CreateProduct(Product{99, "вал", "ВАЛ.01", false});
  ASSERT_TRUE(p.ok()) << p.error().message();
  EXPECT_NE(p->ID, 99);
  EXPECT_EQ(p->Name, "вал");
  EXPECT_EQ(p->DrawingNo, "ВАЛ.01");
  EXPECT_FALSE(p->Active);  // the flag is stored as given
  AddProduct("Вал");
  AddProduct("b");
  AddProduct("B");

  // The order is by raw UTF-8 bytes: "B" (0x42) comes before "b" (0x62), both come before the
  // Cyrillic names whose first byte is 0xD0, and capital В precedes small в because its second
  // byte is smaller.
  auto list = store_->ListProducts();
  ASSERT_TRUE(list.ok());
  // Capital before small, Latin before Cyrillic; inactive rows included.
  EXPECT_EQ(Names(*list), (std::vector<std::string>{"B", "b", "Вал", "вал"}));
  // A new product has no operations: the list is empty, not an error.
  EXPECT_TRUE(store_->ListOperations(p->ID)->empty());
}

TEST_P(CatalogTest, CharacteristicAndInstrumentKeepAbsentAndZeroNumbersApart) {
  // As read back below, the resolution is 0.01, there is no lower range bound and the upper bound
  // is 150.
  auto inst = store_->CreateInstrument(
      Instrument{0, "ШЦ-1", "штангенциркуль", "мм", 0.01, std::nullopt, 150, "2024-01-10", "2025-01-10", "", true});
  ASSERT_TRUE(inst.ok()) << inst.error().message();
  Characteristic c = Passport(AddOperation(AddProduct("Вал"), "Токарная"), "Диаметр");
  c.Unit = "мм";
  // An LSL of 0 must come back as 0, distinct from the unset nominal, which is stored as NULL.
  c.LSL = 0;
  c.USL = 10.5;
  c.InstrumentID = inst->ID;
  c.ChartType = "XR";
  c.SubgroupSize = 5;
  const int64_t id = AddCharacteristic(c);

  auto got = store_->GetCharacteristic(id);
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_FALSE(got->Nominal.has_value());
  EXPECT_EQ(got->LSL, 0.0);
  EXPECT_EQ(got->USL, 10.5);
  EXPECT_EQ(got->InstrumentID, inst->ID);
  EXPECT_EQ(got->SubgroupSize, 5);
  EXPECT_EQ(got->ChartType, "XR");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM characteristics WHERE nominal IS NULL"), 1);

  auto gi = store_->GetInstrument(inst->ID);
  ASSERT_TRUE(gi.ok());
  EXPECT_EQ(gi->Resolution, 0.01);
  EXPECT_FALSE(gi->RangeMin.has_value());
  EXPECT_EQ(gi->RangeMax, 150.0);
  EXPECT_EQ(gi->VerifiedUntil, "2025-01-10");
  EXPECT_EQ(gi->Unit, "мм");
}

TEST_P(CatalogTest, CreateUnderAMissingParentIsInUse) {
  const int64_t op = AddOperation(AddProduct("Вал"), "Токарная");
  // A real operation, but an instrument id that does not exist.
  Characteristic withMissingInstrument = Passport(op, "Диаметр");
  withMissingInstrument.InstrumentID = 777;

  const std::vector<std::pair<std::string, std::function<util::Status()>>> cases = {
      {"operation",
       [&] {
         return StatusOf(store_->CreateOperation(Operation{0, 777, "x", "", true}));
       }},
      {"characteristic", [&] { return StatusOf(store_->CreateCharacteristic(Passport(777, "x"))); }},
      {"instrument link", [&] { return StatusOf(store_->CreateCharacteristic(withMissingInstrument)); }},
  };
  for (const auto& [name, run] : cases) {
    util::Status s = run();
    ASSERT_FALSE(s.ok()) << name;
    EXPECT_TRUE(s.error().Is(ErrInUse)) << name << ": " << s.error().message();
    // The text is expected verbatim on every store kind, the ErrInUse message joined to "FOREIGN
    // KEY constraint failed". The CHECK failure tested below instead keeps each database's own
    // wording.
    EXPECT_EQ(s.error().message(), std::string(ErrInUse.Message) + ": FOREIGN KEY constraint failed") << name;
  }
  // None of the three attempts left a characteristic behind.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM characteristics"), 0);
}

TEST_P(CatalogTest, MissingIdsAreNotFound) {
  Characteristic c = Passport(1, "x");
  c.ID = 404;
  const std::vector<std::pair<std::string, std::function<util::Status()>>> cases = {
      {"UpdateProduct",
       [&] {
         return store_->UpdateProduct(Product{404, "x", "", true});
       }},
      {"DeleteProduct", [&] { return store_->DeleteProduct(404); }},
      {"UpdateOperation",
       [&] {
         return store_->UpdateOperation(Operation{404, 1, "x", "", true});
       }},
      {"DeleteOperation", [&] { return store_->DeleteOperation(404); }},
      {"UpdateCharacteristic", [&] { return store_->UpdateCharacteristic(c); }},
      {"UpdateCharacteristicReturningOld", [&] { return StatusOf(store_->UpdateCharacteristicReturningOld(c)); }},
      {"GetCharacteristic", [&] { return StatusOf(store_->GetCharacteristic(404)); }},
      {"DeleteCharacteristic", [&] { return store_->DeleteCharacteristic(404); }},
      {"GetInstrument", [&] { return StatusOf(store_->GetInstrument(404)); }},
      {"UpdateInstrument",
       [&] {
         return store_->UpdateInstrument(Instrument{404, "x", "", "", {}, {}, {}, "", "", "", true});
       }},
      {"DeleteInstrument", [&] { return store_->DeleteInstrument(404); }},
  };
  // Each of the eleven update, get and delete calls on id 404 must fail with ErrNotFound.
  for (const auto& [name, run] : cases) {
    util::Status s = run();
    ASSERT_FALSE(s.ok()) << name;
    EXPECT_TRUE(s.error().Is(ErrNotFound)) << name << ": " << s.error().message();
  }
}

TEST_P(CatalogTest, UpdatesChangeTheirFieldsButNeverTheParentLink) {
  const int64_t p1 = AddProduct("Вал");
  const int64_t p2 = AddProduct("Втулка");
  const int64_t op = AddOperation(p1, "Токарная");
  // The update names p2 as the parent, yet the operation stays under p1 while its other fields
  // change.
  ASSERT_TRUE(store_->UpdateOperation(Operation{op, p2, "Шлифовальная", "Цех 2", false}).ok());
  auto ops = store_->ListOperations(p1);
  ASSERT_TRUE(ops.ok());
  ASSERT_EQ(ops->size(), 1u);
  EXPECT_EQ((*ops)[0].ProductID, p1);
  EXPECT_EQ((*ops)[0].Name, "Шлифовальная");
  EXPECT_EQ((*ops)[0].Workshop, "Цех 2");
  EXPECT_FALSE((*ops)[0].Active);
  EXPECT_TRUE(store_->ListOperations(p2)->empty());

  const int64_t op2 = AddOperation(p2, "Фрезерная");
  Characteristic c = Passport(op, "Диаметр");
  c.ID = AddCharacteristic(c);
  // Likewise the move to op2 is not stored, while the rename is.
  c.OperationID = op2;
  c.Name = "Длина";
  ASSERT_TRUE(store_->UpdateCharacteristic(c).ok());
  auto got = store_->GetCharacteristic(c.ID);
  EXPECT_EQ(got->OperationID, op);
  EXPECT_EQ(got->Name, "Длина");
}

TEST_P(CatalogTest, UpdateReturningOldGivesThePreviousStateAndStoresTheNew) {
  auto inst = store_->CreateInstrument(Instrument{0, "МК-25", "", "", {}, {}, {}, "", "", "", true});
  ASSERT_TRUE(inst.ok());
  Characteristic before = Passport(AddOperation(AddProduct("Вал"), "Токарная"), "Диаметр");
  before.USL = 10.5;
  before.InstrumentID = inst->ID;
  before.ID = AddCharacteristic(before);

  Characteristic after = before;
  after.USL = 10.6;
  after.InstrumentID.reset();
  after.ChartType = "XR";
  // The update changes USL, drops the instrument link and sets a chart type; the returned value is
  // the row before it, whose chart type was empty.
  auto old = store_->UpdateCharacteristicReturningOld(after);
  ASSERT_TRUE(old.ok()) << old.error().message();
  EXPECT_EQ(old->USL, 10.5);
  EXPECT_EQ(old->InstrumentID, inst->ID);
  EXPECT_EQ(old->ChartType, "");

  auto now = store_->GetCharacteristic(before.ID);
  EXPECT_EQ(now->USL, 10.6);
  EXPECT_FALSE(now->InstrumentID.has_value());
  EXPECT_EQ(now->ChartType, "XR");
}

TEST_P(CatalogTest, FailedUpdateReturningOldChangesNothing) {
  Characteristic c = Passport(AddOperation(AddProduct("Вал"), "Токарная"), "Диаметр");
  c.ID = AddCharacteristic(c);

  Characteristic badInstrument = c;
  badInstrument.Name = "другое";
  // The rename travels in the same update as a nonexistent instrument, which fails the foreign
  // key.
  badInstrument.InstrumentID = 777;
  auto r = store_->UpdateCharacteristicReturningOld(badInstrument);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrInUse)) << r.error().message();

  Characteristic badSize = c;
  badSize.Name = "другое";
  badSize.SubgroupSize = 0;  // CHECK rule: no class
  r = store_->UpdateCharacteristicReturningOld(badSize);
  ASSERT_FALSE(r.ok());
  // A CHECK failure carries no error class, so Class() is null and only the message tells what
  // failed.
  EXPECT_EQ(r.error().Class(), nullptr);
  // The database's own text, which differs between the stores.
  const char* refusal = OnPostgres() ? "violates check constraint" : "CHECK constraint failed";
  EXPECT_NE(r.error().message().find(refusal), std::string::npos) << r.error().message();

  // Neither failed update kept its rename.
  EXPECT_EQ(store_->GetCharacteristic(c.ID)->Name, "Диаметр");
  // The connection is not left inside the failed transaction.
  EXPECT_TRUE(store_->UpdateCharacteristic(c).ok());
}

// Where the delete starts, over a characteristic with history.
TEST_P(CatalogTest, DeleteBlockedByHistoryAtEveryLevelDeletesNothing) {
  const int64_t p = AddProduct("Вал");
  const int64_t op = AddOperation(p, "Токарная");
  const int64_t ch = AddCharacteristic(op, "Диаметр");
  AddCharacteristic(op, "Длина");
  // One measurement gives the first characteristic history; its sibling has none.
  Measure(ch);

  const std::vector<std::pair<std::string, std::function<util::Status()>>> cases = {
      {"product", [&] { return store_->DeleteProduct(p); }},
      {"operation", [&] { return store_->DeleteOperation(op); }},
      {"characteristic", [&] { return store_->DeleteCharacteristic(ch); }},
  };
  for (const auto& [name, run] : cases) {
    util::Status s = run();
    ASSERT_FALSE(s.ok()) << name;
    EXPECT_TRUE(s.error().Is(ErrInUse)) << name;
    // rfind at position 0 checks that the message starts with this text.
    EXPECT_EQ(s.error().message().rfind("удаление невозможно: по этой ветке есть история", 0), 0u) << name;
  }
  // All three levels were refused, and every row, the unmeasured sibling included, is still there.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM products"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM operations"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM characteristics"), 2);
}

TEST_P(CatalogTest, DeletesWithoutHistoryCascadeAndClearLinks) {
  auto inst = store_->CreateInstrument(Instrument{0, "МК-25", "", "", {}, {}, {}, "", "", "", true});
  ASSERT_TRUE(inst.ok());
  const int64_t p = AddProduct("Вал");
  const int64_t op = AddOperation(p, "Токарная");
  Characteristic c = Passport(op, "Диаметр");
  c.InstrumentID = inst->ID;
  const int64_t ch = AddCharacteristic(c);
  AddCharacteristic(AddOperation(p, "Фрезерная"), "Длина");
  // A protocol that references the characteristic, with an empty JSON snapshot.
  Exec("INSERT INTO protocols (protocol_no, characteristic_id, snapshot_json) VALUES ('П-1', " + std::to_string(ch) +
       ", '{}')");

  ASSERT_TRUE(store_->DeleteInstrument(inst->ID).ok());
  // Deleting the instrument clears the characteristic's link instead of being refused.
  EXPECT_FALSE(store_->GetCharacteristic(ch)->InstrumentID.has_value());

  ASSERT_TRUE(store_->DeleteCharacteristic(ch).ok());
  // The protocol survives the characteristic's delete, with its link set to NULL.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM protocols WHERE characteristic_id IS NULL"), 1);

  // Deleting the product removes both of its operations and their characteristics.
  ASSERT_TRUE(store_->DeleteProduct(p).ok());
  EXPECT_EQ(Count("SELECT COUNT(*) FROM operations"), 0);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM characteristics"), 0);
  // A repeated delete reports ErrNotFound.
  EXPECT_TRUE(store_->DeleteProduct(p).error().Is(ErrNotFound));
}

// Two instances of the program on one PostgreSQL database.
class CatalogInstancesTest : public AreaTest {};

// Two instances changing one passport at once: each change is answered with
// the state it replaced, so every state is replaced exactly once.
TEST_P(CatalogInstancesTest, ConcurrentPassportChangesEachReturnTheStateTheyReplaced) {
  Characteristic diameter = Passport(AddOperation(AddProduct("Вал"), "Токарная"), "Диаметр");
  diameter.ID = AddCharacteristic(diameter);
  // A second Store on the same database setting, racing the fixture's own store.
  auto second = Store::Open(dbSetting_);
  ASSERT_TRUE(second.ok()) << second.error().message();
  constexpr int kRounds = 20;
  std::vector<std::string> replaced[2];
  auto run = [&](Store& s, int who) {
    for (int i = 0; i < kRounds; ++i) {
      Characteristic next = diameter;
      // Names such as "0-3" and "1-3" are unique across threads, so each returned old name
      // identifies exactly one earlier state.
      next.Name = std::to_string(who) + "-" + std::to_string(i);
      auto old = s.UpdateCharacteristicReturningOld(next, AuditEntry{0, "", "Анна", "update", "characteristic", 0, ""});
      EXPECT_TRUE(old.ok()) << old.error().message();
      if (old.ok()) replaced[who].push_back(old->Name);
    }
  };
  std::thread a([&] { run(*store_, 0); });
  std::thread b([&] { run(**second, 1); });
  a.join();
  b.join();

  // The returned old names plus the final name must be the initial name and all 40 new ones, each
  // exactly once. After sorting, a lost or doubled replacement would show up as a missing or
  // repeated name.
  std::vector<std::string> states = replaced[0];
  states.insert(states.end(), replaced[1].begin(), replaced[1].end());
  states.push_back(store_->GetCharacteristic(diameter.ID)->Name);
  std::vector<std::string> want = {"Диаметр"};
  for (int who = 0; who < 2; ++who)
    for (int i = 0; i < kRounds; ++i) want.push_back(std::to_string(who) + "-" + std::to_string(i));
  std::sort(states.begin(), states.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(states, want);
}

TEST(SuggestedChart, FollowsThePassport) {
  struct Case {
    std::string DataKind;
    int64_t Subgroup;
    std::string ChartType;
    std::string Want;
  };
  // Traced: variable data with no chart type gives XMR for n = 1, XR for n = 2 to 9 and XS from n
  // = 10. Attribute data at n = 5 gives P. A chart type already set in the passport is returned
  // unchanged, whatever the data kind.
  const Case cases[] = {
      {"variable", 1, "", "XMR"},     {"variable", 2, "", "XR"},   {"variable", 9, "", "XR"},
      {"variable", 10, "", "XS"},     {"variable", 25, "", "XS"},  {"attribute", 5, "", "P"},
      {"attribute", 1, "MER", "MER"}, {"variable", 1, "XS", "XS"}, {"attribute", 1, "C", "C"},
  };
  for (const Case& tc : cases) {
    Characteristic c;
    c.DataKind = tc.DataKind;
    c.SubgroupSize = tc.Subgroup;
    c.ChartType = tc.ChartType;
    EXPECT_EQ(SuggestedChart(c), tc.Want) << tc.DataKind << " n=" << tc.Subgroup << " type=" << tc.ChartType;
  }
}

// An empty catalogue gives an ok, empty tree.
TEST_P(CatalogTest, TreeOfAnEmptyCatalogueIsEmpty) {
  auto tree = store_->Tree();
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  EXPECT_TRUE(tree->empty());
}

TEST_P(CatalogTest, TreeShowsActiveBranchesOrderedWithSuggestedCharts) {
  const int64_t val = AddProduct("Вал");
  const int64_t op1 = AddOperation(val, "Токарная");
  // op2 gets no characteristics and is used only as an empty operation in the tree; the void cast
  // below quiets the unused-variable warning.
  const int64_t op2 = AddOperation(val, "Сверлильная");
  Characteristic len = Passport(op1, "Длина");
  len.SubgroupSize = 5;
  AddCharacteristic(len);
  Characteristic pores = Passport(op1, "Брак");
  pores.DataKind = kDataKindAttribute;
  AddCharacteristic(pores);
  Characteristic off = Passport(op1, "Биение");
  off.Active = false;
  AddCharacteristic(off);
  (void)op2;

  const int64_t onlyInactiveOps = AddProduct("Болт");
  // A product whose only operation is inactive is still listed, with no operations.
  AddCharacteristic(AddOperation(onlyInactiveOps, "Резьба", false), "Шаг");

  const int64_t hidden = AddProduct("Гайка", false);
  AddCharacteristic(AddOperation(hidden, "Токарная"), "Диаметр");

  auto tree = store_->Tree();
  ASSERT_TRUE(tree.ok()) << tree.error().message();
  ASSERT_EQ(tree->size(), 2u);  // the inactive product hides its whole branch
  // Products, operations and characteristics each come sorted by name, so Болт precedes Вал.
  EXPECT_EQ((*tree)[0].Name, "Болт");
  EXPECT_TRUE((*tree)[0].Operations.empty());
  const TreeProduct& v = (*tree)[1];
  EXPECT_EQ(v.ID, val);
  ASSERT_EQ(v.Operations.size(), 2u);
  EXPECT_EQ(v.Operations[0].Name, "Сверлильная");
  // An active operation with no characteristics is still shown.
  EXPECT_TRUE(v.Operations[0].Characteristics.empty());
  const auto& chars = v.Operations[1].Characteristics;
  // The inactive characteristic is left out, which leaves two.
  ASSERT_EQ(chars.size(), 2u);
  EXPECT_EQ(chars[0].Name, "Брак");
  EXPECT_EQ(chars[0].SuggestedChart, "P");
  EXPECT_EQ(chars[1].Name, "Длина");
  // The suggested chart follows the passport: attribute data gives P and subgroup 5 gives XR.
  EXPECT_EQ(chars[1].SuggestedChart, "XR");
  EXPECT_EQ(chars[1].SubgroupSize, 5);
  EXPECT_EQ(chars[1].OperationID, op1);
}

KVARTA_ALL_STORES(CatalogTest);
#ifdef KVARTA_POSTGRES
// The two-instance suite runs only when built with PostgreSQL support.
INSTANTIATE_TEST_SUITE_P(Stores, CatalogInstancesTest, ::testing::Values(testing::StoreKind::Postgres),
                         testing::StoreKindName);
#else
// Without PostgreSQL the suite has no instantiation, which googletest would otherwise report as a
// failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CatalogInstancesTest);
#endif

}  // namespace
}  // namespace store

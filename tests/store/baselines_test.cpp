// Baselines in the store: one in force per characteristic however many
// engineers fix limits at once, retirement, and the chart a baseline holds.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "area_fixture.h"

namespace store::testing {
namespace {

class BaselineStore : public AreaTest {
 protected:
  // Every test starts with a product, an operation and a characteristic; charID is the
  // characteristic that baselines attach to.
  void SetUp() override {
    AreaTest::SetUp();
    charID = AddCharacteristic(AddOperation(AddProduct("Вал"), "Токарная"), "Диаметр");
  }

  // Builds an XMR baseline with subgroup 1, which the store accepts for the fixture's
  // characteristic. LCLR is left unset, and the round-trip test checks that it stays absent.
  Baseline MakeBaseline(const std::string& reason = "процесс стабилен") const {
    Baseline b;
    b.CharacteristicID = charID;
    b.CreatedBy = "Петрова";
    b.Reason = reason;
    b.Points = 25;
    b.ChartType = "XMR";
    b.SubgroupSize = 1;
    b.CL = 10;
    b.Sigma = 0.1;
    b.UCL = 10.3;
    b.LCL = 9.7;
    b.CLR = 0.11;
    b.UCLR = 0.37;
    // One excluded point, number 3, with its reason, read back by the round-trip test.
    b.Excluded = {{3, "выброс: замер после удара"}};
    b.Source = "черновик";
    return b;
  }

  int64_t charID = 0;
};

TEST_P(BaselineStore, ParallelCreationsLeaveExactlyOneInForce) {
  constexpr int kThreads = 8;
  std::atomic<int> created{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      auto r = store_->CreateBaseline(MakeBaseline(), AuditEntry{0, "", "Петрова", "create", "baseline", 0, "x"});
      if (r.ok()) {
        ++created;
      } else if (r.error().Is(ErrBaselineInForce)) {
        ++refused;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(refused, kThreads - 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baselines WHERE retired_at IS NULL"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE entity = 'baseline'"), 1);  // refused ones leave none
}

TEST_P(BaselineStore, RoundTripsAndRetiresOnce) {
  auto first = store_->CreateBaseline(MakeBaseline());
  ASSERT_TRUE(first.ok()) << first.error().message();
  EXPECT_GT(first->ID, 0);
  // 20 characters is the length of a whole-second UTC time in the form YYYY-MM-DDTHH:MM:SSZ.
  EXPECT_EQ(first->CreatedAt.size(), 20u);
  EXPECT_EQ(first->Excluded.size(), 1u);
  EXPECT_EQ(first->Excluded[0].Reason, "выброс: замер после удара");
  EXPECT_FALSE(first->LCLR.has_value());
  EXPECT_FALSE(first->RetiredAt.has_value());

  auto retired = store_->RetireBaseline(first->ID, "Иванов", "смена инструмента");
  ASSERT_TRUE(retired.ok());
  EXPECT_TRUE(retired->RetiredAt.has_value());
  EXPECT_EQ(retired->RetiredBy, "Иванов");
  EXPECT_EQ(retired->RetireReason, "смена инструмента");
  // A second retirement is refused, and so is retiring an id that does not exist.
  EXPECT_TRUE(StatusOf(store_->RetireBaseline(first->ID, "Иванов", "ещё раз")).error().Is(ErrBaselineRetired));
  EXPECT_TRUE(StatusOf(store_->RetireBaseline(999, "Иванов", "нет такой")).error().Is(ErrNotFound));

  // With the first baseline retired, a new one can be created for the same characteristic.
  auto second = store_->CreateBaseline(MakeBaseline("новая база"));
  ASSERT_TRUE(second.ok());
  auto list = store_->ListBaselines(charID);
  ASSERT_TRUE(list.ok());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].ID, second->ID);  // newest first
  // Retired baselines stay in the list with their retirement details.
  EXPECT_EQ((*list)[1].RetireReason, "смена инструмента");
}

TEST_P(BaselineStore, ABaselineInForceKeepsTheChartOfItsCharacteristic) {
  ASSERT_TRUE(store_->CreateBaseline(MakeBaseline()).ok());
  auto c = store_->GetCharacteristic(charID);
  ASSERT_TRUE(c.ok());
  Characteristic renamed = *c;
  renamed.Name = "Диаметр посадочный";
  // Renaming is allowed while a baseline is in force; changing the subgroup size or the chart type
  // is not.
  EXPECT_TRUE(store_->UpdateCharacteristicReturningOld(renamed).ok());
  Characteristic resized = renamed;
  resized.SubgroupSize = 5;
  EXPECT_TRUE(StatusOf(store_->UpdateCharacteristicReturningOld(resized)).error().Is(ErrBaselineKeepsChart));
  Characteristic rechart = renamed;
  rechart.ChartType = "XR";
  EXPECT_TRUE(StatusOf(store_->UpdateCharacteristicReturningOld(rechart)).error().Is(ErrBaselineKeepsChart));
  // Count returns the first column of the first row, here the subgroup size, which is still 1
  // after the refused resize.
  EXPECT_EQ(Count("SELECT subgroup_size FROM characteristics WHERE id = " + std::to_string(charID)), 1);

  // A baseline of another chart than the passport's is refused, and the
  // characteristic cannot be deleted under its baselines.
  Baseline other = MakeBaseline();
  other.ChartType = "XR";
  // Id 1 is the baseline created at the start of this test in a fresh database.
  ASSERT_TRUE(store_->RetireBaseline(1, "Иванов", "смена карты").ok());
  // Even with no baseline in force, a baseline whose chart differs from the passport's is refused.
  EXPECT_TRUE(StatusOf(store_->CreateBaseline(other)).error().Is(ErrBaselineChart));
  // The retired baseline alone is enough to block the delete.
  EXPECT_TRUE(store_->DeleteCharacteristic(charID).error().Is(ErrInUse));
}

KVARTA_ALL_STORES(BaselineStore);

}  // namespace
}  // namespace store::testing

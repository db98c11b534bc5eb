// Two stores on one database, as two instances of the program share one
// PostgreSQL database (or, for the file, two connections to it): what one
// instance cannot guard in its own memory still holds when both write at
// once.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "area_fixture.h"
#include "store/audit_chain.h"

namespace store::testing {
namespace {

// With 8 threads per store, 16 calls run at once, and the "2 * kThreadsPerStore - 1" refusal
// counts follow from this.
constexpr int kThreadsPerStore = 8;

// other_ is a second Store opened on the same database. The seed rows are referred to as ID 1, so
// they must be the first rows of freshly created tables.
class TwoInstances : public AreaTest {
 protected:
  void SetUp() override {
    AreaTest::SetUp();
    // If the base setup already failed fatally, the second store is not opened.
    if (HasFatalFailure()) return;
    auto other = Store::Open(dbSetting_);
    ASSERT_TRUE(other.ok()) << other.error().message();
    other_ = std::move(other).value();
    Exec(
        "INSERT INTO products (name) VALUES ('Вал');"
        "INSERT INTO operations (product_id, name) VALUES (1, 'Токарная');"
        "INSERT INTO characteristics (operation_id, name) VALUES (1, 'Диаметр');");
  }

  // Runs f(store, thread) on kThreadsPerStore threads for each store at once.
  template <class F>
  void OnBoth(F f) {
    std::vector<std::thread> threads;
    // All 16 threads are started before any is joined, so the calls overlap. f is captured by
    // reference, which holds because every thread is joined before OnBoth returns.
    for (Store* s : {store_.get(), other_.get()})
      for (int t = 0; t < kThreadsPerStore; ++t) threads.emplace_back([&f, s, t] { f(*s, t); });
    for (std::thread& t : threads) t.join();
  }

  std::unique_ptr<Store> other_;
};

// In each of three rounds, 16 concurrent CreateSession calls must all get back one draft ID.
// Completing that draft lets the next round create a fresh one, so 3 sessions remain in the end.
TEST_P(TwoInstances, DraftsOfOneCharacteristicAtOnceEndOnOne) {
  for (int round = 0; round < 3; ++round) {
    std::mutex mu;
    std::set<int64_t> ids;
    std::atomic<int> failures{0};
    OnBoth([&](Store& s, int) {
      auto draft = s.CreateSession(1, std::nullopt);
      if (!draft.ok()) {
        ADD_FAILURE() << draft.error().message();
        ++failures;
        return;
      }
      // std::set is not safe for concurrent insertion, so the threads take the mutex.
      std::lock_guard<std::mutex> lock(mu);
      ids.insert(draft->ID);
    });
    ASSERT_EQ(failures, 0);
    ASSERT_EQ(ids.size(), 1u) << "round " << round;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions WHERE status = 'draft'"), 1);
    // Completed through the other instance, so the next round cannot reuse this draft.
    ASSERT_TRUE(other_->CompleteSession(*ids.begin()).ok());
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM sessions"), 3);
}

TEST_P(TwoInstances, ProtocolsStoredAtOnceAreAllKeptAndOneNumberOnce) {
  constexpr int kEach = 10;
  std::atomic<int> failures{0};
  std::atomic<int> sharedSaved{0};
  std::atomic<int> sharedRefused{0};
  OnBoth([&](Store& s, int t) {
    // The store letter plus the thread index makes every thread's numbers distinct, so these 160
    // saves must all succeed.
    const std::string prefix = (&s == store_.get() ? "А-" : "Б-") + std::to_string(t) + "-";
    for (int i = 0; i < kEach; ++i) {
      Protocol p;
      p.ProtocolNo = prefix + std::to_string(i);
      p.ParamName = "Диаметр";
      p.Snapshot = "{}";
      auto saved = s.CreateProtocol(
          p, {0, "", "Иванов", "create", "protocol", 0, "№ " + p.ProtocolNo},
          [](const AuditAnchor& a) { return "{\"record\":" + std::to_string(a.Record) + "}"; });
      if (!saved.ok()) {
        ADD_FAILURE() << saved.error().message();
        ++failures;
      }
    }
    // Every thread also tries the one number all of them want.
    Protocol shared;
    shared.ProtocolNo = "ОБЩИЙ-1";
    shared.Snapshot = "{}";
    auto saved = s.CreateProtocol(shared, {0, "", "Иванов", "create", "protocol", 0, "№ ОБЩИЙ-1"});
    if (saved.ok()) {
      ++sharedSaved;
    } else if (saved.error().Is(ErrDuplicateNo)) {
      ++sharedRefused;
    }
  });
  constexpr int kAll = 2 * kThreadsPerStore * kEach;
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(sharedSaved, 1);
  EXPECT_EQ(sharedRefused, 2 * kThreadsPerStore - 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM protocols"), kAll + 1);
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT protocol_no) FROM protocols"), kAll + 1);
  // The shared protocol has no parameter name, so the search finds only the 160 numbered
  // protocols. The limit of 500 is accepted, so all 160 come back.
  auto found = other_->ListProtocols("диаметр", "", "", "", 500);
  ASSERT_TRUE(found.ok()) << found.error().message();
  EXPECT_EQ(found->size(), static_cast<size_t>(kAll));
  // One audit record per saved protocol, chained without a break, each
  // protocol stamped with its own record.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE entity = 'protocol'"), kAll + 1);
  EXPECT_EQ(Count("SELECT COUNT(DISTINCT snapshot_json) FROM protocols"), kAll + 1);
  auto chain = store_->VerifyAuditChain({});
  ASSERT_TRUE(chain.ok()) << chain.error().message();
  EXPECT_FALSE(chain->FirstBroken.has_value());
  EXPECT_TRUE(chain->Gaps.empty());
}

// Sixteen concurrent baselines for one characteristic: one is created, 15 are refused as already
// in force, and only the winner leaves an audit record.
TEST_P(TwoInstances, BaselinesFixedAtOnceLeaveOneInForce) {
  std::atomic<int> created{0};
  std::atomic<int> refused{0};
  OnBoth([&](Store& s, int) {
    Baseline b;
    b.CharacteristicID = 1;
    b.Reason = "процесс стабилен";
    b.Points = 25;
    b.ChartType = "XMR";
    b.SubgroupSize = 1;
    b.CL = 10;
    auto r = s.CreateBaseline(b, {0, "", "Петрова", "create", "baseline", 0, "x"});
    if (r.ok()) {
      ++created;
    } else if (r.error().Is(ErrBaselineInForce)) {
      ++refused;
    } else {
      ADD_FAILURE() << r.error().message();
    }
  });
  EXPECT_EQ(created, 1);
  EXPECT_EQ(refused, 2 * kThreadsPerStore - 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM baselines"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM audit_log WHERE entity = 'baseline'"), 1);
}

KVARTA_ALL_STORES(TwoInstances);

}  // namespace
}  // namespace store::testing

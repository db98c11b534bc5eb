#include "refdata/numbering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "refdata/cache.h"
#include "refdata/testing.h"

namespace refdata {
namespace {

using testing::ConfigFolder;
using testing::MemoryBackend;

TEST(NormalizeKind, AcceptsSpcAndMsaInAnyCaseAndQuotesAnythingElse) {
  struct Case {
    const char* In;
    const char* Kind;  // nullptr: refused
    const char* Error;
  } cases[] = {
      {"", "SPC", nullptr},
      {"  \t", "SPC", nullptr},
      {"spc", "SPC", nullptr},
      {" msa \n", "MSA", nullptr},
      {"Msa", "MSA", nullptr},
      {"GRR", nullptr, R"(вид протокола должен быть SPC или MSA, получено "GRR")"},
      {" grr\t", nullptr, R"(вид протокола должен быть SPC или MSA, получено " grr\t")"},
      {"S PC", nullptr, R"(вид протокола должен быть SPC или MSA, получено "S PC")"},
  };
  for (const Case& c : cases) {
    auto r = NormalizeKind(c.In);
    if (c.Kind != nullptr) {
      ASSERT_TRUE(r.ok()) << c.In;
      EXPECT_EQ(*r, c.Kind);
    } else {
      ASSERT_FALSE(r.ok()) << c.In;
      EXPECT_EQ(r.error().message(), c.Error);
      EXPECT_TRUE(r.error().Is(ErrProtocolKind));
    }
  }
}

TEST(FormatProtocolNo, ReplacesPlaceholdersInOnePass) {
  struct Case {
    const char* Tmpl;
    const char* Workshop;
    int Year, Month;
    int64_t Counter;
    const char* Want;
  } cases[] = {
      {"SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", " Цех 2 ", 2024, 5, 42, "SPC-Цех 2-2024-05-042"},
      {"SPC-{ЦЕХ}-{ГГГГ}-{ММ}-{NNN}", "", 2024, 12, 1, "SPC--2024-12-001"},
      {"{NNN}", "", 2024, 5, 1000, "1000"},
      {"{NNN}", "", 2024, 5, 123456, "123456"},
      {"{NNN}/{NNN}", "", 2024, 5, 7, "007/007"},
      {"{ГГГГ}", "", 812, 1, 1, "0812"},
      {"{ЦЕХ}|{ГГГГ}", "{ГГГГ}{NNN}", 2024, 5, 1, "{ГГГГ}{NNN}|2024"},
      {"{ЦЕХ}{ГГГГ}", "{ЦЕХ", 2024, 5, 1, "{ЦЕХ2024"},
      {"{MM}-{ММ}-{nnn}-{ЦЕХ", "x", 2024, 3, 1, "{MM}-03-{nnn}-{ЦЕХ"},  // Latin MM, lower nnn: not placeholders
      {"  A-{NNN} ", "", 2024, 5, -4, "  A--04 "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatProtocolNo(c.Tmpl, c.Workshop, c.Year, c.Month, c.Counter), c.Want) << c.Tmpl;
  }
}

// 2024-05-15 12:00 UTC: May in every time zone.
constexpr std::time_t kMay2024 = 1715774400;

class Draw : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(cache.UseBackend(backend).ok()); }

  void SaveCounters(int64_t spc, int64_t msa, std::string tmpl = kDefaultProtocolTemplate.data()) {
    Config c = cache.Load();
    c.ProtocolCounter = spc;
    c.ProtocolCounterMsa = msa;
    c.ProtocolTemplate = std::move(tmpl);
    ASSERT_TRUE(cache.Save(c).ok());
  }

  ConfigFolder folder;
  std::shared_ptr<MemoryBackend> backend = std::make_shared<MemoryBackend>();
  ConfigCache cache{[] { return kMay2024; }};
};

TEST_F(Draw, AdvancesAndStoresTheCounterOfItsKindOnly) {
  SaveCounters(41, 7);
  auto n = cache.NextProtocolNoKind("Цех 2", "SPC");
  ASSERT_TRUE(n.ok()) << n.error().message();
  EXPECT_EQ(*n, "SPC-Цех 2-2024-05-042");
  Config storedDoc = LayOverText(Config{}, *backend->Text());
  EXPECT_EQ(storedDoc.ProtocolCounter, 42);
  EXPECT_EQ(storedDoc.ProtocolCounterMsa, 7);

  n = cache.NextProtocolNoKind("", " msa ");
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, "MSA--2024-05-008");
  EXPECT_EQ(cache.Load().ProtocolCounter, 42);
  EXPECT_EQ(cache.Load().ProtocolCounterMsa, 8);

  n = cache.NextProtocolNoKind("", "GRR");
  ASSERT_FALSE(n.ok());
  EXPECT_TRUE(n.error().Is(ErrProtocolKind));
  EXPECT_EQ(backend->Saves(), 4) << "takeover, save, two draws";
}

TEST_F(Draw, TemplateCases) {
  SaveCounters(999, 0);
  EXPECT_EQ(*cache.NextProtocolNoKind("", "SPC"), "SPC--2024-05-1000");

  SaveCounters(0, 0, "{NNN}");
  EXPECT_EQ(*cache.NextProtocolNoKind("Цех 1", ""), "001");
  EXPECT_EQ(*cache.NextProtocolNoKind("Цех 1", ""), "002");

  // Blank templates stored without Save's normalisation (a takeover file).
  backend->SetText(R"({"protocolTemplate":"   ","protocolTemplateMsa":"","protocolCounter":5})");
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  EXPECT_EQ(*cache.NextProtocolNoKind("Ц", "SPC"), "SPC-Ц-2024-05-006");
  EXPECT_EQ(*cache.NextProtocolNoKind("Ц", "MSA"), "MSA-Ц-2024-05-001");
  EXPECT_EQ(cache.Load().ProtocolTemplate, "   ") << "the stored template itself is not replaced";
}

TEST_F(Draw, LoweredCountersRepeatNumbers) {
  SaveCounters(10, 0);
  EXPECT_EQ(*cache.NextProtocolNoKind("", "SPC"), "SPC--2024-05-011");
  SaveCounters(9, 0);
  EXPECT_EQ(*cache.NextProtocolNoKind("", "SPC"), "SPC--2024-05-010");
  EXPECT_EQ(*cache.NextProtocolNoKind("", "SPC"), "SPC--2024-05-011");
}

TEST_F(Draw, FailedStoreKeepsTheOldCounter) {
  SaveCounters(3, 0);
  backend->FailSave(true);
  auto n = cache.NextProtocolNoKind("", "SPC");
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().message(), "database is locked");
  EXPECT_EQ(cache.Load().ProtocolCounter, 3);
  backend->FailSave(false);
  EXPECT_EQ(LayOverText(Config{}, *backend->Text()).ProtocolCounter, 3);
  EXPECT_EQ(*cache.NextProtocolNoKind("", "SPC"), "SPC--2024-05-004");
}

TEST_F(Draw, CounterAtTheLargestIntegerIsRefusedNotWrapped) {
  SaveCounters(std::numeric_limits<int64_t>::max(), 0);
  auto n = cache.NextProtocolNoKind("", "SPC");
  ASSERT_FALSE(n.ok());
  EXPECT_EQ(n.error().message(), "счётчик номеров SPC исчерпан");
  EXPECT_EQ(cache.Load().ProtocolCounter, std::numeric_limits<int64_t>::max());
}

TEST_F(Draw, ConcurrentDrawsGetDistinctConsecutiveNumbers) {
  constexpr int kThreads = 8, kEach = 25;
  std::mutex mu;
  std::vector<std::string> numbers;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        if (t == 0) (void)cache.Load();  // readers between the draws
        auto n = cache.NextProtocolNoKind("", "SPC");
        ASSERT_TRUE(n.ok());
        std::lock_guard lock(mu);
        numbers.push_back(*n);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::sort(numbers.begin(), numbers.end());
  ASSERT_EQ(numbers.size(), size_t{kThreads * kEach});
  for (int i = 0; i < kThreads * kEach; ++i) {
    EXPECT_EQ(numbers[i], FormatProtocolNo(kDefaultProtocolTemplate, "", 2024, 5, i + 1));
  }
  EXPECT_EQ(cache.Load().ProtocolCounter, kThreads * kEach);
  EXPECT_EQ(LayOverText(Config{}, *backend->Text()).ProtocolCounter, kThreads * kEach);
}

// Two instances of the program on one database: each has its own cache over
// the shared, stamped document.
TEST_F(Draw, TwoInstancesOnOneStampedDocumentDrawDistinctNumbersAndSeeEachOthersSaves) {
  backend->Stamp();
  ConfigCache other{[] { return kMay2024; }};
  ASSERT_TRUE(other.UseBackend(backend).ok());
  ASSERT_EQ(other.Load().RuleSet, cache.Load().RuleSet);

  constexpr int kThreads = 4, kEach = 25;
  std::mutex mu;
  std::vector<std::string> numbers;
  std::vector<std::thread> threads;
  for (int t = 0; t < 2 * kThreads; ++t) {
    threads.emplace_back([&, t] {
      ConfigCache& mine = t % 2 == 0 ? cache : other;
      for (int i = 0; i < kEach; ++i) {
        auto n = mine.NextProtocolNoKind("", "SPC");
        ASSERT_TRUE(n.ok());
        std::lock_guard lock(mu);
        numbers.push_back(*n);
      }
    });
  }
  for (auto& th : threads) th.join();
  std::sort(numbers.begin(), numbers.end());
  ASSERT_EQ(numbers.size(), size_t{2 * kThreads * kEach});
  for (int i = 0; i < 2 * kThreads * kEach; ++i) {
    EXPECT_EQ(numbers[i], FormatProtocolNo(kDefaultProtocolTemplate, "", 2024, 5, i + 1));
  }
  EXPECT_EQ(cache.Load().ProtocolCounter, 2 * kThreads * kEach);
  EXPECT_EQ(other.Load().ProtocolCounter, 2 * kThreads * kEach);

  // A configuration saved by one is what the other reads next.
  Config c = cache.Load();
  c.SignCheckerName = "Петров";
  ASSERT_TRUE(cache.Save(c).ok());
  EXPECT_EQ(other.Load().SignCheckerName, "Петров");
  EXPECT_EQ(*other.NextProtocolNoKind("", "SPC"), FormatProtocolNo(kDefaultProtocolTemplate, "", 2024, 5, 201));
  EXPECT_EQ(cache.Load().ProtocolCounter, 201);
}

TEST(ProcessDraw, UsesTheLocalClockAndTheProcessDocument) {
  ConfigFolder folder;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(UseBackend(backend).ok());
  const std::time_t now = std::time(nullptr);
  auto n = NextProtocolNoKind(" Цех 3 ", "MSA");
  std::tm local{};
  localtime_r(&now, &local);
  ASSERT_TRUE(n.ok());
  EXPECT_EQ(*n, FormatProtocolNo(kDefaultProtocolTemplateMsa, "Цех 3", local.tm_year + 1900, local.tm_mon + 1, 1));
  EXPECT_EQ(Load().ProtocolCounterMsa, 1);
}

}  // namespace
}  // namespace refdata

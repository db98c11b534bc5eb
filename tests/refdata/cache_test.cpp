#include "refdata/cache.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

#include "refdata/testing.h"

namespace refdata {
namespace {

using testing::ConfigFolder;
using testing::MemoryBackend;

std::string Stored(const Config& c) { return *EncodeStored(c); }

TEST(UseBackend, FirstRunWithoutFileStoresTheDefaultDocument) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  EXPECT_EQ(backend->Text(), Stored(DefaultConfig()));
  EXPECT_EQ(Stored(cache.Load()), Stored(DefaultConfig()));
}

TEST(UseBackend, FirstRunTakesOverThePartialFileOnce) {
  ConfigFolder folder;
  folder.Write(R"({"ruleSet":"WE","units":["мм"],"protocolCounter":"7","thresholds":{"excellent":1,"warning":2}})");
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());

  // Taken over as it is: the wrong-typed counter keeps its default and the
  // rising thresholds are not validated.
  Config want = DefaultConfig();
  want.RuleSet = "WE";
  want.Units = std::vector<std::string>{"мм"};
  want.CapabilityThresholds.Excellent = 1;
  want.CapabilityThresholds.Warning = 2;
  EXPECT_EQ(backend->Text(), Stored(want));
  EXPECT_TRUE(folder.Read().has_value()) << "the file stays in place";

  // A later change of the file has no effect, neither on reload nor on the
  // next start.
  folder.Write(R"({"ruleSet":"NELSON"})");
  EXPECT_EQ(cache.Load().RuleSet, "WE");
  ConfigCache restarted;
  ASSERT_TRUE(restarted.UseBackend(backend).ok());
  EXPECT_EQ(restarted.Load().RuleSet, "WE");
  EXPECT_EQ(backend->Saves(), 1);
}

TEST(UseBackend, InvalidFileLeavesTheDefaults) {
  ConfigFolder folder;
  folder.Write(R"({"ruleSet":"WE",)");
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  EXPECT_EQ(backend->Text(), Stored(DefaultConfig()));
}

TEST(UseBackend, StoredDocumentIsKeptAndNotExaminedUntilRead) {
  ConfigFolder folder;
  folder.Write(R"({"ruleSet":"WE"})");
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>("not json at all");
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  EXPECT_EQ(backend->Text(), "not json at all");
  EXPECT_EQ(Stored(cache.Load()), Stored(DefaultConfig()));  // undecodable: the defaults
}

TEST(UseBackend, StorageErrorsAreWrapped) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  backend->FailLoad(true);
  auto st = cache.UseBackend(backend);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "чтение конфига из БД: disk I/O error");

  backend->FailLoad(false);
  backend->FailSave(true);
  st = cache.UseBackend(backend);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "миграция конфига в БД: database is locked");
}

TEST(Load, CachesAndReloadsAfterUseBackend) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>(R"({"ruleSet":"NELSON","grr":{"minNdc":3}})");
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  Config c = cache.Load();
  EXPECT_EQ(c.RuleSet, "NELSON");
  EXPECT_EQ(c.Grr.MinNdc, 3);
  EXPECT_EQ(c.Grr.AcceptPct, 10);

  backend->SetText(R"({"ruleSet":"WE"})");
  backend->FailLoad(true);
  EXPECT_EQ(cache.Load().RuleSet, "NELSON") << "served from the cache";
  backend->FailLoad(false);
  ASSERT_TRUE(cache.UseBackend(backend).ok());  // drops the cache
  EXPECT_EQ(cache.Load().RuleSet, "WE");
  backend->FailLoad(true);
  ASSERT_FALSE(cache.UseBackend(backend).ok());
  EXPECT_EQ(Stored(cache.Load()), Stored(DefaultConfig())) << "a read error counts as no document";
}

TEST(Save, StoresTheNormalisedDocumentAndCachesIt) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  auto saved = cache.Save(Config{});
  ASSERT_TRUE(saved.ok()) << saved.error().message();
  EXPECT_EQ(saved->RuleSet, "GOST");
  EXPECT_FALSE(saved->Workshops.has_value());
  EXPECT_EQ(backend->Text(), Stored(*saved));
  EXPECT_EQ(Stored(cache.Load()), Stored(*saved));
}

TEST(Save, RefusedOrFailedSaveChangesNothing) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  const std::string before = *backend->Text();

  Config bad = DefaultConfig();
  bad.RuleSet = "gost";
  auto r = cache.Save(bad);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(ErrRuleSet));

  Config good = DefaultConfig();
  good.SignCheckerName = "Сидоров";
  backend->FailSave(true);
  r = cache.Save(good);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "database is locked");

  EXPECT_EQ(backend->Text(), before);
  EXPECT_EQ(cache.Load().SignCheckerName, "");
  EXPECT_EQ(backend->Saves(), 1);
}

TEST(FileMode, WithoutBackendTheDocumentLivesInTheFile) {
  ConfigFolder folder;
  ConfigCache cache;
  EXPECT_EQ(Stored(cache.Load()), Stored(DefaultConfig())) << "no file: the defaults";
  EXPECT_FALSE(folder.Read().has_value()) << "reading writes nothing";

  Config c = DefaultConfig();
  c.Operators = std::vector<std::string>{"Иванов"};
  auto saved = cache.Save(c);
  ASSERT_TRUE(saved.ok()) << saved.error().message();
  EXPECT_EQ(folder.Read(), Stored(*saved));
  struct stat st {};
  ASSERT_EQ(stat(folder.File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777 & ~0022, 0644 & ~0022);

  ConfigCache again;
  EXPECT_EQ(again.Load().Operators, std::vector<std::string>{"Иванов"});
}

TEST(FileMode, UnwritableFileIsAnErrorAndKeepsTheCache) {
  ConfigFolder folder;
  setenv("SPC_CONFIG", (folder.Path() / "missing" / "spc-config.json").c_str(), 1);
  ConfigCache cache;
  Config c = DefaultConfig();
  c.RuleSet = "WE";
  auto r = cache.Save(c);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message().find("запись файла конфига"), std::string::npos) << r.error().message();
  EXPECT_EQ(cache.Load().RuleSet, "GOST");
}

TEST(Concurrency, ReadersSeeWholeDocumentsWhileWritersSave) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  Config a = DefaultConfig();
  a.RuleSet = "WE";
  a.SignCheckerName = "A";
  Config b = DefaultConfig();
  b.RuleSet = "NELSON";
  b.SignCheckerName = "B";

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t < 2) {
          ASSERT_TRUE(cache.Save(t == 0 ? a : b).ok());
        } else {
          Config c = cache.Load();
          ASSERT_TRUE((c.RuleSet == "GOST" && c.SignCheckerName.empty()) ||
                      (c.RuleSet == "WE" && c.SignCheckerName == "A") ||
                      (c.RuleSet == "NELSON" && c.SignCheckerName == "B"));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(backend->Text(), Stored(cache.Load())) << "the last save wins entirely";
}

}  // namespace
}  // namespace refdata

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

std::string stored(const Config& c) { return *EncodeStored(c); }

TEST(UseBackend, FirstRunWithoutFileStoresTheDefaultDocument) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  EXPECT_EQ(backend->text(), stored(DefaultConfig()));
  EXPECT_EQ(stored(cache.Load()), stored(DefaultConfig()));
}

TEST(UseBackend, FirstRunTakesOverThePartialFileOnce) {
  ConfigFolder folder;
  folder.write(R"({"ruleSet":"WE","units":["мм"],"protocolCounter":"7","thresholds":{"excellent":1,"warning":2}})");
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());

  // Taken over as it is: the wrong-typed counter keeps its default and the
  // rising thresholds are not validated.
  Config want = DefaultConfig();
  want.ruleSet = "WE";
  want.units = std::vector<std::string>{"мм"};
  want.thresholds.excellent = 1;
  want.thresholds.warning = 2;
  EXPECT_EQ(backend->text(), stored(want));
  EXPECT_TRUE(folder.read().has_value()) << "the file stays in place";

  // A later change of the file has no effect, neither on reload nor on the
  // next start.
  folder.write(R"({"ruleSet":"NELSON"})");
  EXPECT_EQ(cache.Load().ruleSet, "WE");
  ConfigCache restarted;
  ASSERT_TRUE(restarted.UseBackend(backend).ok());
  EXPECT_EQ(restarted.Load().ruleSet, "WE");
  EXPECT_EQ(backend->saves(), 1);
}

TEST(UseBackend, InvalidFileLeavesTheDefaults) {
  ConfigFolder folder;
  folder.write(R"({"ruleSet":"WE",)");
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  EXPECT_EQ(backend->text(), stored(DefaultConfig()));
}

TEST(UseBackend, StoredDocumentIsKeptAndNotExaminedUntilRead) {
  ConfigFolder folder;
  folder.write(R"({"ruleSet":"WE"})");
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>("not json at all");
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  EXPECT_EQ(backend->text(), "not json at all");
  EXPECT_EQ(stored(cache.Load()), stored(DefaultConfig()));  // undecodable: the defaults
}

TEST(UseBackend, StorageErrorsAreWrapped) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  backend->failLoad(true);
  auto st = cache.UseBackend(backend);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message(), "чтение конфига из БД: disk I/O error");

  backend->failLoad(false);
  backend->failSave(true);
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
  EXPECT_EQ(c.ruleSet, "NELSON");
  EXPECT_EQ(c.grr.minNdc, 3);
  EXPECT_EQ(c.grr.acceptPct, 10);

  backend->setText(R"({"ruleSet":"WE"})");
  backend->failLoad(true);
  EXPECT_EQ(cache.Load().ruleSet, "NELSON") << "served from the cache";
  backend->failLoad(false);
  ASSERT_TRUE(cache.UseBackend(backend).ok());  // drops the cache
  EXPECT_EQ(cache.Load().ruleSet, "WE");
  backend->failLoad(true);
  ASSERT_FALSE(cache.UseBackend(backend).ok());
  EXPECT_EQ(stored(cache.Load()), stored(DefaultConfig())) << "a read error counts as no document";
}

TEST(Save, StoresTheNormalisedDocumentAndCachesIt) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  auto saved = cache.Save(Config{});
  ASSERT_TRUE(saved.ok()) << saved.error().message();
  EXPECT_EQ(saved->ruleSet, "GOST");
  EXPECT_FALSE(saved->workshops.has_value());
  EXPECT_EQ(backend->text(), stored(*saved));
  EXPECT_EQ(stored(cache.Load()), stored(*saved));
}

TEST(Save, RefusedOrFailedSaveChangesNothing) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  const std::string before = *backend->text();

  Config bad = DefaultConfig();
  bad.ruleSet = "gost";
  auto r = cache.Save(bad);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is(ErrRuleSet));

  Config good = DefaultConfig();
  good.signCheckerName = "Сидоров";
  backend->failSave(true);
  r = cache.Save(good);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "database is locked");

  EXPECT_EQ(backend->text(), before);
  EXPECT_EQ(cache.Load().signCheckerName, "");
  EXPECT_EQ(backend->saves(), 1);
}

TEST(FileMode, WithoutBackendTheDocumentLivesInTheFile) {
  ConfigFolder folder;
  ConfigCache cache;
  EXPECT_EQ(stored(cache.Load()), stored(DefaultConfig())) << "no file: the defaults";
  EXPECT_FALSE(folder.read().has_value()) << "reading writes nothing";

  Config c = DefaultConfig();
  c.operators = std::vector<std::string>{"Иванов"};
  auto saved = cache.Save(c);
  ASSERT_TRUE(saved.ok()) << saved.error().message();
  EXPECT_EQ(folder.read(), stored(*saved));
  struct stat st {};
  ASSERT_EQ(stat(folder.file().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777 & ~0022, 0644 & ~0022);

  ConfigCache again;
  EXPECT_EQ(again.Load().operators, std::vector<std::string>{"Иванов"});
}

TEST(FileMode, UnwritableFileIsAnErrorAndKeepsTheCache) {
  ConfigFolder folder;
  setenv("SPC_CONFIG", (folder.path() / "missing" / "spc-config.json").c_str(), 1);
  ConfigCache cache;
  Config c = DefaultConfig();
  c.ruleSet = "WE";
  auto r = cache.Save(c);
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().message().find("запись файла конфига"), std::string::npos) << r.error().message();
  EXPECT_EQ(cache.Load().ruleSet, "GOST");
}

TEST(Concurrency, ReadersSeeWholeDocumentsWhileWritersSave) {
  ConfigFolder folder;
  ConfigCache cache;
  auto backend = std::make_shared<MemoryBackend>();
  ASSERT_TRUE(cache.UseBackend(backend).ok());
  Config a = DefaultConfig();
  a.ruleSet = "WE";
  a.signCheckerName = "A";
  Config b = DefaultConfig();
  b.ruleSet = "NELSON";
  b.signCheckerName = "B";

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        if (t < 2) {
          ASSERT_TRUE(cache.Save(t == 0 ? a : b).ok());
        } else {
          Config c = cache.Load();
          ASSERT_TRUE((c.ruleSet == "GOST" && c.signCheckerName.empty()) ||
                      (c.ruleSet == "WE" && c.signCheckerName == "A") ||
                      (c.ruleSet == "NELSON" && c.signCheckerName == "B"));
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(backend->text(), stored(cache.Load())) << "the last save wins entirely";
}

}  // namespace
}  // namespace refdata

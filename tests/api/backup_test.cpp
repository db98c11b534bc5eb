// Backup download, database information and restore upload through the
// whole handler, and the start-up step that applies a staged restore.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "api/backup.h"
#include "app_fixture.h"
#include "store/migrate.h"
#include "store/restore.h"
#include "util/log.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using api_test::Reply;
namespace fs = std::filesystem;

std::string Form(const std::string& field, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: form-data; name=\"" + field +
         "\"; filename=\"a.spcdb\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--XyZ--\r\n";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// This process's temporary folders go to a private folder, so counting them
// is not disturbed by other tests (or programs) running beside it.
class PrivateTempDir : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "kvarta-backup-test-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ::setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

 private:
  std::string dir_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateTempDir = ::testing::AddGlobalTestEnvironment(
    new PrivateTempDir);

int TempFolders(const std::string& prefix) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}

class BackupAPI : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = SessionFor(AddUser("Админов", "admin").ID);
    engineer = SessionFor(AddUser("Инженеров", "engineer").ID);
  }
  Reply Upload(const std::string& body, const std::string& cookie) {
    return Send({"POST", "/api/restore", body, cookie, {{"Content-Type", "multipart/form-data; boundary=XyZ"}}});
  }
  std::string admin, engineer;
};

TEST(ContentDisposition, PlainAndEncodedNames) {
  EXPECT_EQ(api::ContentDisposition("Kvarta-data-2024-05-31.spcdb", "Kvarta-данные-2024-05-31.spcdb"),
            "attachment; filename=\"Kvarta-data-2024-05-31.spcdb\"; "
            "filename*=UTF-8''Kvarta-%D0%B4%D0%B0%D0%BD%D0%BD%D1%8B%D0%B5-2024-05-31.spcdb");
}

TEST_F(BackupAPI, DownloadIsAWholeDatabaseAndLeavesNothingBehind) {
  Exec("INSERT INTO products (name) VALUES ('Вал')");
  const int before = TempFolders("spc-backup-");
  auto r = Get("/api/backup", admin);
  ASSERT_EQ(r.Status, 200) << r.Raw;
  EXPECT_EQ(r.HeaderFields.Get("Content-Type"), "application/octet-stream");
  EXPECT_EQ(r.HeaderFields.Get("Cache-Control"), "no-store");
  EXPECT_NE(r.HeaderFields.Get("Content-Disposition").find("filename*=UTF-8''Kvarta-%D0%B4"), std::string::npos);
  EXPECT_EQ(r.Raw.substr(0, 15), "SQLite format 3");
  EXPECT_EQ(TempFolders("spc-backup-"), before);
  auto records = Audit("backup");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Details.rfind("выгружена резервная копия: Kvarta-данные-", 0), 0u);
  EXPECT_NE(records[0].Details.find(" (" + std::to_string(r.Raw.size()) + " байт)"), std::string::npos);

  // The copy restores: it is a valid backup with the product in it.
  const std::string copy = dir.File("copy.spcdb");
  std::ofstream(copy, std::ios::binary) << r.Raw;
  auto version = store::ValidateBackup(copy);
  ASSERT_TRUE(version.ok()) << version.error().message();
  EXPECT_EQ(*version, *db->SchemaVersion());
  EXPECT_FALSE(fs::exists(copy + "-wal"));
  EXPECT_FALSE(fs::exists(copy + "-shm"));
}

TEST_F(BackupAPI, UploadIsValidatedStagedAndReported) {
  EXPECT_EQ(Get("/api/backup/info", admin).Body["pendingRestore"], false);
  const struct {
    std::string Body;
    int Status;
    std::string Error;  // its beginning
  } refusals[] = {
      {Form("file", "просто текст, не база данных"), 422, "файл не является базой данных ПК «Kvarta»: "},
      {Form("file", "short"), 422, "файл не является базой данных ПК «Kvarta»: файл пуст или слишком мал"},
      {Form("upload", "x"), 400, "ожидается форма с файлом в поле «file»: "},
  };
  for (const auto& c : refusals) {
    auto r = Upload(c.Body, admin);
    EXPECT_EQ(r.Status, c.Status) << r.Raw;
    EXPECT_EQ(r.error().rfind(c.Error, 0), 0u) << r.error();
  }
  EXPECT_EQ(Get("/api/backup/info", admin).Body["pendingRestore"], false);
  EXPECT_TRUE(Audit("backup").empty());

  auto backup = Get("/api/backup", admin);
  ASSERT_EQ(backup.Status, 200);
  const int folders = TempFolders("spc-restore-");
  auto accepted = Upload(Form("file", backup.Raw), admin);
  ASSERT_EQ(accepted.Status, 200) << accepted.Raw;
  EXPECT_EQ(accepted.Raw, "{\"ok\":true,\"restartRequired\":true}\n");
  EXPECT_EQ(Audit("backup").front().Details, api::kRestoreAcceptedText);
  EXPECT_EQ(TempFolders("spc-restore-"), folders);

  auto info = Get("/api/backup/info", admin);
  ASSERT_EQ(info.Status, 200);
  EXPECT_EQ(info.Body["pendingRestore"], true);
  EXPECT_EQ(info.Body["schemaVersion"], std::stoll(std::string(store::MigrationFiles().back().Path.substr(0, 4))));
  EXPECT_EQ(info.Body["dbPath"], fs::absolute(db->Path()).string());
  EXPECT_GT(info.Body["sizeBytes"].get<int64_t>(), 0);
  EXPECT_EQ(ReadFile(db->Path() + ".restore-pending"), backup.Raw);

  for (const std::string& route : {"/api/backup", "/api/backup/info"}) {
    auto refused = Get(route, engineer);
    EXPECT_EQ(refused.Status, 403) << route;
    EXPECT_EQ(refused.error(), "недостаточно прав для этого действия");
  }
  EXPECT_EQ(Upload(Form("file", backup.Raw), engineer).Status, 403);
}

// Download while another client writes, upload it, restart: the data are
// those of the moment of the download.
// A staged restore can be withdrawn by an administrator: the file goes, the
// withdrawal is audited, and the next start keeps the working data.
TEST_F(BackupAPI, StagedRestoreIsWithdrawn) {
  auto withdraw = [&](const std::string& cookie) { return Del("/api/restore", cookie); };
  auto nothing = withdraw(admin);
  EXPECT_EQ(nothing.Status, 404);
  EXPECT_EQ(nothing.error(), api::kNoStagedRestoreText);

  auto backup = Get("/api/backup", admin);
  ASSERT_EQ(Upload(Form("file", backup.Raw), admin).Status, 200);
  EXPECT_EQ(withdraw(engineer).Status, 403);
  EXPECT_TRUE(fs::exists(db->Path() + ".restore-pending"));

  auto done = withdraw(admin);
  EXPECT_EQ(done.Status, 204) << done.Raw;
  EXPECT_FALSE(fs::exists(db->Path() + ".restore-pending"));
  EXPECT_EQ(Get("/api/backup/info", admin).Body["pendingRestore"], false);
  EXPECT_EQ(Audit("backup").front().Details, api::kRestoreCancelledText);
  EXPECT_EQ(withdraw(admin).Status, 404);
}

TEST_F(BackupAPI, RoundTripOverHTTP) {
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) Post("/api/products", {{"name", "Изделие " + std::to_string(i)}}, engineer);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto backup = Get("/api/backup", admin);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = true;
  writer.join();
  ASSERT_EQ(backup.Status, 200);
  const std::string copy = dir.File("copy.spcdb");
  std::ofstream(copy, std::ios::binary) << backup.Raw;
  std::vector<std::string> atDownload;
  {
    auto c = store::testing::OpenRaw(copy);
    atDownload = store::testing::Column(c, "SELECT name FROM products ORDER BY id");
  }
  ASSERT_FALSE(atDownload.empty());
  EXPECT_LT(atDownload.size(), db->ListProducts()->size());  // writes went on after the copy

  ASSERT_EQ(Upload(Form("file", backup.Raw), admin).Status, 200);
  const std::string path = db->Path();
  TearDown();  // the program ends
  auto restarted = store::OpenStore(path);
  ASSERT_TRUE(restarted.ok()) << restarted.error().message();
  auto products = (*restarted)->ListProducts();
  ASSERT_TRUE(products.ok());
  std::vector<std::string> names;
  for (const auto& p : *products) names.push_back(p.Name);
  std::sort(names.begin(), names.end());
  std::sort(atDownload.begin(), atDownload.end());
  EXPECT_EQ(names, atDownload);
  db = std::move(*restarted);  // closed by the fixture
}

TEST_F(BackupAPI, UploadOverTheCapIs413) {
  http::Request r = http::Request::Make("POST", "/api/restore", Form("file", std::string(api::kMaxRestoreBytes, 'x')));
  r.HeaderFields.Add("Content-Type", "multipart/form-data; boundary=XyZ");
  r.HeaderFields.Add("Cookie", "spc_session=" + admin);
  http::BufferedResponse w;
  handler(w, r);
  EXPECT_EQ(w.Status(), 413);
  EXPECT_NE(w.Body().find("файл больше 256 МБ — восстановление отклонено"), std::string::npos);
}

// The start-up step: a staged backup replaces the database, which is kept
// beside it with its journal; a staged text file is moved aside.
TEST(OpenStore, AppliesAStagedRestoreOrSetsARejectedOneAside) {
  store::testing::TempDir dir;
  const std::string p = dir.File("spc.db");
  const std::string backup = dir.File("b.spcdb");
  {
    auto s = store::Store::Open(p);
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE((*s)->CreateProduct({0, "Вал", "", true}).ok());
    ASSERT_TRUE((*s)->Backup(backup).ok());
    ASSERT_TRUE((*s)->CreateProduct({0, "Втулка", "", true}).ok());
  }
  ASSERT_TRUE(store::StageRestore(p, backup).ok());
  ASSERT_TRUE(store::HasPendingRestore(p));
  {
    auto s = store::OpenStore(p);
    ASSERT_TRUE(s.ok()) << s.error().message();
    auto products = (*s)->ListProducts();
    ASSERT_TRUE(products.ok());
    EXPECT_EQ(products->size(), 1u);
  }
  EXPECT_FALSE(store::HasPendingRestore(p));
  int kept = 0;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    if (e.path().filename().string().rfind("spc.db.bak-", 0) == 0 && e.path().extension() != ".db-wal") ++kept;
  EXPECT_GE(kept, 1);

  std::ofstream(store::PendingRestorePath(p)) << "не база данных, а просто текст";
  auto s = store::OpenStore(p);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ((*s)->ListProducts()->size(), 1u);
  EXPECT_FALSE(store::HasPendingRestore(p));
  bool rejected = false;
  for (const auto& e : fs::directory_iterator(dir.Path()))
    rejected |= e.path().filename().string().rfind("spc.db.restore-rejected-", 0) == 0;
  EXPECT_TRUE(rejected);
}

// A body that counts what the handler took from the stream.
class CountingBody : public http::BodyReader {
 public:
  explicit CountingBody(size_t* taken) : taken_(taken) {}
  util::Result<size_t> Read(char* buf, size_t n) override {
    std::fill(buf, buf + n, 'x');
    *taken_ += n;
    return n;
  }

 private:
  size_t* taken_;
};

TEST_F(BackupAPI, AnnouncedSizeOverTheCapIsRefusedBeforeReading) {
  size_t taken = 0;
  http::Request r = http::Request::Make("POST", "/api/restore");
  r.Body = std::make_unique<CountingBody>(&taken);
  r.HeaderFields.Add("Content-Type", "multipart/form-data; boundary=XyZ");
  r.HeaderFields.Add("Content-Length", std::to_string(api::kMaxRestoreBytes + 1));
  r.HeaderFields.Add("Cookie", "spc_session=" + admin);
  const int folders = TempFolders("spc-restore-");
  http::BufferedResponse w;
  handler(w, r);
  EXPECT_EQ(w.Status(), 413);
  EXPECT_NE(w.Body().find("файл больше 256 МБ — восстановление отклонено"), std::string::npos);
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(TempFolders("spc-restore-"), folders);
}

TEST_F(BackupAPI, HeadMakesNoCopyAndNoRecord) {
  auto r = Send({"HEAD", "/api/backup", "", admin, {}});
  EXPECT_EQ(r.Status, 200);
  EXPECT_EQ(r.Raw, "");
  EXPECT_NE(r.HeaderFields.Get("Content-Disposition").find("filename*=UTF-8''Kvarta-%D0%B4"), std::string::npos);
  EXPECT_TRUE(Audit("backup").empty());
  EXPECT_EQ(Send({"HEAD", "/api/backup", "", engineer, {}}).Status, 403);
}

// A refused upload is reported by the information route with its reason.
TEST_F(BackupAPI, RefusedUploadIsTheLastRestore) {
  EXPECT_TRUE(Get("/api/backup/info", admin).Body["lastRestore"].is_null());
  auto refused = Upload(Form("file", "просто текст, не база данных"), admin);
  ASSERT_EQ(refused.Status, 422);
  auto last = Get("/api/backup/info", admin).Body["lastRestore"];
  EXPECT_EQ(last["outcome"], "refused");
  EXPECT_EQ(last["reason"], refused.error());
  EXPECT_EQ(last["at"].get<std::string>().size(), 20u);
}

// A failed copy names no path of the server; the log keeps it.
TEST_F(BackupAPI, FailedBackupAnswerNamesNoServerPath) {
  const std::string path = db->Path();
  fs::rename(path, path + ".away");  // the copy's own connection cannot open it
  ::testing::internal::CaptureStderr();
  auto r = Get("/api/backup", admin);
  const std::string log = ::testing::internal::GetCapturedStderr();
  fs::rename(path + ".away", path);
  EXPECT_EQ(r.Status, 500);
  EXPECT_EQ(r.error(), api::kBackupFailedText);
  EXPECT_NE(log.find("backup.spcdb"), std::string::npos) << log;
}

TEST_F(BackupAPI, APIAnswersAreNeitherSniffedNorCached) {
  for (const auto& r : {Get("/api/health"), Get("/api/backup/info", engineer), Get("/api/nothing-here", admin)}) {
    EXPECT_EQ(r.HeaderFields.Get("X-Content-Type-Options"), "nosniff") << r.Status;
    EXPECT_EQ(r.HeaderFields.Get("Cache-Control"), "no-store") << r.Status;
  }
}

// Folders of a killed process are removed at the next start; those of a
// running one (this test) stay.
TEST(LeftoverTempDirs, OnlyThoseOfAGoneProcessAreRemoved) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(gone, &status, 0), gone);
  const fs::path base = fs::temp_directory_path();
  const fs::path dead = base / ("spc-restore-" + std::to_string(gone) + "-abcdef");
  const fs::path deadBackup = base / ("spc-backup-" + std::to_string(gone) + "-abcdef");
  const fs::path alive = base / ("spc-restore-" + std::to_string(::getpid()) + "-abcdef");
  for (const auto& d : {dead, deadBackup, alive}) {
    fs::create_directories(d);
    std::ofstream(d / "incoming.spcdb") << "часть файла";
  }
  api::RemoveLeftoverTempDirs();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(deadBackup));
  EXPECT_TRUE(fs::exists(alive));
  fs::remove_all(alive);
}

}  // namespace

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

std::string form(const std::string& field, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: form-data; name=\"" + field +
         "\"; filename=\"a.spcdb\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content + "\r\n--XyZ--\r\n";
}

std::string readFile(const std::string& path) {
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

int tempFolders(const std::string& prefix) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
    if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
  return n;
}

class BackupAPI : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    admin = sessionFor(addUser("Админов", "admin").ID);
    engineer = sessionFor(addUser("Инженеров", "engineer").ID);
  }
  Reply upload(const std::string& body, const std::string& cookie) {
    return send({"POST", "/api/restore", body, cookie, {{"Content-Type", "multipart/form-data; boundary=XyZ"}}});
  }
  std::string admin, engineer;
};

TEST(ContentDisposition, PlainAndEncodedNames) {
  EXPECT_EQ(api::contentDisposition("Kvarta-data-2024-05-31.spcdb", "Kvarta-данные-2024-05-31.spcdb"),
            "attachment; filename=\"Kvarta-data-2024-05-31.spcdb\"; "
            "filename*=UTF-8''Kvarta-%D0%B4%D0%B0%D0%BD%D0%BD%D1%8B%D0%B5-2024-05-31.spcdb");
}

TEST_F(BackupAPI, DownloadIsAWholeDatabaseAndLeavesNothingBehind) {
  exec("INSERT INTO products (name) VALUES ('Вал')");
  const int before = tempFolders("spc-backup-");
  auto r = get("/api/backup", admin);
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_EQ(r.headers.get("Content-Type"), "application/octet-stream");
  EXPECT_EQ(r.headers.get("Cache-Control"), "no-store");
  EXPECT_NE(r.headers.get("Content-Disposition").find("filename*=UTF-8''Kvarta-%D0%B4"), std::string::npos);
  EXPECT_EQ(r.raw.substr(0, 15), "SQLite format 3");
  EXPECT_EQ(tempFolders("spc-backup-"), before);
  auto records = audit("backup");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].Details.rfind("выгружена резервная копия: Kvarta-данные-", 0), 0u);
  EXPECT_NE(records[0].Details.find(" (" + std::to_string(r.raw.size()) + " байт)"), std::string::npos);

  // The copy restores: it is a valid backup with the product in it.
  const std::string copy = dir.file("copy.spcdb");
  std::ofstream(copy, std::ios::binary) << r.raw;
  auto version = store::ValidateBackup(copy);
  ASSERT_TRUE(version.ok()) << version.error().message();
  EXPECT_EQ(*version, *db->SchemaVersion());
  EXPECT_FALSE(fs::exists(copy + "-wal"));
  EXPECT_FALSE(fs::exists(copy + "-shm"));
}

TEST_F(BackupAPI, UploadIsValidatedStagedAndReported) {
  EXPECT_EQ(get("/api/backup/info", admin).body["pendingRestore"], false);
  const struct {
    std::string body;
    int status;
    std::string error;  // its beginning
  } refusals[] = {
      {form("file", "просто текст, не база данных"), 422, "файл не является базой данных ПК «Kvarta»: "},
      {form("file", "short"), 422, "файл не является базой данных ПК «Kvarta»: файл пуст или слишком мал"},
      {form("upload", "x"), 400, "ожидается форма с файлом в поле «file»: "},
  };
  for (const auto& c : refusals) {
    auto r = upload(c.body, admin);
    EXPECT_EQ(r.status, c.status) << r.raw;
    EXPECT_EQ(r.error().rfind(c.error, 0), 0u) << r.error();
  }
  EXPECT_EQ(get("/api/backup/info", admin).body["pendingRestore"], false);
  EXPECT_TRUE(audit("backup").empty());

  auto backup = get("/api/backup", admin);
  ASSERT_EQ(backup.status, 200);
  const int folders = tempFolders("spc-restore-");
  auto accepted = upload(form("file", backup.raw), admin);
  ASSERT_EQ(accepted.status, 200) << accepted.raw;
  EXPECT_EQ(accepted.raw, "{\"ok\":true,\"restartRequired\":true}\n");
  EXPECT_EQ(audit("backup").front().Details, api::kRestoreAcceptedText);
  EXPECT_EQ(tempFolders("spc-restore-"), folders);

  auto info = get("/api/backup/info", admin);
  ASSERT_EQ(info.status, 200);
  EXPECT_EQ(info.body["pendingRestore"], true);
  EXPECT_EQ(info.body["schemaVersion"], store::migrationFiles().size());
  EXPECT_EQ(info.body["dbPath"], fs::absolute(db->Path()).string());
  EXPECT_GT(info.body["sizeBytes"].get<int64_t>(), 0);
  EXPECT_EQ(readFile(db->Path() + ".restore-pending"), backup.raw);

  for (const std::string& route : {"/api/backup", "/api/backup/info"}) {
    auto refused = get(route, engineer);
    EXPECT_EQ(refused.status, 403) << route;
    EXPECT_EQ(refused.error(), "недостаточно прав для этого действия");
  }
  EXPECT_EQ(upload(form("file", backup.raw), engineer).status, 403);
}

// Download while another client writes, upload it, restart: the data are
// those of the moment of the download.
// A staged restore can be withdrawn by an administrator: the file goes, the
// withdrawal is audited, and the next start keeps the working data.
TEST_F(BackupAPI, StagedRestoreIsWithdrawn) {
  auto withdraw = [&](const std::string& cookie) { return del("/api/restore", cookie); };
  auto nothing = withdraw(admin);
  EXPECT_EQ(nothing.status, 404);
  EXPECT_EQ(nothing.error(), api::kNoStagedRestoreText);

  auto backup = get("/api/backup", admin);
  ASSERT_EQ(upload(form("file", backup.raw), admin).status, 200);
  EXPECT_EQ(withdraw(engineer).status, 403);
  EXPECT_TRUE(fs::exists(db->Path() + ".restore-pending"));

  auto done = withdraw(admin);
  EXPECT_EQ(done.status, 204) << done.raw;
  EXPECT_FALSE(fs::exists(db->Path() + ".restore-pending"));
  EXPECT_EQ(get("/api/backup/info", admin).body["pendingRestore"], false);
  EXPECT_EQ(audit("backup").front().Details, api::kRestoreCancelledText);
  EXPECT_EQ(withdraw(admin).status, 404);
}

TEST_F(BackupAPI, RoundTripOverHTTP) {
  std::atomic<bool> stop = false;
  std::thread writer([&] {
    for (int i = 0; !stop; ++i) post("/api/products", {{"name", "Изделие " + std::to_string(i)}}, engineer);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto backup = get("/api/backup", admin);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  stop = true;
  writer.join();
  ASSERT_EQ(backup.status, 200);
  const std::string copy = dir.file("copy.spcdb");
  std::ofstream(copy, std::ios::binary) << backup.raw;
  std::vector<std::string> atDownload;
  {
    auto c = store::testing::openRaw(copy);
    atDownload = store::testing::column(c, "SELECT name FROM products ORDER BY id");
  }
  ASSERT_FALSE(atDownload.empty());
  EXPECT_LT(atDownload.size(), db->ListProducts()->size());  // writes went on after the copy

  ASSERT_EQ(upload(form("file", backup.raw), admin).status, 200);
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
  http::Request r = http::Request::make("POST", "/api/restore", form("file", std::string(api::kMaxRestoreBytes, 'x')));
  r.headers.add("Content-Type", "multipart/form-data; boundary=XyZ");
  r.headers.add("Cookie", "spc_session=" + admin);
  http::BufferedResponse w;
  handler(w, r);
  EXPECT_EQ(w.status(), 413);
  EXPECT_NE(w.body().find("файл больше 256 МБ — восстановление отклонено"), std::string::npos);
}

// The start-up step: a staged backup replaces the database, which is kept
// beside it with its journal; a staged text file is moved aside.
TEST(OpenStore, AppliesAStagedRestoreOrSetsARejectedOneAside) {
  store::testing::TempDir dir;
  const std::string p = dir.file("spc.db");
  const std::string backup = dir.file("b.spcdb");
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
  for (const auto& e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().rfind("spc.db.bak-", 0) == 0 && e.path().extension() != ".db-wal") ++kept;
  EXPECT_GE(kept, 1);

  std::ofstream(store::pendingRestorePath(p)) << "не база данных, а просто текст";
  auto s = store::OpenStore(p);
  ASSERT_TRUE(s.ok()) << s.error().message();
  EXPECT_EQ((*s)->ListProducts()->size(), 1u);
  EXPECT_FALSE(store::HasPendingRestore(p));
  bool rejected = false;
  for (const auto& e : fs::directory_iterator(dir.path()))
    rejected |= e.path().filename().string().rfind("spc.db.restore-rejected-", 0) == 0;
  EXPECT_TRUE(rejected);
}

// A body that counts what the handler took from the stream.
class CountingBody : public http::BodyReader {
 public:
  explicit CountingBody(size_t* taken) : taken_(taken) {}
  util::Result<size_t> read(char* buf, size_t n) override {
    std::fill(buf, buf + n, 'x');
    *taken_ += n;
    return n;
  }

 private:
  size_t* taken_;
};

TEST_F(BackupAPI, AnnouncedSizeOverTheCapIsRefusedBeforeReading) {
  size_t taken = 0;
  http::Request r = http::Request::make("POST", "/api/restore");
  r.body = std::make_unique<CountingBody>(&taken);
  r.headers.add("Content-Type", "multipart/form-data; boundary=XyZ");
  r.headers.add("Content-Length", std::to_string(api::kMaxRestoreBytes + 1));
  r.headers.add("Cookie", "spc_session=" + admin);
  const int folders = tempFolders("spc-restore-");
  http::BufferedResponse w;
  handler(w, r);
  EXPECT_EQ(w.status(), 413);
  EXPECT_NE(w.body().find("файл больше 256 МБ — восстановление отклонено"), std::string::npos);
  EXPECT_EQ(taken, 0u);
  EXPECT_EQ(tempFolders("spc-restore-"), folders);
}

TEST_F(BackupAPI, HeadMakesNoCopyAndNoRecord) {
  auto r = send({"HEAD", "/api/backup", "", admin, {}});
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.raw, "");
  EXPECT_NE(r.headers.get("Content-Disposition").find("filename*=UTF-8''Kvarta-%D0%B4"), std::string::npos);
  EXPECT_TRUE(audit("backup").empty());
  EXPECT_EQ(send({"HEAD", "/api/backup", "", engineer, {}}).status, 403);
}

// A refused upload is reported by the information route with its reason.
TEST_F(BackupAPI, RefusedUploadIsTheLastRestore) {
  EXPECT_TRUE(get("/api/backup/info", admin).body["lastRestore"].is_null());
  auto refused = upload(form("file", "просто текст, не база данных"), admin);
  ASSERT_EQ(refused.status, 422);
  auto last = get("/api/backup/info", admin).body["lastRestore"];
  EXPECT_EQ(last["outcome"], "refused");
  EXPECT_EQ(last["reason"], refused.error());
  EXPECT_EQ(last["at"].get<std::string>().size(), 20u);
}

// A failed copy names no path of the server; the log keeps it.
TEST_F(BackupAPI, FailedBackupAnswerNamesNoServerPath) {
  const std::string path = db->Path();
  fs::rename(path, path + ".away");  // the copy's own connection cannot open it
  ::testing::internal::CaptureStderr();
  auto r = get("/api/backup", admin);
  const std::string log = ::testing::internal::GetCapturedStderr();
  fs::rename(path + ".away", path);
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.error(), api::kBackupFailedText);
  EXPECT_NE(log.find("backup.spcdb"), std::string::npos) << log;
}

TEST_F(BackupAPI, APIAnswersAreNeitherSniffedNorCached) {
  for (const auto& r : {get("/api/health"), get("/api/backup/info", engineer), get("/api/nothing-here", admin)}) {
    EXPECT_EQ(r.headers.get("X-Content-Type-Options"), "nosniff") << r.status;
    EXPECT_EQ(r.headers.get("Cache-Control"), "no-store") << r.status;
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
  api::removeLeftoverTempDirs();
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(deadBackup));
  EXPECT_TRUE(fs::exists(alive));
  fs::remove_all(alive);
}

}  // namespace

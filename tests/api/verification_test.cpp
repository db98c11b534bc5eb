// /api/verification: engineers and administrators run the suite and read the
// last report; each run is audited with its verdict and the report's
// SHA-256; without a run the answer is 404 with a Russian sentence.
#include "api/verification.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.h"
#include "verification/digest.h"

namespace {

using api_test::AppFixture;
using api_test::Json;
using ::testing::HasSubstr;

class VerificationAPI : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    for (const char* name : {"kvarta", "kvarta-window.so"}) std::ofstream(files.file(name)) << name;
    // The installation as the build leaves it: a manifest that matches.
    std::ofstream(files.file("kvarta.manifest"))
        << "kvarta-manifest 1\nprogram " << *verification::Sha256Hex("kvarta") << " kvarta\nwindow "
        << *verification::Sha256Hex("kvarta-window.so") << " kvarta-window.so\ninterface "
        << *verification::TreeSha256Hex(api_test::testInterface()) << "\n";
    const std::string dir = files.file("");
    app = std::make_unique<app::Application>(*db, std::make_shared<const http::FileTree>(api_test::testInterface()),
                                             [dir](int64_t schema) -> util::Result<verification::InstallationInputs> {
                                               return verification::InstallationInputs{
                                                   dir + "kvarta", dir + "kvarta-window.so", dir + "kvarta.manifest",
                                                   api_test::testInterface(), schema};
                                             });
    handler = app->handler();
  }

  store::testing::TempDir files;
};

TEST_F(VerificationAPI, RunIsKeptAuditedAndReadBack) {
  addUser("Иванов", "admin");
  const std::string engineer = sessionFor(addUser("Петрова", "engineer").ID);
  auto none = get("/api/verification", engineer);
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.error(), api::kNoVerificationText);
  EXPECT_EQ(get("/api/verification/xlsx", engineer).status, 404);

  auto run = post("/api/verification", nullptr, engineer);
  ASSERT_EQ(run.status, 200) << run.raw;
  EXPECT_TRUE(run.body["passed"].get<bool>()) << run.raw;
  EXPECT_EQ(run.body["user"], "Петрова");
  EXPECT_EQ(run.body["casesFailed"], 0);
  EXPECT_GT(run.body["casesPassed"].get<int>(), 100);
  EXPECT_EQ(run.body["installation"]["problems"], Json::array());

  const std::vector<store::AuditEntry> trail = audit("verification");
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].Actor, "Петрова");
  // The checksum of the report as kept (the answer's body is that text).
  const std::string kept = *db->GetMeta(api::kMetaLastVerification);
  EXPECT_EQ(trail[0].Details, "проверка расчётов пройдена; SHA-256 отчёта " + *verification::Sha256Hex(kept));

  auto last = get("/api/verification", engineer);
  EXPECT_EQ(last.status, 200);
  EXPECT_EQ(last.raw, run.raw);
  auto book = get("/api/verification/xlsx", engineer);
  EXPECT_EQ(book.status, 200);
  EXPECT_EQ(book.raw.substr(0, 2), "PK");
}

TEST_F(VerificationAPI, AlteredInstallationFailsTheRunAndSaysWhy) {
  std::ofstream(files.file("kvarta"), std::ios::app) << "patched";
  const std::string admin = sessionFor(addUser("Иванов", "admin").ID);
  auto run = post("/api/verification", nullptr, admin);
  ASSERT_EQ(run.status, 200);
  EXPECT_FALSE(run.body["passed"].get<bool>());
  EXPECT_EQ(run.body["installation"]["problems"][0], "kvarta: контрольная сумма не совпадает с манифестом сборки");
  EXPECT_THAT(audit("verification").at(0).Details, HasSubstr("проверка расчётов не пройдена"));
}

TEST_F(VerificationAPI, ControllersMayNeitherRunNorRead) {
  addUser("Иванов", "admin");  // with an administrator the access rules are in force
  const std::string controller = sessionFor(addUser("Сидоров", "controller").ID);
  EXPECT_EQ(post("/api/verification", nullptr, controller).status, 403);
  EXPECT_EQ(get("/api/verification", controller).status, 403);
  EXPECT_TRUE(audit("verification").empty());
}

}  // namespace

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
    for (const char* name : {"kvarta", "kvarta-window.so"}) std::ofstream(files.File(name)) << name;
    // The installation as the build leaves it: a manifest that matches.
    std::ofstream(files.File("kvarta.manifest"))
        << "kvarta-manifest 1\nprogram " << *verification::Sha256Hex("kvarta") << " kvarta\nwindow "
        << *verification::Sha256Hex("kvarta-window.so") << " kvarta-window.so\ninterface "
        << *verification::TreeSha256Hex(api_test::TestInterface()) << "\n";
    const std::string dir = files.File("");
    app = std::make_unique<app::Application>(*db, std::make_shared<const http::FileTree>(api_test::TestInterface()),
                                             [dir](int64_t schema) -> util::Result<verification::InstallationInputs> {
                                               return verification::InstallationInputs{
                                                   dir + "kvarta", dir + "kvarta-window.so", dir + "kvarta.manifest",
                                                   api_test::TestInterface(), schema};
                                             });
    handler = app->AsHandler();
  }

  store::testing::TempDir files;
};

TEST_F(VerificationAPI, RunIsKeptAuditedAndReadBack) {
  AddUser("Иванов", "admin");
  const std::string engineer = SessionFor(AddUser("Петрова", "engineer").ID);
  auto none = Get("/api/verification", engineer);
  EXPECT_EQ(none.Status, 404);
  EXPECT_EQ(none.error(), api::kNoVerificationText);
  EXPECT_EQ(Get("/api/verification/xlsx", engineer).Status, 404);

  auto run = Post("/api/verification", nullptr, engineer);
  ASSERT_EQ(run.Status, 200) << run.Raw;
  EXPECT_TRUE(run.Body["passed"].get<bool>()) << run.Raw;
  EXPECT_EQ(run.Body["user"], "Петрова");
  EXPECT_EQ(run.Body["casesFailed"], 0);
  EXPECT_GT(run.Body["casesPassed"].get<int>(), 100);
  EXPECT_EQ(run.Body["installation"]["problems"], Json::array());

  const std::vector<store::AuditEntry> trail = Audit("verification");
  ASSERT_EQ(trail.size(), 1u);
  EXPECT_EQ(trail[0].Actor, "Петрова");
  // The checksum of the report as kept (the answer's body is that text).
  const std::string kept = *db->GetMeta(api::kMetaLastVerification);
  EXPECT_EQ(trail[0].Details, "проверка расчётов пройдена; SHA-256 отчёта " + *verification::Sha256Hex(kept));

  auto last = Get("/api/verification", engineer);
  EXPECT_EQ(last.Status, 200);
  EXPECT_EQ(last.Raw, run.Raw);
  auto book = Get("/api/verification/xlsx", engineer);
  EXPECT_EQ(book.Status, 200);
  EXPECT_EQ(book.Raw.substr(0, 2), "PK");
}

TEST_F(VerificationAPI, AlteredInstallationFailsTheRunAndSaysWhy) {
  std::ofstream(files.File("kvarta"), std::ios::app) << "patched";
  const std::string admin = SessionFor(AddUser("Иванов", "admin").ID);
  auto run = Post("/api/verification", nullptr, admin);
  ASSERT_EQ(run.Status, 200);
  EXPECT_FALSE(run.Body["passed"].get<bool>());
  EXPECT_EQ(run.Body["installation"]["problems"][0], "kvarta: контрольная сумма не совпадает с манифестом сборки");
  EXPECT_THAT(Audit("verification").at(0).Details, HasSubstr("проверка расчётов не пройдена"));
}

TEST_F(VerificationAPI, ControllersMayNeitherRunNorRead) {
  AddUser("Иванов", "admin");  // with an administrator the access rules are in force
  const std::string controller = SessionFor(AddUser("Сидоров", "controller").ID);
  EXPECT_EQ(Post("/api/verification", nullptr, controller).Status, 403);
  EXPECT_EQ(Get("/api/verification", controller).Status, 403);
  EXPECT_TRUE(Audit("verification").empty());
}

}  // namespace

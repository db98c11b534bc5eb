// The whole request handler (access layer → router) in-process over a fresh
// temporary database, with small helpers to sign users in without a secret
// derivation and to call the handler as a client would.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "auth/random.h"
#include "auth/token_hash.h"
#include "http/message.h"
#include "http/static_files.h"
#include "refdata/cache.h"
#include "store/store.h"
#include "store/store_testing.h"

namespace api_test {

using Json = nlohmann::ordered_json;

struct Reply {
  int Status = 0;
  std::string Raw;
  Json Body;  // null when the answer is not JSON
  http::Headers HeaderFields;

  // The `error` member of an error answer, "" otherwise.
  std::string error() const {
    return Body.is_object() && Body.contains("error") && Body["error"].is_string() ? Body["error"].get<std::string>()
                                                                                   : "";
  }
};

// One request: optional session cookie and extra header fields.
struct Call {
  std::string Method;
  std::string Target;
  std::string Body;
  std::string Cookie;  // the spc_session token; "" sends no Cookie header
  std::vector<std::pair<std::string, std::string>> HeaderFields;
};

inline util::EmbeddedFiles TestInterface() {
  static const util::EmbeddedFile files[] = {{"index.html", "<!doctype html><title>Kvarta</title>"}};
  return files;
}

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Store::Open(dir.File("spc.db"));
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    db = std::move(*opened);
    ASSERT_TRUE(refdata::UseBackend(std::make_shared<refdata::BackendOf<store::Store>>(*db)).ok());
    app = std::make_unique<app::Application>(*db, std::make_shared<const http::FileTree>(TestInterface()));
    handler = app->AsHandler();
  }

  void TearDown() override {
    (void)refdata::UseBackend(nullptr);
    handler = nullptr;
    app.reset();
    if (db) (void)db->Close();
  }

  Reply Send(const Call& c) const {
    http::Request r = http::Request::Make(c.Method, c.Target, c.Body);
    if (!c.Cookie.empty()) r.HeaderFields.Add("Cookie", "spc_session=" + c.Cookie);
    for (const auto& [k, v] : c.HeaderFields) r.HeaderFields.Add(k, v);
    http::BufferedResponse w;
    handler(w, r);
    w.DrainFile();  // a streamed body, read as the transport would send it
    Reply out{w.Status(), w.Body(), Json(), w.HeaderFields()};
    out.Body = Json::parse(out.Raw, nullptr, false);
    if (out.Body.is_discarded()) out.Body = nullptr;
    return out;
  }
  Reply Get(const std::string& target, const std::string& cookie = "") const {
    return Send({"GET", target, "", cookie, {}});
  }
  Reply Post(const std::string& target, const Json& body, const std::string& cookie = "") const {
    return Send({"POST", target, body.dump(), cookie, {}});
  }
  Reply Put(const std::string& target, const Json& body, const std::string& cookie = "") const {
    return Send({"PUT", target, body.dump(), cookie, {}});
  }
  Reply Del(const std::string& target, const std::string& cookie = "") const {
    return Send({"DELETE", target, "", cookie, {}});
  }

  store::User AddUser(const std::string& name, const std::string& role, bool active = true) {
    auto u = db->CreateUser({0, name, role, active});
    EXPECT_TRUE(u.ok()) << u.error().message();
    return u.ok() ? *u : store::User{};
  }

  // A session of the user valid for `seconds` from now (negative: expired),
  // made straight in the store (which keeps the token's hash).
  std::string SessionFor(int64_t userID, long seconds = 3600) {
    auto token = auth::NewToken();
    EXPECT_TRUE(token.ok());
    auto st = db->CreateAuthSession(*auth::TokenHash(*token), userID, std::time(nullptr) + seconds);
    EXPECT_TRUE(st.ok()) << st.error().message();
    return *token;
  }

  std::vector<store::AuditEntry> Audit(const std::string& entity = "") {
    auto list = db->ListAudit(entity, 500, 0);
    EXPECT_TRUE(list.ok());
    return list.ok() ? *list : std::vector<store::AuditEntry>{};
  }

  // Runs SQL on the store's own connection.
  void Exec(const std::string& sql) {
    (void)store::StoreTestAccess::WithConn(*db, [&](store::sqlite::Connection& c) -> util::Status {
      store::testing::ExecOrFail(c, sql);
      return {};
    });
  }

  store::testing::TempDir dir;
  std::unique_ptr<store::Store> db;
  std::unique_ptr<app::Application> app;
  http::Handler handler;
};

}  // namespace api_test

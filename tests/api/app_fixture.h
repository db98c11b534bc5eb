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
  int status = 0;
  std::string raw;
  Json body;  // null when the answer is not JSON
  http::Headers headers;

  // The `error` member of an error answer, "" otherwise.
  std::string error() const {
    return body.is_object() && body.contains("error") && body["error"].is_string() ? body["error"].get<std::string>()
                                                                                   : "";
  }
};

// One request: optional session cookie and extra header fields.
struct Call {
  std::string method;
  std::string target;
  std::string body;
  std::string cookie;  // the spc_session token; "" sends no Cookie header
  std::vector<std::pair<std::string, std::string>> headers;
};

inline util::EmbeddedFiles testInterface() {
  static const util::EmbeddedFile files[] = {{"index.html", "<!doctype html><title>Kvarta</title>"}};
  return files;
}

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = store::Store::Open(dir.file("spc.db"));
    ASSERT_TRUE(opened.ok()) << opened.error().message();
    db = std::move(*opened);
    ASSERT_TRUE(refdata::UseBackend(std::make_shared<refdata::BackendOf<store::Store>>(*db)).ok());
    app = std::make_unique<app::Application>(*db, std::make_shared<const http::FileTree>(testInterface()));
    handler = app->handler();
  }

  void TearDown() override {
    (void)refdata::UseBackend(nullptr);
    handler = nullptr;
    app.reset();
    if (db) (void)db->Close();
  }

  Reply send(const Call& c) const {
    http::Request r = http::Request::make(c.method, c.target, c.body);
    if (!c.cookie.empty()) r.headers.add("Cookie", "spc_session=" + c.cookie);
    for (const auto& [k, v] : c.headers) r.headers.add(k, v);
    http::BufferedResponse w;
    handler(w, r);
    w.drainFile();  // a streamed body, read as the transport would send it
    Reply out{w.status(), w.body(), Json(), w.headers()};
    out.body = Json::parse(out.raw, nullptr, false);
    if (out.body.is_discarded()) out.body = nullptr;
    return out;
  }
  Reply get(const std::string& target, const std::string& cookie = "") const {
    return send({"GET", target, "", cookie, {}});
  }
  Reply post(const std::string& target, const Json& body, const std::string& cookie = "") const {
    return send({"POST", target, body.dump(), cookie, {}});
  }
  Reply put(const std::string& target, const Json& body, const std::string& cookie = "") const {
    return send({"PUT", target, body.dump(), cookie, {}});
  }
  Reply del(const std::string& target, const std::string& cookie = "") const {
    return send({"DELETE", target, "", cookie, {}});
  }

  store::User addUser(const std::string& name, const std::string& role, bool active = true) {
    auto u = db->CreateUser({0, name, role, active});
    EXPECT_TRUE(u.ok()) << u.error().message();
    return u.ok() ? *u : store::User{};
  }

  // A session of the user valid for `seconds` from now (negative: expired),
  // made straight in the store (which keeps the token's hash).
  std::string sessionFor(int64_t userID, long seconds = 3600) {
    auto token = auth::NewToken();
    EXPECT_TRUE(token.ok());
    auto st = db->CreateAuthSession(*auth::TokenHash(*token), userID, std::time(nullptr) + seconds);
    EXPECT_TRUE(st.ok()) << st.error().message();
    return *token;
  }

  std::vector<store::AuditEntry> audit(const std::string& entity = "") {
    auto list = db->ListAudit(entity, 500, 0);
    EXPECT_TRUE(list.ok());
    return list.ok() ? *list : std::vector<store::AuditEntry>{};
  }

  // Runs SQL on the store's own connection.
  void exec(const std::string& sql) {
    (void)store::StoreTestAccess::withConn(*db, [&](store::sqlite::Connection& c) -> util::Status {
      store::testing::execOrFail(c, sql);
      return {};
    });
  }

  store::testing::TempDir dir;
  std::unique_ptr<store::Store> db;
  std::unique_ptr<app::Application> app;
  http::Handler handler;
};

}  // namespace api_test

// Helpers of the endpoint tests: one in-process call of a handler, and a
// fresh in-memory configuration document for the process.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "http/message.h"
#include "refdata/cache.h"
#include "refdata/testing.h"

namespace api_test {

using Json = nlohmann::ordered_json;

struct Reply {
  int Status = 0;
  std::string Raw;
  Json Body;  // the parsed answer; null when it is not JSON
  http::Headers HeaderFields;
};

inline Reply Call(const http::Handler& handler, const std::string& method, const std::string& body) {
  http::Request r = http::Request::Make(method, "/api/x", body);
  http::BufferedResponse w;
  handler(w, r);
  Reply out{w.Status(), w.Body(), Json(), w.HeaderFields()};
  out.Body = Json::parse(out.Raw, nullptr, false);
  if (out.Body.is_discarded()) out.Body = nullptr;
  return out;
}

inline Reply Post(const http::Handler& handler, const Json& body) { return Call(handler, "POST", body.dump()); }

// The member names of an object, in order.
inline std::vector<std::string> Keys(const Json& obj) {
  std::vector<std::string> out;
  for (auto it = obj.begin(); it != obj.end(); ++it) out.push_back(it.key());
  return out;
}

// Installs a new in-memory configuration document holding `stored` (laid
// over the defaults on read, not validated).
inline void UseStoredConfig(const std::string& stored = "{}") {
  ASSERT_TRUE(refdata::UseBackend(std::make_shared<refdata::testing::MemoryBackend>(stored)).ok());
}

// Changes the configuration through Save, as the settings screen does.
template <class Edit>
void SaveConfig(Edit edit) {
  refdata::Config c = refdata::Load();
  edit(c);
  auto saved = refdata::Save(c);
  ASSERT_TRUE(saved.ok()) << saved.error().message();
}

// Each test starts from the default document.
class EndpointTest : public ::testing::Test {
 protected:
  void SetUp() override { UseStoredConfig(); }
};

}  // namespace api_test

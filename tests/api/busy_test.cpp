// Every route that reads a body answers 503 with Retry-After when the
// process's places for large requests stay taken past the wait.
#include <gtest/gtest.h>

#include <string>

#include "app_fixture.h"
#include "http/body.h"

namespace {

using api_test::AppFixture;
using api_test::Call;

// A body just past the size that counts as large (whitespace before a value).
std::string largeBody(const std::string& value) {
  return std::string(http::LargeBodies::kProcess.largeFrom + 1, ' ') + value;
}

TEST_F(AppFixture, LargeBodiesWithoutRoomAnswer503) {
  // Two large requests whose bodies were read hold both places until they end.
  std::vector<http::Request> holders;
  for (int i = 0; i < 2; ++i) {
    holders.push_back(http::Request::make("POST", "/api/x", largeBody("{}")));
    ASSERT_TRUE(http::readBody(holders.back(), 1 << 20).ok());
  }
  ASSERT_EQ(http::LargeBodies::process().requestsInUse(), 2u);

  const Call calls[] = {
      {"POST", "/api/auth/login", largeBody(R"({"userId":1,"secret":"1"})"), "", {}},
      {"POST", "/api/compute", largeBody(R"({"chartType":"XMR","values":[1,2,3]})"), "", {}},
      {"PUT", "/api/config", largeBody("{}"), "", {}},
      {"POST", "/api/protocol/next", largeBody(R"({"kind":"SPC"})"), "", {}},
  };
  for (const Call& c : calls) {
    auto reply = send(c);
    EXPECT_EQ(reply.status, 503) << c.target << " " << reply.raw;
    EXPECT_EQ(reply.error(), "сервер занят — повторите запрос позже") << c.target;
    EXPECT_EQ(reply.headers.get("Retry-After"), "1") << c.target;
  }

  holders.clear();
  EXPECT_EQ(http::LargeBodies::process().active(), 0u);
  auto served = send(calls[1]);
  EXPECT_EQ(served.status, 200) << served.raw;
}

}  // namespace

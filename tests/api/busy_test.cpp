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
std::string LargeBody(const std::string& value) {
  return std::string(http::LargeBodies::kProcess.LargeFrom + 1, ' ') + value;
}

TEST_F(AppFixture, LargeBodiesWithoutRoomAnswer503) {
  // Two large requests whose bodies were read hold both places until they end.
  std::vector<http::Request> holders;
  for (int i = 0; i < 2; ++i) {
    holders.push_back(http::Request::Make("POST", "/api/x", LargeBody("{}")));
    ASSERT_TRUE(http::ReadBody(holders.back(), 1 << 20).ok());
  }
  ASSERT_EQ(http::LargeBodies::Process().RequestsInUse(), 2u);

  const Call calls[] = {
      {"POST", "/api/auth/login", LargeBody(R"({"userId":1,"secret":"1"})"), "", {}},
      {"POST", "/api/compute", LargeBody(R"({"chartType":"XMR","values":[1,2,3]})"), "", {}},
      {"PUT", "/api/config", LargeBody("{}"), "", {}},
      {"POST", "/api/protocol/next", LargeBody(R"({"kind":"SPC"})"), "", {}},
  };
  for (const Call& c : calls) {
    auto reply = Send(c);
    EXPECT_EQ(reply.Status, 503) << c.Target << " " << reply.Raw;
    EXPECT_EQ(reply.error(), "сервер занят — повторите запрос позже") << c.Target;
    EXPECT_EQ(reply.HeaderFields.Get("Retry-After"), "1") << c.Target;
  }

  holders.clear();
  EXPECT_EQ(http::LargeBodies::Process().Active(), 0u);
  auto served = Send(calls[1]);
  EXPECT_EQ(served.Status, 200) << served.Raw;
}

}  // namespace

#include "http/body.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "util/budget.h"

namespace {

// A body stream that counts how many bytes were taken from it.
class CountingBody : public http::BodyReader {
 public:
  explicit CountingBody(size_t size) : left_(size) {}
  util::Result<size_t> Read(char* buf, size_t n) override {
    size_t k = std::min(n, left_);
    std::fill(buf, buf + k, 'x');
    left_ -= k;
    Taken += k;
    return k;
  }
  size_t Taken = 0;

 private:
  size_t left_;
};

TEST(ReadBody, AtTheCapIsReadWhole) {
  http::Request r = http::Request::Make("POST", "/", std::string(100, 'a'));
  auto body = http::ReadBody(r, 100);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(body->size(), 100u);
}

TEST(ReadBody, StopsOneBytePastTheCap) {
  http::Request r = http::Request::Make("POST", "/");
  auto counting = std::make_unique<CountingBody>(10'000'000);
  CountingBody* raw = counting.get();
  r.Body = std::move(counting);
  auto body = http::ReadBody(r, 1000);
  ASSERT_FALSE(body.ok());
  EXPECT_TRUE(body.error().Is(http::ErrBodyTooLarge));
  EXPECT_EQ(raw->Taken, 1001u);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

std::chrono::steady_clock::time_point In(std::chrono::milliseconds d) { return std::chrono::steady_clock::now() + d; }

TEST(Budget, TakesWithinCapacityAndGivesBackWhenTheLeaseEnds) {
  util::Budget b(4);
  {
    auto three = b.Take(3, In(0ms));
    ASSERT_TRUE(three);
    EXPECT_EQ(b.InUse(), 3u);
    EXPECT_FALSE(b.Take(2, In(20ms)));  // waits, then gives up
    EXPECT_EQ(b.Waiting(), 0u);
  }
  EXPECT_EQ(b.InUse(), 0u);
  auto all = b.Take(10, In(0ms));  // more than the capacity: all of it
  ASSERT_TRUE(all);
  EXPECT_EQ(all->Units(), 4u);
}

// A taker waiting for much is not passed by a later one asking for little.
TEST(Budget, ServesTakersInArrivalOrder) {
  util::Budget b(4);
  std::optional<util::Budget::Lease> held = b.Take(3, In(0ms));
  std::atomic<bool> bigGot{false};
  std::thread big([&] { bigGot = b.Take(4, In(10s)).has_value(); });
  while (b.Waiting() == 0) std::this_thread::yield();
  EXPECT_FALSE(b.Take(1, In(20ms)));  // one unit is free, but the larger taker is first in line
  held.reset();
  big.join();
  EXPECT_TRUE(bigGot);
  EXPECT_EQ(b.InUse(), 0u);
}

struct LargeBodiesTest : ::testing::Test {
  // Bodies over 10 bytes are large; 100 bytes of them and one large request
  // at once; waits of 30 ms.
  http::LargeBodies Large{{10, 100, 1, 30ms}, [this] { ++Idle; }};
  int Idle = 0;

  static http::Request Post(std::string body, std::optional<size_t> declared = std::nullopt) {
    http::Request r = http::Request::Make("POST", "/", std::move(body));
    if (declared) r.HeaderFields.Set("Content-Length", std::to_string(*declared));
    return r;
  }
};

TEST_F(LargeBodiesTest, SmallBodiesPassFreely) {
  http::Request r = Post("0123456789", 10);
  auto body = http::ReadBody(r, 1000, Large);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "0123456789");
  EXPECT_EQ(Large.Active(), 0u);
  EXPECT_EQ(Idle, 0);
}

// A large request holds room for its body and its place until the request
// ends; then the memory is released once nothing large is under way.
TEST_F(LargeBodiesTest, LargeRequestHoldsItsShareUntilItEnds) {
  {
    http::Request declared = Post(std::string(40, 'a'), 40);
    ASSERT_TRUE(http::ReadBody(declared, 1000, Large).ok());
    EXPECT_EQ(Large.BodyBytesInUse(), 40u);
    EXPECT_EQ(Large.RequestsInUse(), 1u);

    // The one place is taken: the next large request waits and is refused,
    // and gives back the room it took for its body.
    http::Request second = Post(std::string(20, 'b'));
    auto busy = http::ReadBody(second, 50, Large);
    ASSERT_FALSE(busy.ok());
    EXPECT_TRUE(busy.error().Is(http::ErrBusy));
    EXPECT_EQ(busy.error().message(), "сервер занят — повторите запрос позже");
    EXPECT_EQ(Large.BodyBytesInUse(), 40u);
    EXPECT_EQ(Idle, 0);
  }
  EXPECT_EQ(Large.Active(), 0u);
  EXPECT_EQ(Large.BodyBytesInUse(), 0u);
  EXPECT_EQ(Idle, 1);

  // Without a Content-Length the room taken is the cap.
  http::Request undeclared = Post(std::string(20, 'c'));
  ASSERT_TRUE(http::ReadBody(undeclared, 70, Large).ok());
  EXPECT_EQ(Large.BodyBytesInUse(), 70u);
}

// A body that does not fit waits unread, and one declared over the cap is
// refused unread.
TEST_F(LargeBodiesTest, BodiesAreRefusedBeforeTheyAreRead) {
  http::Request first = Post(std::string(80, 'a'), 80);
  ASSERT_TRUE(http::ReadBody(first, 1000, Large).ok());

  struct Case {
    size_t Declared;
    const util::ErrorClass& Error;
  };
  for (const Case& c : {Case{50, http::ErrBusy}, Case{1001, http::ErrBodyTooLarge}}) {
    http::Request r = Post("", c.Declared);
    auto counting = std::make_unique<CountingBody>(c.Declared);
    CountingBody* raw = counting.get();
    r.Body = std::move(counting);
    auto body = http::ReadBody(r, 1000, Large);
    ASSERT_FALSE(body.ok());
    EXPECT_TRUE(body.error().Is(c.Error)) << body.error().message();
    EXPECT_EQ(raw->Taken, 0u);
  }
}

}  // namespace

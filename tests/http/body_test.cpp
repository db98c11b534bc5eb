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
  util::Result<size_t> read(char* buf, size_t n) override {
    size_t k = std::min(n, left_);
    std::fill(buf, buf + k, 'x');
    left_ -= k;
    taken += k;
    return k;
  }
  size_t taken = 0;

 private:
  size_t left_;
};

TEST(ReadBody, AtTheCapIsReadWhole) {
  http::Request r = http::Request::make("POST", "/", std::string(100, 'a'));
  auto body = http::readBody(r, 100);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(body->size(), 100u);
}

TEST(ReadBody, StopsOneBytePastTheCap) {
  http::Request r = http::Request::make("POST", "/");
  auto counting = std::make_unique<CountingBody>(10'000'000);
  CountingBody* raw = counting.get();
  r.body = std::move(counting);
  auto body = http::readBody(r, 1000);
  ASSERT_FALSE(body.ok());
  EXPECT_TRUE(body.error().is(http::ErrBodyTooLarge));
  EXPECT_EQ(raw->taken, 1001u);
}

}  // namespace

namespace {

using namespace std::chrono_literals;

std::chrono::steady_clock::time_point in(std::chrono::milliseconds d) { return std::chrono::steady_clock::now() + d; }

TEST(Budget, TakesWithinCapacityAndGivesBackWhenTheLeaseEnds) {
  util::Budget b(4);
  {
    auto three = b.take(3, in(0ms));
    ASSERT_TRUE(three);
    EXPECT_EQ(b.inUse(), 3u);
    EXPECT_FALSE(b.take(2, in(20ms)));  // waits, then gives up
    EXPECT_EQ(b.waiting(), 0u);
  }
  EXPECT_EQ(b.inUse(), 0u);
  auto all = b.take(10, in(0ms));  // more than the capacity: all of it
  ASSERT_TRUE(all);
  EXPECT_EQ(all->units(), 4u);
}

// A taker waiting for much is not passed by a later one asking for little.
TEST(Budget, ServesTakersInArrivalOrder) {
  util::Budget b(4);
  std::optional<util::Budget::Lease> held = b.take(3, in(0ms));
  std::atomic<bool> bigGot{false};
  std::thread big([&] { bigGot = b.take(4, in(10s)).has_value(); });
  while (b.waiting() == 0) std::this_thread::yield();
  EXPECT_FALSE(b.take(1, in(20ms)));  // one unit is free, but the larger taker is first in line
  held.reset();
  big.join();
  EXPECT_TRUE(bigGot);
  EXPECT_EQ(b.inUse(), 0u);
}

struct LargeBodiesTest : ::testing::Test {
  // Bodies over 10 bytes are large; 100 bytes of them and one large request
  // at once; waits of 30 ms.
  http::LargeBodies large{{10, 100, 1, 30ms}, [this] { ++idle; }};
  int idle = 0;

  static http::Request post(std::string body, std::optional<size_t> declared = std::nullopt) {
    http::Request r = http::Request::make("POST", "/", std::move(body));
    if (declared) r.headers.set("Content-Length", std::to_string(*declared));
    return r;
  }
};

TEST_F(LargeBodiesTest, SmallBodiesPassFreely) {
  http::Request r = post("0123456789", 10);
  auto body = http::readBody(r, 1000, large);
  ASSERT_TRUE(body.ok());
  EXPECT_EQ(*body, "0123456789");
  EXPECT_EQ(large.active(), 0u);
  EXPECT_EQ(idle, 0);
}

// A large request holds room for its body and its place until the request
// ends; then the memory is released once nothing large is under way.
TEST_F(LargeBodiesTest, LargeRequestHoldsItsShareUntilItEnds) {
  {
    http::Request declared = post(std::string(40, 'a'), 40);
    ASSERT_TRUE(http::readBody(declared, 1000, large).ok());
    EXPECT_EQ(large.bodyBytesInUse(), 40u);
    EXPECT_EQ(large.requestsInUse(), 1u);

    // The one place is taken: the next large request waits and is refused,
    // and gives back the room it took for its body.
    http::Request second = post(std::string(20, 'b'));
    auto busy = http::readBody(second, 50, large);
    ASSERT_FALSE(busy.ok());
    EXPECT_TRUE(busy.error().is(http::ErrBusy));
    EXPECT_EQ(busy.error().message(), "сервер занят — повторите запрос позже");
    EXPECT_EQ(large.bodyBytesInUse(), 40u);
    EXPECT_EQ(idle, 0);
  }
  EXPECT_EQ(large.active(), 0u);
  EXPECT_EQ(large.bodyBytesInUse(), 0u);
  EXPECT_EQ(idle, 1);

  // Without a Content-Length the room taken is the cap.
  http::Request undeclared = post(std::string(20, 'c'));
  ASSERT_TRUE(http::readBody(undeclared, 70, large).ok());
  EXPECT_EQ(large.bodyBytesInUse(), 70u);
}

// A body that does not fit waits unread, and one declared over the cap is
// refused unread.
TEST_F(LargeBodiesTest, BodiesAreRefusedBeforeTheyAreRead) {
  http::Request first = post(std::string(80, 'a'), 80);
  ASSERT_TRUE(http::readBody(first, 1000, large).ok());

  struct Case {
    size_t declared;
    const util::ErrorClass& error;
  };
  for (const Case& c : {Case{50, http::ErrBusy}, Case{1001, http::ErrBodyTooLarge}}) {
    http::Request r = post("", c.declared);
    auto counting = std::make_unique<CountingBody>(c.declared);
    CountingBody* raw = counting.get();
    r.body = std::move(counting);
    auto body = http::readBody(r, 1000, large);
    ASSERT_FALSE(body.ok());
    EXPECT_TRUE(body.error().is(c.error)) << body.error().message();
    EXPECT_EQ(raw->taken, 0u);
  }
}

}  // namespace

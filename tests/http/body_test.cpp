#include "http/body.h"

#include <gtest/gtest.h>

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

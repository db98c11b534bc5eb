#include "http/multipart.h"

#include <gtest/gtest.h>

#include "http/body.h"

namespace {

// A body stream that hands out at most `step` bytes per read, so that
// delimiters fall across reads.
class ChunkedBody : public http::BodyReader {
 public:
  ChunkedBody(std::string data, size_t step) : data_(std::move(data)), step_(step) {}
  util::Result<size_t> read(char* buf, size_t n) override {
    size_t k = std::min({n, step_, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, k, buf);
    pos_ += k;
    return k;
  }

 private:
  std::string data_;
  size_t step_;
  size_t pos_ = 0;
};

std::string form(const std::string& field, const std::string& content) {
  return "preamble\r\n--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"" +
         field + "\"; filename=\"копия.spcdb\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
         "\r\n--XyZ--\r\n";
}

util::Result<http::ReceivedFile> receive(const std::string& body, size_t step, std::string& got, size_t cap = 1 << 30) {
  http::Request r = http::Request::make("POST", "/api/restore");
  r.headers.set("Content-Type", "multipart/form-data; boundary=XyZ");
  r.body = std::make_unique<ChunkedBody>(body, step);
  http::capBody(r, cap);
  return http::receiveFormFile(r, "file", [&](std::string_view chunk) {
    got.append(chunk);
    return util::Status();
  });
}

TEST(Multipart, StreamsTheFilePartWhateverTheReadSizes) {
  // Content that contains near-delimiters and CRLFs.
  std::string content = std::string("SQLite format 3") + '\0' + "\r\n--XY\r\n-XyZ\r\n" + std::string(100000, 'z') +
                        "\r\n";
  for (size_t step : {1u, 7u, 64u, 70000u}) {
    std::string got;
    auto r = receive(form("file", content), step, got);
    ASSERT_TRUE(r.ok()) << step << ": " << r.error().message();
    EXPECT_EQ(r->fileName, "копия.spcdb");
    EXPECT_EQ(got, content) << step;
    EXPECT_EQ(r->size, content.size());
  }
}

TEST(Multipart, RefusesFormsWithoutTheField) {
  std::string got;
  auto r = receive(form("upload", "data"), 5, got);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is(http::ErrBadForm));
  EXPECT_NE(r.error().message().find("\"file\""), std::string::npos);

  http::Request notForm = http::Request::make("POST", "/api/restore", "{}");
  notForm.headers.set("Content-Type", "application/json");
  auto r2 = http::receiveFormFile(notForm, "file", [](std::string_view) { return util::Status(); });
  ASSERT_FALSE(r2.ok());
  EXPECT_TRUE(r2.error().is(http::ErrBadForm));
}

TEST(Multipart, CapErrorPassesThrough) {
  std::string got;
  auto r = receive(form("file", std::string(5000, 'a')), 100, got, 1000);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is(http::ErrBodyTooLarge));
}

TEST(Multipart, TruncatedFormIsRefused) {
  std::string body = form("file", "abc");
  body.resize(body.size() - 12);  // cut inside the closing delimiter
  std::string got;
  auto r = receive(body, 3, got);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().is(http::ErrBadForm));
}

}  // namespace

#include "http/multipart.h"

#include <gtest/gtest.h>

#include "http/body.h"

namespace {

// A body stream that hands out at most `step` bytes per read, so that
// delimiters fall across reads.
class ChunkedBody : public http::BodyReader {
 public:
  ChunkedBody(std::string data, size_t step) : data_(std::move(data)), step_(step) {}
  util::Result<size_t> Read(char* buf, size_t n) override {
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

std::string Form(const std::string& field, const std::string& content) {
  return "preamble\r\n--XyZ\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhello\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"" +
         field + "\"; filename=\"копия.spcdb\"\r\nContent-Type: application/octet-stream\r\n\r\n" + content +
         "\r\n--XyZ--\r\n";
}

util::Result<http::ReceivedFile> Receive(const std::string& body, size_t step, std::string& got, size_t cap = 1 << 30) {
  http::Request r = http::Request::Make("POST", "/api/restore");
  r.HeaderFields.Set("Content-Type", "multipart/form-data; boundary=XyZ");
  r.Body = std::make_unique<ChunkedBody>(body, step);
  http::CapBody(r, cap);
  return http::ReceiveFormFile(r, "file", [&](std::string_view chunk) {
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
    auto r = Receive(Form("file", content), step, got);
    ASSERT_TRUE(r.ok()) << step << ": " << r.error().message();
    EXPECT_EQ(r->FileName, "копия.spcdb");
    EXPECT_EQ(got, content) << step;
    EXPECT_EQ(r->Size, content.size());
  }
}

TEST(Multipart, RefusesFormsWithoutTheField) {
  std::string got;
  auto r = Receive(Form("upload", "data"), 5, got);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(http::ErrBadForm));
  EXPECT_NE(r.error().message().find("\"file\""), std::string::npos);

  http::Request notForm = http::Request::Make("POST", "/api/restore", "{}");
  notForm.HeaderFields.Set("Content-Type", "application/json");
  auto r2 = http::ReceiveFormFile(notForm, "file", [](std::string_view) { return util::Status(); });
  ASSERT_FALSE(r2.ok());
  EXPECT_TRUE(r2.error().Is(http::ErrBadForm));
}

TEST(Multipart, CapErrorPassesThrough) {
  std::string got;
  auto r = Receive(Form("file", std::string(5000, 'a')), 100, got, 1000);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(http::ErrBodyTooLarge));
}

TEST(Multipart, TruncatedFormIsRefused) {
  std::string body = Form("file", "abc");
  body.resize(body.size() - 12);  // cut inside the closing delimiter
  std::string got;
  auto r = Receive(body, 3, got);
  ASSERT_FALSE(r.ok());
  EXPECT_TRUE(r.error().Is(http::ErrBadForm));
}

}  // namespace

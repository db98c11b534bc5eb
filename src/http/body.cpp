#include "http/body.h"

#include <algorithm>

namespace http {

namespace {

class CappedBody : public BodyReader {
 public:
  CappedBody(std::unique_ptr<BodyReader> inner, size_t cap) : inner_(std::move(inner)), left_(cap) {}
  util::Result<size_t> read(char* buf, size_t n) override {
    if (left_ == 0) {
      // One more byte tells whether the body goes past the cap.
      char probe;
      auto r = inner_->read(&probe, 1);
      if (!r) return r;
      if (*r > 0) return util::Error(ErrBodyTooLarge);
      return size_t{0};
    }
    auto r = inner_->read(buf, std::min(n, left_));
    if (r) left_ -= *r;
    return r;
  }

 private:
  std::unique_ptr<BodyReader> inner_;
  size_t left_;
};

}  // namespace

void capBody(Request& r, size_t cap) { r.body = std::make_unique<CappedBody>(std::move(r.body), cap); }

util::Result<std::string> readBody(Request& r, size_t cap) {
  capBody(r, cap);
  std::string out;
  char buf[16384];
  for (;;) {
    auto n = r.body->read(buf, sizeof buf);
    if (!n) return n.error();
    if (*n == 0) return out;
    out.append(buf, *n);
  }
}

}  // namespace http

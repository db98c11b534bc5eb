#include "http/body.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "util/allocator.h"

namespace http {

namespace {

class CappedBody : public BodyReader {
 public:
  CappedBody(std::unique_ptr<BodyReader> inner, size_t cap) : inner_(std::move(inner)), left_(cap) {}
  util::Result<size_t> Read(char* buf, size_t n) override {
    if (left_ == 0) {
      // One more byte tells whether the body goes past the cap.
      char probe;
      auto r = inner_->Read(&probe, 1);
      if (!r) return r;
      if (*r > 0) return util::Error(ErrBodyTooLarge);
      return size_t{0};
    }
    auto r = inner_->Read(buf, std::min(n, left_));
    if (r) left_ -= *r;
    return r;
  }

 private:
  std::unique_ptr<BodyReader> inner_;
  size_t left_;
};

// The Content-Length the request declares, when it is a plain number.
std::optional<size_t> DeclaredLength(const Request& r) {
  const std::string v = r.HeaderFields.Get("Content-Length");
  size_t n = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (v.empty() || ec != std::errc() || end != v.data() + v.size()) return std::nullopt;
  return n;
}

}  // namespace

class LargeBodies::Ticket {
 public:
  explicit Ticket(LargeBodies& owner) : owner_(owner) { owner_.active_.fetch_add(1); }
  Ticket(const Ticket&) = delete;
  Ticket& operator=(const Ticket&) = delete;
  ~Ticket() {
    bytes_.reset();
    place_.reset();
    if (owner_.active_.fetch_sub(1) == 1 && owner_.onIdle_) owner_.onIdle_();
  }

  bool TakeBytes(size_t n, std::chrono::steady_clock::time_point deadline) {
    bytes_ = owner_.bodyBytes_.Take(n, deadline);
    return bytes_.has_value();
  }
  bool TakePlace(std::chrono::steady_clock::time_point deadline) {
    place_ = owner_.requests_.Take(1, deadline);
    return place_.has_value();
  }

 private:
  LargeBodies& owner_;
  std::optional<util::Budget::Lease> bytes_;
  std::optional<util::Budget::Lease> place_;
};

namespace {

// The request's body after it has been read, holding the request's ticket
// until the request ends.
class HoldingBody : public BodyReader {
 public:
  HoldingBody(std::unique_ptr<BodyReader> inner, std::unique_ptr<LargeBodies::Ticket> ticket)
      : inner_(std::move(inner)), ticket_(std::move(ticket)) {}
  util::Result<size_t> Read(char* buf, size_t n) override { return inner_->Read(buf, n); }

 private:
  std::unique_ptr<BodyReader> inner_;
  std::unique_ptr<LargeBodies::Ticket> ticket_;
};

}  // namespace

LargeBodies::LargeBodies(const Limits& limits, std::function<void()> onIdle)
    : limits_(limits), onIdle_(std::move(onIdle)), bodyBytes_(limits.BodyBytes), requests_(limits.Requests) {}

LargeBodies& LargeBodies::Process() {
  static LargeBodies bodies(kProcess, util::ReleaseFreeMemory);
  return bodies;
}

void CapBody(Request& r, size_t cap) { r.Body = std::make_unique<CappedBody>(std::move(r.Body), cap); }

bool DeclaresMoreThan(const Request& r, size_t cap) {
  const std::optional<size_t> declared = DeclaredLength(r);
  return declared && *declared > cap;
}

util::Result<std::string> ReadBody(Request& r, size_t cap, LargeBodies& large) {
  const std::optional<size_t> declared = DeclaredLength(r);
  if (declared && *declared > cap) return util::Error(ErrBodyTooLarge);
  CapBody(r, cap);

  std::string out;
  std::unique_ptr<LargeBodies::Ticket> ticket;
  std::chrono::steady_clock::time_point deadline;
  // Room for the whole body (as declared, or up to the cap) before more of
  // it is read.
  auto enlist = [&]() {
    ticket = std::make_unique<LargeBodies::Ticket>(large);
    deadline = std::chrono::steady_clock::now() + large.Bounds().Wait;
    const size_t room = declared ? *declared : cap;
    if (!ticket->TakeBytes(room, deadline)) return false;
    if (declared) out.reserve(*declared);
    return true;
  };
  if (declared && *declared > large.Bounds().LargeFrom) {
    if (!enlist()) return util::Error(ErrBusy);
  } else if (declared) {
    out.reserve(*declared);
  }

  char buf[16384];
  for (;;) {
    if (!ticket && out.size() > large.Bounds().LargeFrom && !enlist()) return util::Error(ErrBusy);
    auto n = r.Body->Read(buf, sizeof buf);
    if (!n) return n.error();
    if (*n == 0) break;
    out.append(buf, *n);
  }
  if (ticket) {
    if (!ticket->TakePlace(deadline)) return util::Error(ErrBusy);
    r.Body = std::make_unique<HoldingBody>(std::move(r.Body), std::move(ticket));
  }
  return out;
}

}  // namespace http

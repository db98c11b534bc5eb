// Reading request bodies under a cap, and the process's bound on large ones.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "http/message.h"
#include "util/budget.h"
#include "util/error.h"

namespace http {

// The body was longer than the cap allowed.
inline const util::ErrorClass ErrBodyTooLarge{"тело запроса слишком велико"};
// A large body found no room within the wait (LargeBodies); callers answer
// 503 with this text.
inline const util::ErrorClass ErrBusy{"сервер занят — повторите запрос позже"};

// The bound on large request bodies: a body of more than largeFrom bytes
// (by its Content-Length, or once that many bytes have arrived) is large.
// A large request
//   1. takes room for its body from a budget of `bodyBytes` before reading
//      it (its Content-Length, or without one the caller's cap), so that
//      bodies waiting for their turn are not in memory;
//   2. once the body is read, takes one of `requests` places for its
//      handling: parsing the body, computing, building the answer;
// and holds both until the request ends (the Request is destroyed, after
// the answer has been sent). Both waits together last at most `wait`;
// after that the body read fails with ErrBusy. When the last large request
// ends, onIdle runs (in the process: util::releaseFreeMemory, so that the
// memory of a busy spell goes back to the system).
//
// Bodies up to largeFrom bytes are read without either wait: requests of
// that size build trees of at most a few megabytes (json::ReadLimits).
class LargeBodies {
 public:
  struct Limits {
    size_t LargeFrom;
    size_t BodyBytes;
    size_t Requests;
    std::chrono::milliseconds Wait;
  };

  // The process's bound: bodies over 64 KiB are large (a chart of about
  // 10^4 values); 128 MiB of large bodies at once (sixteen bodies at the
  // API's 8 MiB cap, or two at the 64 MiB cap of the configuration
  // endpoints); two large requests handled at once (the machines this runs
  // on have two to four cores, and each may build a tree of up to ~100 MB
  // for a hostile body); a wait of at most 1 s, so that under a flood
  // every request is answered, served or refused, within about 2 s.
  static constexpr Limits kProcess{64 * 1024, 128 * 1024 * 1024, 2, std::chrono::milliseconds(1000)};
  static LargeBodies& Process();

  LargeBodies(const Limits& limits, std::function<void()> onIdle);

  const Limits& Bounds() const { return limits_; }
  // Large requests under way (reading, waiting or being handled).
  size_t Active() const { return active_.load(); }
  size_t BodyBytesInUse() const { return bodyBytes_.InUse(); }
  size_t RequestsInUse() const { return requests_.InUse(); }

  // One large request's share; ends with the request.
  class Ticket;

 private:
  const Limits limits_;
  const std::function<void()> onIdle_;
  util::Budget bodyBytes_;
  util::Budget requests_;
  std::atomic<size_t> active_{0};
};

// Reads the whole body if it has at most cap bytes. A Content-Length over
// the cap fails at once with ErrBodyTooLarge, nothing read; otherwise
// reading stops at the first byte past the cap (cap + 1 bytes at most are
// taken from the stream, nothing more is buffered) with ErrBodyTooLarge. A
// large body waits for its turn under `large` (ErrBusy when the wait runs
// out). Stream errors pass through.
util::Result<std::string> ReadBody(Request& r, size_t cap, LargeBodies& large = LargeBodies::Process());

// Wraps the request's body so that reading past cap bytes fails with
// ErrBodyTooLarge (for readers that stream, such as multipart).
void CapBody(Request& r, size_t cap);

// Whether the request's Content-Length announces more than cap bytes: a
// streaming reader refuses such a body before reading or writing any of it.
bool DeclaresMoreThan(const Request& r, size_t cap);

}  // namespace http

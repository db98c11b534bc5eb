// The secret-hashing gate: at most four key derivations (hashing or
// checking a secret) run at the same time in the whole process, so a burst
// of sign-ins cannot take more than 4 × 64 MiB at once; a fifth waits until
// one finishes.
#pragma once

#include <semaphore>

namespace auth {

class DerivationGate {
 public:
  static constexpr int kMaxConcurrent = 4;

  // Runs f() once a place is free and frees the place when f returns.
  template <class F>
  auto run(F&& f) -> decltype(f()) {
    places_.acquire();
    struct Release {
      std::counting_semaphore<kMaxConcurrent>& s;
      ~Release() { s.release(); }
    } release{places_};
    return f();
  }

 private:
  std::counting_semaphore<kMaxConcurrent> places_{kMaxConcurrent};  // free places
};

// The process-wide gate every derivation of this module goes through.
DerivationGate& derivationGate();

}  // namespace auth

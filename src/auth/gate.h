// The secret-hashing gate: at most four key derivations (hashing or
// checking a secret) run at the same time in the whole process, so a burst
// of sign-ins cannot take more than 4 × 64 MiB at once; a fifth waits until
// one finishes. The queue is bounded too: at most twelve derivations wait
// (about half a second of work for four places at ~150 ms each); one more is
// refused at once instead of queueing, so a flood of attempts cannot delay
// everybody else's sign-in without bound.
#pragma once

#include <atomic>
#include <optional>
#include <semaphore>
#include <type_traits>

namespace auth {

class DerivationGate {
 public:
  static constexpr int kMaxConcurrent = 4;
  static constexpr int kMaxWaiting = 12;

  // Derivations running or waiting now (for tests and diagnostics).
  int Admitted() const { return admitted_.load(); }

  // Runs f() once a place is free and frees the place when f returns; none
  // (f not called) when kMaxConcurrent + kMaxWaiting derivations are
  // already running or waiting.
  template <class F>
  auto Run(F&& f) -> std::optional<std::invoke_result_t<F&>> {
    if (admitted_.fetch_add(1) >= kMaxConcurrent + kMaxWaiting) {
      admitted_.fetch_sub(1);
      return std::nullopt;
    }
    places_.acquire();
    struct Release {
      DerivationGate& G;
      ~Release() {
        G.places_.release();
        G.admitted_.fetch_sub(1);
      }
    } release{*this};
    return f();
  }

 private:
  std::counting_semaphore<kMaxConcurrent> places_{kMaxConcurrent};  // free places
  std::atomic<int> admitted_{0};                                    // derivations running or waiting for a place
};

// The process-wide gate every derivation of this module goes through.
DerivationGate& SharedDerivationGate();

}  // namespace auth

// A budget of units (bytes, places) shared by threads.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

namespace util {

// At most capacity() units are taken at once. take() waits until its units
// are free or its deadline passes; takers are served in arrival order, so a
// large taker is not passed over for ever by a stream of small ones (nor
// does a small one pass a large one waiting before it). Every member is
// guarded by the budget's own mutex; safe from any thread. The budget must
// outlive its leases.
class Budget {
 public:
  // Units taken; they go back to the budget when the lease ends.
  class Lease {
   public:
    Lease(Lease&& other) noexcept : budget_(other.budget_), units_(other.units_) { other.budget_ = nullptr; }
    Lease& operator=(Lease&& other) noexcept;
    ~Lease();
    size_t Units() const { return units_; }

   private:
    friend class Budget;
    Lease(Budget* budget, size_t units) : budget_(budget), units_(units) {}
    Budget* budget_;
    size_t units_;
  };

  explicit Budget(size_t capacity) : capacity_(capacity) {}
  Budget(const Budget&) = delete;
  Budget& operator=(const Budget&) = delete;

  // Takes n units, n clamped to the capacity (a taker larger than the whole
  // budget waits until it is all free and then holds all of it). Nothing,
  // once the deadline has passed without the units becoming free.
  std::optional<Lease> Take(size_t n, std::chrono::steady_clock::time_point deadline);

  size_t Capacity() const { return capacity_; }
  size_t InUse() const;
  // Takers waiting in line.
  size_t Waiting() const;

 private:
  void Give(size_t n);

  const size_t capacity_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  size_t used_ = 0;               // guarded by mu_
  uint64_t nextTicket_ = 0;       // guarded by mu_
  std::deque<uint64_t> waiting_;  // guarded by mu_: tickets in arrival order
};

}  // namespace util

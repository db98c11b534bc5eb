#include "util/budget.h"

#include <algorithm>

namespace util {

Budget::Lease::~Lease() {
  if (budget_ != nullptr) budget_->Give(units_);
}

Budget::Lease& Budget::Lease::operator=(Lease&& other) noexcept {
  if (this != &other) {
    if (budget_ != nullptr) budget_->Give(units_);
    budget_ = other.budget_;
    units_ = other.units_;
    other.budget_ = nullptr;
  }
  return *this;
}

std::optional<Budget::Lease> Budget::Take(size_t n, std::chrono::steady_clock::time_point deadline) {
  n = std::min(n, capacity_);
  std::unique_lock<std::mutex> lock(mu_);
  const uint64_t me = nextTicket_++;
  waiting_.push_back(me);
  const bool got = cv_.wait_until(lock, deadline, [&] { return waiting_.front() == me && used_ + n <= capacity_; });
  waiting_.erase(std::find(waiting_.begin(), waiting_.end(), me));
  if (got) used_ += n;
  // The next in line may go now: this taker has left the line either way.
  cv_.notify_all();
  if (!got) return std::nullopt;
  return Lease(this, n);
}

size_t Budget::InUse() const {
  std::lock_guard<std::mutex> lock(mu_);
  return used_;
}

size_t Budget::Waiting() const {
  std::lock_guard<std::mutex> lock(mu_);
  return waiting_.size();
}

void Budget::Give(size_t n) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    used_ -= n;
  }
  cv_.notify_all();
}

}  // namespace util

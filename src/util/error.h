// Error values and results shared by every module.
//
// An Error carries a message and, optionally, a class: a named kind that
// callers test with is(). Classes are ErrorClass objects defined once (static
// storage) by the module that owns them; identity is the object's address.
// An error built with errorf() keeps the class of the Error passed for %w and
// drops the class of one passed for %v (see format.h).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace util {

// A kind of error with its fixed message. Define as `inline const ErrorClass`
// in the owning module's header; never copy it (identity is the address).
struct ErrorClass {
  constexpr explicit ErrorClass(std::string_view msg) : Message(msg) {}
  std::string_view Message;
  ErrorClass(const ErrorClass&) = delete;
  ErrorClass& operator=(const ErrorClass&) = delete;
};

class Error {
 public:
  explicit Error(std::string message, const ErrorClass* cls = nullptr) : message_(std::move(message)), class_(cls) {}
  // The class's own error: message and class from the class.
  Error(const ErrorClass& cls)  // NOLINT(google-explicit-constructor)
      : message_(cls.Message), class_(&cls) {}

  const std::string& message() const { return message_; }
  const ErrorClass* Class() const { return class_; }
  bool Is(const ErrorClass& cls) const { return class_ == &cls; }

 private:
  std::string message_;
  const ErrorClass* class_;
};

// A value or an error. Result<void> is a plain success-or-error.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}          // NOLINT
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}      // NOLINT
  Result(const ErrorClass& cls) : v_(std::in_place_index<1>, Error(cls)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : err_(std::move(error)), failed_(true) {}  // NOLINT
  Result(const ErrorClass& cls) : err_(cls), failed_(true) {}     // NOLINT

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return err_; }

 private:
  Error err_{std::string()};
  bool failed_ = false;
};

using Status = Result<void>;

}  // namespace util

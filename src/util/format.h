// Message formats with the system's placeholders:
//   %s text, %d decimal integer, %v a value in its natural form (an error as
//   its message, a number in shortest form), %w an error whose class passes
//   on to the result, %q a text quoted with escapes, %% a percent sign.
// format() builds text; errorf() builds an Error whose class is the class of
// the argument given for %w (at most one %w per format).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "util/error.h"

namespace util {

// One argument of a format, already rendered for %s/%d/%v and %q.
class FormatArg {
 public:
  FormatArg(std::string_view s) : text_(s) {}                           // NOLINT
  FormatArg(const std::string& s) : text_(s) {}                         // NOLINT
  FormatArg(const char* s) : text_(s) {}                                // NOLINT
  FormatArg(const Error& e) : text_(e.message()), class_(e.Class()) {}  // NOLINT
  FormatArg(double v);                                                  // NOLINT
  template <typename I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
  FormatArg(I v) : text_(std::to_string(v)) {}        // NOLINT
  FormatArg(bool b) : text_(b ? "true" : "false") {}  // NOLINT

  const std::string& Text() const { return text_; }
  const ErrorClass* Class() const { return class_; }

 private:
  std::string text_;
  const ErrorClass* class_ = nullptr;
};

std::string FormatArgs(std::string_view fmt, const FormatArg* args, size_t n, const ErrorClass** wrapped);

template <typename... A>
std::string Format(std::string_view fmt, const A&... a) {
  const FormatArg args[] = {FormatArg(a)..., FormatArg("")};
  return FormatArgs(fmt, args, sizeof...(A), nullptr);
}

template <typename... A>
Error Errorf(std::string_view fmt, const A&... a) {
  const FormatArg args[] = {FormatArg(a)..., FormatArg("")};
  const ErrorClass* cls = nullptr;
  std::string msg = FormatArgs(fmt, args, sizeof...(A), &cls);
  return Error(std::move(msg), cls);
}

// %q: the text in double quotes; quotes, backslashes and control characters
// escaped (\n, \t, \r, \a, \b, \f, \v, \xNN, \u00NN for C1 and DEL as \x7f).
std::string Quote(std::string_view s);

// %v of a number: the shortest decimal digits that read back as the same
// double, written plainly when the decimal exponent is -4..5 and as
// d.ddde±XX otherwise (1e+06, 2.5e-05). NaN → "NaN", infinities "+Inf"/"-Inf".
std::string FormatG(double v);

}  // namespace util

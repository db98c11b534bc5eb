#include "util/log.h"

#include <unistd.h>

#include <string>

#include "util/clock.h"

namespace util {

void LogLine(std::string_view message) {
  std::string line = LocalDateTime();
  line += ' ';
  line += message;
  line += '\n';
  // One write() per line keeps lines of concurrent threads whole.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace util

#include "auth/random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "util/format.h"

namespace auth {

util::Status RandomBytes(unsigned char* buf, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = getrandom(buf + done, n - done, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return util::Errorf("auth: источник случайных чисел: %s", std::strerror(errno));
    }
    done += static_cast<size_t>(got);
  }
  return {};
}

util::Result<std::string> NewToken() {
  constexpr size_t kTokenBytes = 32;
  static constexpr char kHex[] = "0123456789abcdef";
  unsigned char raw[kTokenBytes];
  if (auto s = RandomBytes(raw, sizeof raw); !s) return s.error();
  std::string token;
  token.reserve(2 * kTokenBytes);
  for (unsigned char b : raw) {
    token += kHex[b >> 4];
    token += kHex[b & 0x0F];
  }
  return token;
}

}  // namespace auth

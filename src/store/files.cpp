#include "store/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace store {

namespace fs = std::filesystem;

namespace {

util::Error SysError(int err) { return util::Error(std::strerror(err)); }

}  // namespace

bool FileExists(const std::string& path) {
  std::error_code ec;
  auto st = fs::status(path, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

util::Status RemoveIfExists(const std::string& path) {
  std::error_code ec;
  fs::remove(path, ec);
  if (ec) return util::Error(ec.message());
  return {};
}

util::Status MoveIfExists(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec))) return {};
  fs::rename(from, to, ec);
  if (ec) return util::Error(ec.message());
  return {};
}

util::Status CopyFile(const std::string& source, const std::string& target) {
  const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return SysError(errno);
  const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return SysError(err);
  }
  util::Status result;
  std::vector<char> buf(1 << 20);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result = SysError(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        result = SysError(errno);
        break;
      }
      done += w;
    }
    if (!result) break;
  }
  if (result && ::fsync(out) != 0) result = SysError(errno);
  if (::close(out) != 0 && result) result = SysError(errno);
  ::close(in);
  return result;
}

}  // namespace store

#include "util/allocator.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace util {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kOwnAllocator = false;
#else
constexpr bool kOwnAllocator = true;
#endif

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr const char* kHugePages = "glibc.malloc.hugetlb";

std::string ReadAll(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts the program again with glibc.malloc.hugetlb=1 when the kernel
// offers huge pages on request and nothing chose otherwise. Returns only
// when it does not (or cannot) start again.
void RestartWithHugePages() {
  const char* tunables = std::getenv(kTunables);
  const std::string current = tunables != nullptr ? tunables : "";
  if (current.find(kHugePages) != std::string::npos) return;
  if (ReadAll("/sys/kernel/mm/transparent_hugepage/enabled").find("[madvise]") == std::string::npos) return;

  // The arguments as the program received them, NUL-separated.
  const std::string cmdline = ReadAll("/proc/self/cmdline");
  if (cmdline.empty()) return;
  std::vector<std::string> args;
  for (size_t start = 0; start < cmdline.size();) {
    size_t end = cmdline.find('\0', start);
    if (end == std::string::npos) end = cmdline.size();
    args.push_back(cmdline.substr(start, end - start));
    start = end + 1;
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The program's own path rather than /proc/self/exe: the process keeps its
  // name ("kvarta", not "exe") in process lists.
  char self[4096];
  const ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
  if (len <= 0) return;
  self[len] = '\0';
  const std::string value = (current.empty() ? "" : current + ":") + kHugePages + "=1";
  if (setenv(kTunables, value.c_str(), 1) != 0) return;
  execv(self, argv.data());
  // Not started again: go on without huge pages, leaving the environment as it was.
  if (tunables != nullptr) {
    setenv(kTunables, current.c_str(), 1);
  } else {
    unsetenv(kTunables);
  }
}

}  // namespace

void TuneAllocator() {
  if (!kOwnAllocator) return;
  RestartWithHugePages();
  mallopt(M_ARENA_MAX, 1);
  // 32 MiB is the largest mmap threshold glibc accepts on 64-bit systems.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

void ReleaseFreeMemory() { malloc_trim(0); }

}  // namespace util

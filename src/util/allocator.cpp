#include "util/allocator.h"

#include <malloc.h>

namespace util {

void tuneAllocator() {
  // 32 MiB is the largest mmap threshold glibc accepts on 64-bit systems.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
}

void releaseFreeMemory() { malloc_trim(0); }

}  // namespace util

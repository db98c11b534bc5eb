// Allocator settings of the process.
#pragma once

namespace util {

// Settings for charts of a million values and for bursts of large requests.
// Call once, first thing in main (before any other thread starts).
//
// - Transparent huge pages for the heap. A chart of 10^6 values touches
//   tens of megabytes of fresh memory, and on the virtual machines this
//   runs on a 4 KiB page fault costs about 25 µs (64 MiB: 0.4 s; on huge
//   pages 5–10 ms): without them the page faults cost more than the chart.
//   glibc uses them (madvise, when the kernel's mode is "madvise") only
//   when GLIBC_TUNABLES has glibc.malloc.hugetlb=1 at start-up, so when
//   the kernel offers them and the variable does not choose, the program
//   starts itself again at once with the variable added (same arguments
//   and process id; the variable is inherited by child processes). Not in
//   sanitizer builds, whose allocator is their own.
// - One arena for all threads, so that memory freed by one request is
//   reused by the next whatever its thread, and releaseFreeMemory() can
//   give all of it back (glibc trims the top of the main arena only).
// - Large freed blocks are kept (mmap threshold 32 MiB, the largest glibc
//   accepts; trim threshold 256 MiB): a chart reuses its own freed lists
//   instead of mapping them again. The memory goes back to the system when
//   releaseFreeMemory() is called (see http/body.h: after the last large
//   request of a busy spell).
void TuneAllocator();

// Gives the memory the allocator keeps free back to the system (glibc's
// malloc_trim). Takes a few milliseconds on a large heap: call it when the
// process has nothing large under way.
void ReleaseFreeMemory();

}  // namespace util

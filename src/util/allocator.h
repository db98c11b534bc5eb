// Allocator settings of the process.
#pragma once

namespace util {

// Keeps large freed blocks in the process instead of returning them to the
// system after every request: a chart of a million values allocates lists of
// several megabytes, and mapping them afresh each time costs more in page
// faults than the computation itself. Call once at the start of main.
void tuneAllocator();

// Gives the memory the allocator keeps free back to the system (every
// arena, glibc's malloc_trim). Takes a few milliseconds on a large heap:
// call it when the process has nothing large under way (http/body.h does,
// after the last large request of a busy spell).
void releaseFreeMemory();

}  // namespace util

// Allocator settings of the process.
#pragma once

namespace util {

// Keeps large freed blocks in the process instead of returning them to the
// system after every request: a chart of a million values allocates lists of
// several megabytes, and mapping them afresh each time costs more in page
// faults than the computation itself. Call once at the start of main.
void tuneAllocator();

}  // namespace util

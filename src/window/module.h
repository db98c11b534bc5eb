// The window module's file and its one entry point, shared by the module and
// the loader in the program.
#pragma once

namespace window {

class Shell;

// Found next to the program's executable.
inline constexpr const char* kModuleFile = "kvarta-window.so";
// extern "C" Shell* kvarta_window_make_shell(): a new window, owned by the caller.
inline constexpr const char* kModuleEntry = "kvarta_window_make_shell";
using MakeShellFn = Shell* (*)();

}  // namespace window

// Runs the desktop window on any address, for the window's own tests:
//   window_shell_probe URL STORAGE_DIR
// Exits 0 when the window was closed, 1 when it could not be shown.
#include <cstdio>

#include "window/gtk_shell.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("использование: window_shell_probe URL STORAGE_DIR\n", stderr);
    return 2;
  }
  auto shell = window::MakeGtkShell();
  if (auto st = shell->Run({argv[1], argv[2]}); !st) {
    std::fprintf(stderr, "окно: %s\n", st.error().message().c_str());
    return 1;
  }
  return 0;
}

#include "window/module.h"
#include "window/gtk_shell.h"

extern "C" __attribute__((visibility("default"))) window::Shell* kvarta_window_make_shell() {
  return window::MakeGtkShell().release();
}

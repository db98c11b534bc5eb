// The window on GTK 3 with a WebKitGTK 4.1 web view (inside the window module).
#pragma once

#include <memory>

#include "window/window.h"

namespace window {

std::unique_ptr<Shell> MakeGtkShell();

}  // namespace window

// The error trap of the editor's X connections (see x11_errors.h).
#include "framework/window/x11_errors.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace tw::framework::window {
namespace {

using Handler = int (*)(Display*, XErrorEvent*);

struct Trap {
  std::mutex mutex;
  std::vector<std::pair<Display*, int>> displays;  // our connections and their last error
  Handler previous = nullptr;
};

Trap& trap() {
  static Trap t;
  return t;
}

int on_error(Display* display, XErrorEvent* event) {
  Trap& t = trap();
  Handler forward = nullptr;
  {
    std::lock_guard lock(t.mutex);
    for (auto& [d, code] : t.displays) {
      if (d == display) {
        code = event->error_code;
        return 0;
      }
    }
    forward = t.previous;
  }
  return forward ? forward(display, event) : 0;
}

}  // namespace

Display* open_own_display() {
  static std::once_flag threads_once;
  std::call_once(threads_once, [] { XInitThreads(); });
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  Trap& t = trap();
  std::lock_guard lock(t.mutex);
  if (t.displays.empty()) t.previous = XSetErrorHandler(on_error);
  t.displays.emplace_back(display, Success);
  return display;
}

void close_own_display(Display* display) {
  if (!display) return;
  // Errors of requests still queued arrive during this sync and are still ours.
  XSync(display, False);
  Trap& t = trap();
  {
    std::lock_guard lock(t.mutex);
    std::erase_if(t.displays, [display](const auto& entry) { return entry.first == display; });
    if (t.displays.empty()) {
      Handler current = XSetErrorHandler(t.previous);
      // Someone installed a handler after ours: leave theirs in place.
      if (current != on_error) XSetErrorHandler(current);
      t.previous = nullptr;
    }
  }
  XCloseDisplay(display);
}

int sync_and_take_error(Display* display) {
  XSync(display, False);
  Trap& t = trap();
  std::lock_guard lock(t.mutex);
  for (auto& [d, code] : t.displays) {
    if (d == display) return std::exchange(code, Success);
  }
  return Success;
}

}  // namespace tw::framework::window

// Copy and paste through the X CLIPBOARD selection for the editor window: ImGui's clipboard
// callbacks on one side, the selection protocol (owning, serving requests, converting) on the
// other.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace tw::framework::window {

class X11Clipboard {
 public:
  X11Clipboard(Display* display, Window window);
  ~X11Clipboard();
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  // Takes ownership of CLIPBOARD with `text`.
  void set_text(const char* text);
  // The clipboard's text: ours if we own it, else converted from the owner (waits up to
  // 250 ms for it). Empty when there is none. Valid until the next call.
  const char* text();

  // Serves SelectionRequest and SelectionClear; true when the event was one of those.
  bool handle_event(const XEvent& event);

 private:
  void serve(const XSelectionRequestEvent& request);
  void forget();  // no longer the owner

  Display* display_;
  Window window_;
  Atom clipboard_, targets_, utf8_, text_atom_, property_;
  bool owned_ = false;
  std::string ours_;
  std::string received_;
};

}  // namespace tw::framework::window

// The X CLIPBOARD selection for the editor window (see x11_clipboard.h).
#include "framework/window/x11_clipboard.h"

#include <X11/Xatom.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace tw::framework::window {
namespace {

// The text of the editor window in this process that owns CLIPBOARD. Another editor of the same
// process may run its frames on the same thread as the owner, which then cannot answer a
// conversion request while the paste waits for it: such a paste takes the text from here.
struct ProcessClipboard {
  // Guards owner and text, which every X11Clipboard of the process reads and writes, possibly from
  // different threads.
  std::mutex mutex;
  // 0 means no editor window of this process holds CLIPBOARD. set_text fills it only after
  // ownership is confirmed, and forget clears it only for the same window.
  Window owner = 0;
  std::string text;
};
ProcessClipboard& process_clipboard() {
  static ProcessClipboard c;
  return c;
}

}  // namespace

X11Clipboard::X11Clipboard(Display* display, Window window)
    : display_(display),
      window_(window),
      clipboard_(XInternAtom(display, "CLIPBOARD", False)),
      targets_(XInternAtom(display, "TARGETS", False)),
      utf8_(XInternAtom(display, "UTF8_STRING", False)),
      text_atom_(XInternAtom(display, "TEXT", False)),
      property_(XInternAtom(display, "TW_CLIPBOARD", False)) {}

// A null text is stored as an empty string, so CLIPBOARD is still taken and then serves an empty
// text.
void X11Clipboard::set_text(const char* text) {
  ours_ = text ? text : "";
  XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
  // Setting the owner can fail without any error, so ownership is read back. Only a confirmed
  // owner goes into the shared entry. On failure owned_ stays false and text() converts from
  // whoever does own it.
  owned_ = XGetSelectionOwner(display_, clipboard_) == window_;
  if (owned_) {
    ProcessClipboard& shared = process_clipboard();
    std::lock_guard lock(shared.mutex);
    shared.owner = window_;
    shared.text = ours_;
  }
}

X11Clipboard::~X11Clipboard() { forget(); }

// The shared entry is cleared only when it names this window. Example: window A sets text, then
// window B does, so shared.owner is B. A then gets SelectionClear, sees B, and leaves B's text in
// place.
void X11Clipboard::forget() {
  owned_ = false;
  ProcessClipboard& shared = process_clipboard();
  std::lock_guard lock(shared.mutex);
  if (shared.owner == window_) {
    shared.owner = 0;
    shared.text.clear();
  }
}

const char* X11Clipboard::text() {
  if (owned_) return ours_.c_str();
  // Cleared first so every early return below yields an empty string.
  received_.clear();
  Window owner = XGetSelectionOwner(display_, clipboard_);
  if (owner == None) return received_.c_str();
  {
    ProcessClipboard& shared = process_clipboard();
    std::lock_guard lock(shared.mutex);
    if (shared.owner == owner) {
      received_ = shared.text;
      return received_.c_str();
    }
  }
  // Removes leftovers of an earlier conversion, so the property holds only what the owner writes
  // for this request.
  XDeleteProperty(display_, window_, property_);
  // Only UTF8_STRING is asked for. An owner that cannot convert to it replies with property None,
  // which gives an empty result.
  XConvertSelection(display_, clipboard_, utf8_, property_, window_, CurrentTime);
  XFlush(display_);
  XEvent event;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  bool notified = false;
  // Polls every millisecond for at most 250 ms. XCheckTypedWindowEvent removes only a
  // SelectionNotify for this window and leaves every other event queued for the event loop.
  while (std::chrono::steady_clock::now() < deadline) {
    if (XCheckTypedWindowEvent(display_, window_, SelectionNotify, &event)) {
      notified = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (!notified || event.xselection.property == None) return received_.c_str();
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  // The length is in 32-bit units, so up to 64 MiB is read. Passing True deletes the property once
  // it has been read.
  if (XGetWindowProperty(display_, window_, property_, 0, 1 << 24, True, AnyPropertyType, &type,
                         &format, &count, &remaining, &data) == Success &&
      data) {
    // Incremental transfers (type INCR) are for very large texts; they are not taken.
    if (format == 8 && (type == utf8_ || type == XA_STRING)) {
      // For format 8, count is the number of bytes, so the text is copied with its exact length.
      received_.assign(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
  }
  return received_.c_str();
}

// SelectionClear for CLIPBOARD means another client took it over. Requests for other selections
// still reach serve, which refuses them.
bool X11Clipboard::handle_event(const XEvent& event) {
  if (event.type == SelectionClear && event.xselectionclear.selection == clipboard_) {
    forget();
    return true;
  }
  if (event.type == SelectionRequest) {
    serve(event.xselectionrequest);
    return true;
  }
  return false;
}

void X11Clipboard::serve(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // Old clients name no property: the target then doubles as the property.
  Atom property = request.property != None ? request.property : request.target;
  // A reply whose property stays None tells the requestor the request was refused.
  reply.property = None;
  if (owned_ && request.selection == clipboard_) {
    if (request.target == targets_) {
      // The TARGETS answer lists four atoms in format 32, matching the count of 4 below.
      Atom supported[] = {targets_, utf8_, XA_STRING, text_atom_};
      XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(supported), 4);
      reply.property = property;
    } else if (request.target == utf8_ || request.target == XA_STRING ||
               request.target == text_atom_) {
      // TEXT is answered as UTF8_STRING. For each text target the bytes of ours_ are sent
      // unchanged, in one property.
      Atom type = request.target == XA_STRING ? XA_STRING : utf8_;
      XChangeProperty(display_, request.requestor, property, type, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(ours_.data()),
                      static_cast<int>(ours_.size()));
      reply.property = property;
    }
  }
  XEvent out{};
  out.xselection = reply;
  // Event mask 0 delivers the reply to the client that created the requestor window.
  XSendEvent(display_, request.requestor, False, NoEventMask, &out);
  // Flushed so the requestor is not kept waiting until this connection's next request.
  XFlush(display_);
}

}  // namespace tw::framework::window

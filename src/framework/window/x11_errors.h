// X error handling for the editor's own X connections. Xlib's default handler ends the process
// on any error, and the host's window may vanish under ours at any time, so errors on our
// connections are recorded and ignored; errors on every other connection go to the handler
// that was installed before ours.
#pragma once

#include <X11/Xlib.h>

namespace tw::framework::window {

// Opens a connection of the editor's own (XInitThreads first, once per process) and registers
// it with the error trap. Null when no display can be reached.
Display* open_own_display();
// Unregisters and closes the connection. The trap is removed with the last connection, so no
// handler of this module stays installed once no editor window is open.
void close_own_display(Display* display);

// Syncs with the server and returns the code of the last error seen on `display` since the
// previous call (Success when there was none).
int sync_and_take_error(Display* display);

}  // namespace tw::framework::window

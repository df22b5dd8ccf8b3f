// Where other programs' windows stand on an X11 display, as the window
// manager lists them. Kept apart from Qt: Xlib's macros (None, Bool,
// KeyPress ...) would break the Qt headers of any file that includes it.
#pragma once

#include <vector>

namespace kui::x11 {

// A client window in root coordinates: its frame and the height of the
// title bar the window manager put on top of it.
struct ClientFrame {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int title = 0;
};

// The shown normal windows and dialogs of the current desktop on
// `display` (an Xlib Display*) that belong neither to process `own_pid`
// nor to `own_windows`. Empty when the window manager keeps no client
// list (_NET_CLIENT_LIST): nothing can be told then.
std::vector<ClientFrame> OtherClientFrames(void* display, long own_pid,
                                           const std::vector<unsigned long>& own_windows);

}  // namespace kui::x11

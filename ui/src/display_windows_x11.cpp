// Other programs' windows from the window manager's client list (EWMH).
// Built outside the unity batches: Xlib's macros must not meet Qt headers.
#include "display_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>

namespace kui::x11 {
namespace {

// The _NET_WM_DESKTOP value of a window that stands on every desktop; OnDesktop keeps such windows
// whatever the current desktop is.
constexpr unsigned long kAllDesktops = 0xFFFFFFFFUL;

// A window closed while we look at it is no error of ours.
int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

// With only_if_exists set to True, a name no client has interned yields None rather than a new
// atom, so callers can read None as meaning no window carries it.
Atom AtomNamed(Display* display, const char* name) { return XInternAtom(display, name, True); }

// A property of 32-bit items (Xlib hands them over as longs).
std::vector<unsigned long> Property(Display* display, Window window, const char* name,
                                    Atom type) {
  const Atom property = AtomNamed(display, name);
  if (property == None) return {};
  Atom actual = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> items;
  // Reads up to 4096 items from offset 0 and deletes nothing; a failed call, a missing property or
  // data of any format but 32 leaves items empty.
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actual, &format, &count,
                         &left, &data) == Success &&
      data != nullptr && format == 32) {
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    items.assign(values, values + count);
  }
  // Freed whenever Xlib handed data over, including when the format check above rejected it.
  if (data != nullptr) XFree(data);
  return items;
}

bool Holds(const std::vector<unsigned long>& atoms, Display* display, const char* name) {
  const Atom atom = AtomNamed(display, name);
  return atom != None && std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// Only windows a person works in: docks and desktops take no part (the
// available area leaves them out already), nor menus and tooltips.
bool IsWorkWindow(Display* display, Window window) {
  const std::vector<unsigned long> types =
      Property(display, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
  // A window that declares no type is kept, as is one whose type list holds normal or dialog
  // anywhere, such as [DIALOG, NORMAL].
  return types.empty() || Holds(types, display, "_NET_WM_WINDOW_TYPE_NORMAL") ||
         Holds(types, display, "_NET_WM_WINDOW_TYPE_DIALOG");
}

bool OnDesktop(Display* display, Window window, const std::vector<unsigned long>& current) {
  // Without a current desktop on the root, every window counts as on it.
  if (current.empty()) return true;
  const std::vector<unsigned long> desktop = Property(display, window, "_NET_WM_DESKTOP", XA_CARDINAL);
  // Only the first item is compared; a window without the property is kept too.
  return desktop.empty() || desktop[0] == kAllDesktops || desktop[0] == current[0];
}

bool IsOurs(Display* display, Window window, long own_pid,
            const std::vector<unsigned long>& own_windows) {
  // The listed windows are matched first, so ours count even when they carry no _NET_WM_PID; a
  // window without a pid is never ours by the second test.
  if (std::find(own_windows.begin(), own_windows.end(), window) != own_windows.end()) return true;
  const std::vector<unsigned long> pid = Property(display, window, "_NET_WM_PID", XA_CARDINAL);
  return !pid.empty() && static_cast<long>(pid[0]) == own_pid;
}

bool FrameOf(Display* display, Window root, Window window, ClientFrame* frame) {
  XWindowAttributes attributes;
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return false;
  }
  int x = 0;
  int y = 0;
  Window child = None;
  // The client's (0,0) in root coordinates, whatever frame windows the window manager put around
  // it.
  if (XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) return false;
  const std::vector<unsigned long> extents =
      Property(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
  // The extents are left, right, top and bottom, so a client at (100,130), 400x300, with extents
  // 2,2,28,2 gives a frame at (98,102), 404x330, title 28; any other count leaves the client's own
  // rectangle.
  const int left = extents.size() == 4 ? static_cast<int>(extents[0]) : 0;
  const int right = extents.size() == 4 ? static_cast<int>(extents[1]) : 0;
  const int top = extents.size() == 4 ? static_cast<int>(extents[2]) : 0;
  const int bottom = extents.size() == 4 ? static_cast<int>(extents[3]) : 0;
  *frame = {x - left, y - top, attributes.width + left + right, attributes.height + top + bottom,
            top};
  return true;
}

}  // namespace

std::vector<ClientFrame> OtherClientFrames(void* display_handle, long own_pid,
                                           const std::vector<unsigned long>& own_windows) {
  auto* display = static_cast<Display*>(display_handle);
  std::vector<ClientFrame> frames;
  if (display == nullptr) return frames;
  const Window root = DefaultRootWindow(display);
  // Errors from earlier requests reach the previous handler before IgnoreErrors takes over.
  XSync(display, False);
  const auto previous = XSetErrorHandler(IgnoreErrors);
  const std::vector<unsigned long> clients = Property(display, root, "_NET_CLIENT_LIST", XA_WINDOW);
  const std::vector<unsigned long> current =
      Property(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL);
  for (const unsigned long client : clients) {
    const auto window = static_cast<Window>(client);
    // Windows that are ours, of another type, on another desktop or hidden are skipped, each test
    // in turn.
    if (IsOurs(display, window, own_pid, own_windows) || !IsWorkWindow(display, window) ||
        !OnDesktop(display, window, current) ||
        Holds(Property(display, window, "_NET_WM_STATE", XA_ATOM), display, "_NET_WM_STATE_HIDDEN")) {
      continue;
    }
    ClientFrame frame;
    // A window not viewable, or closed since the list was read, adds no frame.
    if (FrameOf(display, root, window, &frame)) frames.push_back(frame);
  }
  // Errors caused by the queries above arrive while IgnoreErrors is still in place.
  XSync(display, False);
  XSetErrorHandler(previous);
  return frames;
}

}  // namespace kui::x11

// kestrova-map-probe COMMAND [ARG ...]: starts COMMAND, waits until a window
// of that process is mapped (viewable) on $DISPLAY, prints the seconds it
// took, then ends the process. The start benchmark runs it through
// farm-bench, so a program's start is measured up to the moment the operator
// sees its window, not up to its exit.
//
// Polled every millisecond rather than through xdotool's --sync, which
// polls every half second and would hide differences of that size.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

namespace {

constexpr int kPollMicroseconds = 1000;
// A program that never maps a window is given up after this many polls.
constexpr int kMaxPolls = 60000;

long WindowPid(Display* display, Window window, Atom pid_atom) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && format == 32 && count == 1) {
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// True when `window` or one of its descendants (a window manager's frame
// holds the program's window) belongs to `pid` and is viewable.
bool HasMappedWindow(Display* display, Window window, Atom pid_atom, pid_t pid, int depth) {
  XWindowAttributes attributes;
  if (depth > 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
      attributes.map_state == IsViewable && WindowPid(display, window, pid_atom) == pid) {
    return true;
  }
  if (depth >= 3) return false;
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return false;
  bool found = false;
  for (unsigned int i = 0; i < count && !found; ++i) {
    found = HasMappedWindow(display, children[i], pid_atom, pid, depth + 1);
  }
  if (children != nullptr) XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // windows vanish while we look

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s COMMAND [ARG ...]\n", argv[0]);
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "%s: cannot open the display\n", argv[0]);
    return 2;
  }
  XSetErrorHandler(IgnoreErrors);
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[1], argv + 1);
    _exit(127);
  }
  if (child < 0) return 2;
  int result = 1;
  for (int poll = 0; poll < kMaxPolls; ++poll) {
    if (HasMappedWindow(display, DefaultRootWindow(display), pid_atom, child, 0)) {
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      std::printf("mapped after %.3f s\n", took.count());
      result = 0;
      break;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "%s: the program ended without a window\n", argv[0]);
      XCloseDisplay(display);
      return 1;
    }
    usleep(kPollMicroseconds);
  }
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  return result;
}

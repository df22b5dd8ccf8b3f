// The windows that the rest of the program finds without holding the main
// window: the owner of every dialog and message box (the main window in
// advanced mode, the Go/NoGo window in Go/NoGo mode) and the splash while it
// shows. GUI thread only; the main window and the splash set and clear them.
#pragma once

#include <QPointer>
#include <QWidget>

namespace kestrova {

class CSplashWnd;

// One per program; Reset gives what a fresh program has: no splash (one
// still shown is taken down) and no owner. The fixtures call it.
struct MainWindowsState {
  QPointer<QWidget> owner;
  CSplashWnd* splash = nullptr;

  void Reset();
};
MainWindowsState& TheMainWindows();

}  // namespace kestrova

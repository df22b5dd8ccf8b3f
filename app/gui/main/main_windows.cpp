/*
 * Keeps one function-local MainWindowsState; Reset hides the splash and clears the owner.
 */
#include "gui/main/main_windows.h"

#include "gui/main/about_splash.h"

namespace kestrova {

MainWindowsState& TheMainWindows() {
  static MainWindowsState state;
  return state;
}

void MainWindowsState::Reset() {
  CSplashWnd::HideSplashScreen();
  owner = nullptr;
}

}  // namespace kestrova

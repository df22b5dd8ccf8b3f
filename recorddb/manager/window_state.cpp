/*
 * Keeps the window side's one shared state object and its reset.
 */
#include "window_state.h"

namespace kdbm {

void WindowSideState::Reset() { *this = WindowSideState(); }

WindowSideState& TheWindowSide() {
  static WindowSideState state;
  return state;
}

}  // namespace kdbm

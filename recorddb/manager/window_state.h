// The mutable state of kdbm's window side in one object: the one window
// alive, which the operations' progress and pass hooks and the engine's
// lock-wait hook reach (they are plain functions), and the count of refused
// entries beeped at, which tests read.
#pragma once

namespace kdbm {

class KdbmWindow;

struct WindowSideState {
  KdbmWindow* window = nullptr;  // set and cleared by the window itself
  int beeps = 0;

  // What a fresh program has: no window and no beeps. For where no window is
  // alive: the fixtures call it before their window is made and after it is
  // gone.
  void Reset();
};
WindowSideState& TheWindowSide();

}  // namespace kdbm

// The level-settling thread: turns a change of the RF generator level into a
// settling delay, after which LevelSettledEvent is set and measurements may
// go on. One thread per open link, from OpenComms to the close.
//
// A back end that changes the generator level, while it holds LevelMutex:
//   GetEvent(FrameEvent::kLevelSettled).Reset();  send the level;
//   RequestLevelSettle(abs(old - new) * 10);   // 0.1 dB -> ms
// The thread sleeps that long (clock seam), takes LevelMutex, and unless a
// newer request is already queued, calls the active back end's
// RestartErrorMeasurements and sets the event.
#pragma once

#include <cstdint>

#include "cdlib.h"
#include "kplatform/sync.h"

namespace cdlib {

// WM_USER: a settling request, lParam the time in ms.
inline constexpr uint32_t kLevelSettleMessage = 0x0400;

// OpenComms: starts the thread (unless one is running) and waits until it
// is ready. TS_ERR_LEVEL_THREAD when it cannot be started.
TestSetError StartLevelSettleThread();
// Back ends, at their step of CloseComms: posts the quit message; does not
// wait.
void QuitLevelSettleThread();
// Asks for a settling time. With no thread running (no link open) nothing
// can settle later, so the event is set at once instead of staying reset.
void RequestLevelSettle(uint32_t ms);
// Whether a thread serves settling requests (a link is open).
bool LevelSettleThreadRunning();
// Whether a thread exists that has not ended yet, serving or told to quit
// (tests wait for this before they take their clock away).
bool LevelSettleThreadAlive();
// Unload: quits and joins the thread, bounded.
void StopLevelSettleThreadForUnload();

// Waits without limit until LevelSettledEvent is set (WaitForRfgenLevel, and
// every measurement and procedure before its first command). With an abort
// event: 3 when that is set, also when both are; the operator's stop wins.
TestSetError WaitLevelSettled(kplatform::Event* abort);

}  // namespace cdlib

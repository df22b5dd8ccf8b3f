// What a script step leads to: every executor returns one, the step walk
// returns the first that is not kStepGoOn, and closing a run record reads
// it (aborted unless kStepGoOn, failed and aborted for kStepFailedStopped).
// What the engine does with each is told in script_engine.h.
//
// The numbers are fixed. A result must never be dropped unread, hence
// [[nodiscard]]; the enumerators are brought into the namespace below, so
// code writes `return kStepGoOn;`.
#pragma once

namespace kestrova {

enum class [[nodiscard]] StepResult : int {
  kStepAbort = 0,
  kStepGoOn = 1,
  kStepPause = 2,              // into manual mode; Continue resumes after the step
  kStepStopKeepOpen = 3,       // the run record stays open
  kStepNextControlScript = 4,  // try the next control script
  kStepRestart = 5,            // the step replaced the current script
  kStepFailedStopped = 6,
};
using enum StepResult;

}  // namespace kestrova

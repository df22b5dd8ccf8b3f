// The procedures that wait for the mobile (registration, calls, handover,
// TCH test mode, SMS, GPRS attach and test mode) and the contract every back
// end keeps for them.
//
// Each exported procedure takes ProcedureWait first: the caller's abort event
// (may be null), a time-out in seconds (-1: none) and whether to cancel the
// procedure at the test set when the wait ends with 29 or 30. The frame runs
// the parts common to all back ends (RunProcedure below):
//   1. no abort event and no time limit: 1, before the back end is asked;
//   2. the back end's steps start the procedure (their state checks, the
//      wait for the settled level, the commands);
//   3. the wait, in slices up to the caller's deadline (deadline.h): the
//      abort event gives 3 and cancels; a failure that the test set reports
//      gives 29, the deadline (or the back end's own timer) 30, and both
//      cancel only with cancelOnTimeout; otherwise the procedure is left
//      running;
//   4. the WaitFor partner (ResumeProcedure) runs step 3 again on the
//      procedure left running, with a deadline of its own, sending nothing.
// The back end decides what starting, waiting and cancelling mean (ordering
// of checks, which events complete a procedure, what a cancel sends).
//
// One procedure runs at a time (one caller thread); the one left running is
// kept until a new procedure starts, it completes or it is cancelled.
#pragma once

#include <memory>
#include <string>

#include "cdlib.h"
#include "kplatform/sync.h"

namespace cdlib {

class Backend;

enum class ProcedureKind {
  kRegister,
  kPlaceCall,
  kPageMobile,
  kCleardown,
  kClearFromLand,
  kHandoff,
  kTchTestMode,
  kEndTchTestMode,
  kMtSms,
  kMoSms,
  kMtSmsStatus,
  kRegisterGprsAttach,
  kGprsAttach,
  kStartGprsTestMode,
  kStopGprsTestMode,
  kGprsHandoff,
};

using AnsweredCallback = void (*)(void);

// The procedure's own arguments, checked by the export.
struct ProcedureRequest {
  ProcedureKind kind = ProcedureKind::kRegister;
  int arfcn = 0;  // the traffic channel of calls, handover, test modes
  int timeslot = 0;
  std::string text;                     // MtSms
  AnsweredCallback answered = nullptr;  // PageMobileEx, on the caller's thread
  // RegisterGprsAttach: the two time-outs the caller gave (-1: none).
  int registration_timeout_sec = -1;
  int attach_timeout_sec = -1;
  // The caller's cancelOnTimeout (ProcedureWait), for a back end whose
  // start depends on it; filled by RunProcedure and ResumeProcedure.
  bool cancel_on_timeout = true;
};

struct ProcedureWait {
  kplatform::Event* abort = nullptr;  // the caller's; kept only while the wait runs
  int timeout_sec = -1;               // -1: no limit
  bool cancel_on_timeout = true;
};

// Why a procedure is cancelled.
enum class ProcedureEnd { kAbort, kFailure, kTimeout };

// What one slice of the wait saw.
struct ProcedureProgress {
  enum class Kind {
    kRunning,   // not finished (woken, or the slice's time is up)
    kComplete,  // finished with `result`: 0, or the procedure's own (40, 64, 66-68)
    kFailed,    // the test set reported that the procedure failed: 29
    kTimedOut,  // a timer of the back end ran out; counts as the deadline: 30
  };
  Kind kind = Kind::kRunning;
  TestSetError result = TS_OK;

  static ProcedureProgress Running() { return {}; }
  static ProcedureProgress Complete(TestSetError result) { return {Kind::kComplete, result}; }
  static ProcedureProgress Failed() { return {Kind::kFailed, TS_ERR_PROTOCOL_TIMEOUT}; }
  static ProcedureProgress TimedOut() { return {Kind::kTimedOut, TS_ERR_SYSTEM_TIMEOUT}; }
};

// One procedure as a back end carries it out. Made by
// Backend::MakeProcedure; kept by the frame while it is left running, so its
// members may hold what the WaitFor partner needs (the reports already seen).
class ProcedureSteps {
 public:
  explicit ProcedureSteps(ProcedureRequest request) : request_(std::move(request)) {}
  virtual ~ProcedureSteps() = default;
  ProcedureSteps(const ProcedureSteps&) = delete;
  ProcedureSteps& operator=(const ProcedureSteps&) = delete;

  // Everything before the wait: state checks (35, 36, 69, 71), the wait for
  // the settled level (WaitLevelSettled, 3 on the abort event), the
  // commands. A result other than 0 ends the call with it and nothing is
  // left running; *finished true with 0 ends it at once (already there).
  virtual TestSetError Start(kplatform::Event* abort, bool* finished) = 0;
  // Waits at most `ms` (kplatform::kInfinite: no limit) for the procedure to
  // move on. Returns at once when `abort` (may be null) is set; the frame
  // looks at it after every slice.
  virtual ProcedureProgress Wait(kplatform::Event* abort, uint32_t ms) = 0;
  // Takes the procedure back at the test set (what that means is the back
  // end's: some ends send nothing).
  virtual void Cancel(ProcedureEnd /*why*/) {}

  const ProcedureRequest& request() const { return request_; }
  // The WaitFor partner's own arguments (the answered callback) replace the
  // first call's.
  void TakePartnerArguments(const ProcedureRequest& partner) { request_.answered = partner.answered; }

 protected:
  // The mobile answered: calls the caller's callback, once per procedure
  // however often a back end sees the answer (a polling set sees it on
  // every poll), and not again from a WaitFor partner.
  void NotifyAnswered() {
    if (answered_notified_) return;
    answered_notified_ = true;
    if (request_.answered != nullptr) request_.answered();
  }

  ProcedureRequest request_;

 private:
  bool answered_notified_ = false;
};

// Whether the wait arguments are refused before anything else (1).
inline bool RefusedWait(const ProcedureWait& wait) {
  return wait.abort == nullptr && wait.timeout_sec < 0;
}

// The procedure `request` on `backend`, as the contract above says.
TestSetError RunProcedure(Backend& backend, const ProcedureRequest& request,
                          const ProcedureWait& wait);
// The WaitFor partner: waits again for the procedure of request.kind left
// running on `backend`. With none left running the back end's steps for it
// are made and waited for without being started (the reports of a
// procedure started elsewhere still count).
TestSetError ResumeProcedure(Backend& backend, const ProcedureRequest& partner,
                             const ProcedureWait& wait);
// Whether a procedure is left running (tests).
bool ProcedureLeftRunning();
// Drops the procedure left running without cancelling it (tests, close).
void ForgetLeftRunningProcedure();

}  // namespace cdlib

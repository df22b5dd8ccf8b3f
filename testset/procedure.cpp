/*
 * RunProcedure makes the back end's steps, starts them and hands them to WaitFor; ResumeProcedure
 * hands WaitFor the steps kept from an earlier call instead. WaitFor slices the wait up to the
 * caller's deadline and sorts each slice into completion, abort, failure or time-out. Steps that
 * fail or time out without cancelOnTimeout go into one process-wide slot, with their back end,
 * under its mutex. Only a later call with that back end and kind takes them back.
 */
#include "procedure.h"

#include <mutex>

#include "backend.h"
#include "deadline.h"

namespace cdlib {
namespace {

// The procedure left running for its WaitFor partner, with its back end.
struct LeftRunning {
  std::mutex mu;
  Backend* backend = nullptr;
  std::unique_ptr<ProcedureSteps> steps;
};

LeftRunning& Left() {
  static LeftRunning* const left = new LeftRunning;
  return *left;
}

void Keep(Backend& backend, std::unique_ptr<ProcedureSteps> steps) {
  LeftRunning& left = Left();
  std::lock_guard<std::mutex> hold(left.mu);
  left.backend = &backend;
  left.steps = std::move(steps);
}

std::unique_ptr<ProcedureSteps> Take(Backend& backend, ProcedureKind kind) {
  LeftRunning& left = Left();
  std::lock_guard<std::mutex> hold(left.mu);
  // A mismatch leaves the kept steps in place, so ResumeProcedure then makes fresh ones.
  if (!left.steps || left.backend != &backend || left.steps->request().kind != kind) {
    return nullptr;
  }
  left.backend = nullptr;
  return std::move(left.steps);
}

bool AbortSet(const ProcedureWait& wait) { return wait.abort != nullptr && wait.abort->IsSet(); }

// Steps 3 to 5 of the contract. The first slice gets the whole time; a
// slice that began with no time left ends the wait.
TestSetError WaitFor(Backend& backend, std::unique_ptr<ProcedureSteps> steps,
                     const ProcedureWait& wait) {
  const bool limited = wait.timeout_sec >= 0;
  const Deadline deadline = limited ? Deadline::AfterSeconds(wait.timeout_sec) : Deadline();
  // With timeout_sec 0 the first slice is 0, so a running result ends as 30.
  uint32_t slice = limited ? deadline.RemainingMs() : kplatform::kInfinite;
  for (;;) {
    const ProcedureProgress progress = steps->Wait(wait.abort, slice);
    using Kind = ProcedureProgress::Kind;
    // Completion is checked before the abort event, so a procedure that finishes in the same slice
    // returns its own result.
    if (progress.kind == Kind::kComplete) return progress.result;
    if (AbortSet(wait)) {
      steps->Cancel(ProcedureEnd::kAbort);
      return TS_ERR_USER_ABORT;
    }
    const bool failed = progress.kind == Kind::kFailed;
    const bool timed_out = progress.kind == Kind::kTimedOut || (limited && slice == 0);
    if (failed || timed_out) {
      if (wait.cancel_on_timeout) {
        steps->Cancel(failed ? ProcedureEnd::kFailure : ProcedureEnd::kTimeout);
      } else {
        // Keep overwrites any steps already stored, destroying them uncancelled.
        Keep(backend, std::move(steps));
      }
      return failed ? TS_ERR_PROTOCOL_TIMEOUT : TS_ERR_SYSTEM_TIMEOUT;
    }
    slice = limited ? deadline.RemainingMs() : kplatform::kInfinite;
  }
}

}  // namespace

TestSetError RunProcedure(Backend& backend, const ProcedureRequest& request,
                          const ProcedureWait& wait) {
  if (RefusedWait(wait)) return TS_ERR_INVALID_REQUEST;
  ProcedureRequest with_wait = request;
  with_wait.cancel_on_timeout = wait.cancel_on_timeout;
  std::unique_ptr<ProcedureSteps> steps;
  const TestSetError made = backend.MakeProcedure(with_wait, &steps);
  // Returning here, before the forget below, leaves any kept procedure in place.
  if (made != TS_OK) return made;
  if (!steps) return TS_ERR_INVALID_REQUEST;
  // A new procedure replaces the one left running.
  ForgetLeftRunningProcedure();
  bool finished = false;
  const TestSetError started = steps->Start(wait.abort, &finished);
  // A start that fails or finishes at once returns without keeping anything.
  if (started != TS_OK || finished) return started;
  return WaitFor(backend, std::move(steps), wait);
}

TestSetError ResumeProcedure(Backend& backend, const ProcedureRequest& partner,
                             const ProcedureWait& wait) {
  if (RefusedWait(wait)) return TS_ERR_INVALID_REQUEST;
  ProcedureRequest with_wait = partner;
  with_wait.cancel_on_timeout = wait.cancel_on_timeout;
  std::unique_ptr<ProcedureSteps> steps = Take(backend, partner.kind);
  if (steps) {
    // Only the answered callback is taken; the kept steps otherwise keep the first call's
    // arguments.
    steps->TakePartnerArguments(with_wait);
  } else {
    const TestSetError made = backend.MakeProcedure(with_wait, &steps);
    if (made != TS_OK) return made;
    if (!steps) return TS_ERR_INVALID_REQUEST;
  }
  return WaitFor(backend, std::move(steps), wait);
}

bool ProcedureLeftRunning() {
  LeftRunning& left = Left();
  std::lock_guard<std::mutex> hold(left.mu);
  return left.steps != nullptr;
}

void ForgetLeftRunningProcedure() {
  std::unique_ptr<ProcedureSteps> dropped;
  LeftRunning& left = Left();
  std::lock_guard<std::mutex> hold(left.mu);
  // dropped is declared before the lock, so the steps are destroyed after the mutex is released.
  dropped = std::move(left.steps);
  left.backend = nullptr;
}

}  // namespace cdlib

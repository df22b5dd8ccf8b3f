// The head's procedures as ProcedureSteps (procedure.h runs them): each
// checks the state, resets the events it awaits, waits for the settled
// level and sends its commands; the wait then collects the events that the
// reader thread sets from the head's reports (head_state.h), each marked in
// the procedure's seen flags and reset. The flags live in the steps object,
// which the frame keeps for the WaitFor partner when a wait ends without
// cancel, so reports seen before a time-out still count.
//
// What a cancel sends differs per procedure; each Cancel says it. The
// frame calls Cancel on an abort always and on 29 or 30 only with the
// caller's cancel flag.
//
// call_procedures.cpp: registration, calls, clear-downs, handover, TCH test
// mode, SMS. gprs_procedures.cpp: GPRS attach, test mode and handover.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <vector>

#include "commands.h"
#include "deferred_action.h"
#include "frame.h"
#include "gprs_timers.h"
#include "head_state.h"
#include "measurements.h"
#include "procedure.h"
#include "settings.h"

namespace cdlib::head {

// The parts of the back end a procedure drives.
struct HeadParts {
  HeadCommandSet& commands;
  HeadState& state;
  HeadSettings& settings;
  DeferredActions& deferred;
  ProcedureTimers& timers;
  HeadMeasurements& measure;
};

// The steps of `request`; 0, or 24 for a kind the head does not know.
int MakeHeadProcedure(HeadParts& parts, const ProcedureRequest& request,
                      std::unique_ptr<ProcedureSteps>* steps);
std::unique_ptr<ProcedureSteps> MakeGprsProcedure(HeadParts& parts,
                                                  const ProcedureRequest& request);
// SpeechQual: back to speech in a call (36 on the control channel or in
// GPRS test mode).
int HeadSpeechQual(HeadParts& parts);

// Runs the steps in order; the first that fails ends the run with its code.
int RunSteps(std::initializer_list<std::function<int()>> steps);

// What the procedures share.
class HeadProcedure : public ProcedureSteps {
 public:
  HeadProcedure(ProcedureRequest request, HeadParts& parts)
      : ProcedureSteps(std::move(request)), p_(parts) {}

  // One slice: the awaited events, ProtocolFailureEvent, the timer events
  // and the abort event together.
  ProcedureProgress Wait(kplatform::Event* abort, uint32_t ms) override;

 protected:
  // The events awaited now, in the order they are looked at.
  virtual std::vector<FrameEvent> Awaited() = 0;
  // Events of the head's own timers that end the wait as a time-out.
  virtual std::vector<FrameEvent> TimerEvents() { return {}; }
  // After an awaited event was marked: Running until the procedure is done.
  virtual ProcedureProgress AfterSeen(FrameEvent seen) = 0;

  bool Saw(FrameEvent e) const { return seen_.count(e) != 0; }
  bool SawAll(std::initializer_list<FrameEvent> events) const;
  static void Reset(std::initializer_list<FrameEvent> events);
  // The traffic-state event of the stored TchMode.
  static FrameEvent TrafficEvent();
  // The channel becomes the current TCH, in the working values and in the
  // current system type's record.
  static void StoreCurrentTch(int arfcn, int timeslot);
  // The start of a handover to the request's channel, in a call or in GPRS
  // test mode: the Tx power polled, the mobile's power and timing awaited,
  // the level settled, the target programmed, then `handoff` and a pause.
  TestSetError StartHandover(kplatform::Event* abort, const std::function<int()>& handoff,
                             uint32_t pause_ms);
  bool cancel_flag() const { return request_.cancel_on_timeout; }

  HeadParts& p_;

 private:
  std::set<FrameEvent> seen_;
};

}  // namespace cdlib::head

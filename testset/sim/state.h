// The simulated protocol state and SimulationThread, which moves it on after
// the delays of the simulated procedures.
//
// A procedure changes the state in two steps: it sets the event that shows
// it running at once, and fills a pending-change slot that the thread applies
// after the slot's delay:
//
//   procedure ──fill slot 0, post message (0)──► SimulationThread:
//                                                  count down slot 0 (1 s
//                                                  steps), apply slot 0
//   protocol mode 11 also posts (1) and (2): after slot 0, count down and
//   apply slot 1, then slot 2 (the later stages of a GPRS registration).
//
// Invariants:
//  1. The state, event, flags and slot fields are single atomics, written by
//     the caller's thread and the simulation thread without a lock; a reader
//     sees the old or the new value of each.
//  2. A procedure started before the thread applied the previous one
//     overwrites slot 0 and its delay; the thread applies the newest values.
//  3. Applying a slot also takes the offsets in use from the band of the
//     channel in use (the BCCH on the control channel, else the TCH).
//  4. The countdown waits through the clock seam, on an event that the
//     unload sets, so the thread ends at once when the library is unloaded.
//     An idle thread waits for its next message without a deadline.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "records.h"
#include "store.h"

namespace cdlib::sim {

inline constexpr int kSlotCount = 3;

struct Change {
  int delay_sec = 0;
  int state = kStateControlChannel;
  int event = 0;
  int registered = 0;
  int attached = 0;
};

// The simulated ProtocolState with its event and flags.
struct StateView {
  int state = kStateControlChannel;
  int event = 0;
  int registered = 0;
  int attached = 0;
};
StateView CurrentState();
int CurrentProtocolState();
void SetProtocolStateNow(int state);
void SetEventNow(int event);
// Back to the load values (tests): state 3, nothing pending.
void ResetSimulatedState();

// Fills `slot` with `change` and posts it to the thread (started here when
// it does not run yet, so a procedure completes with no link open too).
void Schedule(int slot, const Change& change);

// OpenComms: starts the thread unless it runs.
bool StartSimulationThread();
// Unload: ends and joins the thread, dropping what it had not applied (a
// later Schedule starts a new one).
void StopSimulationThread();
// Whether the thread has nothing left to apply (tests wait for this before
// they take their clock away).
bool SimulationIdle();
// The delay still to count down in slot 0 (tests).
int PendingDelaySeconds();

// The band of the channel in use for `state`.
RfBand BandInUse(const Store& store, int state);
RfBand BandOfArfcn(int arfcn);
// The offsets in use from the band of `arfcn`.
void TakeOffsetsOf(int arfcn);

}  // namespace cdlib::sim

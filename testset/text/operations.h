// The type-1 operations built from the command set: settings as text
// commands, the channel re-read, the level check, the system type with the
// re-send of every setting, the protocol-state reads, the registration
// timer and the records of the mobile. api.cpp (the back end), calls.cpp
// (procedures) and readings.cpp (measurements) use them.
//
// NOTES ON THE STATE (TextState)
//  1. The link is the one process-wide text link; its own notes say who
//     uses which lock.
//  2. The re-read flag, the handover mark and the last sent offsets belong
//     to the caller's thread (one operation at a time), but a command of
//     the registration timer thread may run the state check, whose band
//     re-send writes them too: so they are atomics. The two threads never
//     change them in step, so no lock spans several of them.
//  3. The stored BCC is changed by the timer under CounterMutex.
//  4. The registration and dialled records are written by the procedure
//     that reads them and copied out by the getters, under records_mu.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "backend.h"
#include "commands.h"
#include "kplatform/clock.h"
#include "kplatform/sync.h"
#include "kplatform/thread.h"
#include "link.h"
#include "records.h"

namespace cdlib::text {

// Stores the sets report identities into.
inline constexpr size_t kImsiChars = kImsiBytes - 1;
inline constexpr size_t kImeiChars = 20;
inline constexpr size_t kIdentityTextChars = 31;  // serial number, version text
inline constexpr size_t kMessageChars = 127;
// The channel re-read stops this long after a handover request.
inline constexpr int kRereadSeconds = 15;

struct TextState {
  TextLink link;
  FirmwareText firmware;
  std::atomic<bool> reread_stopped{true};
  std::atomic<kplatform::TimePoint> handover_mark{kplatform::TimePoint{}};
  std::atomic<int> last_input_offset{0};
  std::atomic<int> last_output_offset{0};

  std::mutex records_mu;
  RegistrationRecord registration;
  DialledRecord dialled;

  std::shared_ptr<kplatform::Thread> registration_timer;
};
TextState& State();

// ---- Protocol state ---------------------------------------------------
TestSetError ReadProtocolStatus(ProtocolStatus* status);
// ":SYM:P:S?" until the set reports the state settled.
TestSetError ReadSettledStatus(ProtocolStatus* status);
// 35 unless on the control channel (state 3), 36 unless in a call (4-6).
TestSetError RequireControlChannel();
TestSetError RequireTrafficChannel();
bool IsCallState(int state);
// The protocol state a call reaches with the stored TCH mode.
int TargetCallState();

// ---- Channels, offsets, level -------------------------------------------
// Whether the set is in "BCCH" mode (":SYM:MODE?").
TestSetError ReadBcchMode(bool* bcch);
// Whether the channel in use is a high-band one.
TestSetError BandInUseIsHigh(bool* high);
// Sends the input and output offset where they differ from the last sent;
// after a new output offset the level check (its result, 61 included).
TestSetError SendChangedOffsets(const CableOffsets& offsets);
// SetRfOffset: the value of the band in use goes out as input and output
// offset (recorded as last sent), then the level check. Stores nothing.
TestSetError SendRfOffset(int low_band, int high_band);
// SetLoBandRfOffset, SetHiBandRfOffset: sent only while that band is in use.
TestSetError SendBandOffsets(RfBand band, const CableOffsets& offsets);
// ":SYM:RF?" against the stored level: 61 (and the stored level follows
// the set) when they differ.
TestSetError LevelCheck();
TestSetError SendGeneratorLevel(int level);
TestSetError RereadChannels();
TestSetError SendBcch(int arfcn);
TestSetError SendTch(int arfcn, int timeslot);
TestSetError SendTchMode(int mode);
TestSetError SendProtocolMode(int mode);
TestSetError SendSystemType(int type);
// The re-send of every stored setting after a band change, in the order
// the set needs: channels before offsets before the level, then the rest.
TestSetError ResendAllSettings();

// ---- Mobile's records -------------------------------------------------
TestSetError ReadRegistrationRecord();
TestSetError ReadDialledDigits();
TestSetError ReadReports(Reports* reports);
// Waits up to 5 s for the reports to show the stored power level (45) or
// timing advance (46); 3 on `abort`.
TestSetError WaitForReportedPower(kplatform::Event* abort);
TestSetError WaitForReportedTiming(kplatform::Event* abort);

// ---- Registration timer -------------------------------------------------
void StartRegistrationTimer(int seconds);
void StopRegistrationTimer();

}  // namespace cdlib::text

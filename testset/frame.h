// The library's process-wide frame: the switches every operation consults
// and the events and mutexes that the back ends share.
//
// All events and mutexes below are created when the library is loaded (so
// that no thread ever finds one missing); a creation that fails ends the load.
// Objects that a link makes and drops with each open (the head reader's pause
// events, the VISA read-error event, the frame-queue lock) are the back
// end's own.
//
// The switches are written by the caller's thread and read by the library's
// threads, hence atomics; nothing else here needs a lock.
#pragma once

#include "kplatform/sync.h"

namespace cdlib {

// Manual-reset events. All start not signalled except kLevelSettled.
enum class FrameEvent : int {
  // Frame and links.
  kLevelSettled,      // reset by a generator level change, set once it settled
  kLevelThreadReady,  // the level-settling thread has its queue
  kReaderStop,        // tells the link's reader thread to end
  kReply,             // a head reply was stored / a text reply line arrived
  kReport,            // a head measurement report arrived
  kReadDone,          // VISA read completion
  // Procedures, timers, SMS and GPRS of the test head.
  kProtocolFailure,
  kControlChannel,
  kTrafficSetup,
  kCallRejected,
  kSpeechState,
  kBerLoopState,
  kRberLoopState,
  kTchTestState,
  kImsi,
  kImei,
  kClassmark,
  kAuthResponse,
  kRegistered,
  kRegistrationDone,
  kRegistrationTimerStop,
  kRegistrationTimeout,
  kRegistrationTimedOut,
  kDialledDigits,
  kCodecAck,
  kTraceDone,
  kMtSmsDelivered,
  kMoSmsReceived,
  kMoSmsEnded,
  kSmsMemoryFull,
  kSmsNotCapable,
  kSmsError,
  kGprsAttached,
  kGprsAttachReport,
  kGprsTestMode,
  kGprsReport,
  kAttachTimerStop,
  kAttachTimeout,
  kCount
};

// Recursive, owner-tracked mutexes (kplatform::Mutex).
enum class FrameMutex : int {
  kWriter,
  kPort,
  kReplySlot,
  kTransaction,
  kState,
  kLevel,
  kCounter,  // LAC, BCC and routing-area counters
  kCount
};

kplatform::Event& GetEvent(FrameEvent id);
kplatform::Mutex& GetMutex(FrameMutex id);

// TestSetType: 0 the R740 head, 1 a text-command set.
inline constexpr int kTestSetHead = 0;
inline constexpr int kTestSetText = 1;

bool SimulationSwitch();
void SetSimulationSwitch(bool on);
int CurrentTestSetType();
void StoreTestSetType(int type);  // 0 or 1 only

}  // namespace cdlib

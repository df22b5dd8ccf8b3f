// Exported call-processing operations: the procedures with their WaitFor
// partners (run by procedure.cpp), the SMS starts, the protocol mode and
// state, and the copies of what the procedures reported.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "backend.h"
#include "cdlib.h"
#include "cdlib_strings.h"
#include "export_support.h"
#include "frame.h"
#include "procedure.h"
#include "records.h"
#include "settings_rules.h"
#include "store.h"

namespace cdlib {
namespace {

// The caller's ProcedureWait as the frame takes it; false for a handle that
// is not an event (1).
struct CallerWait {
  // Owns the caller's abort event; wait.abort only borrows its raw pointer. The CallerWait must
  // therefore outlive the procedure, which Run and Resume ensure by keeping it local to the
  // guarded lambda.
  std::shared_ptr<kplatform::Event> abort;  // held while the call runs
  ProcedureWait wait;

  // Fills wait from the caller's arguments. It fails only when the handle is not an event, and
  // then wait is left unfilled.
  bool Take(KpHandle handle, int timeout_sec, int cancel_on_timeout) {
    if (!AbortEventOf(handle, &abort)) return false;
    // Null when no handle was given, so the procedure waits without an abort event.
    wait.abort = abort.get();
    // Any negative time-out becomes -1, the value for no limit: -5 and -1 both give -1, while 0
    // and 30 are kept.
    wait.timeout_sec = timeout_sec < 0 ? -1 : timeout_sec;
    // Any nonzero flag counts as set.
    wait.cancel_on_timeout = cancel_on_timeout != 0;
    return true;
  }
};

// Any negative time-out means no limit, as -1 does.
int Run(KpHandle abort_event, int timeout_sec, int cancel_on_timeout,
        const ProcedureRequest& request) {
  return Guarded([&] {
    CallerWait caller;
    // A handle that is not an event ends the call with INVALID_REQUEST before the back end is
    // touched.
    if (!caller.Take(abort_event, timeout_sec, cancel_on_timeout)) return TS_ERR_INVALID_REQUEST;
    // The procedure runs on the back end in use, and its result becomes the call's result.
    return RunProcedure(ActiveBackend(), request, caller.wait);
  });
}

int Resume(KpHandle abort_event, int timeout_sec, int cancel_on_timeout,
           const ProcedureRequest& partner) {
  return Guarded([&] {
    CallerWait caller;
    if (!caller.Take(abort_event, timeout_sec, cancel_on_timeout)) return TS_ERR_INVALID_REQUEST;
    // Same checks as Run, but the request goes to ResumeProcedure, which the WaitFor partners use.
    return ResumeProcedure(ActiveBackend(), partner, caller.wait);
  });
}

// Only the kind is set; channel, text, callback and time-out fields keep their defaults.
ProcedureRequest Request(ProcedureKind kind) {
  ProcedureRequest request;
  request.kind = kind;
  return request;
}

ProcedureRequest OnChannel(ProcedureKind kind, int arfcn, int timeslot) {
  // Built on Request, so every field besides the kind and channel keeps its default.
  ProcedureRequest request = Request(kind);
  request.arfcn = arfcn;
  request.timeslot = timeslot;
  return request;
}

bool ValidTrafficChannel(int arfcn, int timeslot) {
  // The ARFCN is judged for the current test-set type, and the timeslot on its own.
  return IsTchArfcn(arfcn, CurrentTestSetType()) && IsTimeslot(timeslot);
}

// The refusal of a wait without limit comes before the channel check, so
// that nothing about the procedure is looked at.
bool RefusedFirst(KpHandle abort_event, int timeout_sec) {
  // Example: a NULL handle with -1 or -10 is refused; a NULL handle with 30, or a real handle with
  // -1, passes.
  return abort_event == nullptr && timeout_sec < 0;
}

// RegisterGprsAttach: one wait of both time-outs; -1 when either has none.
int CombinedTimeout(int registration_sec, int attach_sec) {
  // Example: 20 and 30 give 50; 20 and -1 give -1.
  if (registration_sec < 0 || attach_sec < 0) return -1;
  // Summed in 64 bits and clamped: 2000000000 and 2000000000 give 4000000000, which becomes
  // INT_MAX, 2147483647.
  const int64_t sum = static_cast<int64_t>(registration_sec) + attach_sec;
  return static_cast<int>(std::min<int64_t>(sum, std::numeric_limits<int>::max()));
}

// After a completed call: the dialled digits into the caller's buffer.
void CopyDialled(char* dialled) {
  if (dialled == nullptr) return;
  DialledRecord record;
  // If the back end cannot report the digits, the buffer is left as it was and the call's result
  // is unaffected.
  if (ActiveBackend().GetCallDialledDigits(&record) != TS_OK) return;
  CopyText(record.digits, dialled, CDLIB_DIALLED_BYTES);
}

}  // namespace
}  // namespace cdlib

using namespace cdlib;

// ---- Procedures ---------------------------------------------------------------

extern "C" CDLIB_API int Register(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  // Register takes no channel, so no wait or channel check comes before Run; the request carries
  // only its kind.
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kRegister));
}
extern "C" CDLIB_API int WaitForRegister(KpHandle abortEvent, int timeoutSec,
                                         int cancelOnTimeout) {
  // The partner request carries the same kind as the one Register started.
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kRegister));
}

extern "C" CDLIB_API int PlaceCall(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                   int tchArfcn, int timeslot, char* dialled) {
  // The checks run in this order: a wait with neither abort event nor limit gives INVALID_REQUEST,
  // then a bad channel gives OUT_OF_RANGE. Only after both does the procedure start.
  if (RefusedFirst(abortEvent, timeoutSec)) return TS_ERR_INVALID_REQUEST;
  if (!ValidTrafficChannel(tchArfcn, timeslot)) return TS_ERR_OUT_OF_RANGE;
  const int result = Run(abortEvent, timeoutSec, cancelOnTimeout,
                         OnChannel(ProcedureKind::kPlaceCall, tchArfcn, timeslot));
  // The dialled digits are copied only after a successful call, in a guard of their own, so a
  // failure there cannot change the TS_OK already obtained.
  if (result == TS_OK) GuardedVoid([&] { CopyDialled(dialled); });
  return result;
}
extern "C" CDLIB_API int WaitForPlaceCall(KpHandle abortEvent, int timeoutSec,
                                          int cancelOnTimeout, char* dialled) {
  const int result =
      Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kPlaceCall));
  // The partner copies the dialled digits the same way, only on success.
  if (result == TS_OK) GuardedVoid([&] { CopyDialled(dialled); });
  return result;
}

extern "C" CDLIB_API int PageMobileEx(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                      int tchArfcn, int timeslot,
                                      CdlibAnsweredCallback answered) {
  if (RefusedFirst(abortEvent, timeoutSec)) return TS_ERR_INVALID_REQUEST;
  if (!ValidTrafficChannel(tchArfcn, timeslot)) return TS_ERR_OUT_OF_RANGE;
  ProcedureRequest request = OnChannel(ProcedureKind::kPageMobile, tchArfcn, timeslot);
  // The answered callback travels in the request; NULL, as PageMobile passes, means no callback.
  request.answered = answered;
  return Run(abortEvent, timeoutSec, cancelOnTimeout, request);
}
extern "C" CDLIB_API int PageMobile(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                    int tchArfcn, int timeslot) {
  // PageMobile is PageMobileEx without a callback, with the same checks.
  return PageMobileEx(abortEvent, timeoutSec, cancelOnTimeout, tchArfcn, timeslot, nullptr);
}
extern "C" CDLIB_API int WaitForPageMobileEx(KpHandle abortEvent, int timeoutSec,
                                             int cancelOnTimeout,
                                             CdlibAnsweredCallback answered) {
  ProcedureRequest partner = Request(ProcedureKind::kPageMobile);
  // The partner gets its own callback, which need not be the one given to PageMobileEx.
  partner.answered = answered;
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, partner);
}
extern "C" CDLIB_API int WaitForPageMobile(KpHandle abortEvent, int timeoutSec,
                                           int cancelOnTimeout) {
  return WaitForPageMobileEx(abortEvent, timeoutSec, cancelOnTimeout, nullptr);
}

extern "C" CDLIB_API int Cleardown(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  // No checks come before Run; the request carries only the procedure kind.
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kCleardown));
}
extern "C" CDLIB_API int WaitForCleardown(KpHandle abortEvent, int timeoutSec,
                                          int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kCleardown));
}

extern "C" CDLIB_API int ClearFromLand(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kClearFromLand));
}
extern "C" CDLIB_API int WaitForClearFromLand(KpHandle abortEvent, int timeoutSec,
                                              int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kClearFromLand));
}

extern "C" CDLIB_API int Handoff(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                 int tchArfcn, int timeslot) {
  if (RefusedFirst(abortEvent, timeoutSec)) return TS_ERR_INVALID_REQUEST;
  if (!ValidTrafficChannel(tchArfcn, timeslot)) return TS_ERR_OUT_OF_RANGE;
  return Run(abortEvent, timeoutSec, cancelOnTimeout,
             OnChannel(ProcedureKind::kHandoff, tchArfcn, timeslot));
}
extern "C" CDLIB_API int WaitForHandoff(KpHandle abortEvent, int timeoutSec,
                                        int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kHandoff));
}

extern "C" CDLIB_API int TchTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                     int tchArfcn) {
  if (RefusedFirst(abortEvent, timeoutSec)) return TS_ERR_INVALID_REQUEST;
  // Only the ARFCN is checked, and the request carries timeslot 0.
  if (!IsTchArfcn(tchArfcn, CurrentTestSetType())) return TS_ERR_OUT_OF_RANGE;
  return Run(abortEvent, timeoutSec, cancelOnTimeout,
             OnChannel(ProcedureKind::kTchTestMode, tchArfcn, 0));
}
extern "C" CDLIB_API int WaitForTchTestMode(KpHandle abortEvent, int timeoutSec,
                                            int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kTchTestMode));
}

extern "C" CDLIB_API int EndTchTestMode(KpHandle abortEvent, int timeoutSec,
                                        int cancelOnTimeout) {
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kEndTchTestMode));
}
extern "C" CDLIB_API int WaitForEndTchTestMode(KpHandle abortEvent, int timeoutSec,
                                               int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kEndTchTestMode));
}

extern "C" CDLIB_API int MtSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                               const char* text) {
  // A NULL text is refused alongside an unlimited wait without an abort event, both as
  // INVALID_REQUEST.
  if (RefusedFirst(abortEvent, timeoutSec) || text == nullptr) return TS_ERR_INVALID_REQUEST;
  // Building the request is guarded as well, so an exception while taking the text returns
  // INVALID_REQUEST.
  return Guarded([&] {
    ProcedureRequest request = Request(ProcedureKind::kMtSms);
    request.text = text;
    return Run(abortEvent, timeoutSec, cancelOnTimeout, request);
  });
}
extern "C" CDLIB_API int WaitForMtSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kMtSms));
}

extern "C" CDLIB_API int MoSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kMoSms));
}
extern "C" CDLIB_API int WaitForMoSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kMoSms));
}

extern "C" CDLIB_API int MtSmsStatus(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kMtSmsStatus));
}
extern "C" CDLIB_API int WaitForMtSmsStatus(KpHandle abortEvent, int timeoutSec,
                                            int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kMtSmsStatus));
}

// ---- Without ProcedureWait ------------------------------------------------------

// A NULL text is no message: 1 rather than an empty SMS.
extern "C" CDLIB_API int StartMtSms(const char* text) {
  if (text == nullptr) return TS_ERR_INVALID_REQUEST;
  return Guarded([&] { return ActiveBackend().StartMtSms(text); });
}

extern "C" CDLIB_API int StartMtSmsStatus(void) {
  return Guarded([] { return ActiveBackend().StartMtSmsStatus(); });
}

extern "C" CDLIB_API int SetMtSmsStatusInfo(int reference, int status, const char* address,
                                            const SmsTimestamp* scTime,
                                            const SmsTimestamp* dischargeTime) {
  // All three pointers are read below, so each must be given.
  if (address == nullptr || scTime == nullptr || dischargeTime == nullptr) {
    return TS_ERR_INVALID_REQUEST;
  }
  return Guarded([&] {
    MtSmsStatusRecord info;
    info.reference = reference;
    info.status = status;
    // Copies exactly info.address.size() bytes whatever the text holds, so the caller's address
    // buffer must be at least that long.
    std::memcpy(info.address.data(), address, info.address.size());
    // Both timestamps are copied by value into the record.
    info.service_centre_time = *scTime;
    info.discharge_time = *dischargeTime;
    return ActiveBackend().SetMtSmsStatusInfo(info);
  });
}

extern "C" CDLIB_API int SpeechQual(void) {
  return Guarded([] { return ActiveBackend().SpeechQual(); });
}

extern "C" CDLIB_API int SetProtocolMode(int mode) {
  // The mode is passed on unchecked; the back end in use decides on it.
  return Guarded([&] { return ActiveBackend().SetProtocolMode(mode); });
}

extern "C" CDLIB_API int GetProtocolStateGprs(int* state, int* event, int* detail, int* noBursts,
                                              int* registered, int* attached) {
  return Guarded([&] {
    ProtocolStateRecord report;
    const TestSetError result = ActiveBackend().GetProtocolState(&report);
    // Outputs are written only on success, and Put skips each NULL pointer, so callers may ask for
    // any subset.
    if (result == TS_OK) {
      Put(state, report.state);
      Put(event, report.event);
      Put(detail, report.detail);
      Put(noBursts, report.no_bursts);
      Put(registered, report.registered);
      Put(attached, report.attached);
    }
    return result;
  });
}

extern "C" CDLIB_API int GetProtocolState(int* state, int* event, int* detail, int* noBursts,
                                          int* registered) {
  // The shorter form: the attached flag is dropped by passing NULL for it.
  return GetProtocolStateGprs(state, event, detail, noBursts, registered, nullptr);
}

extern "C" CDLIB_API int GetCallStatus(int* noBursts) {
  return Guarded([&] {
    int no_bursts = 0;
    const TestSetError result = ActiveBackend().GetCallStatus(&no_bursts);
    // Written only on success, and skipped for a NULL pointer.
    if (result == TS_OK) Put(noBursts, no_bursts);
    return result;
  });
}

extern "C" CDLIB_API int GetRegistrationInfo(char* imsi, char* imei, int* powerClass,
                                             int* powerClassLow, int* powerClassHigh,
                                             int* revision, int* a5, int* bands, int* authOk,
                                             unsigned* authResponse, int* sms) {
  return Guarded([&] {
    RegistrationRecord info;
    const TestSetError result = ActiveBackend().GetRegistrationInfo(&info);
    // On failure no output is touched.
    if (result != TS_OK) return result;
    CopyText(info.imsi, imsi, CDLIB_REG_IMSI_BYTES);
    CopyText(info.imei, imei, CDLIB_REG_IMEI_BYTES);
    Put(powerClass, info.power_class);
    Put(powerClassLow, info.power_class_low);
    Put(powerClassHigh, info.power_class_high);
    Put(revision, info.revision);
    Put(a5, info.a5);
    Put(bands, info.bands);
    // Compared when read, against the response expected now.
    const uint32_t expected = ReadStoreWith([](const Store& s) { return s.authent_response; });
    // authOk is 1 only when the recorded response equals the store's current value. If the
    // expected value changes after registration, the same record then reads 0.
    Put(authOk, info.auth_response == expected ? 1 : 0);
    // The raw response is given as well, whatever the comparison said.
    Put(authResponse, info.auth_response);
    Put(sms, info.sms);
    return result;
  });
}

extern "C" CDLIB_API int GetDialledDigits(char* digits, int* emergency) {
  return Guarded([&] {
    DialledRecord dialled;
    const TestSetError result = ActiveBackend().GetDialledDigits(&dialled);
    // On failure neither the digits nor the emergency flag are written.
    if (result != TS_OK) return result;
    CopyText(dialled.digits, digits, CDLIB_DIALLED_BYTES);
    Put(emergency, dialled.emergency);
    return result;
  });
}

extern "C" CDLIB_API int GetMoSmsData(char* text, int* length, int* coding, char* destination,
                                      int* validityFormat, int validity[9]) {
  return Guarded([&] {
    MoSmsRecord sms;
    const TestSetError result = ActiveBackend().GetMoSmsData(&sms);
    if (result != TS_OK) return result;
    // On success only: text and destination go to their buffers, and the numbers go through Put.
    CopyText(sms.text, text, CDLIB_SMS_TEXT_BYTES);
    Put(length, sms.length);
    Put(coding, sms.coding);
    CopyText(sms.destination, destination, CDLIB_SMS_ADDRESS_BYTES);
    Put(validityFormat, sms.validity_format);
    if (validity != nullptr) {
      // kValidityFields entries are copied into the caller's array; a NULL array is skipped.
      for (size_t i = 0; i < kValidityFields; ++i) validity[i] = sms.validity[i];
    }
    return result;
  });
}

extern "C" CDLIB_API int GetMoSmsData2(int* a, int* b, char* data) {
  return Guarded([&] {
    MoSmsBlock block;
    const TestSetError result = ActiveBackend().GetMoSmsData2(&block);
    if (result != TS_OK) return result;
    Put(a, block.a);
    Put(b, block.b);
    // Copies the whole block, block.data.size() bytes, so data must be at least that long.
    if (data != nullptr) std::memcpy(data, block.data.data(), block.data.size());
    return result;
  });
}

// ---- GPRS procedures ------------------------------------------------------------

// The wait lasts at most the two time-outs together; either without limit
// leaves the whole wait without limit, and then an abort event is needed.
extern "C" CDLIB_API int RegisterGprsAttach(KpHandle abortEvent, int registrationTimeoutSec,
                                            int attachTimeoutSec, int cancelOnTimeout) {
  ProcedureRequest request = Request(ProcedureKind::kRegisterGprsAttach);
  // Both time-outs go into the request as given, while the wait itself uses their combined value.
  request.registration_timeout_sec = registrationTimeoutSec;
  request.attach_timeout_sec = attachTimeoutSec;
  // Example: 60 and 120 give a wait of 180 seconds; 60 and -1 give no limit.
  return Run(abortEvent, CombinedTimeout(registrationTimeoutSec, attachTimeoutSec),
             cancelOnTimeout, request);
}
extern "C" CDLIB_API int WaitForRegisterGprsAttach(KpHandle abortEvent,
                                                   int registrationTimeoutSec,
                                                   int attachTimeoutSec, int cancelOnTimeout) {
  ProcedureRequest partner = Request(ProcedureKind::kRegisterGprsAttach);
  // The partner carries the same two time-outs and waits for their combined value.
  partner.registration_timeout_sec = registrationTimeoutSec;
  partner.attach_timeout_sec = attachTimeoutSec;
  return Resume(abortEvent, CombinedTimeout(registrationTimeoutSec, attachTimeoutSec),
                cancelOnTimeout, partner);
}

extern "C" CDLIB_API int GprsAttach(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout) {
  // No checks come before Run; a negative time-out means no limit.
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kGprsAttach));
}
extern "C" CDLIB_API int WaitForGprsAttach(KpHandle abortEvent, int timeoutSec,
                                           int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kGprsAttach));
}

extern "C" CDLIB_API int StartGprsTestMode(KpHandle abortEvent, int timeoutSec,
                                           int cancelOnTimeout, int arfcn, int timeslot) {
  // Same order of checks as PlaceCall: the wait refusal, then the channel, then the procedure.
  if (RefusedFirst(abortEvent, timeoutSec)) return TS_ERR_INVALID_REQUEST;
  if (!ValidTrafficChannel(arfcn, timeslot)) return TS_ERR_OUT_OF_RANGE;
  return Run(abortEvent, timeoutSec, cancelOnTimeout,
             OnChannel(ProcedureKind::kStartGprsTestMode, arfcn, timeslot));
}
extern "C" CDLIB_API int WaitForStartGprsTestMode(KpHandle abortEvent, int timeoutSec,
                                                  int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout,
                Request(ProcedureKind::kStartGprsTestMode));
}

extern "C" CDLIB_API int StopGprsTestMode(KpHandle abortEvent, int timeoutSec,
                                          int cancelOnTimeout) {
  return Run(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kStopGprsTestMode));
}
extern "C" CDLIB_API int WaitForStopGprsTestMode(KpHandle abortEvent, int timeoutSec,
                                                 int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout,
                Request(ProcedureKind::kStopGprsTestMode));
}

extern "C" CDLIB_API int GprsHandoff(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                     int arfcn, int timeslot) {
  if (RefusedFirst(abortEvent, timeoutSec)) return TS_ERR_INVALID_REQUEST;
  // The channel is checked as for Handoff before the procedure starts.
  if (!ValidTrafficChannel(arfcn, timeslot)) return TS_ERR_OUT_OF_RANGE;
  return Run(abortEvent, timeoutSec, cancelOnTimeout,
             OnChannel(ProcedureKind::kGprsHandoff, arfcn, timeslot));
}
extern "C" CDLIB_API int WaitForGprsHandoff(KpHandle abortEvent, int timeoutSec,
                                            int cancelOnTimeout) {
  return Resume(abortEvent, timeoutSec, cancelOnTimeout, Request(ProcedureKind::kGprsHandoff));
}

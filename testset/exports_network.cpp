// Exported settings of the network the test set plays: cell identity and
// access, the IMSI and authentication, the measurement sample and burst
// counts, the time-outs, and the extended signalling of the test head.
//
// The same rule as exports_cell.cpp: checks, back end, store on 0.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

#include "backend.h"
#include "cdlib.h"
#include "export_support.h"
#include "frame.h"
#include "gsm.h"
#include "settings_rules.h"
#include "store.h"

namespace cdlib {
namespace {

// Inclusive bounds for Within, so each named maximum is itself accepted. The LAC limit 65535 is
// the largest value of 16 bits.
constexpr int kMaxLac = 65535;
constexpr int kMaxColourCode = 7;
constexpr int kMaxTwoDigitMnc = 99;
constexpr int kMaxThreeDigitCode = 999;
// The access-level range maps through MinLevelToRxLev onto 0..63. -1109 gives 0/10 = 0, and -470
// gives 639/10 = 63.
constexpr int kLowestMinLevel = -1109;
constexpr int kHighestMinLevel = -470;
constexpr int kMaxBursts = 255;
constexpr int kMaxRejectRachWait = 255;

// Both ends are inclusive, so Within(7, 0, 7) holds and Within(8, 0, 7) does not.
bool Within(int value, int low, int high) { return value >= low && value <= high; }

// The IMSI goes into head frames digit by digit and into a quoted text
// command, so only digits are taken: a quote or a line end would end the
// command early.
bool IsImsiText(std::string_view imsi) {
  // The size must stay below kImsiBytes so the stored copy keeps at least one NUL after the
  // digits. An empty view passes, because all_of over no characters is true.
  return imsi.size() < kImsiBytes &&
         std::all_of(imsi.begin(), imsi.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A getter that the test set may answer first (text-command sets keep LAC,
// BCC and IMSI themselves): refresh, then copy the store whatever the
// refresh gave, so the caller never keeps an unset variable.
template <typename Refresh, typename Copy>
int RefreshThenCopy(Refresh refresh, Copy copy) {
  // Guarded gets the refresh result, so a failed refresh is still reported even though the
  // variable is filled from the store.
  return Guarded([&] {
    const TestSetError result = refresh(ActiveBackend());
    ReadStoreWith([&](const Store& s) { copy(s); });
    return result;
  });
}

int SetRxSamples(RxQuantity quantity, unsigned count) {
  // Zero is refused. A negative value from a C caller arrives as a large unsigned number and fails
  // the upper bound from MaxRxSamples. The count is narrowed to int only after that check.
  if (count < 1 || count > MaxRxSamples(quantity)) return TS_ERR_OUT_OF_RANGE;
  // The back end is told first and the store is written through the second lambda handed to
  // SendThenStore. Each RxQuantity has its own slot in the store.
  return SendThenStore([&](Backend& b) { return b.SetRxSamples(quantity, count); },
                       [&](Store& s) { s.rx_sample_count(quantity) = static_cast<int>(count); });
}

int SetTxBursts(TxBurstQuantity quantity, int bursts) {
  // A burst count of 0 is refused, so every stored count lies in 1..255.
  if (!Within(bursts, 1, kMaxBursts)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetTxBursts(quantity, bursts); },
                       [&](Store& s) { s.tx_burst_count(quantity) = bursts; });
}

bool ExtensionsEnabled() {
  // Any nonzero stored value counts as on, not just 1.
  return ReadStoreWith([](const Store& s) { return s.extensions_enabled != 0; });
}

bool NotOffered(TestSetError result) {
  // Both codes mean the set lacks the feature. Any other error leaves the stored value alone in
  // SetExtended and SetEnableExtensions.
  return result == TS_ERR_NOT_SUPPORTED || result == TS_ERR_NOT_IMPLEMENTED;
}

// SIO to RRC mode: a set that does not offer them reports them off.
bool ClearedWhenNotOffered(ExtendedSetting which) {
  // kCellId, kRejectRachMode, kRejectRachWait and any other setting reach the default case. They
  // keep their stored value when the set refuses them.
  switch (which) {
    case ExtendedSetting::kSio:
    case ExtendedSetting::kMoCallAlert:
    case ExtendedSetting::kBcchAgcOpen:
    case ExtendedSetting::kNeighbourCellUserDefined:
    case ExtendedSetting::kRrcMode:
      return true;
    default:
      return false;
  }
}

int SetExtended(ExtendedSetting which, int value) {
  return Guarded([&] {
    // With extensions off, the back end is never called and the store is unchanged. The caller
    // sees TS_ERR_NOT_IMPLEMENTED.
    if (!ExtensionsEnabled()) return TS_ERR_NOT_IMPLEMENTED;
    // The value is passed as given; no range is checked here except by SetRejectRachWait before it
    // calls in.
    const TestSetError result = ActiveBackend().SetExtendedSetting(which, value);
    if (result == TS_OK) {
      UpdateStore([&](Store& s) { s.extended_value(which) = value; });
    } else if (NotOffered(result) && ClearedWhenNotOffered(which)) {
      UpdateStore([&](Store& s) { s.extended_value(which) = 0; });
    }
    return result;
  });
}

void GetExtended(ExtendedSetting which, int* value) {
  // Only the store is read; the back end is never asked, so this reports the last value
  // SetExtended stored or cleared.
  CopyFromStore([&](const Store& s) { Put(value, s.extended_value(which)); });
}

// The settings that are only passed to the test head while extensions are
// on; nothing is stored.
template <typename Send>
int PassExtended(Send send) {
  // The switch is read from the store before each send, so turning extensions off stops these
  // settings at once. The back end result is returned unchanged.
  return Guarded([&] {
    if (!ExtensionsEnabled()) return TS_ERR_NOT_IMPLEMENTED;
    return send(ActiveBackend());
  });
}

}  // namespace
}  // namespace cdlib

using namespace cdlib;

// ---- Cell identity and access -----------------------------------------------

extern "C" CDLIB_API int SetLac(int lac) {
  // The range is checked before the back end is touched, so an out-of-range LAC never reaches the
  // set or the store.
  if (!Within(lac, 0, kMaxLac)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetLac(lac); }, [&](Store& s) { s.lac = lac; });
}

extern "C" CDLIB_API int GetLac(int* lac) {
  // The refresh may update the store first; the copy then runs whatever the refresh returned. The
  // caller gets the refresh result.
  return RefreshThenCopy([](Backend& b) { return b.RefreshLac(); },
                         [&](const Store& s) { Put(lac, s.lac); });
}

extern "C" CDLIB_API int SetBcc(int bcc) {
  // BCC and NCC share the 0..7 bound of kMaxColourCode.
  if (!Within(bcc, 0, kMaxColourCode)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetBcc(bcc); }, [&](Store& s) { s.bcc = bcc; });
}

extern "C" CDLIB_API int SetNcc(int ncc) {
  if (!Within(ncc, 0, kMaxColourCode)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetNcc(ncc); }, [&](Store& s) { s.ncc = ncc; });
}

extern "C" CDLIB_API int GetBcc(int* bcc) {
  return RefreshThenCopy([](Backend& b) { return b.RefreshBcc(); },
                         [&](const Store& s) { Put(bcc, s.bcc); });
}

// Unlike GetBcc there is no refresh, so this is the last stored NCC.
extern "C" CDLIB_API void GetNcc(int* ncc) {
  CopyFromStore([&](const Store& s) { Put(ncc, s.ncc); });
}

extern "C" CDLIB_API int SetBroadcastMNC3(int on) {
  // No range check: any int is sent and stored. SetMnc treats any nonzero stored value as on.
  return SendThenStore([&](Backend& b) { return b.SetBroadcastMnc3(on); },
                       [&](Store& s) { s.broadcast_mnc3 = on; });
}

extern "C" CDLIB_API void GetBroadcastMNC3(int* on) {
  CopyFromStore([&](const Store& s) { Put(on, s.broadcast_mnc3); });
}

// Three MNC digits only where the head broadcasts them.
extern "C" CDLIB_API int SetMnc(int mnc) {
  // Three digits need both the head type and the stored broadcast flag. On a text-command set, MNC
  // 150 fails even with the flag on. SetBroadcastMNC3 must therefore come before an MNC above 99.
  // A later change of the flag does not check the stored MNC again.
  const bool three_digits = CurrentTestSetType() == kTestSetHead &&
                            ReadStoreWith([](const Store& s) { return s.broadcast_mnc3 != 0; });
  // The upper bound is 999 for three digits and 99 otherwise.
  if (!Within(mnc, 0, three_digits ? kMaxThreeDigitCode : kMaxTwoDigitMnc)) {
    return TS_ERR_OUT_OF_RANGE;
  }
  return SendThenStore([&](Backend& b) { return b.SetMnc(mnc); }, [&](Store& s) { s.mnc = mnc; });
}

extern "C" CDLIB_API void GetMnc(int* mnc) {
  CopyFromStore([&](const Store& s) { Put(mnc, s.mnc); });
}

extern "C" CDLIB_API int SetMcc(int mcc) {
  // MCC is always three digits here, so 0..999, whatever the set type.
  if (!Within(mcc, 0, kMaxThreeDigitCode)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetMcc(mcc); }, [&](Store& s) { s.mcc = mcc; });
}

extern "C" CDLIB_API void GetMcc(int* mcc) {
  CopyFromStore([&](const Store& s) { Put(mcc, s.mcc); });
}

extern "C" CDLIB_API int SetTchTsc(int tsc) {
  // The TSC uses the same 0..7 bound as the colour codes.
  if (!Within(tsc, 0, kMaxColourCode)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetTchTsc(tsc); },
                       [&](Store& s) { s.tch_tsc = tsc; });
}

extern "C" CDLIB_API void GetTchTsc(int* tsc) {
  CopyFromStore([&](const Store& s) { Put(tsc, s.tch_tsc); });
}

extern "C" CDLIB_API int SetCellBarAccess(int barred) {
  return SendThenStore([&](Backend& b) { return b.SetCellBarAccess(barred); },
                       [&](Store& s) { s.cell_barred = barred; });
}

extern "C" CDLIB_API void GetCellBarAccess(int* barred) {
  CopyFromStore([&](const Store& s) { Put(barred, s.cell_barred); });
}

extern "C" CDLIB_API int SetMinLevelForAccess(int level) {
  // For example, -1000 passes and reaches the back end both as it is and as (-1000 + 1109) / 10 =
  // 10. Only the untranslated level is stored.
  if (!Within(level, kLowestMinLevel, kHighestMinLevel)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore(
      [&](Backend& b) { return b.SetMinLevelForAccess(MinLevelToRxLev(level), level); },
      [&](Store& s) { s.min_level_for_access = level; });
}

extern "C" CDLIB_API void GetMinLevelForAccess(int* level) {
  CopyFromStore([&](const Store& s) { Put(level, s.min_level_for_access); });
}

extern "C" CDLIB_API int SetImsiAttach(int allowed) {
  return SendThenStore([&](Backend& b) { return b.SetImsiAttach(allowed); },
                       [&](Store& s) { s.imsi_attach = allowed; });
}

extern "C" CDLIB_API void GetImsiAttach(int* allowed) {
  CopyFromStore([&](const Store& s) { Put(allowed, s.imsi_attach); });
}

extern "C" CDLIB_API int SetImsi(const char* imsi) {
  if (imsi == nullptr) return TS_ERR_INVALID_REQUEST;
  // strnlen stops at kImsiBytes, so the read is bounded even when the caller's text has no
  // terminator within that length. Such text then has size kImsiBytes and fails IsImsiText.
  const std::string_view text(imsi, strnlen(imsi, kImsiBytes));
  if (!IsImsiText(text)) return TS_ERR_OUT_OF_RANGE;
  // The view points into the caller's buffer, so the back end and the store both read it during
  // this call.
  return SendThenStore([&](Backend& b) { return b.SetImsi(text); },
                       [&](Store& s) {
                         // Clearing the whole array first keeps no digits from a longer earlier
                         // IMSI. It also leaves the stored text NUL-terminated.
                         s.imsi.fill('\0');
                         std::copy(text.begin(), text.end(), s.imsi.begin());
                       });
}

// Returns the bytes copied, NUL included; the result of a text-command
// set's read is not reported (the caller gets the stored text then).
extern "C" CDLIB_API int GetImsi(char* imsi) {
  // A null buffer returns 0 without refreshing.
  if (imsi == nullptr) return 0;
  int copied = 0;
  GuardedVoid([&] {
    (void)ActiveBackend().RefreshImsi();
    ReadStoreWith([&](const Store& s) {
      // The copy is limited to kImsiBytes - 1 bytes plus the NUL, so the caller's buffer must hold
      // kImsiBytes bytes.
      const size_t length = strnlen(s.imsi.data(), kImsiBytes - 1);
      std::memcpy(imsi, s.imsi.data(), length);
      imsi[length] = '\0';
      // The count includes the NUL: 15 digits give 16, and an empty stored IMSI gives 1. It stays
      // 0 if the store is never read.
      copied = static_cast<int>(length + 1);
    });
  });
  return copied;
}

// Stored only, whatever the set: the library compares the responses itself.
extern "C" CDLIB_API int SetAuthentCheck(int on) {
  return Guarded([&] {
    // No back end is called, so every set type accepts the flag.
    UpdateStore([&](Store& s) { s.authent_check = on; });
    return TS_OK;
  });
}

extern "C" CDLIB_API void GetAuthentCheck(int* on) {
  CopyFromStore([&](const Store& s) { Put(on, s.authent_check); });
}

extern "C" CDLIB_API int SetAuthentChallenge(unsigned w0, unsigned w1, unsigned w2, unsigned w3) {
  // The words keep their argument order, so GetAuthentChallenge returns w0 to w3 from indexes 0 to
  // 3.
  const std::array<uint32_t, 4> words = {w0, w1, w2, w3};
  return SendThenStore([&](Backend& b) { return b.SetAuthentChallenge(words); },
                       [&](Store& s) { s.authent_challenge = words; });
}

extern "C" CDLIB_API void GetAuthentChallenge(unsigned* w0, unsigned* w1, unsigned* w2,
                                              unsigned* w3) {
  CopyFromStore([&](const Store& s) {
    Put(w0, s.authent_challenge[0]);
    Put(w1, s.authent_challenge[1]);
    Put(w2, s.authent_challenge[2]);
    Put(w3, s.authent_challenge[3]);
  });
}

extern "C" CDLIB_API int SetAuthentResponse(unsigned response) {
  return SendThenStore([&](Backend& b) { return b.SetAuthentResponse(response); },
                       [&](Store& s) { s.authent_response = response; });
}

extern "C" CDLIB_API void GetAuthentResponse(unsigned* response) {
  CopyFromStore([&](const Store& s) { Put(response, s.authent_response); });
}

// A text-command set has no enquiry mode and reports it off; the
// simulation refuses and keeps the value.
extern "C" CDLIB_API int SetEnquiryMode(int mode) {
  return Guarded([&] {
    Backend& backend = ActiveBackend();
    // The result decides the store: on TS_OK the mode is stored.
    const TestSetError result = backend.SetEnquiryMode(mode);
    if (result == TS_OK) {
      UpdateStore([&](Store& s) { s.enquiry_mode = mode; });
    } else if (backend.kind() == BackendKind::kText && result == TS_ERR_NOT_IMPLEMENTED) {
      UpdateStore([](Store& s) { s.enquiry_mode = 0; });
    }
    return result;
  });
}

extern "C" CDLIB_API void GetEnquiryMode(int* mode) {
  CopyFromStore([&](const Store& s) { Put(mode, s.enquiry_mode); });
}

extern "C" CDLIB_API int ResumeProtocol(int event, int a, int b) {
  // The three values go straight to the back end, and nothing is stored.
  return Guarded([&] { return ActiveBackend().ResumeProtocol(event, a, b); });
}

// ---- Measurement settings ---------------------------------------------------

extern "C" CDLIB_API int SetRxber1Samples(unsigned count) {
  // Each of these wrappers picks one RxQuantity. The upper bound therefore differs per quantity
  // through MaxRxSamples.
  return SetRxSamples(RxQuantity::kRxber1, count);
}
extern "C" CDLIB_API int SetRxber2Samples(unsigned count) {
  return SetRxSamples(RxQuantity::kRxber2, count);
}
extern "C" CDLIB_API int SetRxrber1bSamples(unsigned count) {
  return SetRxSamples(RxQuantity::kRxrber1b, count);
}
extern "C" CDLIB_API int SetRxrber2Samples(unsigned count) {
  return SetRxSamples(RxQuantity::kRxrber2, count);
}
extern "C" CDLIB_API int SetRxferSamples(unsigned count) {
  return SetRxSamples(RxQuantity::kRxfer, count);
}

extern "C" CDLIB_API void GetRxber1Samples(int* count) {
  // The sample and burst getters read the store only, so they return the last count that
  // SetRxSamples or SetTxBursts stored.
  CopyFromStore([&](const Store& s) { Put(count, s.rx_sample_count(RxQuantity::kRxber1)); });
}
extern "C" CDLIB_API void GetRxber2Samples(int* count) {
  CopyFromStore([&](const Store& s) { Put(count, s.rx_sample_count(RxQuantity::kRxber2)); });
}
extern "C" CDLIB_API void GetRxrber1bSamples(int* count) {
  CopyFromStore([&](const Store& s) { Put(count, s.rx_sample_count(RxQuantity::kRxrber1b)); });
}
extern "C" CDLIB_API void GetRxrber2Samples(int* count) {
  CopyFromStore([&](const Store& s) { Put(count, s.rx_sample_count(RxQuantity::kRxrber2)); });
}
extern "C" CDLIB_API void GetRxferSamples(int* count) {
  CopyFromStore([&](const Store& s) { Put(count, s.rx_sample_count(RxQuantity::kRxfer)); });
}

extern "C" CDLIB_API int SetTxFreqBursts(int bursts) {
  return SetTxBursts(TxBurstQuantity::kFreq, bursts);
}
extern "C" CDLIB_API int SetTxRmsPhaseBursts(int bursts) {
  return SetTxBursts(TxBurstQuantity::kRmsPhase, bursts);
}
extern "C" CDLIB_API int SetTxPeakPhaseBursts(int bursts) {
  return SetTxBursts(TxBurstQuantity::kPeakPhase, bursts);
}

extern "C" CDLIB_API void GetTxFreqBursts(int* bursts) {
  CopyFromStore([&](const Store& s) { Put(bursts, s.tx_burst_count(TxBurstQuantity::kFreq)); });
}
extern "C" CDLIB_API void GetTxRmsPhaseBursts(int* bursts) {
  CopyFromStore([&](const Store& s) { Put(bursts, s.tx_burst_count(TxBurstQuantity::kRmsPhase)); });
}
extern "C" CDLIB_API void GetTxPeakPhaseBursts(int* bursts) {
  CopyFromStore(
      [&](const Store& s) { Put(bursts, s.tx_burst_count(TxBurstQuantity::kPeakPhase)); });
}

extern "C" CDLIB_API int SetTxMeasMode(int mode) {
  // No range check: any mode the back end accepts is stored.
  return SendThenStore([&](Backend& b) { return b.SetTxMeasMode(mode); },
                       [&](Store& s) { s.tx_meas_mode = mode; });
}

extern "C" CDLIB_API void GetTxMeasMode(int* mode) {
  CopyFromStore([&](const Store& s) { Put(mode, s.tx_meas_mode); });
}

extern "C" CDLIB_API void SetRegistrationTimeOut(int seconds) {
  // Stored only, with no check and no result. A negative value is kept as it is.
  GuardedVoid([&] { UpdateStore([&](Store& s) { s.registration_timeout = seconds; }); });
}

extern "C" CDLIB_API void GetRegistrationTimeOut(int* seconds) {
  CopyFromStore([&](const Store& s) { Put(seconds, s.registration_timeout); });
}

extern "C" CDLIB_API void SetProtocolTimeOut(int seconds) {
  GuardedVoid([&] { UpdateStore([&](Store& s) { s.protocol_timeout = seconds; }); });
}

extern "C" CDLIB_API void GetProtocolTimeOut(int* seconds) {
  CopyFromStore([&](const Store& s) { Put(seconds, s.protocol_timeout); });
}

// ---- Extended signalling of the test head -----------------------------------

extern "C" CDLIB_API int SetEnableExtensions(int on) {
  return Guarded([&] {
    // The back end is asked even when extensions are already on.
    const TestSetError result = ActiveBackend().SetEnableExtensions(on);
    if (result == TS_OK) {
      UpdateStore([&](Store& s) { s.extensions_enabled = on; });
    } else if (NotOffered(result)) {
      // A set without extensions is forced to 0. Every later SetExtended and PassExtended call
      // then returns TS_ERR_NOT_IMPLEMENTED without reaching the back end. Other errors keep the
      // previous flag.
      UpdateStore([](Store& s) { s.extensions_enabled = 0; });
    }
    return result;
  });
}

extern "C" CDLIB_API void GetEnableExtensions(int* on) {
  CopyFromStore([&](const Store& s) { Put(on, s.extensions_enabled); });
}

// These wrappers only choose the ExtendedSetting; the extensions check, the store update and the
// clearing all happen in SetExtended.
extern "C" CDLIB_API int SetSIO(int value) { return SetExtended(ExtendedSetting::kSio, value); }
extern "C" CDLIB_API void GetSIO(int* value) { GetExtended(ExtendedSetting::kSio, value); }
extern "C" CDLIB_API int SetMOCallAlert(int value) {
  return SetExtended(ExtendedSetting::kMoCallAlert, value);
}
extern "C" CDLIB_API void GetMOCallAlert(int* value) {
  GetExtended(ExtendedSetting::kMoCallAlert, value);
}
extern "C" CDLIB_API int SetBcchAgcOpen(int value) {
  return SetExtended(ExtendedSetting::kBcchAgcOpen, value);
}
extern "C" CDLIB_API void GetBcchAgcOpen(int* value) {
  GetExtended(ExtendedSetting::kBcchAgcOpen, value);
}
extern "C" CDLIB_API int SetNeighbourCellUserDefined(int value) {
  return SetExtended(ExtendedSetting::kNeighbourCellUserDefined, value);
}
extern "C" CDLIB_API void GetNeighbourCellUserDefined(int* value) {
  GetExtended(ExtendedSetting::kNeighbourCellUserDefined, value);
}
extern "C" CDLIB_API int SetRrcMode(int value) {
  return SetExtended(ExtendedSetting::kRrcMode, value);
}
extern "C" CDLIB_API void GetRrcMode(int* value) { GetExtended(ExtendedSetting::kRrcMode, value); }
extern "C" CDLIB_API int SetCellId(int value) {
  return SetExtended(ExtendedSetting::kCellId, value);
}
extern "C" CDLIB_API void GetCellId(int* value) { GetExtended(ExtendedSetting::kCellId, value); }
extern "C" CDLIB_API int SetRejectRachMode(int value) {
  return SetExtended(ExtendedSetting::kRejectRachMode, value);
}
extern "C" CDLIB_API void GetRejectRachMode(int* value) {
  GetExtended(ExtendedSetting::kRejectRachMode, value);
}

// The range is checked before the extensions switch.
extern "C" CDLIB_API int SetRejectRachWait(int wait) {
  // An out-of-range wait therefore gives TS_ERR_OUT_OF_RANGE even while extensions are off; 256
  // fails before the switch is read.
  if (!Within(wait, 0, kMaxRejectRachWait)) return TS_ERR_OUT_OF_RANGE;
  return SetExtended(ExtendedSetting::kRejectRachWait, wait);
}
extern "C" CDLIB_API void GetRejectRachWait(int* wait) {
  GetExtended(ExtendedSetting::kRejectRachWait, wait);
}

extern "C" CDLIB_API int SetUseClearFromLandCause(int on) {
  return Guarded([&] {
    // Unlike SetExtended, a refusal never clears the stored flag, so it keeps its last accepted
    // value.
    if (!ExtensionsEnabled()) return TS_ERR_NOT_IMPLEMENTED;
    const TestSetError result = ActiveBackend().SetUseClearFromLandCause(on);
    if (result == TS_OK) UpdateStore([&](Store& s) { s.use_clear_from_land_cause = on; });
    return result;
  });
}

extern "C" CDLIB_API void GetUseClearFromLandCause(int* on) {
  CopyFromStore([&](const Store& s) { Put(on, s.use_clear_from_land_cause); });
}

extern "C" CDLIB_API int SetMtSmsServiceCentreAddress(const char* address) {
  // The null check comes before the extensions switch, so a null address gives
  // TS_ERR_INVALID_REQUEST even with extensions off.
  if (address == nullptr) return TS_ERR_INVALID_REQUEST;
  return PassExtended(
      [&](Backend& b) { return b.SetMtSmsAddress(SmsAddress::kServiceCentre, address); });
}

extern "C" CDLIB_API int SetMtSmsOriginatingAddress(const char* address) {
  if (address == nullptr) return TS_ERR_INVALID_REQUEST;
  return PassExtended(
      [&](Backend& b) { return b.SetMtSmsAddress(SmsAddress::kOriginating, address); });
}

extern "C" CDLIB_API int SetMtSmsServiceCentreTimestamp(const SmsTimestamp* stamp) {
  if (stamp == nullptr) return TS_ERR_INVALID_REQUEST;
  return PassExtended([&](Backend& b) { return b.SetMtSmsServiceCentreTimestamp(*stamp); });
}

extern "C" CDLIB_API int SetNeighbourCellData(const NeighbourCellData* cells) {
  if (cells == nullptr) return TS_ERR_INVALID_REQUEST;
  return PassExtended([&](Backend& b) { return b.SetNeighbourCellData(*cells); });
}

extern "C" CDLIB_API int SetClearFromLandCauseData(int cause) {
  // The cause is passed without a range check and is not stored.
  return PassExtended([&](Backend& b) { return b.SetClearFromLandCauseData(cause); });
}

// The count in byte 0 says how much of the record the head reads; one past
// the record's 22 data bytes is refused rather than read beyond it.
extern "C" CDLIB_API int SetCliData(const char* cli) {
  if (cli == nullptr) return TS_ERR_INVALID_REQUEST;
  // Exactly kCliDataBytes bytes are read from the caller, whatever the count byte says, so the
  // buffer must be that long.
  std::array<uint8_t, kCliDataBytes> record;
  std::memcpy(record.data(), cli, kCliDataBytes);
  // Only byte 0 is checked; the rest of the record goes to the head and the store as given.
  if (record[0] > kCliDataMaxCount) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore(
      [&](Backend& b) { return b.SetCliData(std::span<const uint8_t, kCliDataBytes>(record)); },
      [&](Store& s) { s.cli_data = record; });
}

extern "C" CDLIB_API void GetCliData(char* cli) {
  // A null buffer is ignored. Otherwise the whole record, including the count byte, is copied, so
  // the buffer must hold kCliDataBytes.
  if (cli == nullptr) return;
  CopyFromStore([&](const Store& s) { std::memcpy(cli, s.cli_data.data(), kCliDataBytes); });
}

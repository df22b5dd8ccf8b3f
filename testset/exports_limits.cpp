// Exported judging limits of the measurements, and the GPRS settings.
//
// The limits belong to the library alone: no back end sees them, so their
// setters only check and store. The GPRS setters follow the rule of the
// other settings (checks, back end, store on 0) except where a comment says.
#include <array>
#include <cmath>
#include <initializer_list>

#include "backend.h"
#include "cdlib.h"
#include "export_support.h"
#include "settings_rules.h"
#include "store.h"

namespace cdlib {
namespace {

// Highest RxQual limit accepted; the lowest is 0.
constexpr int kMaxRxQual = 7;
// Highest value of each RxLev tolerance, checked on both arguments.
constexpr int kMaxRxLevTolerance = 63;
// Bound of the routing area code that GPRS_SetRacode checks before sending.
constexpr int kMaxRoutingAreaCode = 255;
// Bound of the routing area colour that GPRS_SetRacolour checks.
constexpr int kMaxRoutingAreaColour = 7;

// Both ends are inclusive: Within(7, 0, 7) and Within(0, 0, 7) are true, Within(8, 0, 7) is false.
bool Within(int value, int low, int high) { return value >= low && value <= high; }

template <typename Field>
int StoreLimit(Field field) {
  // Callers must have checked the value already: the field lambda only writes into the limits,
  // inside UpdateStore. No back end is called, and the guarded body returns TS_OK.
  return Guarded([&] {
    UpdateStore([&](Store& s) { field(s.limits); });
    return TS_OK;
  });
}

// The transmitter limits have no range of their own: any finite value is a
// limit. A NaN or an infinity is none (against it a reading passes or fails
// whatever it is), so it is refused as out of range and nothing is stored.
template <typename Field>
int StoreFiniteLimit(std::initializer_list<double> values, Field field) {
  // Every value is checked before any is stored. For {1.5, NaN}, neither value is kept and the old
  // pair stays.
  for (double v : values) {
    if (!std::isfinite(v)) return TS_ERR_OUT_OF_RANGE;
  }
  return StoreLimit(field);
}

int SetRxErrorLimit(RxQuantity quantity, double percent) {
  // After the percent check, the value goes into the rx_error slot indexed by the quantity's
  // underlying value.
  if (!IsPercent(percent)) return TS_ERR_OUT_OF_RANGE;
  return StoreLimit([&](Limits& l) { l.rx_error[static_cast<size_t>(quantity)] = percent; });
}

void GetRxErrorLimit(RxQuantity quantity, double* percent) {
  // Reads the slot that SetRxErrorLimit writes for the same quantity.
  CopyFromStore(
      [&](const Store& s) { Put(percent, s.limits.rx_error[static_cast<size_t>(quantity)]); });
}

// The two GPRS settings that keep the caller's value whatever the back end
// answered (the main program reads the value back after a refusal).
template <typename Send, typename Keep>
int SendAndStore(Send send, Keep keep) {
  return Guarded([&] {
    // The back end's answer is returned to the caller, but the store is updated either way, unlike
    // SendThenStore.
    const TestSetError result = send(ActiveBackend());
    UpdateStore(keep);
    return result;
  });
}

}  // namespace
}  // namespace cdlib

using namespace cdlib;

// ---- Transmitter limits -----------------------------------------------------

extern "C" CDLIB_API int SetTxPowerLimits(int group, double upper, double lower) {
  if (!Within(group, 0, kToleranceGroupCount - 1)) return TS_OK;
  // The upper and lower limits are stored as one pair, only after both are finite.
  return StoreFiniteLimit({upper, lower}, [&](Limits& l) { l.tx_power[group] = {upper, lower}; });
}

extern "C" CDLIB_API void GetTxPowerLimits(int group, double* upper, double* lower) {
  // A group outside the range leaves both outputs unwritten.
  if (!Within(group, 0, kToleranceGroupCount - 1)) return;
  CopyFromStore([&](const Store& s) {
    Put(upper, s.limits.tx_power[group].upper);
    Put(lower, s.limits.tx_power[group].lower);
  });
}

extern "C" CDLIB_API int SetRmsPhaseLimits(double degrees) {
  // Any finite angle is accepted, negative ones included.
  return StoreFiniteLimit({degrees}, [&](Limits& l) { l.rms_phase = degrees; });
}
extern "C" CDLIB_API void GetRmsPhaseLimits(double* degrees) {
  CopyFromStore([&](const Store& s) { Put(degrees, s.limits.rms_phase); });
}

extern "C" CDLIB_API int SetPeakPhaseLimits(double degrees) {
  return StoreFiniteLimit({degrees}, [&](Limits& l) { l.peak_phase = degrees; });
}
extern "C" CDLIB_API void GetPeakPhaseLimits(double* degrees) {
  CopyFromStore([&](const Store& s) { Put(degrees, s.limits.peak_phase); });
}

extern "C" CDLIB_API int SetTxTimingLimit(double bits) {
  // Any finite number of bits is accepted.
  return StoreFiniteLimit({bits}, [&](Limits& l) { l.timing = bits; });
}
extern "C" CDLIB_API void GetTxTimingLimit(double* bits) {
  CopyFromStore([&](const Store& s) { Put(bits, s.limits.timing); });
}

extern "C" CDLIB_API int SetTxFreqLimits(double ppm) {
  // Any finite ppm value is accepted.
  return StoreFiniteLimit({ppm}, [&](Limits& l) { l.freq_ppm = ppm; });
}
extern "C" CDLIB_API void GetTxFreqLimits(double* ppm) {
  CopyFromStore([&](const Store& s) { Put(ppm, s.limits.freq_ppm); });
}

// ---- Receiver limits --------------------------------------------------------

extern "C" CDLIB_API int SetRxber1Limits(double percent) {
  // Same path as the other receiver error limits: percent check, then the rx_error slot of the
  // quantity.
  return SetRxErrorLimit(RxQuantity::kRxber1, percent);
}
extern "C" CDLIB_API void GetRxber1Limits(double* percent) {
  GetRxErrorLimit(RxQuantity::kRxber1, percent);
}
extern "C" CDLIB_API int SetRxber2Limits(double percent) {
  return SetRxErrorLimit(RxQuantity::kRxber2, percent);
}
extern "C" CDLIB_API void GetRxber2Limits(double* percent) {
  GetRxErrorLimit(RxQuantity::kRxber2, percent);
}
extern "C" CDLIB_API int SetRxrber1bLimits(double percent) {
  return SetRxErrorLimit(RxQuantity::kRxrber1b, percent);
}
extern "C" CDLIB_API void GetRxrber1bLimits(double* percent) {
  GetRxErrorLimit(RxQuantity::kRxrber1b, percent);
}
extern "C" CDLIB_API int SetRxrber2Limits(double percent) {
  return SetRxErrorLimit(RxQuantity::kRxrber2, percent);
}
extern "C" CDLIB_API void GetRxrber2Limits(double* percent) {
  GetRxErrorLimit(RxQuantity::kRxrber2, percent);
}
extern "C" CDLIB_API int SetRxferLimits(double percent) {
  return SetRxErrorLimit(RxQuantity::kRxfer, percent);
}
extern "C" CDLIB_API void GetRxferLimits(double* percent) {
  GetRxErrorLimit(RxQuantity::kRxfer, percent);
}

extern "C" CDLIB_API int SetRxQualLimits(int limit) {
  // Limits 0 through 7 are accepted; 8 is refused and nothing is stored.
  if (!Within(limit, 0, kMaxRxQual)) return TS_ERR_OUT_OF_RANGE;
  return StoreLimit([&](Limits& l) { l.rx_qual = limit; });
}
extern "C" CDLIB_API void GetRxQualLimits(int* limit) {
  CopyFromStore([&](const Store& s) { Put(limit, s.limits.rx_qual); });
}

extern "C" CDLIB_API int SetRxLevLimits(int lowLevels, int otherLevels) {
  // If either tolerance is out of range, both are refused and neither is stored.
  if (!Within(lowLevels, 0, kMaxRxLevTolerance) || !Within(otherLevels, 0, kMaxRxLevTolerance)) {
    return TS_ERR_OUT_OF_RANGE;
  }
  return StoreLimit([&](Limits& l) {
    l.rx_lev_low_levels = lowLevels;
    l.rx_lev_other_levels = otherLevels;
  });
}
extern "C" CDLIB_API void GetRxLevLimits(int* lowLevels, int* otherLevels) {
  CopyFromStore([&](const Store& s) {
    Put(lowLevels, s.limits.rx_lev_low_levels);
    Put(otherLevels, s.limits.rx_lev_other_levels);
  });
}

// ---- GPRS settings ----------------------------------------------------------

extern "C" CDLIB_API int GPRS_SetEnableGprsNetwork(int on) {
  // The network flag is stored even when the back end refuses, and the back end's result is
  // returned.
  return SendAndStore([&](Backend& b) { return b.GprsSetEnableNetwork(on); },
                      [&](Store& s) { s.gprs.network = on; });
}
extern "C" CDLIB_API void GPRS_GetEnableGprsNetwork(int* on) {
  CopyFromStore([&](const Store& s) { Put(on, s.gprs.network); });
}

extern "C" CDLIB_API int GPRS_SetAttachTimeOut(int seconds) {
  // Kept in the library only: no back end call and no range check, so any int, negatives included,
  // is stored.
  return Guarded([&] {
    UpdateStore([&](Store& s) { s.gprs.attach_timeout = seconds; });
    return TS_OK;
  });
}
extern "C" CDLIB_API void GPRS_GetAttachTimeOut(int* seconds) {
  CopyFromStore([&](const Store& s) { Put(seconds, s.gprs.attach_timeout); });
}

extern "C" CDLIB_API int GPRS_SetCcs(int scheme) {
  // Like the network flag, the coding scheme is kept whatever the back end answered.
  return SendAndStore([&](Backend& b) { return b.GprsSetCodingScheme(scheme); },
                      [&](Store& s) { s.gprs.coding_scheme = scheme; });
}
extern "C" CDLIB_API void GPRS_GetCcs(int* scheme) {
  CopyFromStore([&](const Store& s) { Put(scheme, s.gprs.coding_scheme); });
}

extern "C" CDLIB_API int GPRS_SetRacode(int code) {
  // Codes 0 through 255 are accepted; 256 is refused before sending.
  if (!Within(code, 0, kMaxRoutingAreaCode)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.GprsSetRoutingAreaCode(code); },
                       [&](Store& s) { s.gprs.routing_area_code = code; });
}
extern "C" CDLIB_API void GPRS_GetRacode(int* code) {
  CopyFromStore([&](const Store& s) { Put(code, s.gprs.routing_area_code); });
}

extern "C" CDLIB_API int GPRS_SetRacolour(int colour) {
  if (!Within(colour, 0, kMaxRoutingAreaColour)) return TS_ERR_OUT_OF_RANGE;
  // The colour is stored only after the back end returned 0.
  return SendThenStore([&](Backend& b) { return b.GprsSetRoutingAreaColour(colour); },
                       [&](Store& s) { s.gprs.routing_area_colour = colour; });
}
extern "C" CDLIB_API void GPRS_GetRacolour(int* colour) {
  CopyFromStore([&](const Store& s) { Put(colour, s.gprs.routing_area_colour); });
}

extern "C" CDLIB_API int GPRS_SetTestMode(int mode) {
  // Not range-checked; stored only when the back end accepted it.
  return SendThenStore([&](Backend& b) { return b.GprsSetTestMode(mode); },
                       [&](Store& s) { s.gprs.test_mode = mode; });
}
extern "C" CDLIB_API void GPRS_GetTestMode(int* mode) {
  CopyFromStore([&](const Store& s) { Put(mode, s.gprs.test_mode); });
}

// Only 0 is refused: a negative count goes on to the test set as it is.
extern "C" CDLIB_API int GPRS_SetRxberSamples(int count) {
  if (count == 0) return TS_ERR_OUT_OF_RANGE;
  // The count is stored only once the back end returns 0.
  return SendThenStore([&](Backend& b) { return b.GprsSetRxberSamples(count); },
                       [&](Store& s) { s.gprs.ber_samples = count; });
}
extern "C" CDLIB_API void GPRS_GetRxberSamples(int* count) {
  CopyFromStore([&](const Store& s) { Put(count, s.gprs.ber_samples); });
}

extern "C" CDLIB_API int GPRS_SetRxblerSamples(int count) {
  if (count == 0) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.GprsSetRxblerSamples(count); },
                       [&](Store& s) { s.gprs.bler_samples = count; });
}
extern "C" CDLIB_API void GPRS_GetRxblerSamples(int* count) {
  CopyFromStore([&](const Store& s) { Put(count, s.gprs.bler_samples); });
}

extern "C" CDLIB_API int GPRS_SetRxberLimits(double percent) {
  // The percent check comes first; the limit is then kept in the library only, for judging the
  // GPRS BER.
  if (!IsPercent(percent)) return TS_ERR_OUT_OF_RANGE;
  return Guarded([&] {
    UpdateStore([&](Store& s) { s.gprs.ber_limit = percent; });
    return TS_OK;
  });
}
extern "C" CDLIB_API void GPRS_GetRxberLimits(double* percent) {
  CopyFromStore([&](const Store& s) { Put(percent, s.gprs.ber_limit); });
}

extern "C" CDLIB_API int GPRS_SetRxblerLimits(double percent) {
  // Like the BER limit: checked as a percent, never sent to the back end.
  if (!IsPercent(percent)) return TS_ERR_OUT_OF_RANGE;
  return Guarded([&] {
    UpdateStore([&](Store& s) { s.gprs.bler_limit = percent; });
    return TS_OK;
  });
}
extern "C" CDLIB_API void GPRS_GetRxblerLimits(double* percent) {
  CopyFromStore([&](const Store& s) { Put(percent, s.gprs.bler_limit); });
}

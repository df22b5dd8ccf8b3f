// The settings store: every value the library keeps for the test set, shared
// by all back ends and kept for the life of the library (closing, reopening
// and switching the simulation keep every value). The exported Set
// operations write it once their back end accepted a value; the Get
// operations copy from it; the back ends read it for the values they send.
//
// Contents: the system type with one CellSettings record per GsmSystemType
// and the working copy of the current record's values; the RF generator and
// the cable offsets; traffic-channel modes; cell identity and access; the
// measurement sample and burst counts; time-outs; the extended signalling
// settings of the test head; the judging limits; the GPRS settings; and what
// the last registration reported of the mobile's power class.
//
// NOTES ON SHARING THE STORE BETWEEN THREADS
//
// Writers are the caller's thread (one at a time) and, for a few values, the
// library's own threads: the head's reader thread (offsets in use, mobile
// class, acknowledged codec, the IMSI a mobile registered with) and the
// registration and GPRS timers (LAC, BCC, routing area code). Readers are all
// of them: a reader thread building a follow-up command, the level-settling
// thread restarting measurements, a timer sending the next LAC.
//
// Every access goes through one lock that is held only while values are
// copied in or out:
//  1. ReadStore() copies the whole store (under 1 KB) and returns the copy;
//     a reader sees one consistent state, never the BCCH of one system type
//     with the TCH of another.
//  2. ReadStoreWith(fn) and UpdateStore(fn) run `fn` on the store under the
//     lock, for one field or a read-modify-write (a counter bump).
//  3. The lock is a leaf: `fn` never calls a back end, waits, traces or takes
//     another lock, so no thread can deadlock on it and the reader thread is
//     never held up behind a transaction.
//  4. A check and the store that follows it are two steps: between them
//     another thread may change a value. Only the caller's thread changes
//     the settings that the checks read, so this is harmless.
// Counters that a thread bumps and then sends (LAC and BCC of the
// registration timer) are bumped in one UpdateStore; CounterMutex
// (frame.h) still orders whole bump-and-send sequences.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace cdlib {

// GsmSystemType: 0 GSM 900, 1 DCS 1800, 2 PCS 1900, 3 900/1800, 4 900/1900,
// 5 GSM 850, 6 850/1900.
inline constexpr int kSystemTypeCount = 7;

inline bool IsSystemType(int type) { return type >= 0 && type < kSystemTypeCount; }

struct CellSettings {
  int bcch_arfcn = 0;
  int tch_arfcn = 0;
  int tch_timeslot = 0;
  int ms_power_level = 0;
  int ms_rach_power_level = 0;
};

// What the last registration reported of the mobile (phase 2, class 2 until
// one reports otherwise).
struct MobileClass {
  int power_class = 2;
  int power_class_low = 2;
  int power_class_high = 2;
  int revision = 2;
};

// TxPowerLimitGroup: the tolerances of one group of power levels.
struct ToleranceGroup {
  double upper = 0;  // dB
  double lower = 0;  // dB, negative
};
inline constexpr int kToleranceGroupCount = 4;

// The two cable-offset bands: low GSM 900 and GSM 850 channels, high DCS 1800
// and PCS 1900 channels (ARFCN 512-885).
enum class RfBand { kLow, kHigh };

// Cable offsets in 0.1 dB: input is the path from the mobile into the test
// set, output the path from the test set to the mobile.
struct CableOffsets {
  int input = 0;
  int output = 0;
};

// The five receiver error-rate quantities, in the order the head sends their
// sample counts.
enum class RxQuantity { kRxber1, kRxber2, kRxrber1b, kRxrber2, kRxfer };
inline constexpr size_t kRxQuantityCount = 5;

// The three transmitter quantities averaged over bursts.
enum class TxBurstQuantity { kFreq, kRmsPhase, kPeakPhase };
inline constexpr size_t kTxBurstQuantityCount = 3;

// The extended signalling settings of the test head that hold one int.
enum class ExtendedSetting {
  kSio,
  kMoCallAlert,
  kBcchAgcOpen,
  kNeighbourCellUserDefined,
  kRrcMode,
  kCellId,
  kRejectRachMode,
  kRejectRachWait,
};
inline constexpr size_t kExtendedSettingCount = 8;

// IMSI store: at most 19 characters and the terminating NUL.
inline constexpr size_t kImsiBytes = 20;
// CliData: byte 0 the count n (at most 22) of the bytes that follow.
inline constexpr size_t kCliDataBytes = 23;
inline constexpr size_t kCliDataMaxCount = kCliDataBytes - 1;

// The authentication values at load. They are those of a test network (the
// test set plays the network), not secrets; the main program normally sets
// both. The simulated mobile answers the default challenge with
// kDefaultAuthentResponse, so a simulated registration passes until another
// response is expected.
inline constexpr std::array<uint32_t, 4> kDefaultAuthentChallenge = {0x0123'4567u, 0x89AB'CDEFu,
                                                                     0xFEDC'BA98u, 0x7654'3210u};
inline constexpr uint32_t kDefaultAuthentResponse = 0x5A3C'96E1u;

// Judging limits of the measurements.
struct Limits {
  std::array<ToleranceGroup, kToleranceGroupCount> tx_power{{{2, -2}, {3, -3}, {4, -4}, {5, -5}}};
  double rms_phase = 5.0;    // degrees
  double peak_phase = 20.0;  // degrees
  double timing = 1.0;       // bits
  double freq_ppm = 0.1;     // ppm of the carrier
  // Percent, by RxQuantity.
  std::array<double, kRxQuantityCount> rx_error{0.41, 2.439, 0.41, 2.439, 0.2};
  int rx_qual = 0;              // 0-7
  int rx_lev_low_levels = 4;    // dB, generator below -70.0 dBm
  int rx_lev_other_levels = 6;  // dB
};

struct GprsSettings {
  int network = 1;          // GPRS broadcast by the cell
  int attach_timeout = 30;  // s
  int coding_scheme = 0;
  int routing_area_code = 0;    // 0-255
  int routing_area_colour = 0;  // 0-7
  int test_mode = 2;            // 0 A, 1 B, 2 Auto
  int ber_samples = 20000;
  int bler_samples = 400;
  double ber_limit = 0.02;   // percent
  double bler_limit = 10.0;  // percent
};

struct Store {
  // ---- Cell and channel, per system type ----
  int system_type = 0;
  std::array<CellSettings, kSystemTypeCount> cells;
  // The current record's values as the back ends use them.
  CellSettings working;
  MobileClass mobile;

  // ---- Mobile, generator and offsets ----
  int timing_advance = 0;
  int rf_gen_level = -800;                   // 0.1 dBm
  std::array<CableOffsets, 2> band_offsets;  // by RfBand
  CableOffsets offsets_in_use;               // of the current channel's band, kept by the back ends
  int modulation = 1;

  // ---- Traffic-channel modes ----
  int tch_mode = 0;  // TchMode: 0 talkback, 1 BER, 2 RBER loopback, 3 silence, 4 test sound
  int efr_codec_requested = 0;
  int efr_codec_active = 0;  // the codec the test set last acknowledged
  int enquiry_mode = 0;

  // ---- Cell identity and access ----
  int lac = 0;
  int bcc = 1;
  int ncc = 1;
  int broadcast_mnc3 = 0;
  int mnc = 1;
  int mcc = 1;
  int tch_tsc = 5;
  int cell_barred = 0;
  int min_level_for_access = 0;  // 0.1 dBm; 0: none set yet
  int imsi_attach = 1;
  std::array<char, kImsiBytes> imsi{};  // NUL-terminated
  int authent_check = 1;
  std::array<uint32_t, 4> authent_challenge = kDefaultAuthentChallenge;
  uint32_t authent_response = kDefaultAuthentResponse;

  // ---- Measurement settings and time-outs ----
  std::array<int, kRxQuantityCount> rx_samples{45500, 8200, 33000, 8200, 500};
  std::array<int, kTxBurstQuantityCount> tx_bursts{20, 20, 20};
  int tx_meas_mode = 0;
  int registration_timeout = 30;  // s
  int protocol_timeout = 20;      // s

  // ---- Extended signalling of the test head ----
  int extensions_enabled = 0;
  std::array<int, kExtendedSettingCount> extended{0, 1, 0, 0, 0, 1, 0, 4};
  int use_clear_from_land_cause = 0;
  std::array<uint8_t, kCliDataBytes> cli_data{};

  Limits limits;
  GprsSettings gprs;

  Store();
  CellSettings& current_cell() { return cells[system_type]; }
  const CellSettings& current_cell() const { return cells[system_type]; }
  CableOffsets& offsets(RfBand band) { return band_offsets[static_cast<size_t>(band)]; }
  const CableOffsets& offsets(RfBand band) const { return band_offsets[static_cast<size_t>(band)]; }
  int& extended_value(ExtendedSetting which) { return extended[static_cast<size_t>(which)]; }
  int extended_value(ExtendedSetting which) const { return extended[static_cast<size_t>(which)]; }
  int& rx_sample_count(RxQuantity which) { return rx_samples[static_cast<size_t>(which)]; }
  int rx_sample_count(RxQuantity which) const { return rx_samples[static_cast<size_t>(which)]; }
  int& tx_burst_count(TxBurstQuantity which) { return tx_bursts[static_cast<size_t>(which)]; }
  int tx_burst_count(TxBurstQuantity which) const { return tx_bursts[static_cast<size_t>(which)]; }
};

namespace store_internal {
std::mutex& Lock();
Store& Data();
}  // namespace store_internal

// A consistent copy of the whole store.
Store ReadStore();

// Runs fn(const Store&) under the lock and returns its result by value (no
// reference may leave the lock).
template <typename Fn>
auto ReadStoreWith(Fn&& fn) {
  std::lock_guard<std::mutex> hold(store_internal::Lock());
  const Store& store = store_internal::Data();
  return fn(store);
}

// Runs fn(Store&) under the lock and returns its result by value.
template <typename Fn>
auto UpdateStore(Fn&& fn) {
  std::lock_guard<std::mutex> hold(store_internal::Lock());
  return fn(store_internal::Data());
}

// Puts every value back to its value at load (tests).
void ResetStore();

}  // namespace cdlib

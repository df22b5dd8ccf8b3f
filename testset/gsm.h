// GSM arithmetic shared by the operations and all back ends: the mobile's
// power-control levels by band, class and revision, the nominal power of a
// level, the transmitter-power tolerance group, dBm to RxLev, and the
// carrier frequencies of an ARFCN (3GPP TS 45.005 channel numbering,
// TS 45.008 RXLEV mapping).
//
// The functions taking a GsmContext are pure; the ones without read the
// settings store (store.h).
#pragma once

#include <cstdint>

#include "store.h"

namespace cdlib {

enum class Band { kGsm900, kDcs1800, kPcs1900, kGsm850 };

// What the arithmetic reads from the library's state.
struct GsmContext {
  int system_type = 0;
  int bcch_arfcn = 62;
  int tch_arfcn = 1;
  MobileClass mobile;
};
GsmContext CurrentGsmContext();
GsmContext GsmContextOf(const Store& store);

struct PowerLevelRange {
  Band band = Band::kGsm900;
  int power_class = 0;
  int highest = 0;  // the level of highest power (lowest number)
  int lowest = 0;   // the level of lowest power (highest number)
};

// 512 <= arfcn <= 885.
bool IsHighBandArfcn(int arfcn);

// Band, class and level range of the working TCH (use_tch) or BCCH channel.
PowerLevelRange MobilePowerLevelRange(const GsmContext& context, bool use_tch);
// Whether `level` lies in the range; a range that wraps through 29-31 to 0
// (DCS and PCS class 3) is handled.
bool IsLegalPowerLevel(const GsmContext& context, int level, bool use_tch);
// The TxPowerLimitGroup (0-3) of `level`: 0 at the highest-power level; GSM
// 900/850 16-19 -> 3, else 1; DCS/PCS 9-13 -> 2, 14-15 -> 3, else 1.
int TxPowerToleranceGroup(const GsmContext& context, int level, bool at_tch);
// The group's tolerances from the store, with at_tch == 1 choosing the TCH.
void TxPowerUpperTolerance(int level, int at_tch, double* tolerance);
void TxPowerLowerTolerance(int level, int at_tch, double* tolerance);

// Nominal output power (dBm) of a power-control level in the band that
// `system_type` uses for `arfcn`. False, with nothing written, for a level
// outside 0-31 or a system type outside 0-6.
bool PowerLevelToDbm(int system_type, int level, int arfcn, double* dbm);

// 0.1 dBm -> RxLev 0-63 (RxLev limits and simulated readings).
int TenthsDbmToRxLev(int tenths_dbm);
// 0.1 dBm -> RxLev 0-63 for the minimum access level.
int MinLevelToRxLev(int tenths_dbm);

// Carrier frequencies in Hz; 0 for a system type outside 0-6.
int32_t ArfcnToDownlinkHz(int system_type, int arfcn);
int32_t ArfcnToUplinkHz(int system_type, int arfcn);

}  // namespace cdlib

// The range checks of every settings export: one table drives each setter
// below its range, at its lowest and highest value and above it, per system
// type and test-set type where the ranges differ, against back ends that
// accept everything; after each call the getter must show the new value, or
// the old one when the check refused it (and then no back end was called).
#include <cfloat>
#include <cmath>
#include <string>

#include "cdlib.h"
#include "gsm.h"
#include "gtest/gtest.h"
#include "settings_fixture.h"
#include "settings_rules.h"

namespace cdlib {
namespace {

// One setter and the getter that shows what it stored.
struct Setter {
  // Printed in each row's trace, so a failing row shows which export and which argument it
  // exercised.
  const char* name;
  int (*set)(double value);
  // Returns the stored value as a double for comparison with Row::value. Wrappers that pass
  // nullptr for an unwanted out parameter read just one half of a pair.
  double (*get)();
};

// Reads the system type now in the store, for getters that keep a value per system type. The
// getter's result is ignored, so the type reads as 0 if the out parameter is left alone.
int Current() {
  int type = 0;
  GetSystemType(&type);
  return type;
}

// Reads the per-system-type value for whichever type the row just selected, so the check sees the
// record the setter wrote to; -99999 marks an untouched out parameter.
template <void (*Get)(int, int*)>
double RangeRecordOf() {
  int v = -99999;
  Get(Current(), &v);
  return v;
}
// Both truncate toward zero: I(124.0) is 124 and I(-0.5) is 0.
int I(double v) { return static_cast<int>(v); }
unsigned U(double v) { return static_cast<unsigned>(v); }

const Setter kBcch{"SetBcchArfcn", [](double v) { return SetBcchArfcn(I(v)); },
                   RangeRecordOf<GetBcchArfcn>};
// Varies the ARFCN with timeslot 2 held fixed; the timeslot's own range is tested through
// kTimeslot.
const Setter kTch{"SetTchArfcn", [](double v) { return SetTchArfcn(I(v), 2); },
                  RangeRecordOf<GetTchArfcn>};
// Runs the same ARFCN checks through SetTchTn and reads them back with GetTchArfcn, so both
// exports must agree on which channels each test set allows.
const Setter kTchTn{"SetTchTn", [](double v) { return SetTchTn(I(v), 2); }, RangeRecordOf<GetTchArfcn>};
// Holds ARFCN 30, which lies in 0-124 and so passes on both kinds of test set, and varies the
// timeslot, read back with GetTchTn.
const Setter kTimeslot{"SetTchArfcn timeslot", [](double v) { return SetTchArfcn(30, I(v)); },
                       RangeRecordOf<GetTchTn>};
const Setter kMsPower{"SetMsPower", [](double v) { return SetMsPower(I(v)); },
                      RangeRecordOf<GetMsPower>};
const Setter kRachPower{"SetMsRachPower", [](double v) { return SetMsRachPower(I(v)); },
                        RangeRecordOf<GetMsRachPower>};
const Setter kTiming{"SetMsTiming", [](double v) { return SetMsTiming(I(v)); }, IntOf<GetMsTiming>};
const Setter kRfgen{"SetRfgenLevel", [](double v) { return SetRfgenLevel(I(v)); },
                    IntOf<GetRfgenLevel>};
// Passes the value as both arguments but reads only the low band's second out parameter, so one
// read stands for the pair.
const Setter kRfOffset{"SetRfOffset", [](double v) { return SetRfOffset(I(v), I(v)); },
                       [] {
                         int lo = 0;
                         GetLoBandRfOffset(nullptr, &lo);
                         return static_cast<double>(lo);
                       }};
// Varies the low band's input offset with the output held at 0, read back from the first out
// parameter.
const Setter kLoInput{"SetLoBandRfOffset input",
                      [](double v) { return SetLoBandRfOffset(I(v), 0); },
                      [] {
                        int in = 0;
                        GetLoBandRfOffset(&in, nullptr);
                        return static_cast<double>(in);
                      }};
// Varies the high band's output offset with the input held at 0, read back from the second out
// parameter.
const Setter kHiOutput{"SetHiBandRfOffset output",
                       [](double v) { return SetHiBandRfOffset(0, I(v)); },
                       [] {
                         int out = 0;
                         GetHiBandRfOffset(nullptr, &out);
                         return static_cast<double>(out);
                       }};
const Setter kLac{"SetLac", [](double v) { return SetLac(I(v)); },
                  [] {
                    // Starts at 0 rather than at the sentinel, so an untouched out parameter reads
                    // as 0; kBcc below does the same.
                    int v = 0;
                    GetLac(&v);
                    return static_cast<double>(v);
                  }};
const Setter kBcc{"SetBcc", [](double v) { return SetBcc(I(v)); },
                  [] {
                    int v = 0;
                    GetBcc(&v);
                    return static_cast<double>(v);
                  }};
const Setter kNcc{"SetNcc", [](double v) { return SetNcc(I(v)); }, IntOf<GetNcc>};
const Setter kMnc{"SetMnc", [](double v) { return SetMnc(I(v)); }, IntOf<GetMnc>};
const Setter kMcc{"SetMcc", [](double v) { return SetMcc(I(v)); }, IntOf<GetMcc>};
const Setter kTsc{"SetTchTsc", [](double v) { return SetTchTsc(I(v)); }, IntOf<GetTchTsc>};
const Setter kMinLevel{"SetMinLevelForAccess", [](double v) { return SetMinLevelForAccess(I(v)); },
                       IntOf<GetMinLevelForAccess>};
const Setter kBer1{"SetRxber1Samples", [](double v) { return SetRxber1Samples(U(v)); },
                   IntOf<GetRxber1Samples>};
const Setter kBer2{"SetRxber2Samples", [](double v) { return SetRxber2Samples(U(v)); },
                   IntOf<GetRxber2Samples>};
const Setter kRber1b{"SetRxrber1bSamples", [](double v) { return SetRxrber1bSamples(U(v)); },
                     IntOf<GetRxrber1bSamples>};
const Setter kRber2{"SetRxrber2Samples", [](double v) { return SetRxrber2Samples(U(v)); },
                    IntOf<GetRxrber2Samples>};
const Setter kFer{"SetRxferSamples", [](double v) { return SetRxferSamples(U(v)); },
                  IntOf<GetRxferSamples>};
const Setter kFreqBursts{"SetTxFreqBursts", [](double v) { return SetTxFreqBursts(I(v)); },
                         IntOf<GetTxFreqBursts>};
const Setter kRmsBursts{"SetTxRmsPhaseBursts", [](double v) { return SetTxRmsPhaseBursts(I(v)); },
                        IntOf<GetTxRmsPhaseBursts>};
const Setter kPeakBursts{"SetTxPeakPhaseBursts",
                         [](double v) { return SetTxPeakPhaseBursts(I(v)); },
                         IntOf<GetTxPeakPhaseBursts>};
const Setter kRejectWait{"SetRejectRachWait", [](double v) { return SetRejectRachWait(I(v)); },
                         IntOf<GetRejectRachWait>};
const Setter kBer1Limit{"SetRxber1Limits", [](double v) { return SetRxber1Limits(v); },
                        DoubleOf<GetRxber1Limits>};
const Setter kBer2Limit{"SetRxber2Limits", [](double v) { return SetRxber2Limits(v); },
                        DoubleOf<GetRxber2Limits>};
const Setter kRber1bLimit{"SetRxrber1bLimits", [](double v) { return SetRxrber1bLimits(v); },
                          DoubleOf<GetRxrber1bLimits>};
const Setter kRber2Limit{"SetRxrber2Limits", [](double v) { return SetRxrber2Limits(v); },
                         DoubleOf<GetRxrber2Limits>};
const Setter kFerLimit{"SetRxferLimits", [](double v) { return SetRxferLimits(v); },
                       DoubleOf<GetRxferLimits>};
const Setter kRxQualLimit{"SetRxQualLimits", [](double v) { return SetRxQualLimits(I(v)); },
                          IntOf<GetRxQualLimits>};
// Varies the first RxLev tolerance with the second held at 6. kRxLevOther holds the first at 4 and
// varies the second. Both read back through GetRxLevLimits with nullptr for the other half.
const Setter kRxLevLow{"SetRxLevLimits low", [](double v) { return SetRxLevLimits(I(v), 6); },
                       [] {
                         int low = 0;
                         GetRxLevLimits(&low, nullptr);
                         return static_cast<double>(low);
                       }};
const Setter kRxLevOther{"SetRxLevLimits other", [](double v) { return SetRxLevLimits(4, I(v)); },
                         [] {
                           int other = 0;
                           GetRxLevLimits(nullptr, &other);
                           return static_cast<double>(other);
                         }};
const Setter kFreqLimit{"SetTxFreqLimits", [](double v) { return SetTxFreqLimits(v); },
                        DoubleOf<GetTxFreqLimits>};
const Setter kTimingLimit{"SetTxTimingLimit", [](double v) { return SetTxTimingLimit(v); },
                          DoubleOf<GetTxTimingLimit>};
const Setter kRmsLimit{"SetRmsPhaseLimits", [](double v) { return SetRmsPhaseLimits(v); },
                       DoubleOf<GetRmsPhaseLimits>};
const Setter kPeakLimit{"SetPeakPhaseLimits", [](double v) { return SetPeakPhaseLimits(v); },
                        DoubleOf<GetPeakPhaseLimits>};
// Varies the upper transmitter power limit with the lower held at -4, using the same first
// argument 2 in both the set and the get. kPowerLower mirrors this with the upper held at 4.
const Setter kPowerUpper{"SetTxPowerLimits upper",
                         [](double v) { return SetTxPowerLimits(2, v, -4); },
                         [] {
                           double upper = 0;
                           GetTxPowerLimits(2, &upper, nullptr);
                           return upper;
                         }};
const Setter kPowerLower{"SetTxPowerLimits lower",
                         [](double v) { return SetTxPowerLimits(2, 4, v); },
                         [] {
                           double lower = 0;
                           GetTxPowerLimits(2, nullptr, &lower);
                           return lower;
                         }};
const Setter kRacode{"GPRS_SetRacode", [](double v) { return GPRS_SetRacode(I(v)); },
                     IntOf<GPRS_GetRacode>};
const Setter kRacolour{"GPRS_SetRacolour", [](double v) { return GPRS_SetRacolour(I(v)); },
                       IntOf<GPRS_GetRacolour>};
const Setter kGprsBer{"GPRS_SetRxberSamples", [](double v) { return GPRS_SetRxberSamples(I(v)); },
                      IntOf<GPRS_GetRxberSamples>};
const Setter kGprsBler{"GPRS_SetRxblerSamples",
                       [](double v) { return GPRS_SetRxblerSamples(I(v)); },
                       IntOf<GPRS_GetRxblerSamples>};
const Setter kGprsBerLimit{"GPRS_SetRxberLimits", [](double v) { return GPRS_SetRxberLimits(v); },
                           DoubleOf<GPRS_GetRxberLimits>};
const Setter kGprsBlerLimit{"GPRS_SetRxblerLimits",
                            [](double v) { return GPRS_SetRxblerLimits(v); },
                            DoubleOf<GPRS_GetRxblerLimits>};

// Row: setter, system type, test-set type, value, expected result.
struct Row {
  const Setter* setter;
  // Passed to SetSystemType before the call; it picks the per-type range where a setter has one.
  int system_type;
  // Passed to SetTestSetType; the table uses 0 for the head and 1 for a text-command set.
  int test_set;
  double value;
  // What the setter must return. kOk also means the getter must then read back value exactly.
  int code;
};
// Short names keep each table row on one line.
constexpr int kOk = TS_OK;
constexpr int kRange = TS_ERR_OUT_OF_RANGE;
constexpr int kPower = TS_ERR_ILLEGAL_POWER_LEVEL;

// Each row runs against a freshly prepared store, so rows don't depend on each other and can be
// added in any order. Pairs such as 124/125 or 180000/180001 sit on either side of a bound. NaN
// and the infinities must be refused by every floating setter, including the transmitter limits
// that accept any finite value. An integer row's value must survive truncation unchanged:
// 4294967295.0 exercises the unsigned top of the FER count.
const Row kRows[] = {
    // BCCH: 1-124, 128-251, 512-885, the same for every system type.
    {&kBcch, 0, 0, 0, kRange},
    {&kBcch, 0, 0, 1, kOk},
    {&kBcch, 0, 0, 124, kOk},
    {&kBcch, 0, 0, 125, kRange},
    {&kBcch, 0, 0, 127, kRange},
    {&kBcch, 5, 0, 128, kOk},
    {&kBcch, 5, 0, 251, kOk},
    {&kBcch, 5, 0, 252, kRange},
    {&kBcch, 1, 0, 511, kRange},
    {&kBcch, 1, 0, 512, kOk},
    {&kBcch, 2, 0, 885, kOk},
    {&kBcch, 2, 0, 886, kRange},
    {&kBcch, 0, 1, 130, kOk},
    // TCH on the test head: 0-124, 128-251, 512-885, 955-1023.
    {&kTch, 0, 0, -1, kRange},
    {&kTch, 0, 0, 0, kOk},
    {&kTch, 0, 0, 124, kOk},
    {&kTch, 0, 0, 125, kRange},
    {&kTch, 0, 0, 127, kRange},
    {&kTch, 0, 0, 128, kOk},
    {&kTch, 0, 0, 130, kOk},
    {&kTch, 0, 0, 251, kOk},
    {&kTch, 0, 0, 252, kRange},
    {&kTch, 1, 0, 511, kRange},
    {&kTch, 1, 0, 512, kOk},
    {&kTch, 1, 0, 885, kOk},
    {&kTch, 1, 0, 886, kRange},
    {&kTch, 0, 0, 954, kRange},
    {&kTch, 0, 0, 955, kOk},
    {&kTch, 0, 0, 974, kOk},
    {&kTch, 0, 0, 975, kOk},
    {&kTch, 0, 0, 1023, kOk},
    {&kTch, 0, 0, 1024, kRange},
    // ... and on a text-command set: no 128-251, no 955-974.
    {&kTch, 0, 1, 0, kOk},
    {&kTch, 0, 1, 128, kRange},
    {&kTch, 0, 1, 130, kRange},
    {&kTch, 0, 1, 251, kRange},
    {&kTch, 0, 1, 955, kRange},
    {&kTch, 0, 1, 974, kRange},
    {&kTch, 0, 1, 975, kOk},
    {&kTch, 1, 1, 885, kOk},
    {&kTchTn, 0, 0, 130, kOk},
    {&kTchTn, 0, 1, 130, kRange},
    {&kTimeslot, 0, 0, -1, kRange},
    {&kTimeslot, 0, 0, 0, kOk},
    {&kTimeslot, 0, 0, 7, kOk},
    {&kTimeslot, 0, 0, 8, kRange},
    // MS power by system type (60): 0 and 5: 0-19; 1: 0-15, 29-31; 2: 0-15,
    // 30-31; 3: 0-19, 29-31; 4 and 6: 0-19, 30-31.
    {&kMsPower, 0, 0, 0, kOk},
    {&kMsPower, 0, 0, 19, kOk},
    {&kMsPower, 0, 0, 20, kPower},
    {&kMsPower, 0, 0, 29, kPower},
    {&kMsPower, 0, 0, 31, kPower},
    {&kMsPower, 5, 0, 19, kOk},
    {&kMsPower, 5, 0, 20, kPower},
    {&kMsPower, 5, 0, 30, kPower},
    {&kMsPower, 1, 0, 0, kOk},
    {&kMsPower, 1, 0, 15, kOk},
    {&kMsPower, 1, 0, 16, kPower},
    {&kMsPower, 1, 0, 28, kPower},
    {&kMsPower, 1, 0, 29, kOk},
    {&kMsPower, 1, 0, 30, kOk},
    {&kMsPower, 1, 0, 31, kOk},
    {&kMsPower, 1, 0, 32, kPower},
    {&kMsPower, 2, 0, 15, kOk},
    {&kMsPower, 2, 0, 16, kPower},
    {&kMsPower, 2, 0, 29, kPower},
    {&kMsPower, 2, 0, 30, kOk},
    {&kMsPower, 2, 0, 31, kOk},
    {&kMsPower, 2, 0, 32, kPower},
    {&kMsPower, 3, 0, 19, kOk},
    {&kMsPower, 3, 0, 20, kPower},
    {&kMsPower, 3, 0, 28, kPower},
    {&kMsPower, 3, 0, 29, kOk},
    {&kMsPower, 3, 0, 31, kOk},
    {&kMsPower, 4, 0, 19, kOk},
    {&kMsPower, 4, 0, 29, kPower},
    {&kMsPower, 4, 0, 30, kOk},
    {&kMsPower, 6, 0, 20, kPower},
    {&kMsPower, 6, 0, 29, kPower},
    {&kMsPower, 6, 0, 31, kOk},
    {&kMsPower, 6, 0, 32, kPower},
    {&kRachPower, 0, 0, 19, kOk},
    {&kRachPower, 0, 0, 20, kPower},
    {&kRachPower, 1, 0, 29, kOk},
    {&kRachPower, 2, 0, 29, kPower},
    {&kRachPower, 2, 0, 30, kOk},
    {&kRachPower, 5, 0, 0, kOk},
    // Timing advance 0-63.
    {&kTiming, 0, 0, -1, kRange},
    {&kTiming, 0, 0, 0, kOk},
    {&kTiming, 0, 0, 63, kOk},
    {&kTiming, 0, 0, 64, kRange},
    // Generator -1200 to -400 (offsets 0).
    {&kRfgen, 0, 0, -1201, kRange},
    {&kRfgen, 0, 0, -1200, kOk},
    {&kRfgen, 3, 0, -400, kOk},
    {&kRfgen, 1, 0, -399, kRange},
    // Cable offsets: -500 to 200 with the head, -400 to 200 with a text set.
    {&kRfOffset, 0, 0, -501, kRange},
    {&kRfOffset, 0, 0, -500, kOk},
    {&kRfOffset, 0, 0, 200, kOk},
    {&kRfOffset, 0, 0, 201, kRange},
    {&kRfOffset, 0, 1, -401, kRange},
    {&kRfOffset, 0, 1, -400, kOk},
    {&kRfOffset, 0, 1, 200, kOk},
    {&kRfOffset, 0, 1, 201, kRange},
    {&kLoInput, 0, 0, -501, kRange},
    {&kLoInput, 0, 0, -500, kOk},
    {&kLoInput, 0, 0, 200, kOk},
    {&kLoInput, 0, 0, 201, kRange},
    {&kLoInput, 0, 1, -401, kRange},
    {&kLoInput, 0, 1, -400, kOk},
    {&kHiOutput, 1, 0, -501, kRange},
    {&kHiOutput, 1, 0, -400, kOk},
    {&kHiOutput, 1, 0, 200, kOk},
    {&kHiOutput, 1, 0, 201, kRange},
    {&kHiOutput, 1, 1, -401, kRange},
    {&kHiOutput, 1, 1, 200, kOk},
    // Cell identity.
    {&kLac, 0, 0, -1, kRange},
    {&kLac, 0, 0, 0, kOk},
    {&kLac, 0, 0, 65535, kOk},
    {&kLac, 0, 0, 65536, kRange},
    {&kBcc, 0, 0, -1, kRange},
    {&kBcc, 0, 0, 0, kOk},
    {&kBcc, 0, 0, 7, kOk},
    {&kBcc, 0, 0, 8, kRange},
    {&kNcc, 0, 0, -1, kRange},
    {&kNcc, 0, 0, 0, kOk},
    {&kNcc, 0, 0, 7, kOk},
    {&kNcc, 0, 0, 8, kRange},
    {&kTsc, 0, 0, -1, kRange},
    {&kTsc, 0, 0, 0, kOk},
    {&kTsc, 0, 0, 7, kOk},
    {&kTsc, 0, 0, 8, kRange},
    {&kMnc, 0, 0, -1, kRange},
    {&kMnc, 0, 0, 0, kOk},
    {&kMnc, 0, 0, 99, kOk},
    {&kMnc, 0, 0, 100, kRange},
    {&kMnc, 0, 0, 150, kRange},
    {&kMnc, 0, 1, 150, kRange},
    {&kMcc, 0, 0, -1, kRange},
    {&kMcc, 0, 0, 0, kOk},
    {&kMcc, 0, 0, 999, kOk},
    {&kMcc, 0, 0, 1000, kRange},
    {&kMinLevel, 0, 0, -1110, kRange},
    {&kMinLevel, 0, 0, -1109, kOk},
    {&kMinLevel, 0, 0, -470, kOk},
    {&kMinLevel, 0, 0, -469, kRange},
    // Sample and burst counts.
    {&kBer1, 0, 0, 0, kRange},
    {&kBer1, 0, 0, 1, kOk},
    {&kBer1, 0, 0, 32760000, kOk},
    {&kBer1, 0, 0, 32760001, kRange},
    {&kBer2, 0, 0, 0, kRange},
    {&kBer2, 0, 0, 1, kOk},
    {&kBer2, 0, 0, 14040000, kOk},
    {&kBer2, 0, 0, 14040001, kRange},
    {&kRber1b, 0, 0, 0, kRange},
    {&kRber1b, 0, 0, 1, kOk},
    {&kRber1b, 0, 0, 23760000, kOk},
    {&kRber1b, 0, 0, 23760001, kRange},
    {&kRber2, 0, 0, 0, kRange},
    {&kRber2, 0, 0, 1, kOk},
    {&kRber2, 0, 0, 14040000, kOk},
    {&kRber2, 0, 0, 14040001, kRange},
    {&kFer, 0, 0, 0, kRange},
    {&kFer, 0, 0, 1, kOk},
    {&kFer, 0, 0, 180000, kOk},
    {&kFer, 0, 0, 180001, kRange},
    {&kFer, 0, 0, 4294967295.0, kRange},
    {&kFreqBursts, 0, 0, 0, kRange},
    {&kFreqBursts, 0, 0, 1, kOk},
    {&kFreqBursts, 0, 0, 255, kOk},
    {&kFreqBursts, 0, 0, 256, kRange},
    {&kRmsBursts, 0, 0, 0, kRange},
    {&kRmsBursts, 0, 0, 1, kOk},
    {&kRmsBursts, 0, 0, 255, kOk},
    {&kRmsBursts, 0, 0, 256, kRange},
    {&kPeakBursts, 0, 0, 0, kRange},
    {&kPeakBursts, 0, 0, 1, kOk},
    {&kPeakBursts, 0, 0, 255, kOk},
    {&kPeakBursts, 0, 0, 256, kRange},
    // Extended signalling (the fixture switches the extensions on).
    {&kRejectWait, 0, 0, -1, kRange},
    {&kRejectWait, 0, 0, 0, kOk},
    {&kRejectWait, 0, 0, 255, kOk},
    {&kRejectWait, 0, 0, 256, kRange},
    // Limits: percent 0-100; RxQual 0-7; RxLev tolerances 0-63.
    {&kBer1Limit, 0, 0, -0.001, kRange},
    {&kBer1Limit, 0, 0, 0, kOk},
    {&kBer1Limit, 0, 0, 100.0, kOk},
    {&kBer1Limit, 0, 0, 100.01, kRange},
    {&kBer1Limit, 0, 0, NAN, kRange},
    {&kBer2Limit, 0, 0, -1, kRange},
    {&kBer2Limit, 0, 0, 100, kOk},
    {&kBer2Limit, 0, 0, 100.01, kRange},
    {&kRber1bLimit, 0, 0, -1, kRange},
    {&kRber1bLimit, 0, 0, 0, kOk},
    {&kRber1bLimit, 0, 0, 101, kRange},
    {&kRber2Limit, 0, 0, 0, kOk},
    {&kRber2Limit, 0, 0, 100.5, kRange},
    {&kFerLimit, 0, 0, -0.5, kRange},
    {&kFerLimit, 0, 0, 100, kOk},
    {&kRxQualLimit, 0, 0, -1, kRange},
    {&kRxQualLimit, 0, 0, 0, kOk},
    {&kRxQualLimit, 0, 0, 7, kOk},
    {&kRxQualLimit, 0, 0, 8, kRange},
    {&kRxLevLow, 0, 0, -1, kRange},
    {&kRxLevLow, 0, 0, 0, kOk},
    {&kRxLevLow, 0, 0, 63, kOk},
    {&kRxLevLow, 0, 0, 64, kRange},
    {&kRxLevOther, 0, 0, -1, kRange},
    {&kRxLevOther, 0, 0, 63, kOk},
    {&kRxLevOther, 0, 0, 64, kRange},
    {&kBer1Limit, 0, 0, INFINITY, kRange},
    {&kFerLimit, 0, 0, -INFINITY, kRange},
    // Transmitter limits: any finite value, however large or odd; NaN and
    // the infinities are no limit at all.
    {&kFreqLimit, 0, 0, 1e250, kOk},
    {&kFreqLimit, 0, 0, -0.5, kOk},
    {&kFreqLimit, 0, 0, NAN, kRange},
    {&kFreqLimit, 0, 0, INFINITY, kRange},
    {&kTimingLimit, 0, 0, DBL_MAX, kOk},
    {&kTimingLimit, 0, 0, -INFINITY, kRange},
    {&kRmsLimit, 0, 0, -DBL_MAX, kOk},
    {&kRmsLimit, 0, 0, NAN, kRange},
    {&kPeakLimit, 0, 0, DBL_MIN, kOk},
    {&kPeakLimit, 0, 0, INFINITY, kRange},
    {&kPowerUpper, 0, 0, 1e300, kOk},
    {&kPowerUpper, 0, 0, -7.25, kOk},
    {&kPowerUpper, 0, 0, NAN, kRange},
    {&kPowerLower, 0, 0, -1e300, kOk},
    {&kPowerLower, 0, 0, -INFINITY, kRange},
    // GPRS.
    {&kRacode, 0, 0, -1, kRange},
    {&kRacode, 0, 0, 0, kOk},
    {&kRacode, 0, 0, 255, kOk},
    {&kRacode, 0, 0, 256, kRange},
    {&kRacolour, 0, 0, -1, kRange},
    {&kRacolour, 0, 0, 0, kOk},
    {&kRacolour, 0, 0, 7, kOk},
    {&kRacolour, 0, 0, 8, kRange},
    {&kGprsBer, 0, 0, 0, kRange},
    {&kGprsBer, 0, 0, -5, kOk},
    {&kGprsBer, 0, 0, 1, kOk},
    {&kGprsBler, 0, 0, 0, kRange},
    {&kGprsBler, 0, 0, 2147483647, kOk},
    {&kGprsBerLimit, 0, 0, -0.01, kRange},
    {&kGprsBerLimit, 0, 0, 0, kOk},
    {&kGprsBerLimit, 0, 0, 100, kOk},
    {&kGprsBerLimit, 0, 0, 100.01, kRange},
    {&kGprsBlerLimit, 0, 0, -1, kRange},
    {&kGprsBlerLimit, 0, 0, 100, kOk},
    {&kGprsBlerLimit, 0, 0, 101, kRange},
    {&kGprsBerLimit, 0, 0, NAN, kRange},
    {&kGprsBlerLimit, 0, 0, INFINITY, kRange},
};

// NaN compares unequal even to itself, so two NaNs count as the same value here. Otherwise this is
// plain ==, which also treats 0 and -0 as equal.
bool SameValue(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Accepting back ends for both kinds of test set, extensions on, and a
// generator level that every offset fits (-1000 behind -500 to 200).
class SettingsRangeTest : public SettingsTest {
 protected:
  // Runs the base reset first, then Prepare on top of the loaded state.
  void SetUp() override {
    SettingsTest::SetUp();
    Prepare();
  }
  // Called again before each row, so a value stored by an earlier row never becomes the next row's
  // before value. Extensions are on so the accepted SetRejectRachWait rows return OK rather than
  // not-implemented. The level -1000 keeps every output offset legal: -1000 behind -500 is -500,
  // and behind 200 is -1200, both within -1200 to -400.
  static void Prepare() {
    ResetStore();
    UpdateStore([](Store& s) {
      s.extensions_enabled = 1;
      s.rf_gen_level = -1000;
    });
  }
  // Declared before the overrides, so the recorders are built first and destroyed last; while an
  // override exists, its recorder does too.
  RecordingBackend head_{BackendKind::kHead};
  RecordingBackend text_{BackendKind::kText};
  ScopedBackendOverride use_head_{BackendKind::kHead, &head_};
  ScopedBackendOverride use_text_{BackendKind::kText, &text_};
};

// Walks every row of kRows under a trace naming setter, value, system type and test set, since
// this one test covers the whole table.
TEST_F(SettingsRangeTest, EverySetterAcceptsItsRangeAndRefusesBeyondIt) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(std::string(row.setter->name) + " " + std::to_string(row.value) + " type " +
                 std::to_string(row.system_type) + " set " + std::to_string(row.test_set));
    Prepare();
    // ASSERT ends the test if selecting the test set or system type fails, because the row would
    // otherwise run in the wrong configuration.
    ASSERT_EQ(SetTestSetType(row.test_set), TS_OK);
    ASSERT_EQ(SetSystemType(row.system_type), TS_OK);
    // Cleared after SetSystemType, which the recorders also log, so only the setter's own calls
    // are counted below.
    head_.calls_.clear();
    text_.calls_.clear();
    // Read before the call so a refused row can show the stored value didn't move.
    const double before = row.setter->get();

    EXPECT_EQ(row.setter->set(row.value), row.code);

    const double after = row.setter->get();
    const size_t calls = head_.calls_.size() + text_.calls_.size();
    // Accepted rows must read back exactly the value that was set.
    if (row.code == kOk) {
      EXPECT_TRUE(SameValue(after, row.value)) << "stored " << after;
    } else {
      EXPECT_TRUE(SameValue(after, before)) << "stored " << after << ", was " << before;
      // Neither recorder may see a call: a refused value must stop before any back end, whichever
      // test set is selected.
      EXPECT_EQ(calls, 0u) << "a refused value reached the back end";
    }
  }
}

// Three MNC digits only with the head broadcasting them.
TEST_F(SettingsRangeTest, MncTakesThreeDigitsOnlyWhereTheHeadBroadcastsThem) {
  struct Case {
    // test_set and mnc3 set the scene, mnc is the value tried and code is the expected result.
    int test_set, mnc3, mnc, code;
  };
  // Two digits (0-99) pass in every case shown. 100-999 pass only on the head (0) with
  // broadcast_mnc3 set, and a text set (1) refuses 150 even with the flag set.
  const Case kCases[] = {{0, 0, 150, kRange},  {0, 1, 150, kOk},   {0, 1, 999, kOk},
                         {0, 1, 1000, kRange}, {0, 1, -1, kRange}, {1, 1, 150, kRange},
                         {1, 1, 99, kOk}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.test_set << " " << c.mnc3 << " " << c.mnc);
    ASSERT_EQ(SetTestSetType(c.test_set), TS_OK);
    // The flag goes straight into the store rather than through a setter. Cases run without a
    // reset between them, so each one sets both the test set and the flag it relies on.
    UpdateStore([&](Store& s) { s.broadcast_mnc3 = c.mnc3; });
    EXPECT_EQ(SetMnc(c.mnc), c.code);
  }
}

// Codes relative to the mobile's class: a class 4 GSM 900 mobile has levels
// 5 (highest power) to 19.
TEST_F(SettingsRangeTest, NegativePowerLevelsCountFromTheMobilesClass) {
  // Replaces the store's mobile with the one the test comment describes, giving highest level 5,
  // lowest 19 and middle (5 + 19 + 1) / 2 = 12.
  UpdateStore([](Store& s) { s.mobile = {4, 4, 4, 2}; });
  struct Case {
    int code, level, result;
  };
  // Codes of -251 and below count from the highest level, 5 - (code + 300): -301 gives 6 and -251
  // gives -44. Codes -250 to -151 count from the middle, 12 - (code + 200): -201 gives 13 and -193
  // gives 5. Codes -150 to -1 count from the lowest, 19 - (code + 100): -99 gives 18 and -1 gives
  // -80. A level is refused only when it falls outside the system type's levels, so -299 giving 4,
  // above the class's top, passes.
  const Case kCases[] = {
      {-300, 5, kOk},      {-301, 6, kOk},
      {-299, 4, kOk},      {-314, 19, kOk},
      {-315, 20, kPower},  {-200, 12, kOk},
      {-201, 13, kOk},     {-193, 5, kOk},
      {-100, 19, kOk},     {-99, 18, kOk},
      {-101, 20, kPower},  {-1, -80, kPower},
      {-251, -44, kPower}, {-2147483647 - 1, 0, kPower},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    head_.calls_.clear();
    EXPECT_EQ(SetMsPower(c.code), c.result);
    int level = -1;
    // The first argument is the system type; 0 is the one the fixture left selected.
    GetMsPower(0, &level);
    if (c.result == kOk) {
      // The back end receives the resolved absolute level, not the negative code.
      EXPECT_EQ(head_.last_call(), "SetMsPower " + std::to_string(c.level));
      EXPECT_EQ(level, c.level);
    } else {
      // A refused code makes no back-end call; the stored level isn't checked in this branch.
      EXPECT_TRUE(head_.calls_.empty());
    }
  }
}

// The phase 2 (revision 2) class 2 mobile of the load: levels 2 to 19;
// (2 + 19 + 1) / 2 = 11 in the middle.
TEST_F(SettingsRangeTest, RelativeRachLevelOfTheDefaultMobile) {
  // Relies only on the mobile ResetStore leaves: -300 resolves to the highest level, -200 to the
  // middle and -100 to the lowest.
  EXPECT_EQ(SetMsRachPower(-300), kOk);
  EXPECT_EQ(head_.last_call(), "SetMsRachPower 2");
  EXPECT_EQ(SetMsRachPower(-200), kOk);
  EXPECT_EQ(head_.last_call(), "SetMsRachPower 11");
  EXPECT_EQ(SetMsRachPower(-100), kOk);
  EXPECT_EQ(head_.last_call(), "SetMsRachPower 19");
}

// The generator level against the output offsets of the system type's
// bands, and the offsets against the stored level (62 "Illegal RF Gen
// Level/Cable Gain/Loss combination"); the range (27) comes first.
TEST_F(SettingsRangeTest, GeneratorLevelAndOutputOffsetsMustFitTogether) {
  struct Case {
    const char* why;
    int system_type, test_set;
    CableOffsets low, high;
    int level;  // SetRfgenLevel
    int code;
  };
  // The level ResetStore leaves. Refused cases must find this value, not the -1000 that Prepare
  // sets, because each case resets the store again.
  constexpr int kLoadLevel = -800;
  constexpr int kCombination = TS_ERR_LEVEL_OFFSET;
  // The level less the output offset must lie in -1200 to -400: -400 - (-50) = -350 is too high,
  // -400 - 50 = -450 fits, -1200 - 50 = -1250 is too low, and -1150 - 50 = -1200 is the bottom.
  // Which bands count depends on the system type, and the range check on -399 wins over the
  // combination.
  const Case kCases[] = {
      {"-400 behind -50 is -350, above the top", 0, 0, {0, -50}, {0, 0}, -400, kCombination},
      {"-400 behind +50 is -450", 0, 0, {0, 50}, {0, 0}, -400, kOk},
      {"-1200 behind +50 is below the bottom", 0, 0, {0, 50}, {0, 0}, -1200, kCombination},
      {"-1150 behind +50 is the bottom", 0, 0, {0, 50}, {0, 0}, -1150, kOk},
      {"GSM 850 checks the low band", 5, 0, {0, -50}, {0, 0}, -400, kCombination},
      {"DCS checks only the high band", 1, 0, {0, -50}, {0, 0}, -400, kOk},
      {"PCS: high band -50", 2, 0, {0, 0}, {0, -50}, -400, kCombination},
      {"dual band checks the low band", 3, 0, {0, -50}, {0, 0}, -400, kCombination},
      {"dual band checks the high band", 4, 0, {0, 0}, {0, -50}, -400, kCombination},
      {"850/1900 checks the high band", 6, 0, {0, 0}, {0, -1}, -400, kCombination},
      {"input offsets are not checked", 0, 0, {-100, 0}, {-100, 0}, -400, kOk},
      {"range before combination", 0, 0, {0, -50}, {0, 0}, -399, kRange},
      {"text set: the same range until it reported one",
       0,
       1,
       {0, -50},
       {0, 0},
       -400,
       kCombination},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each case gets a fresh store, then the test set, then the offsets, then the system type. The
    // offsets are written through UpdateStore rather than through the offset setters.
    ResetStore();
    ASSERT_EQ(SetTestSetType(c.test_set), TS_OK);
    UpdateStore([&](Store& s) {
      s.offsets(RfBand::kLow) = c.low;
      s.offsets(RfBand::kHigh) = c.high;
    });
    ASSERT_EQ(SetSystemType(c.system_type), TS_OK);
    EXPECT_EQ(SetRfgenLevel(c.level), c.code);
    int level = 0;
    GetRfgenLevel(&level);
    // A refused level leaves the load level in place.
    EXPECT_EQ(level, c.code == kOk ? c.level : kLoadLevel);
  }
}

TEST_F(SettingsRangeTest, OffsetsAreCheckedAgainstTheStoredLevel) {
  // Accepted with the offsets Prepare left. From here on an output offset of -10 would give -400 -
  // (-10) = -390, above the top.
  ASSERT_EQ(SetRfgenLevel(-400), kOk);
  constexpr int kCombination = TS_ERR_LEVEL_OFFSET;
  EXPECT_EQ(SetRfOffset(0, -10), kCombination);  // both bands, whatever the system type
  EXPECT_EQ(SetRfOffset(-10, 0), kCombination);
  EXPECT_EQ(SetRfOffset(-600, -10), kRange);  // ranges first
  EXPECT_EQ(SetLoBandRfOffset(-10, 0), kOk);  // only the output offset counts
  EXPECT_EQ(SetLoBandRfOffset(0, -10), kCombination);
  EXPECT_EQ(SetHiBandRfOffset(0, -10), kCombination);
  // An output offset of +10 gives -410, inside the range, so it is stored and read back below.
  EXPECT_EQ(SetHiBandRfOffset(0, 10), kOk);
  int input = 0, output = 0;
  GetHiBandRfOffset(&input, &output);
  EXPECT_EQ(output, 10);
}

// Checks before the extensions switch for the one extended setting with a
// range.
TEST_F(SettingsRangeTest, RejectRachWaitRangeComesBeforeTheExtensionsSwitch) {
  // Switches the extensions off directly in the store, after Prepare switched them on.
  UpdateStore([](Store& s) { s.extensions_enabled = 0; });
  EXPECT_EQ(SetRejectRachWait(256), kRange);
  EXPECT_EQ(SetRejectRachWait(255), TS_ERR_NOT_IMPLEMENTED);
  // Neither refusal reaches the head back end.
  EXPECT_TRUE(head_.calls_.empty());
}

// Calls the rule functions directly, with highest 2 and lowest 19 (middle 11). INT_MIN falls in
// the highest-based band: 2 - (INT_MIN + 300) = 2147483350, more than an int holds, so the result
// must come back in a wider type.
TEST(SettingsRules, PowerLevelCodesAreComputedWithoutOverflow) {
  EXPECT_EQ(ResolvePowerLevel(-2147483647 - 1, 2, 19), 2 + (-300 + 2147483648LL));
  EXPECT_EQ(ResolvePowerLevel(-250, 2, 19), 11 + 50);
  // -151 is the last code counted from the middle, 11 - 49 = -38; -150 is the first counted from
  // the lowest, 19 + 50 = 69.
  EXPECT_EQ(ResolvePowerLevel(-151, 2, 19), 11 - 49);
  EXPECT_EQ(ResolvePowerLevel(-150, 2, 19), 19 + 50);
  // The code 31 passes through unchanged.
  EXPECT_EQ(ResolvePowerLevel(31, 2, 19), 31);
  // DCS class 3 runs from 29 through 31 to 0..15: its middle is not a level.
  EXPECT_EQ(ResolvePowerLevel(-200, 29, 15), 22);
  // 22 lies outside type 1's levels (0-15 and 29-31), so the resolved middle must be refused
  // there.
  EXPECT_FALSE(IsPowerLevelOfSystemType(1, 22));
  // System type 7, beyond the 0 to 6 the table uses, accepts not even level 0.
  EXPECT_FALSE(IsPowerLevelOfSystemType(7, 0));
  // A level one past INT_MAX is checked at its full value and refused.
  EXPECT_FALSE(IsPowerLevelOfSystemType(0, 2147483648LL));
}

}  // namespace
}  // namespace cdlib

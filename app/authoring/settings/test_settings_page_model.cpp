/*
 * Implements the Test Settings page model shared by the Initial and Current sheets. Per-type
 * tables (band rows, band use, list contents) drive the checks, the defaults and the repair of
 * texts after a system-type change. A type change asks the operator first, then a twin-specific
 * `TakeChannelsFor` refills the channels and powers. The Initial twin starts from and stores into
 * the `cfg::` globals. The Current twin reads the test set once at construction, and its `Store`
 * sends only values that differ from that reading, ordering the RF level and offset calls so no
 * band is left at zero offsets.
 */
#include "authoring/settings/test_settings_page_model.h"

#include <cctype>

#include "authoring/steps/default_test_settings.h"
#include "authoring/settings/settings_sheet_strings.h"
#include "authoring/steps/validators.h"
#include "authoring/steps/value_parsers.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {
namespace {

using testset_calls::Call;

// RACH power exists only when `cfg::TesterType` is 0; every RACH read, check, default and send is
// guarded by this.
bool RachInUse() { return cfg::TesterType == 0; }

// A tenths text ("-1.5", "2") read without a box; false when it is not one.
bool ReadTenthsQuietly(const std::string& text, int* value) {
  // Returns tenths with one decimal digit at most. "-1.5" becomes 1, then 10 after the ×10, then
  // 15, and is returned as -15; "2" gives 20. "1.25", "1.", ".5" and "-" are refused. An integer
  // part above 100000000 is refused before the ×10, so the result still fits an `int`.
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  if (!std::isdigit(static_cast<unsigned char>(*p))) return false;
  long long tenths = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
    tenths = tenths * 10 + (*p - '0');
    if (tenths > 100000000) return false;
  }
  tenths *= 10;
  if (*p == '.') {
    if (!std::isdigit(static_cast<unsigned char>(p[1]))) return false;
    tenths += p[1] - '0';
    p += 2;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p != '\0') return false;
  *value = static_cast<int>(negative ? -tenths : tenths);
  return true;
}

// The offset of a band not in use: stored only when it reads and fits the
// tester type, else the stored value stays (its edit is disabled, and a
// refused number would fail every later download).
void StoreIdleOffset(const std::string& text, int32_t* stored) {
  int tenths = 0;
  if (ReadTenthsQuietly(text, &tenths) && RfOffsetInRange(tenths)) *stored = tenths;
}

// Shows a box only for a non-zero library result; 0 counts as success and stays silent.
void Report(int error, int text_id) {
  if (error != 0) ShowTestSetError(text_id, error);
}

}  // namespace

// Types 0, 3 and 4 share one row and types 5 and 6 another, while types 1 and 2 each have their
// own. An unknown type returns false and leaves `*row` untouched, so callers keep whatever they
// held before.
bool BandRowFor(int system_type, BandRow* row) {
  static constexpr BandRow kGsm900{62, 1, 9, 2}, kGsm850{189, 128, 9, 2},
      kGsm1800{699, 512, 5, 0}, kGsm1900{661, 512, 5, 0};
  switch (system_type) {
    case 0: case 3: case 4: *row = kGsm900; return true;
    case 5: case 6: *row = kGsm850; return true;
    case 1: *row = kGsm1800; return true;
    case 2: *row = kGsm1900; return true;
    default: return false;
  }
}

// Types 3, 4 and 6 use both bands. Types 0 and 5 use only the low band, and types 1 and 2 only the
// high band.
bool LowBandInUse(int t) { return t == 0 || t == 3 || t == 4 || t == 5 || t == 6; }
bool HighBandInUse(int t) { return t == 1 || t == 2 || t == 3 || t == 4 || t == 6; }

std::string PowerText(int level) {
  switch (level) {
    case kMsPowerHighest: return "Highest";
    case kMsPowerMiddle: return "Middle";
    case kMsPowerLowest: return "Lowest";
    default: return std::to_string(level);
  }
}

// Worked example, type 3: both bands are in use and it is not GSM850, so TCH is {"1","63","124"}
// followed by "512","699","885". MS power is {"0","5","10","15","19"}. When RACH is in use, its
// list is {"0","2","3","5","7"}. For type 6 the high channels are "661" and "810" instead.
TestSettingsLists ListsFor(int t) {
  TestSettingsLists lists;
  const bool low = LowBandInUse(t), high = HighBandInUse(t);
  const bool gsm850 = t == 5 || t == 6;
  if (low) {
    lists.tch = gsm850 ? std::vector<std::string>{"128", "190", "251"}
                       : std::vector<std::string>{"1", "63", "124"};
  }
  if (high) {
    const bool dcs = t == 1 || t == 3;
    lists.tch.insert(lists.tch.end(), {"512", dcs ? "699" : "661", dcs ? "885" : "810"});
  }
  // A band of the high frequencies brings level 0; one of the low ones 19.
  lists.ms_power = high ? std::vector<std::string>{"0", "5", "10", "15"}
                        : std::vector<std::string>{"2", "5", "10", "15"};
  if (low) lists.ms_power.emplace_back("19");
  if (RachInUse()) {
    lists.rach_power = {"2", "3", "5", "7"};
    if (high) lists.rach_power.insert(lists.rach_power.begin(), "0");
  }
  lists.timing = {"0", "63"};
  lists.gen_level = {"-45", "-80", "-100", "-102", "-104", "-120"};
  lists.low_band = low;
  lists.high_band = high;
  return lists;
}

// Returns false at the first failing check. `n` only receives parsed values and is then discarded.
// The offsets of a band are checked only when that band is in use, since the edits of an idle band
// are disabled. This is the only check here that shows its own box; the others pass `true` or
// `nullptr` to the callees.
bool TestSettingsPageModel::Check() {
  const TestSettingsValues& v = values;
  const int t = v.system_type;
  if (!ValidateSystemTypeForTester(t, nullptr)) {
    ShowTestSetError(kStrSystemTypeError, TS_ERR_OPTION_NOT_AVAILABLE);
    return false;
  }
  int n = 0;
  if (!ParseBcchArfcnForSystem(v.bcch.c_str(), t, &n, true) ||
      !ParseTchArfcnForSystem(v.tch.c_str(), nullptr, t, &n, true) ||
      !ParseTimeslot(v.timeslot.c_str(), &n) ||
      !ParseMsPowerForSystem(v.ms_power.c_str(), t, &n) ||
      (RachInUse() && !ParseMsPowerForSystem(v.rach_power.c_str(), t, &n)) ||
      !ParseMsTiming(v.timing.c_str(), &n) || !ParseRfLevel(v.gen_level.c_str(), &n)) {
    return false;
  }
  if (LowBandInUse(t) &&
      (!ParseRfOffset(v.lo_rx.c_str(), &n) || !ParseRfOffset(v.lo_tx.c_str(), &n))) {
    return false;
  }
  if (HighBandInUse(t) &&
      (!ParseRfOffset(v.hi_rx.c_str(), &n) || !ParseRfOffset(v.hi_tx.c_str(), &n))) {
    return false;
  }
  return ValidateRegistrationTimeout(v.reg_timeout, nullptr) &&
         ValidateProtocolTimeout(v.prot_timeout, nullptr) &&
         ParseMinAccessLevel(v.min_rx.c_str(), &n);
}

// Resets the page's values but keeps the chosen system type, so the defaults follow that type.
// When the type has no band row, the channel and power texts stay as they were.
void TestSettingsPageModel::Defaults() {
  const DefaultTestSettingsValues& d = kDefaultTestSettings;
  TestSettingsValues& v = values;
  v.auth = 1;
  v.imsi_attach = 1;
  BandRow row{};
  if (BandRowFor(v.system_type, &row)) {
    v.bcch = std::to_string(row.bcch);
    v.tch = std::to_string(row.tch);
    v.ms_power = std::to_string(row.ms_power);
    if (RachInUse()) v.rach_power = std::to_string(row.rach_power);
  }
  v.timeslot = "1";
  v.timing = std::to_string(d.timing_advance);
  v.gen_level = FormatTenths(d.gen_level);
  v.lo_tx = FormatTenths(d.lo_band_tx_offset);
  v.lo_rx = FormatTenths(d.lo_band_rx_offset);
  v.hi_tx = FormatTenths(d.hi_band_tx_offset);
  v.hi_rx = FormatTenths(d.hi_band_rx_offset);
  v.reg_timeout = d.registration_timeout;
  v.prot_timeout = d.protocol_timeout;
  v.min_rx = FormatTenths(d.min_rx_level);
}

// Reads the controls to learn the new type; when the type has not changed, no box is shown. On No,
// the old type is restored and written back to the controls. On Yes, the twin's `TakeChannelsFor`
// fills the texts for the new type before the controls are rewritten. Returns true only when the
// change was accepted.
bool TestSettingsPageModel::SystemTypeChanged(SettingsPageHost& host) {
  const int before = values.system_type;
  (void)host.ReadControls();
  if (values.system_type == before) return false;
  // The question text belongs to the sheet's own block, so that block is registered before the box
  // asks for it.
  RegisterSettingsSheetStrings();
  const int answer = ShowMessage(kStrMobileTypeChangeAsk, kStrSettingsWarningCaption,
                                 kMbYesNo | kMbIconExclamation | kMbDefButton2, 0);
  if (answer != kIdYes) {
    values.system_type = before;
    host.WriteControls();
    return false;
  }
  TakeChannelsFor(values.system_type);
  host.WriteControls();
  return true;
}

namespace {

bool IsPowerWord(int level) {
  return level == kMsPowerHighest || level == kMsPowerMiddle || level == kMsPowerLowest;
}

// A power text that reads and suits the system type, or is a power word.
bool PowerSuits(const std::string& text, int t) {
  // A power word passes for any type. A number must parse and also suit the system type.
  int level = 0;
  if (!ParseMsPower(text.c_str(), &level)) return false;
  return IsPowerWord(level) || ValidateMsPowerForSystem(level, t, nullptr, false);
}

}  // namespace

// Repairs the texts that no longer fit the current type before building its lists. A TCH that does
// not parse or does not suit the type becomes the twin's fallback channel, and an unsuitable power
// becomes the fallback power, shown as a power word when it is one.
TestSettingsLists TestSettingsPageModel::RefillLists() {
  TestSettingsValues& v = values;
  const int t = v.system_type;
  int arfcn = 0;
  if (!ParseArfcn(v.tch.c_str(), nullptr, &arfcn) ||
      !ValidateTchArfcnForSystem(arfcn, t, nullptr, false)) {
    v.tch = std::to_string(FallbackValue(Fallback::kTch));
  }
  if (!PowerSuits(v.ms_power, t)) v.ms_power = PowerText(FallbackValue(Fallback::kMsPower));
  if (RachInUse() && !PowerSuits(v.rach_power, t)) {
    v.rach_power = PowerText(FallbackValue(Fallback::kRachPower));
  }
  return ListsFor(t);
}

// Asks the test set for the value it holds for the page's type. The call's result is ignored, so a
// failed read yields 0.
int TestSettingsPageModel::FallbackValue(Fallback which) {
  const int t = values.system_type;
  int value = 0;
  switch (which) {
    case Fallback::kTch: Call("GetTchArfcn", ::GetTchArfcn, t, &value); break;
    case Fallback::kMsPower: Call("GetMsPower", ::GetMsPower, t, &value); break;
    case Fallback::kRachPower: Call("GetMsRachPower", ::GetMsRachPower, t, &value); break;
  }
  return value;
}

int InitialTestSettingsPage::FallbackValue(Fallback which) {
  // With no run active, the set answers as in the base class. During a run the answer comes from
  // the type's band row instead, and an unknown type gives 0.
  if (!run_active_) return TestSettingsPageModel::FallbackValue(which);
  BandRow row{};
  if (!BandRowFor(values.system_type, &row)) return 0;
  switch (which) {
    case Fallback::kTch: return row.tch;
    case Fallback::kMsPower: return row.ms_power;
    case Fallback::kRachPower: return row.rach_power;
  }
  return 0;
}

// The RACH levels of the dual-band types differ from their band rows.
void InitialTestSettingsPage::TakeChannelsFor(int t) {
  // An unknown type changes nothing. When `t` is the stored `cfg::SystemType`, BCCH and TCH come
  // from the stored channels, so switching back to that type brings them back.
  BandRow row{};
  if (!BandRowFor(t, &row)) return;
  TestSettingsValues& v = values;
  v.bcch = std::to_string(row.bcch);
  v.tch = std::to_string(row.tch);
  v.ms_power = std::to_string(row.ms_power);
  v.rach_power = (t == 3 || t == 4 || t == 6) ? "0" : std::to_string(row.rach_power);
  if (t == cfg::SystemType) {
    v.bcch = std::to_string(cfg::BCCH);
    v.tch = std::to_string(cfg::TCH);
  }
}

// Reads the set's values for the new type, including the timeslot. Each call's error is ignored,
// so a failed read shows as "0".
void CurrentTestSettingsPage::TakeChannelsFor(int t) {
  TestSettingsValues& v = values;
  int bcch = 0, tch = 0, timeslot = 0, power = 0, rach = 0;
  Call("GetBcchArfcn", ::GetBcchArfcn, t, &bcch);
  Call("GetTchArfcn", ::GetTchArfcn, t, &tch);
  Call("GetTchTn", ::GetTchTn, t, &timeslot);
  Call("GetMsPower", ::GetMsPower, t, &power);
  v.bcch = std::to_string(bcch);
  v.tch = std::to_string(tch);
  v.timeslot = std::to_string(timeslot);
  v.ms_power = PowerText(power);
  if (RachInUse()) {
    Call("GetMsRachPower", ::GetMsRachPower, t, &rach);
    v.rach_power = PowerText(rach);
  }
}

// Starts from the stored configuration. The level and the offsets are stored in tenths and shown
// through `FormatTenths`.
InitialTestSettingsPage::InitialTestSettingsPage() {
  TestSettingsValues& v = values;
  v.auth = cfg::AuthEnabled;
  v.imsi_attach = cfg::ImsiDetach;
  v.system_type = cfg::SystemType;
  v.bcch = std::to_string(cfg::BCCH);
  v.tch = std::to_string(cfg::TCH);
  v.timeslot = std::to_string(cfg::TN);
  v.ms_power = PowerText(cfg::PL);
  if (RachInUse()) v.rach_power = PowerText(cfg::RACHPL);
  v.timing = std::to_string(cfg::TA);
  v.gen_level = FormatTenths(cfg::GenLevel);
  v.lo_tx = FormatTenths(cfg::LoBandTxOffset);
  v.lo_rx = FormatTenths(cfg::LoBandRxOffset);
  v.hi_tx = FormatTenths(cfg::HiBandTxOffset);
  v.hi_rx = FormatTenths(cfg::HiBandRxOffset);
  v.min_rx = FormatTenths(cfg::MinRx);
  v.reg_timeout = cfg::RegTimeout;
  v.prot_timeout = cfg::ProtTimeout;
}

// Writes every value back into `cfg::`. The offsets of a band in use are stored as parsed. Those
// of an idle band go through `StoreIdleOffset`, which keeps the stored value unless the text reads
// and is in range.
void InitialTestSettingsPage::Store() {
  const TestSettingsValues& v = values;
  const int t = v.system_type;
  cfg::AuthEnabled = v.auth;
  cfg::ImsiDetach = v.imsi_attach;
  cfg::SystemType = t;
  int n = 0;
  (void)ParseBcchArfcnForSystem(v.bcch.c_str(), t, &n, false);
  cfg::BCCH = n;
  (void)ParseTchArfcnForSystem(v.tch.c_str(), nullptr, t, &n, false);
  cfg::TCH = n;
  cfg::TN = ParsedValue(ParseTimeslot, v.timeslot);
  (void)ParseMsPowerForSystem(v.ms_power.c_str(), t, &n);
  cfg::PL = n;
  if (RachInUse()) {
    (void)ParseMsPowerForSystem(v.rach_power.c_str(), t, &n);
    cfg::RACHPL = n;
  }
  cfg::TA = ParsedValue(ParseMsTiming, v.timing);
  cfg::GenLevel = ParsedValue(ParseRfLevel, v.gen_level);
  if (LowBandInUse(t)) {
    cfg::LoBandRxOffset = ParsedValue(ParseRfOffset, v.lo_rx);
    cfg::LoBandTxOffset = ParsedValue(ParseRfOffset, v.lo_tx);
  } else {
    StoreIdleOffset(v.lo_rx, &cfg::LoBandRxOffset);
    StoreIdleOffset(v.lo_tx, &cfg::LoBandTxOffset);
  }
  if (HighBandInUse(t)) {
    cfg::HiBandRxOffset = ParsedValue(ParseRfOffset, v.hi_rx);
    cfg::HiBandTxOffset = ParsedValue(ParseRfOffset, v.hi_tx);
  } else {
    StoreIdleOffset(v.hi_rx, &cfg::HiBandRxOffset);
    StoreIdleOffset(v.hi_tx, &cfg::HiBandTxOffset);
  }
  cfg::RegTimeout = v.reg_timeout;
  cfg::ProtTimeout = v.prot_timeout;
  cfg::MinRx = ParsedValue(ParseMinAccessLevel, v.min_rx);
}

// Reads the set once into `read_`, which `Store` later compares against. Call errors are ignored,
// so a failed read leaves its starting value.
CurrentTestSettingsPage::CurrentTestSettingsPage() {
  Read& r = read_;
  Call("GetAuthentCheck", ::GetAuthentCheck, &r.auth);
  Call("GetImsiAttach", ::GetImsiAttach, &r.imsi_attach);
  Call("GetSystemType", ::GetSystemType, &r.system_type);
  Call("GetBcchArfcn", ::GetBcchArfcn, r.system_type, &r.bcch);
  Call("GetTchArfcn", ::GetTchArfcn, r.system_type, &r.tch);
  Call("GetTchTn", ::GetTchTn, r.system_type, &r.timeslot);
  Call("GetMsPower", ::GetMsPower, r.system_type, &r.ms_power);
  if (RachInUse()) Call("GetMsRachPower", ::GetMsRachPower, r.system_type, &r.rach_power);
  Call("GetMsTiming", ::GetMsTiming, &r.timing);
  Call("GetRfgenLevel", ::GetRfgenLevel, &r.gen_level);
  Call("GetLoBandRfOffset", ::GetLoBandRfOffset, &r.lo_tx, &r.lo_rx);
  Call("GetHiBandRfOffset", ::GetHiBandRfOffset, &r.hi_tx, &r.hi_rx);
  Call("GetRegistrationTimeOut", ::GetRegistrationTimeOut, &r.reg_timeout);
  Call("GetProtocolTimeOut", ::GetProtocolTimeOut, &r.prot_timeout);
  Call("GetMinLevelForAccess", ::GetMinLevelForAccess, &r.min_rx);

  TestSettingsValues& v = values;
  v.auth = r.auth;
  v.imsi_attach = r.imsi_attach;
  v.system_type = r.system_type;
  v.bcch = std::to_string(r.bcch);
  v.tch = std::to_string(r.tch);
  v.timeslot = std::to_string(r.timeslot);
  v.ms_power = PowerText(r.ms_power);
  if (RachInUse()) v.rach_power = PowerText(r.rach_power);
  v.timing = std::to_string(r.timing);
  v.gen_level = FormatTenths(r.gen_level);
  v.lo_tx = FormatTenths(r.lo_tx);
  v.lo_rx = FormatTenths(r.lo_rx);
  v.hi_tx = FormatTenths(r.hi_tx);
  v.hi_rx = FormatTenths(r.hi_rx);
  v.reg_timeout = r.reg_timeout;
  v.prot_timeout = r.prot_timeout;
  v.min_rx = FormatTenths(r.min_rx);
}

// Sends only the values that differ from `read_`. A system-type change forces BCCH, TCH with its
// timeslot, MS power and RACH power to go out again, but not the timing.
void CurrentTestSettingsPage::Store() {
  const TestSettingsValues& v = values;
  const Read& was = read_;
  const int t = v.system_type;
  bool forced = false;
  if (t != was.system_type) {
    Report(Call("SetSystemType", ::SetSystemType, t), kStrSystemTypeError);
    forced = true;  // accepted or not, the channels and powers go again
  }
  if (v.auth != was.auth) {
    Report(Call("SetAuthentCheck", ::SetAuthentCheck, v.auth), kStrAuthentCheckError);
  }
  if (v.imsi_attach != was.imsi_attach) {
    Report(Call("SetImsiAttach", ::SetImsiAttach, v.imsi_attach), kStrImsiAttachError);
  }
  int bcch = 0, tch = 0, ms_power = 0, rach_power = 0;
  (void)ParseBcchArfcnForSystem(v.bcch.c_str(), t, &bcch, false);
  if (forced || bcch != was.bcch) {
    Report(Call("SetBcchArfcn", ::SetBcchArfcn, bcch), kStrBcchArfcnError);
  }
  (void)ParseTchArfcnForSystem(v.tch.c_str(), nullptr, t, &tch, false);
  const int timeslot = ParsedValue(ParseTimeslot, v.timeslot);
  if (forced || tch != was.tch || timeslot != was.timeslot) {
    Report(Call("SetTchArfcn", ::SetTchArfcn, tch, timeslot), kStrTchArfcnError);
  }
  (void)ParseMsPowerForSystem(v.ms_power.c_str(), t, &ms_power);
  if (forced || ms_power != was.ms_power) {
    Report(Call("SetMsPower", ::SetMsPower, ms_power), kStrMsPowerError);
  }
  if (RachInUse()) {
    (void)ParseMsPowerForSystem(v.rach_power.c_str(), t, &rach_power);
    if (forced || rach_power != was.rach_power) {
      Report(Call("SetMsRachPower", ::SetMsRachPower, rach_power), kStrMsRachPowerError);
    }
  }
  const int timing = ParsedValue(ParseMsTiming, v.timing);
  if (timing != was.timing) {
    Report(Call("SetMsTiming", ::SetMsTiming, timing), kStrMsTimingError);
  }

  // From here on, forced means the offsets must go.
  forced = false;
  // For a band not in use, the read values are used, so that band never counts as changed and is
  // not sent here.
  const bool low = LowBandInUse(t), high = HighBandInUse(t);
  const int level = ParsedValue(ParseRfLevel, v.gen_level);
  const int lo_tx = low ? ParsedValue(ParseRfOffset, v.lo_tx) : was.lo_tx;
  const int lo_rx = low ? ParsedValue(ParseRfOffset, v.lo_rx) : was.lo_rx;
  const int hi_tx = high ? ParsedValue(ParseRfOffset, v.hi_tx) : was.hi_tx;
  const int hi_rx = high ? ParsedValue(ParseRfOffset, v.hi_rx) : was.hi_rx;
  bool zeroed = false;
  // When the generator level changes together with the receive offset of a band in use, all
  // offsets are cleared first. Example, type 0 with both the level and `lo_rx` changed:
  // `SetRfOffset(0,0)`, then `SetRfgenLevel`, then `SetLoBandRfOffset` forced, and then the high
  // band is restored from its reading.
  if (level != was.gen_level) {
    if ((low && lo_rx != was.lo_rx) || (high && hi_rx != was.hi_rx)) {
      Report(Call("SetRfOffset", ::SetRfOffset, 0, 0), kStrRfOffsetError);
      forced = true;
      zeroed = true;
    }
    Report(Call("SetRfgenLevel", ::SetRfgenLevel, level), kStrRfgenLevelError);
  }
  if (low && (forced || lo_tx != was.lo_tx || lo_rx != was.lo_rx)) {
    Report(Call("SetLoBandRfOffset", ::SetLoBandRfOffset, lo_tx, lo_rx), kStrRfOffsetError);
  }
  if (high && (forced || hi_tx != was.hi_tx || hi_rx != was.hi_rx)) {
    Report(Call("SetHiBandRfOffset", ::SetHiBandRfOffset, hi_tx, hi_rx), kStrRfOffsetError);
  }
  // SetRfOffset cleared both bands: the band not in use gets its reading
  // back, or its offsets would stay 0 dB unseen (and be saved so later).
  if (zeroed && !low) {
    Report(Call("SetLoBandRfOffset", ::SetLoBandRfOffset, was.lo_tx, was.lo_rx),
           kStrRfOffsetError);
  }
  if (zeroed && !high) {
    Report(Call("SetHiBandRfOffset", ::SetHiBandRfOffset, was.hi_tx, was.hi_rx),
           kStrRfOffsetError);
  }
  // The timeout sends are made without `Report`, so a refused value shows no box.
  if (v.reg_timeout != was.reg_timeout) {
    Call("SetRegistrationTimeOut", ::SetRegistrationTimeOut, v.reg_timeout);
  }
  if (v.prot_timeout != was.prot_timeout) {
    Call("SetProtocolTimeOut", ::SetProtocolTimeOut, v.prot_timeout);
  }
  // Parsed from its tenths text, then sent only when it differs from the value read.
  const int min_rx = ParsedValue(ParseMinAccessLevel, v.min_rx);
  if (min_rx != was.min_rx) {
    Report(Call("SetMinLevelForAccess", ::SetMinLevelForAccess, min_rx),
           kStrMinLevelForAccessError);
  }
}

}  // namespace kestrova

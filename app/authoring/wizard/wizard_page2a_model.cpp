/*
 * Fills page 2a's text fields and ticks from built-in settings, stored settings or the test set.
 * ReformatMnc pads the MNC to the digit count the broadcast choice asks for. Check returns the
 * number of the first field that does not parse. Page2aEnabling derives the enabled fields from
 * page 2's choices and the cable gain tick, and the item functions give fixed or per-type value
 * lists.
 */
#include "authoring/wizard/wizard_page2a_model.h"

#include <cstdio>

#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/value_parsers.h"
#include "authoring/wizard/wizard_add_dialogs_model.h"
#include "authoring/wizard/wizard_page2_model.h"
#include "authoring/wizard/wizard_shared.h"
#include "cdlib.h"
#include "core/results/helpers.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

namespace {

std::string Format(const char* format, int value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// Pads to three digits or two: MNC 1 shows as 001 or 01.
std::string MncText(int mnc, int three_digits) { return Format(three_digits ? "%03d" : "%02d", mnc); }

// Every value of the page as a number, before its text form.
struct Page2aValues {
  // The field order matches the brace lists in BuiltIn and Stored, which fill it by position.
  int authentication = 0, mcc = 0, display_mnc3 = 0, broadcast_mnc3 = 0, mnc = 0, ncc = 0,
      bcc = 0, gen_level = 0, lo_tx = 0, lo_rx = 0, hi_tx = 0, hi_rx = 0, imsi_attach = 0,
      min_rx = 0, protocol_timeout = 0, registration_timeout = 0, timing_advance = 0;
};

Page2aValues BuiltIn() {
  const DefaultTestSettingsValues& d = DefaultTestSettings();
  return {d.auth_enabled,      d.mcc,          d.display_imsi_mnc3,    d.broadcast_mnc3,
          d.mnc,               d.ncc,          d.bcc,                  d.gen_level,
          d.lo_band_tx_offset, d.lo_band_rx_offset, d.hi_band_tx_offset, d.hi_band_rx_offset,
          d.imsi_attach,       d.min_rx_level, d.protocol_timeout,     d.registration_timeout,
          d.timing_advance};
}

Page2aValues Stored() {
  return {cfg::AuthEnabled,    cfg::MCC,    cfg::DisplayImsiMNC3, cfg::BcastMNC3,
          cfg::MNC,            cfg::NCC,    cfg::BCC,             cfg::GenLevel,
          cfg::LoBandTxOffset, cfg::LoBandRxOffset, cfg::HiBandTxOffset, cfg::HiBandRxOffset,
          cfg::ImsiDetach,     cfg::MinRx,  cfg::ProtTimeout,     cfg::RegTimeout,
          cfg::TA};
}

}  // namespace

void WizardPage2aModel::TakeDefaults(int source, int wizard_system_type) {
  if (source == kWizardSourceCurrent) {
    // The test set's values, each only when its read succeeded.
    auto read = [](const char* name, auto fn, auto... args) {
      return testset_calls::Call(name, fn, args...) == 0;
    };
    int v = 0, w = 0;
    if (read("GetAuthentCheck", ::GetAuthentCheck, &v)) authentication = v;
    if (read("GetMcc", ::GetMcc, &v)) mcc = Format("%03d", v);
    // The display choice comes from the stored settings, not from the test set.
    display_mnc3 = cfg::CurrentImsiMNC3;
    if (read("GetBroadcastMNC3", ::GetBroadcastMNC3, &v)) broadcast_mnc3 = v;
    // broadcast_mnc3 is read first so the MNC gets the test set's digit count; if that read
    // failed, the earlier setting decides.
    if (read("GetMnc", ::GetMnc, &v)) mnc = MncText(v, broadcast_mnc3);
    if (read("GetNcc", ::GetNcc, &v)) ncc = Format("%01d", v);
    if (read("GetBcc", ::GetBcc, &v)) bcc = Format("%01d", v);
    if (read("GetRfgenLevel", ::GetRfgenLevel, &v)) gen_level = FormatTenths(v);
    // The MS power is read for the wizard's system type.
    if (read("GetMsPower", ::GetMsPower, wizard_system_type, &v)) power_level = Format("%d", v);
    // A band's two offsets are taken together or not at all.
    if (read("GetLoBandRfOffset", ::GetLoBandRfOffset, &v, &w)) {
      lo_band_tx_offset = FormatTenths(v);
      lo_band_rx_offset = FormatTenths(w);
    }
    if (read("GetHiBandRfOffset", ::GetHiBandRfOffset, &v, &w)) {
      hi_band_tx_offset = FormatTenths(v);
      hi_band_rx_offset = FormatTenths(w);
    }
    if (read("GetImsiAttach", ::GetImsiAttach, &v)) imsi_attach = v;
    if (read("GetMinLevelForAccess", ::GetMinLevelForAccess, &v)) min_rx_level = FormatTenths(v);
    if (read("GetProtocolTimeOut", ::GetProtocolTimeOut, &v)) protocol_timeout = v;
    if (read("GetRegistrationTimeOut", ::GetRegistrationTimeOut, &v)) registration_timeout = v;
    if (read("GetMsTiming", ::GetMsTiming, &v)) timing_advance = Format("%d", v);
  } else if (source == kWizardSourceDefault || source == kWizardSourceInitial) {
    // Built-in and stored sources share one mapping; any other source leaves every field as it
    // was.
    const Page2aValues s = source == kWizardSourceDefault ? BuiltIn() : Stored();
    authentication = s.authentication;
    mcc = Format("%03d", s.mcc);
    display_mnc3 = s.display_mnc3;
    broadcast_mnc3 = s.broadcast_mnc3;
    mnc = MncText(s.mnc, s.broadcast_mnc3);
    ncc = Format("%01d", s.ncc);
    bcc = Format("%01d", s.bcc);
    gen_level = FormatTenths(s.gen_level);
    // The stored source takes the stored power level as it is. The built-in source takes the level
    // for the wizard's type, and only for a type 0 to 6; otherwise the text stays.
    if (source == kWizardSourceInitial) {
      power_level = Format("%d", cfg::PL);
    } else if (wizard_system_type >= 0 && wizard_system_type <= 6) {
      power_level = Format("%d", DefaultTestSettings().PowerLevelFor(wizard_system_type));
    }
    lo_band_tx_offset = FormatTenths(s.lo_tx);
    lo_band_rx_offset = FormatTenths(s.lo_rx);
    hi_band_tx_offset = FormatTenths(s.hi_tx);
    hi_band_rx_offset = FormatTenths(s.hi_rx);
    imsi_attach = s.imsi_attach;
    min_rx_level = FormatTenths(s.min_rx);
    protocol_timeout = s.protocol_timeout;
    registration_timeout = s.registration_timeout;
    timing_advance = Format("%d", s.timing_advance);
  }
  // The cable gain and set ticks are cleared whatever the source.
  cable_gain = set_bcc = set_mcc = set_min_rx = set_mnc = set_ncc = 0;
}

bool WizardPage2aModel::ReformatMnc(bool broadcast_on) {
  // At most eight characters are parsed. With broadcast on, a valid 7 becomes 007; a text that
  // does not parse is left as typed and false comes back.
  const std::string text = mnc.substr(0, 8);
  int value = 0;
  const bool ok = broadcast_on ? ParseMnc(text.c_str(), &value) : ParseMnc2Digit(text.c_str(), &value);
  if (ok) mnc = MncText(value, broadcast_on);
  return ok;
}

int WizardPage2aModel::Check(int page2_system_type) const {
  int v = 0;
  // Checks run in the page's order and stop at the first failure, returning its number, from 1 for
  // BCC to 11 for timing advance.
  if (!ParseBcc(bcc.c_str(), &v)) return 1;
  if (!ParseMcc(mcc.c_str(), &v)) return 2;
  if (!(broadcast_mnc3 ? ParseMnc(mnc.c_str(), &v) : ParseMnc2Digit(mnc.c_str(), &v))) return 3;
  if (!ParseNcc(ncc.c_str(), &v)) return 4;
  if (!ParseRfLevel(gen_level.c_str(), &v)) return 5;
  // The power level is checked against the wizard's shared system type, while the offsets below
  // follow page 2's type.
  if (!ParseMsPowerForSystem(power_level.c_str(), TheWizardDefaults().system_type, &v)) return 6;
  std::vector<const std::string*> gains;
  // Types 0 and 5 check only the low band, 1 and 2 only the high band, and 3, 4 and 6 both; any
  // other type checks none. Offsets are checked whether or not cable gain is ticked, and each
  // failure returns 7.
  switch (page2_system_type) {
    case 0:
    case 5:
      gains = {&lo_band_rx_offset, &lo_band_tx_offset};
      break;
    case 1:
    case 2:
      gains = {&hi_band_rx_offset, &hi_band_tx_offset};
      break;
    case 3:
    case 4:
    case 6:
      gains = {&lo_band_rx_offset, &lo_band_tx_offset, &hi_band_rx_offset, &hi_band_tx_offset};
      break;
    default:
      break;
  }
  for (const std::string* gain : gains) {
    if (!ParseRfOffset(gain->c_str(), &v)) return 7;
  }
  // The timeouts are held as numbers, so they are validated rather than parsed.
  if (!ValidateRegistrationTimeout(registration_timeout, nullptr)) return 8;
  if (!ValidateProtocolTimeout(protocol_timeout, nullptr)) return 9;
  if (!ParseMinAccessLevel(min_rx_level.c_str(), &v)) return 10;
  if (!ParseMsTiming(timing_advance.c_str(), &v)) return 11;
  return 0;
}

std::vector<std::string> TimingAdvanceItems() { return {"0", "63"}; }

std::vector<std::string> GenLevelItems() { return {"-45", "-80", "-100", "-102", "-104", "-120"}; }

// The same numbers as the Add Power Level dialog offers.
std::vector<std::string> PowerLevelItems(int system_type) {
  std::vector<std::string> items;
  for (int level : PowerLevelNumbersFor(system_type)) items.push_back(std::to_string(level));
  return items;
}

WizardPage2aEnabling Page2aEnabling(const WizardPage2Model& p2, int cable_gain) {
  WizardPage2aEnabling e;
  // Registration timeout goes with Registration or GPRS attach, and protocol timeout with any call
  // or clearing test.
  e.registration_timeout = p2.registration || p2.gprs_attach;
  e.protocol_timeout =
      p2.place_call || p2.page_mobile || p2.clear_from_mobile || p2.clear_from_land;
  const int t = p2.system_type;
  // A band needs cable gain and a type that has it: with gain on, type 1 enables only the high
  // band, type 0 only the low, and type 3 both.
  e.lo_band = cable_gain && t != 1 && t != 2;
  e.hi_band = cable_gain && t != 0 && t != 5;
  return e;
}

}  // namespace kestrova

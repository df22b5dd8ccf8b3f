/*
 * Turns the network codes into the page's zero-padded texts and back. NetworkPageTexts lays out
 * numbers taken from the stored settings, the defaults or the test set; Check parses every text;
 * Store writes the parsed numbers to the settings or sends the changed ones to the test set. The
 * MNC is always read through ReadMnc, so its digit count follows broadcast_mnc3.
 * CurrentNetworkPage keeps what it read in read_ so that Store sends only what the operator
 * changed.
 */
#include "authoring/settings/network_page_model.h"

#include <climits>
#include <cstdio>

#include "authoring/settings/send_changed.h"
#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/validators.h"
#include "authoring/steps/value_parsers.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {
namespace {

using testset_calls::Call;

// Pads with leading zeros to at least `digits` characters and never cuts: Zeros(7, 3) gives "007",
// Zeros(1234, 3) gives "1234".
std::string Zeros(int value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", digits, value);
  return buf;
}

int MncDigits(int broadcast_mnc3) { return broadcast_mnc3 ? 3 : 2; }

}  // namespace

// Example: mnc 1 gives "01" while broadcast_mnc3 is 0 and "001" while it is 1; lac 42 gives
// "00042".
NetworkPageValues NetworkPageTexts(int mcc, int mnc, int broadcast_mnc3, int lac, int ncc,
                                   int bcc, int tch_tsc) {
  NetworkPageValues v;
  v.broadcast_mnc3 = broadcast_mnc3;
  v.mcc = Zeros(mcc, 3);
  v.mnc = Zeros(mnc, MncDigits(broadcast_mnc3));
  v.lac = Zeros(lac, 5);
  v.ncc = Zeros(ncc, 1);
  v.bcc = Zeros(bcc, 1);
  v.tch_tsc = tch_tsc;
  return v;
}

// The defaults always start with the box clear, so the default MNC text has two digits.
NetworkPageValues DefaultNetworkPage() {
  const DefaultTestSettingsValues& d = kDefaultTestSettings;
  return NetworkPageTexts(d.mcc, d.mnc, 0, d.lac, d.ncc, d.bcc, d.tch_tsc);
}

// The parser is chosen by the box as it stands in values, so a caller must have read the controls
// first for the new state to count.
bool NetworkPageModel::ReadMnc(int* mnc) const {
  return values.broadcast_mnc3 ? ParseMnc(values.mnc.c_str(), mnc)
                               : ParseMnc2Digit(values.mnc.c_str(), mnc);
}

// Every parser writes into the same scratch number, which is thrown away. The || chain stops at
// the first text that fails, so the order BCC, LAC, MCC, MNC, NCC decides which failure ends the
// check.
bool NetworkPageModel::Check() {
  const NetworkPageValues& v = values;
  int number = 0;
  if (!ParseBcc(v.bcc.c_str(), &number) || !ParseLac(v.lac.c_str(), &number) ||
      !ParseMcc(v.mcc.c_str(), &number) || !ReadMnc(&number) ||
      !ParseNcc(v.ncc.c_str(), &number)) {
    return false;
  }
  return ValidateTchTsc(v.tch_tsc, std::to_string(v.tch_tsc).c_str());
}

// ReadControls runs first so broadcast_mnc3 already holds the box's new state; if an entry was
// refused the page is left untouched. Example: "05" with the box newly ticked becomes "005".
void NetworkPageModel::BroadcastMnc3Clicked(SettingsPageHost& host) {
  if (!host.ReadControls()) return;
  int mnc = INT_MIN;  // stays when no number could be read
  (void)ReadMnc(&mnc);
  if (mnc != INT_MIN) values.mnc = Zeros(mnc, MncDigits(values.broadcast_mnc3));
  host.WriteControls();
}

InitialNetworkPage::InitialNetworkPage() {
  values = NetworkPageTexts(cfg::MCC, cfg::MNC, cfg::BcastMNC3, cfg::LAC, cfg::NCC, cfg::BCC,
                            cfg::TCHtrain);
}

// Runs after Validate has passed. broadcast_mnc3 is stored before the MNC that depends on it, and
// mnc stays 0 if ReadMnc cannot read the text.
void InitialNetworkPage::Store() {
  const NetworkPageValues& v = values;
  cfg::MCC = ParsedValue(ParseMcc, v.mcc);
  cfg::BcastMNC3 = v.broadcast_mnc3;
  int mnc = 0;
  (void)ReadMnc(&mnc);
  cfg::MNC = mnc;
  cfg::LAC = ParsedValue(ParseLac, v.lac);
  cfg::BCC = ParsedValue(ParseBcc, v.bcc);
  cfg::NCC = ParsedValue(ParseNcc, v.ncc);
  cfg::TCHtrain = v.tch_tsc;
}

// The box is fetched before the MNC and the read values fill read_, which Store later compares
// against.
CurrentNetworkPage::CurrentNetworkPage() {
  Read& r = read_;
  Call("GetMcc", ::GetMcc, &r.mcc);
  Call("GetNcc", ::GetNcc, &r.ncc);
  Call("GetLac", ::GetLac, &r.lac);
  Call("GetBcc", ::GetBcc, &r.bcc);
  Call("GetBroadcastMNC3", ::GetBroadcastMNC3, &r.broadcast_mnc3);
  Call("GetMnc", ::GetMnc, &r.mnc);
  Call("GetTchTsc", ::GetTchTsc, &r.tch_tsc);
  values = NetworkPageTexts(r.mcc, r.mnc, r.broadcast_mnc3, r.lac, r.ncc, r.bcc, r.tch_tsc);
}

// Only values that differ from read_ are sent. A refusal is shown and the remaining values are
// still sent; the box goes out before the MNC it governs.
void CurrentNetworkPage::Store() {
  const NetworkPageValues& v = values;
  const Read& was = read_;
  SendChanged("SetBcc", ::SetBcc, ParsedValue(ParseBcc, v.bcc), was.bcc, kStrBccError);
  SendChanged("SetLac", ::SetLac, ParsedValue(ParseLac, v.lac), was.lac, kStrLacError);
  SendChanged("SetMcc", ::SetMcc, ParsedValue(ParseMcc, v.mcc), was.mcc, kStrMccError);
  SendChanged("SetBroadcastMNC3", ::SetBroadcastMNC3, v.broadcast_mnc3, was.broadcast_mnc3,
              kStrBroadcastMnc3Error);
  int mnc = 0;
  (void)ReadMnc(&mnc);
  // The test set reads the MNC by the box, so a new box sends it again.
  if (mnc != was.mnc || v.broadcast_mnc3 != was.broadcast_mnc3) {
    if (int error = Call("SetMnc", ::SetMnc, mnc)) ShowTestSetError(kStrMncError, error);
  }
  SendChanged("SetNcc", ::SetNcc, ParsedValue(ParseNcc, v.ncc), was.ncc, kStrNccError);
  SendChanged("SetTchTsc", ::SetTchTsc, v.tch_tsc, was.tch_tsc, kStrTchTscError);
}

}  // namespace kestrova

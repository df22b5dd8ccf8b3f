/*
 * Moves the Mobile page's authentication words, IMSI, EFR codec choice and SMS text between the
 * defaults, the stored settings and the test set. Authentication words are edited as hexadecimal
 * text: Hex writes them, and the ParseAuth functions read them back into 32-bit words. The IMSI is
 * held in its laid-out shown form and is normalised before it is stored or sent. The Current page
 * keeps what it read in its read_ members and sends a value only when it differs from that.
 */
#include "authoring/settings/mobile_page_model.h"

#include <cstdint>
#include <cstdio>

#include "authoring/steps/default_test_settings.h"
#include "authoring/settings/settings_sheet_strings.h"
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

std::string Hex(unsigned word) {
  char buf[16];
  // Lowercase hexadecimal with no prefix or padding: 255 gives "ff" and 0 gives "0".
  std::snprintf(buf, sizeof buf, "%x", word);
  return buf;
}

// The stored settings keep each word as a signed 32-bit value; these casts switch between the two
// forms without changing the bits, so a stored -1 shows as "ffffffff".
unsigned Word(int32_t stored) { return static_cast<unsigned>(stored); }
int32_t Stored(unsigned word) { return static_cast<int32_t>(word); }

// The IMSI as shown: laid out, never longer than its edit holds.
std::string ShownImsi(std::string_view text, int mnc3) {
  std::string shown = FormatImsi(text, mnc3);
  // Only the shown form is cut to the edit's length; what gets stored is normalised from the page
  // text.
  if (shown.size() > static_cast<size_t>(kImsiEditChars)) shown.resize(kImsiEditChars);
  return shown;
}

}  // namespace

MobilePageValues DefaultMobilePage() {
  const DefaultTestSettingsValues& d = kDefaultTestSettings;
  MobilePageValues v;
  for (int i = 0; i < 4; ++i) v.challenge[i] = Hex(d.auth_challenge[i]);
  v.response = Hex(d.auth_response);
  v.imsi_mnc3 = 0;
  v.imsi = ShownImsi(d.imsi, 0);
  v.sms_text = d.sms_text;
  v.use_efr = 0;
  return v;
}

bool MobilePageModel::Check() {
  uint32_t word = 0;
  for (const std::string& text : values.challenge) {
    // The parsed word is thrown away; each challenge text, and then the response, must parse, and
    // the first one that does not fails the check.
    if (!ParseAuthChallengeWord(text.c_str(), nullptr, &word)) return false;
  }
  return ParseAuthResponse(values.response.c_str(), &word);
}

std::array<unsigned, 4> MobilePageModel::ChallengeWords() const {
  std::array<unsigned, 4> words{};
  for (int i = 0; i < 4; ++i) {
    uint32_t w = 0;
    (void)ParseAuthChallengeWord(values.challenge[i].c_str(), nullptr, &w);
    words[i] = w;
  }
  return words;
}

unsigned MobilePageModel::ResponseWord() const {
  uint32_t w = 0;
  (void)ParseAuthResponse(values.response.c_str(), &w);
  return w;
}

void MobilePageModel::ImsiMnc3Clicked(SettingsPageHost& host) {
  // If the controls cannot be read into values, the page is left unchanged.
  if (!host.ReadControls()) return;
  // Re-lays the normalised digits for the newly chosen MNC length, then shows them.
  values.imsi = ShownImsi(NormaliseImsi(values.imsi), values.imsi_mnc3);
  host.WriteControls();
}

InitialMobilePage::InitialMobilePage() {
  MobilePageValues& v = values;
  v.challenge = {Hex(Word(cfg::Auth1)), Hex(Word(cfg::Auth2)), Hex(Word(cfg::Auth3)),
                 Hex(Word(cfg::Auth4))};
  v.response = Hex(Word(cfg::AuthResponse));
  v.imsi_mnc3 = cfg::DisplayImsiMNC3;
  v.use_efr = cfg::UseEFRCodec;
  v.imsi = ShownImsi(cfg::IMSIdefault, v.imsi_mnc3);
  v.sms_text = cfg::DefaultSMS;
}

void InitialMobilePage::Store() {
  const MobilePageValues& v = values;
  const std::array<unsigned, 4> words = ChallengeWords();
  cfg::Auth1 = Stored(words[0]);
  cfg::Auth2 = Stored(words[1]);
  cfg::Auth3 = Stored(words[2]);
  cfg::Auth4 = Stored(words[3]);
  cfg::AuthResponse = Stored(ResponseWord());
  cfg::DisplayImsiMNC3 = v.imsi_mnc3;
  cfg::UseEFRCodec = v.use_efr;
  cfg::IMSIdefault = NormaliseImsi(v.imsi);
  cfg::DefaultSMS = v.sms_text;
}

CurrentMobilePage::CurrentMobilePage() {
  MobilePageValues& v = values;
  // Store compares against these raw words, not against the hexadecimal texts.
  std::array<unsigned, 4>& w = read_challenge_;
  Call("GetAuthentChallenge", ::GetAuthentChallenge, &w[0], &w[1], &w[2], &w[3]);
  Call("GetAuthentResponse", ::GetAuthentResponse, &read_response_);
  v.imsi_mnc3 = cfg::CurrentImsiMNC3;
  int active = 0;
  // The enabled setting is kept in read_efr_ so that Store can compare against it.
  Call("GetEnableEFRCodec", ::GetEnableEFRCodec, &read_efr_, &active);
  char imsi[CDLIB_IMSI_BYTES] = {};
  Call("GetImsi", ::GetImsi, imsi);
  // Terminates the buffer at its last byte even when GetImsi has filled all of it.
  imsi[CDLIB_IMSI_BYTES - 1] = '\0';
  // Kept in shown form so that Store compares it with the page text in the same form.
  read_imsi_ = ShownImsi(imsi, v.imsi_mnc3);
  for (int i = 0; i < 4; ++i) v.challenge[i] = Hex(w[i]);
  v.response = Hex(read_response_);
  v.use_efr = read_efr_;
  v.imsi = read_imsi_;
  v.sms_text = cfg::CurrentSmsText;
}

void CurrentMobilePage::Store() {
  const MobilePageValues& v = values;
  const std::array<unsigned, 4> words = ChallengeWords();
  // All four words are sent together when any one of them differs.
  if (words != read_challenge_) {
    if (int error = Call("SetAuthentChallenge", ::SetAuthentChallenge, words[0], words[1],
                         words[2], words[3])) {
      ShowTestSetError(kStrAuthentChallengeError, error);
    }
  }
  const unsigned response = ResponseWord();
  if (response != read_response_) {
    if (int error = Call("SetAuthentResponse", ::SetAuthentResponse, response)) {
      ShowTestSetError(kStrAuthentResponseError, error);
    }
  }
  // The MNC3 choice and the SMS text are written to the program every time and are never sent to
  // the test set.
  cfg::CurrentImsiMNC3 = v.imsi_mnc3;
  if (v.use_efr != read_efr_) {
    if (int error = Call("SetEnableEFRCodec", ::SetEnableEFRCodec, v.use_efr)) {
      ShowTestSetError(kStrEfrCodecError, error);
    }
  }
  // Compared as shown: other dashes send the same digits again.
  if (v.imsi != read_imsi_) {
    const std::string digits = NormaliseImsi(v.imsi);
    if (int error = Call("SetImsi", ::SetImsi, digits.c_str())) {
      ShowTestSetError(kStrImsiError, error);
    }
  }
  cfg::CurrentSmsText = v.sms_text;
}

}  // namespace kestrova

// The Mobile Parameters page of the Initial and Current settings sheets
// without its window. The authentication words are edited as lower-case
// hexadecimal texts; the IMSI is shown laid out (MCC-MNC-MSIN) and stored or
// sent as its digits. The IMSI layout and the SMS text are the program's own
// values on the Current sheet, set again at every OK.
#pragma once

#include <array>
#include <string>

#include "authoring/settings/settings_page_model.h"

namespace kestrova {

// A 15-digit IMSI laid out with its two dashes; the edit holds no more.
inline constexpr int kImsiEditChars = 17;
inline constexpr int kSmsEditChars = 160;

struct MobilePageValues {
  std::array<std::string, 4> challenge;  // "%x" words [1] to [4]
  std::string response;                  // "%x"
  std::string imsi;                      // laid out by FormatImsi
  int imsi_mnc3 = 0;                     // the IMSI shows a 3-digit MNC
  std::string sms_text;
  int use_efr = 0;

  bool operator==(const MobilePageValues&) const = default;
};

MobilePageValues DefaultMobilePage();

class MobilePageModel : public SettingsPageModel {
 public:
  MobilePageValues values;

  // The operator toggled "Display 3-digit MNC in IMSI": the IMSI laid out
  // again by the box's new state.
  void ImsiMnc3Clicked(SettingsPageHost& host);

 protected:
  bool Check() override;
  void Defaults() override { values = DefaultMobilePage(); }
  // The words of texts the checks passed.
  std::array<unsigned, 4> ChallengeWords() const;
  unsigned ResponseWord() const;
};

class InitialMobilePage : public MobilePageModel {
 public:
  InitialMobilePage();

 protected:
  void Store() override;
};

class CurrentMobilePage : public MobilePageModel {
 public:
  CurrentMobilePage();

 protected:
  void Store() override;

 private:
  std::array<unsigned, 4> read_challenge_{};
  unsigned read_response_ = 0;
  int read_efr_ = 0;
  std::string read_imsi_;  // as laid out when read
};

}  // namespace kestrova

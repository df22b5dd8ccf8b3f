// The GPRS Tests page of the Initial and Current settings sheets without its
// window. Lists hold the chosen entry's position, and the position is what
// is stored and sent: the Routing Area Code entry "32" is 8, as stations and
// settings already stored expect. Limits and counts are edited as texts and
// read as their leading number, the same on every desk whatever its locale.
// The test mode lives in the program (cfg::CurrentGprsTestMode), and Auto is
// never sent to the test set.
#pragma once

#include <string>

#include "authoring/settings/settings_page_model.h"

namespace kestrova {

inline constexpr int kGprsTestModeAuto = 2;

struct GprsPageValues {
  int enable_network = 0;  // check box
  int coding_scheme = 0;   // 0 CS1, 1 CS4
  int attach_timeout = 0;  // seconds
  int test_mode = 0;       // 0 A, 1 B, 2 Auto
  std::string bler_limit;  // "%.2f"
  std::string bler_samples;
  std::string ber_limit;
  std::string ber_samples;
  int ra_code = 0;  // list position 0..14 ("0".."7", "32".."255")
  int ra_colour = 0;

  bool operator==(const GprsPageValues&) const = default;
};

GprsPageValues DefaultGprsPage();

// The leading number of `text` after blanks, 0 when there is none; a point
// is the only decimal mark.
double LeadingReal(const std::string& text);
int LeadingInt(const std::string& text);
// `value` with two decimals and a point.
std::string TwoDecimals(double value);

class GprsPageModel : public SettingsPageModel {
 public:
  GprsPageValues values;

 protected:
  bool Check() override;
  void Defaults() override { values = DefaultGprsPage(); }
};

class InitialGprsPage : public GprsPageModel {
 public:
  InitialGprsPage();

 protected:
  void Store() override;
};

class CurrentGprsPage : public GprsPageModel {
 public:
  CurrentGprsPage();
  const GprsPageValues& read() const { return read_; }

 protected:
  void Store() override;

 private:
  GprsPageValues read_;
};

}  // namespace kestrova

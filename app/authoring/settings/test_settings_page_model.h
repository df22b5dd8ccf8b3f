// The Test Settings page of the Initial and Current settings sheets without
// its window: the cell and call settings as the texts the operator edits,
// the per-band defaults, the checks, what the Initial page stores and what
// the Current page sends. The RACH power level exists only on the test head
// (TesterType 0). The power words Highest, Middle and Lowest are shown for
// their codes (-300, -200, -100).
#pragma once

#include <string>
#include <vector>

#include "authoring/settings/settings_page_model.h"

namespace kestrova {

struct TestSettingsValues {
  int system_type = 0;  // GsmSystemType, the Mobile Type list index
  std::string bcch, tch, timeslot, ms_power, rach_power, timing;
  std::string gen_level;         // dBm, one decimal
  std::string lo_tx, lo_rx;      // cable offsets, dB, one decimal
  std::string hi_tx, hi_rx;
  int reg_timeout = 0;           // seconds
  int prot_timeout = 0;
  int imsi_attach = 0;           // check boxes
  int auth = 0;
  std::string min_rx;            // dBm, one decimal

  bool operator==(const TestSettingsValues&) const = default;
};

// Default channels and power levels of a GSM band.
struct BandRow {
  int bcch, tch, ms_power, rach_power;
};
// The row of `system_type`; false for a type outside 0..6.
bool BandRowFor(int system_type, BandRow* row);
bool LowBandInUse(int system_type);
bool HighBandInUse(int system_type);
// A power level as shown: the word for a power code, else the number.
std::string PowerText(int level);

// The suggestion lists of a system type and which cable-offset edits it
// enables. The RACH list is empty unless TesterType is 0.
struct TestSettingsLists {
  std::vector<std::string> tch, ms_power, rach_power, timing, gen_level;
  bool low_band = false, high_band = false;
};
TestSettingsLists ListsFor(int system_type);

class TestSettingsPageModel : public SettingsPageModel {
 public:
  TestSettingsValues values;

  // The operator picked another Mobile Type (the list's new index is in the
  // controls). After his Yes to 27426 the channels and power levels follow
  // the new type; on No the old type comes back. False when nothing changed.
  bool SystemTypeChanged(SettingsPageHost& host);

  // The lists' refill, after the controls were read: a traffic channel or
  // power text that does not suit the system type is replaced by the
  // fallback value (an unreadable one after the parser's box). A power word
  // stays as it is. Returns the lists to show.
  TestSettingsLists RefillLists();

 protected:
  enum class Fallback { kTch, kMsPower, kRachPower };
  // The value a refill puts in place of a text that does not suit.
  virtual int FallbackValue(Fallback which);
  bool Check() override;
  void Defaults() override;
  // The channel and power texts for a new system type.
  virtual void TakeChannelsFor(int system_type) = 0;
};

class InitialTestSettingsPage : public TestSettingsPageModel {
 public:
  InitialTestSettingsPage();

  // The sheet is open while a script, control-script or manual-mode run
  // uses the test set: the refill then takes its fallbacks from the band
  // row rather than entering the library from this thread.
  void SetRunActive(bool active) { run_active_ = active; }

 protected:
  void Store() override;
  void TakeChannelsFor(int system_type) override;
  int FallbackValue(Fallback which) override;

 private:
  bool run_active_ = false;
};

class CurrentTestSettingsPage : public TestSettingsPageModel {
 public:
  CurrentTestSettingsPage();

 protected:
  void Store() override;
  void TakeChannelsFor(int system_type) override;

 private:
  struct Read {
    int system_type = 0, auth = 0, imsi_attach = 0, bcch = 0, tch = 0, timeslot = 0;
    int ms_power = 0, rach_power = 0, timing = 0, gen_level = 0;
    int lo_tx = 0, lo_rx = 0, hi_tx = 0, hi_rx = 0;
    int reg_timeout = 0, prot_timeout = 0, min_rx = 0;
  } read_;
};

}  // namespace kestrova

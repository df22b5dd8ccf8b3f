// The Test Set Configuration and Autotest Configuration pages of the System
// Configuration sheet without their windows: the values they edit, their
// enabling rules, the simulated IMEI check and what OK applies.
#pragma once

#include <functional>
#include <string>

#include "authoring/sysconfig/sysconfig_page.h"

namespace kestrova {

// Controls of the Test set page the checks focus.
inline constexpr int kIdcSimTac = 1449;
inline constexpr int kIdcSimRest = 1464;

// What OK does to the test set beyond storing the values: the simulated
// identity at once, then the port set up again (a new tester type or port
// closes an open link). Unset members call the library and the core.
struct TestSetApplyHooks {
  std::function<void(const std::string& tac, int tac_only, const std::string& serial)>
      set_simulation_tac;
  std::function<void()> reconfigure_port;
};

class TestsetPageModel : public ConfigPageModel {
 public:
  explicit TestsetPageModel(TestSetApplyHooks hooks = {});

  // Combo indexes (-1: no selection) and the simulated identity.
  int tester_type;
  int com_port;
  int baud_rate;
  int eight_bits;
  int stop_bits;
  int parity;
  std::string tac;
  std::string rest;
  int sim_random;  // radio index: 0 Specified, 1 Random

  // Bits, stop bits and parity mean something to the text-command set only.
  bool LineFormatEnabled() const { return tester_type == 1; }
  bool RemainderEnabled() const { return sim_random == 0; }

 protected:
  bool Check(ConfigPageHost& host) override;
  void Store() override;

 private:
  TestSetApplyHooks hooks_;
};

class AutotestPageModel : public ConfigPageModel {
 public:
  AutotestPageModel();

  std::string script_dir;
  std::string default_script;
  int fail_mode;
  int display_no_values;
  int print_no_values;
  int report_lang;
  int draft_report;
  std::string notes_command;
  int use_gonogo_notes;
  std::string notes_title;

  bool NotesTitleEnabled() const { return use_gonogo_notes != 0; }

 protected:
  void Store() override;
};

}  // namespace kestrova

/*
 * Edits for the Test set and Autotest pages, kept apart from their windows. Each model's
 * constructor copies the current cfg settings into public fields. The page exchanges its controls
 * with those fields, and Store writes them all back to cfg. For the test set, Check runs before
 * Store and refuses a simulated IMEI that is not valid, unless Random is chosen. Store then
 * zero-pads the TAC, writes the settings and applies them through the hooks, or through the
 * library and the core when a hook is unset.
 */
#include "authoring/sysconfig/sysconfig_testset_model.h"

#include "authoring/sysconfig/sysconfig_strings.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_session.h"

namespace kestrova {

namespace {

constexpr size_t kTacLength = 6;
constexpr int kCheckDigitIndex = 8;  // in the remainder

// Replaces the first "%1" in the loaded text with the digit. A text with no "%1" is returned
// unchanged.
std::string WithDigit(int text_id, char digit) {
  std::string text = LoadStr(text_id);
  size_t at = text.find("%1");
  if (at == std::string::npos) return text;
  return text.substr(0, at) + digit + text.substr(at + 2);
}

}  // namespace

TestsetPageModel::TestsetPageModel(TestSetApplyHooks hooks)
    : tester_type(cfg::TesterType),
      com_port(cfg::ComPort),
      baud_rate(cfg::BaudRate),
      eight_bits(cfg::EightBits),
      stop_bits(cfg::StopBits),
      parity(cfg::Parity),
      tac(cfg::SimTAC),
      rest(cfg::SimRest),
      sim_random(cfg::SimRandom),
      hooks_(std::move(hooks)) {}

bool TestsetPageModel::Check(ConfigPageHost& host) {
  // Random identities are not checked at all, so this is the only way a TAC shorter than six
  // characters reaches Store.
  if (sim_random == 1) return true;
  RegisterSysConfigStrings();
  std::string imei = tac + rest;
  char expected = '\0';
  int verdict = CheckImei(imei.c_str(), &expected, 0);
  // A short TAC would be padded on storing, so the identity the simulation
  // reports would not be the one checked here.
  if (tac.size() < kTacLength) verdict = kImeiMalformed;
  if (verdict == kImeiValid) return true;
  host.MakeActive();
  // For a wrong check digit, the message names the expected digit and the selection covers only
  // index 8 of the remainder (first 8, last 9).
  if (verdict == kImeiCheckDigitWrong) {
    ShowExclamation(WithDigit(kStrImeiCheckDigitExpected, expected));
    host.FocusControl(kIdcSimRest, kCheckDigitIndex, kCheckDigitIndex + 1);
  } else {
    ShowExclamation(LoadStr(kStrInvalidImei));
    // For any other failure, a full six-character TAC sends the focus to the remainder and a
    // shorter one to the TAC edit, with all of its text selected.
    host.FocusControl(tac.size() == kTacLength ? kIdcSimRest : kIdcSimTac, 0, -1);
  }
  return false;
}

void TestsetPageModel::Store() {
  cfg::TesterType = tester_type;
  cfg::ComPort = com_port;
  cfg::BaudRate = baud_rate;
  cfg::EightBits = eight_bits;
  cfg::StopBits = stop_bits;
  cfg::Parity = parity;
  cfg::SimRandom = sim_random;
  std::string padded = tac;
  // Left-pads with zeros to six characters, so "35" is stored as "000035".
  if (padded.size() < kTacLength) padded.insert(0, kTacLength - padded.size(), '0');
  cfg::SimTAC = padded;
  cfg::SimRest = rest;
  // The hook is given the values just written to cfg, so it sees the padded TAC.
  if (hooks_.set_simulation_tac) {
    hooks_.set_simulation_tac(cfg::SimTAC, cfg::SimRandom, cfg::SimRest);
  } else {
    SetSimulationTAC(cfg::SimTAC.c_str(), cfg::SimRandom, cfg::SimRest.c_str());
  }
  // Runs after the simulated identity is set, as TestSetApplyHooks describes.
  if (hooks_.reconfigure_port) {
    hooks_.reconfigure_port();
  } else {
    (void)ReconfigureTestSetPort();  // reports its own errors
  }
}

AutotestPageModel::AutotestPageModel()
    : script_dir(cfg::ScriptDir),
      default_script(cfg::DefaultScript),
      fail_mode(cfg::FailMode),
      display_no_values(cfg::DisplayNoValues),
      print_no_values(cfg::PrintNoValues),
      report_lang(cfg::ReportLang),
      draft_report(cfg::DraftReport),
      notes_command(cfg::NotesCommand),
      use_gonogo_notes(cfg::UseGoNogoNotes),
      notes_title(cfg::NotesTitle) {}

void AutotestPageModel::Store() {
  cfg::ScriptDir = script_dir;
  cfg::DefaultScript = default_script;
  cfg::FailMode = fail_mode;
  cfg::DisplayNoValues = display_no_values;
  cfg::PrintNoValues = print_no_values;
  cfg::ReportLang = report_lang;
  cfg::DraftReport = draft_report;
  cfg::NotesCommand = notes_command;
  cfg::UseGoNogoNotes = use_gonogo_notes;
  cfg::NotesTitle = notes_title;
}

}  // namespace kestrova

/*
 * Holds the main menu's layout table and answers, from one CommandInputs snapshot, whether each
 * main-menu or Go/NoGo-menu command is enabled or checked and which command a function key runs.
 * Each rule is a pure function of its inputs, so callers must ask again whenever the state
 * changes. The Done rule is shared by the menu item, the Done button and the F4 key.
 */
#include "command_states.h"

namespace kestrova {

namespace {

// Listed in menu order and handed out unchanged by MainMenuItems; the text after a tab only names
// the shortcut, which FunctionKeyCommand decides, not this table.
constexpr MenuItemSpec kMainMenu[] = {
    {"&File", ID_NEW_SCRIPT, "&New Script"},
    {"&File", ID_LOAD_SCRIPT, "L&oad Script..."},
    {"&File", ID_SAVE_SCRIPT, "&Save Script"},
    {"&File", ID_SAVE_SCRIPT_AS, "Save Script &As..."},
    {"&File/&Print Setup", ID_PRINT_SETUP_REPORTS, "&Reports..."},
    {"&File/&Print Setup", ID_PRINT_SETUP_FORMS, "&Warranty Claim/Local Forms..."},
    {"&File", ID_APP_EXIT, "E&xit"},
    {"&Mobile", ID_ENTER_IMEI, "Enter &IMEI"},
    {"&Mobile", ID_SELECT_MOBILE_TYPE, "&Select Manufacturer/Type"},
    {"&Mobile", ID_DONE, "&Done\tF4"},
    {"&Mobile", ID_CLEAR_ALL_RESULTS, "&Clear All Results/Repair Data"},
    {"&Test", ID_RUN_SCRIPT, "&Run script\tF5"},
    {"&Test", ID_CONTINUE_SCRIPT, "&Continue Script\tF6"},
    {"&Test", ID_ABORT_SCRIPT, "&Abort script\tESC"},
    {"&Test", ID_RUN_CONTROL_SCRIPTS, "Run C&ontrol Script(s)\tCtrl-F5"},
    {"&Test", ID_MANUAL_MODE, "&Manual Mode\tF7"},
    {"&Test", ID_EXIT_MANUAL_MODE, "&Exit Manual Mode\tF8"},
    {"&Test", ID_INITIALISE_TEST_SET, "(Re)Initialise &Test Set"},
    {"&Test", ID_HALT_COMMUNICATIONS, "&Halt Communications"},
    {"&Test", ID_CURRENT_SETTINGS, "Current &Settings"},
    {"&Test", ID_LOAD_SETTINGS_FILE, "&Load Settings File"},
    {"&Test", ID_SAVE_SETTINGS_FILE, "Sa&ve Settings File"},
    {"&Test", ID_INITIAL_SETTINGS, "&Initial Settings"},
    {"&Configuration", ID_SYSTEM_CONFIGURATION, "&System Configuration"},
    {"&Configuration", ID_CONFIGURE_CLAIM_FORMS, "&Configure Claim Forms"},
    {"&Configuration", ID_TEST_SET_INFORMATION, "Display &Test Set Information"},
    {"&Configuration", ID_RELOAD_REPAIR_CONFIG, "&Reload Repair Configuration Files"},
    {"&Configuration", ID_USE_GONOGO_MODE, "Use &Go/NoGo Mode"},
    {"&Configuration", ID_SET_ADVANCED_PASSWORD, "Set Advanced Mode P&assword"},
    {"&Configuration/Printer &Fonts", ID_SMALL_FONT, "&Small Font"},
    {"&Configuration/Printer &Fonts", ID_NORMAL_FONT, "&Normal Font"},
    {"&Configuration/Printer &Fonts", ID_LARGE_FONT, "&Large Font"},
    {"&Configuration/Printer &Fonts", ID_HUGE_FONT, "&Huge Font"},
    {"&Configuration", ID_USE_SIMULATED_TESTSET, "Use simulated testset"},
    {"&Window", ID_SHOW_REPAIR, "&Repair\tF9"},
    {"&Window", ID_SHOW_DETAILS, "&Details\tF10"},
    {"&Window", ID_SHOW_AUTO_RESULTS, "&Auto Results\tF11"},
    {"&Window", ID_SHOW_MANUAL_DISPLAY, "&Manual Display\tF12"},
    {"&Window", ID_SHOW_HINTS, "&Hints"},
    {"&Window", ID_TRACE_ALWAYS_ON_TOP, "&Trace Window Always On Top"},
    {"&Help", ID_HELP_FINDER, "&Help Topics"},
    {"&Help", ID_APP_ABOUT, "&About Kestrova..."},
};

}  // namespace

std::span<const MenuItemSpec> MainMenuItems() { return kMainMenu; }

// Ids without a case fall to the default and stay enabled, so a new command needs a case here to
// be guarded. Example: with manual mode on and no run, busy() is true, so Manual Mode and Halt
// Communications are off while Exit Manual Mode stays on.
bool MainCommandEnabled(int id, const CommandInputs& in) {
  switch (id) {
    case ID_ENTER_IMEI:
    case ID_CLEAR_ALL_RESULTS:
      return in.imei_button;
    case ID_DONE:
      return DoneButtonEnabled(in);
    case ID_SELECT_MOBILE_TYPE:
      // Choosing the type needs a number entered, no run or manual mode, and neither a history
      // fetch nor entered repair data.
      return !in.busy() && !in.history && !in.repair_data && in.imei;
    case ID_RUN_SCRIPT:
    case ID_RUN_CONTROL_SCRIPTS:
    case ID_NEW_SCRIPT:
    case ID_LOAD_SCRIPT:
      return !in.running();
    case ID_SAVE_SCRIPT:
    case ID_SAVE_SCRIPT_AS:
      return !in.running() && in.script_loaded;
    case ID_CONTINUE_SCRIPT:
      // Continue is offered only inside manual mode entered from a paused run, while neither kind
      // of run is marked running.
      return in.script_loaded && in.manual_running && !in.running() && in.manual_from_paused_run;
    case ID_ABORT_SCRIPT:
      return in.running();
    case ID_MANUAL_MODE:
      return !in.busy();
    case ID_EXIT_MANUAL_MODE:
    case ID_SHOW_MANUAL_DISPLAY:
      return in.manual_running;
    case ID_HALT_COMMUNICATIONS:
      return !in.busy() && in.testset_open;
    case ID_INITIALISE_TEST_SET:
    case ID_CURRENT_SETTINGS:
    case ID_LOAD_SETTINGS_FILE:
    case ID_SAVE_SETTINGS_FILE:
    case ID_SYSTEM_CONFIGURATION:
    case ID_TEST_SET_INFORMATION:
      return !in.busy();
    case ID_RELOAD_REPAIR_CONFIG:
      return !in.busy() && !in.history && !in.repair_data;
    case ID_USE_GONOGO_MODE:
    case ID_USE_SIMULATED_TESTSET:
      return !in.busy() && !in.history;
    case ID_SHOW_REPAIR:
      return in.use_repair;
    case ID_SHOW_HINTS:
      return in.hints;
    default:
      return true;
  }
}

// Only the simulated-testset item can ever show a check.
bool MainCommandChecked(int id, const CommandInputs& in) {
  return id == ID_USE_SIMULATED_TESTSET && in.soft_mode;
}

bool RepairTreeEnabled(const CommandInputs& in) { return in.use_repair && in.imei && !in.history; }

bool DoneButtonEnabled(const CommandInputs& in) { return in.imei && !in.history && !in.running(); }

// A gonogo_state other than 0 blocks starting runs and the test-set commands, but never Abort,
// which follows the run alone.
bool GoNogoCommandEnabled(int id, const CommandInputs& in) {
  const bool ready = in.gonogo_state == 0;
  switch (id) {
    case ID_RUN_CONTROL_SCRIPTS:
      return !in.running() && ready;
    case ID_ABORT_SCRIPT:
      return in.running();
    case ID_INITIALISE_TEST_SET:
    case ID_SYSTEM_CONFIGURATION:
    case ID_TEST_SET_INFORMATION:
      return !in.busy() && ready;
    case ID_HALT_COMMUNICATIONS:
      return !in.busy() && in.testset_open && ready;
    default:  // Use Advanced Mode, Exit, About
      return true;
  }
}

// Ctrl+Shift+Alt chords are checked first and reach only the debug commands; any other modifier
// mix reaches only F5 (plain or Ctrl alone) and otherwise comes back unhandled. Example: Shift+F7
// gives {false, 0}, while plain F7 outside Go/NoGo gives {true, ID_MANUAL_MODE}.
FunctionKeyAction FunctionKeyCommand(int key, bool shift, bool ctrl, bool alt, bool gonogo,
                                     const CommandInputs& in) {
  if (ctrl && shift && alt) {
    switch (key) {
      case 5: return {true, kCmdOpenDebugLog};
      case 6: return {true, kCmdCloseDebugLog};
      case 12: return {true, kCmdShowDebugWindow};
      default: return {};
    }
  }
  const bool plain = !ctrl && !shift && !alt;
  const bool ctrl_only = ctrl && !shift && !alt;
  if (key == 5 && (plain || ctrl_only)) {
    if (gonogo) {
      // Consumed in every state of the Go/NoGo window.
      return {true, in.gonogo_state == 0 ? ID_RUN_CONTROL_SCRIPTS : 0};
    }
    return {true, plain ? ID_RUN_SCRIPT : ID_RUN_CONTROL_SCRIPTS};
  }
  if (!plain) return {};
  // Esc is consumed in both windows even when no run is going.
  if (key == kKeyEsc) return {true, ID_ABORT_SCRIPT};
  // The Go/NoGo window takes no other keys, so they pass on unhandled.
  if (gonogo) return {};
  switch (key) {
    // F4 alone checks its rule here, so a disabled Done leaves the key unconsumed; the other keys
    // are consumed whatever the state.
    case 4: return DoneButtonEnabled(in) ? FunctionKeyAction{true, ID_DONE} : FunctionKeyAction{};
    case 6: return {true, ID_CONTINUE_SCRIPT};
    case 7: return {true, ID_MANUAL_MODE};
    case 8: return {true, ID_EXIT_MANUAL_MODE};
    case 9: return {true, ID_SHOW_REPAIR};
    case 10: return {true, ID_SHOW_DETAILS};
    case 11: return {true, ID_SHOW_AUTO_RESULTS};
    case 12: return {true, ID_SHOW_MANUAL_DISPLAY};
    default: return {};
  }
}

}  // namespace kestrova

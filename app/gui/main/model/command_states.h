// The enabling rules of the main window's controls and menus, as a plain
// model that tests drive without a window. CMainDlg::UpdateCommandStates
// fills a CommandInputs from the run, unit and connection state and applies
// what these functions answer; a menu command is carried out only when its
// rule still holds when it arrives.
#pragma once

#include <span>

namespace kestrova {

// The state the rules read. "busy" is running or manual mode on.
struct CommandInputs {
  bool script_running = false;
  bool control_running = false;
  bool manual_running = false;
  // Manual mode came from a paused script or control-script run.
  bool manual_from_paused_run = false;
  bool imei = false;            // control 1000 is not empty
  bool history = false;         // the history fetch is in progress
  bool repair_data = false;     // the repair tree holds entered data
  bool use_repair = false;      // setting UseRepair
  bool script_loaded = false;
  bool testset_open = false;
  bool soft_mode = false;       // setting SoftMode
  bool hints = false;           // the hints window holds hints
  bool imei_button = false;     // the Enter IMEI button is enabled
  int gonogo_state = 0;         // 0: the Go/NoGo window is ready

  bool running() const { return script_running || control_running; }
  bool busy() const { return running() || manual_running; }
};

// The commands of the main menu (menu 128), by their command ids.
enum MainCommand : int {
  ID_NEW_SCRIPT = 25784,
  ID_LOAD_SCRIPT = 25786,
  ID_SAVE_SCRIPT = 25787,
  ID_SAVE_SCRIPT_AS = 25788,
  ID_PRINT_SETUP_REPORTS = 25842,
  ID_PRINT_SETUP_FORMS = 25846,
  ID_APP_EXIT = 57665,
  ID_ENTER_IMEI = 25838,
  ID_SELECT_MOBILE_TYPE = 25843,
  ID_DONE = 25839,
  ID_CLEAR_ALL_RESULTS = 25840,
  ID_RUN_SCRIPT = 25778,
  ID_CONTINUE_SCRIPT = 25829,
  ID_ABORT_SCRIPT = 25779,
  ID_RUN_CONTROL_SCRIPTS = 25855,
  ID_MANUAL_MODE = 25792,
  ID_EXIT_MANUAL_MODE = 25793,
  ID_INITIALISE_TEST_SET = 25794,
  ID_HALT_COMMUNICATIONS = 25841,
  ID_CURRENT_SETTINGS = 25780,
  ID_LOAD_SETTINGS_FILE = 25849,
  ID_SAVE_SETTINGS_FILE = 25850,
  ID_INITIAL_SETTINGS = 25789,
  ID_SYSTEM_CONFIGURATION = 25795,
  ID_CONFIGURE_CLAIM_FORMS = 25845,
  ID_TEST_SET_INFORMATION = 25814,
  ID_RELOAD_REPAIR_CONFIG = 25813,
  ID_USE_GONOGO_MODE = 25854,
  ID_SET_ADVANCED_PASSWORD = 25856,
  ID_SMALL_FONT = 25811,
  ID_NORMAL_FONT = 25810,
  ID_LARGE_FONT = 25812,
  ID_HUGE_FONT = 25848,
  ID_USE_SIMULATED_TESTSET = 25808,
  ID_SHOW_REPAIR = 25771,
  ID_SHOW_DETAILS = 25772,
  ID_SHOW_AUTO_RESULTS = 25774,
  ID_SHOW_MANUAL_DISPLAY = 25775,
  ID_SHOW_HINTS = 25773,
  ID_TRACE_ALWAYS_ON_TOP = 25833,
  ID_SHOW_DEBUG_WINDOW = 25809,  // no menu item
  ID_HELP_FINDER = 57667,
  ID_APP_ABOUT = 57664,
};

// One item of menu 128 in menu order: the menu path ("&File", or
// "&File/&Print Setup" for a sub-menu) and the item text.
struct MenuItemSpec {
  const char* menu;
  int id;
  const char* text;
};
std::span<const MenuItemSpec> MainMenuItems();

// The rule of a main-menu command; commands without a rule are always on.
bool MainCommandEnabled(int id, const CommandInputs& in);
// "Use simulated testset" is checked when SoftMode is on.
bool MainCommandChecked(int id, const CommandInputs& in);

// Controls of dialog 102 with a rule.
bool RepairTreeEnabled(const CommandInputs& in);  // 1005
bool DoneButtonEnabled(const CommandInputs& in);  // 1024

// The Go/NoGo window's menu (menu 260).
bool GoNogoCommandEnabled(int id, const CommandInputs& in);

// The function keys of the main window and of every window that passes its
// keys on first. `key` is 1 to 12 for F1 to F12, 0 for Esc.
struct FunctionKeyAction {
  bool handled = false;  // the key is consumed
  int command = 0;       // the command it runs (0: none)
};
inline constexpr int kKeyEsc = 0;
// Commands without a menu item that only keys reach.
inline constexpr int kCmdOpenDebugLog = -1;
inline constexpr int kCmdCloseDebugLog = -2;
inline constexpr int kCmdShowDebugWindow = -3;
FunctionKeyAction FunctionKeyCommand(int key, bool shift, bool ctrl, bool alt, bool gonogo,
                                     const CommandInputs& in);

}  // namespace kestrova

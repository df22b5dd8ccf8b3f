/*
 * Checks the rules that take a CommandInputs snapshot and decide which main-menu commands are
 * enabled or checked, which Go/NoGo-menu commands are enabled, and what a function key with its
 * modifiers maps to. The helpers build named situations by setting one or two more inputs on a
 * parent situation, so each case differs from its parent by just those inputs. Tables of cases are
 * looped under SCOPED_TRACE, so a failure names the situation and, for the menu, the item.
 */
#include "gui/main/model/command_states.h"

#include <gtest/gtest.h>

#include <set>

namespace kestrova {
namespace {

// The situations the rules are judged in.
CommandInputs Idle() {
  // The base situation: the IMEI button and repair are allowed, and every other input keeps the
  // default of CommandInputs.
  CommandInputs in;
  in.imei_button = true;
  in.use_repair = true;
  return in;
}
CommandInputs WithUnit() {
  // Adds a current unit; every situation below builds on this one, so they all have a unit.
  CommandInputs in = Idle();
  in.imei = true;
  return in;
}
CommandInputs Running() {
  CommandInputs in = WithUnit();
  in.script_running = true;
  return in;
}
CommandInputs ControlRunning() {
  CommandInputs in = WithUnit();
  in.control_running = true;
  return in;
}
CommandInputs Manual() {
  CommandInputs in = WithUnit();
  in.manual_running = true;
  return in;
}
CommandInputs PausedRun() {
  // Compared with Manual(), entering manual mode from a paused run with a script loaded turns
  // save, save-as and continue back on, and lets F6 continue.
  CommandInputs in = Manual();
  in.manual_from_paused_run = true;
  in.script_loaded = true;
  return in;
}
CommandInputs Open() {
  // An open test set with a loaded script turns save, save-as and halt back on, leaving continue,
  // abort, manual-mode exit, manual display and hints off.
  CommandInputs in = WithUnit();
  in.testset_open = true;
  in.script_loaded = true;
  return in;
}
CommandInputs History() {
  // While the unit's history is being fetched, Done, type selection, repair-config reload,
  // Go/NoGo, the simulated test set and the repair tree are off.
  CommandInputs in = WithUnit();
  in.history = true;
  return in;
}
CommandInputs RepairData() {
  // Entered repair data keeps Done on, but turns off type selection and repair-config reload.
  CommandInputs in = WithUnit();
  in.repair_data = true;
  return in;
}

TEST(CommandStates, MainMenuRulesOverRunStateUnitAndConnection) {
  struct Case {
    const char* why;
    CommandInputs in;
    std::set<int> off;  // every other command of the menu is on
  };
  // The commands that are off whenever nothing runs and the test set is not open with a script
  // loaded; hints also needs the hints input, as ButtonsRepairTreeAndChecks shows.
  const std::set<int> kNeverOnIdle = {ID_SAVE_SCRIPT, ID_SAVE_SCRIPT_AS, ID_CONTINUE_SCRIPT,
                                      ID_ABORT_SCRIPT, ID_EXIT_MANUAL_MODE,
                                      ID_SHOW_MANUAL_DISPLAY, ID_HALT_COMMUNICATIONS, ID_SHOW_HINTS};
  // Returns a copy of a with the ids of b added, so each case extends kNeverOnIdle without
  // changing it.
  auto with = [](std::set<int> a, std::initializer_list<int> b) {
    a.insert(b);
    return a;
  };
  // A script run and a control-script run expect the same off set, and ID_ABORT_SCRIPT stays on in
  // both.
  const Case kCases[] = {
      {"idle without unit", Idle(), with(kNeverOnIdle, {ID_DONE, ID_SELECT_MOBILE_TYPE})},
      {"idle with unit", WithUnit(), kNeverOnIdle},
      {"test set open, script loaded", Open(),
       {ID_CONTINUE_SCRIPT, ID_ABORT_SCRIPT, ID_EXIT_MANUAL_MODE, ID_SHOW_MANUAL_DISPLAY,
        ID_SHOW_HINTS}},
      {"script run",
       Running(),
       {ID_DONE, ID_SELECT_MOBILE_TYPE, ID_RUN_SCRIPT, ID_RUN_CONTROL_SCRIPTS, ID_NEW_SCRIPT,
        ID_LOAD_SCRIPT, ID_SAVE_SCRIPT, ID_SAVE_SCRIPT_AS, ID_CONTINUE_SCRIPT, ID_MANUAL_MODE,
        ID_EXIT_MANUAL_MODE, ID_SHOW_MANUAL_DISPLAY, ID_HALT_COMMUNICATIONS,
        ID_INITIALISE_TEST_SET, ID_CURRENT_SETTINGS, ID_LOAD_SETTINGS_FILE, ID_SAVE_SETTINGS_FILE,
        ID_SYSTEM_CONFIGURATION, ID_TEST_SET_INFORMATION, ID_RELOAD_REPAIR_CONFIG,
        ID_USE_GONOGO_MODE, ID_USE_SIMULATED_TESTSET, ID_SHOW_HINTS}},
      {"control-script run",
       ControlRunning(),
       {ID_DONE, ID_SELECT_MOBILE_TYPE, ID_RUN_SCRIPT, ID_RUN_CONTROL_SCRIPTS, ID_NEW_SCRIPT,
        ID_LOAD_SCRIPT, ID_SAVE_SCRIPT, ID_SAVE_SCRIPT_AS, ID_CONTINUE_SCRIPT, ID_MANUAL_MODE,
        ID_EXIT_MANUAL_MODE, ID_SHOW_MANUAL_DISPLAY, ID_HALT_COMMUNICATIONS,
        ID_INITIALISE_TEST_SET, ID_CURRENT_SETTINGS, ID_LOAD_SETTINGS_FILE, ID_SAVE_SETTINGS_FILE,
        ID_SYSTEM_CONFIGURATION, ID_TEST_SET_INFORMATION, ID_RELOAD_REPAIR_CONFIG,
        ID_USE_GONOGO_MODE, ID_USE_SIMULATED_TESTSET, ID_SHOW_HINTS}},
      {"manual mode from the menu",
       Manual(),
       {ID_SELECT_MOBILE_TYPE, ID_SAVE_SCRIPT, ID_SAVE_SCRIPT_AS, ID_CONTINUE_SCRIPT,
        ID_ABORT_SCRIPT, ID_MANUAL_MODE, ID_HALT_COMMUNICATIONS, ID_INITIALISE_TEST_SET,
        ID_CURRENT_SETTINGS, ID_LOAD_SETTINGS_FILE, ID_SAVE_SETTINGS_FILE,
        ID_SYSTEM_CONFIGURATION, ID_TEST_SET_INFORMATION, ID_RELOAD_REPAIR_CONFIG,
        ID_USE_GONOGO_MODE, ID_USE_SIMULATED_TESTSET, ID_SHOW_HINTS}},
      {"manual mode after a paused run",
       PausedRun(),
       {ID_SELECT_MOBILE_TYPE, ID_ABORT_SCRIPT, ID_MANUAL_MODE, ID_HALT_COMMUNICATIONS,
        ID_INITIALISE_TEST_SET, ID_CURRENT_SETTINGS, ID_LOAD_SETTINGS_FILE,
        ID_SAVE_SETTINGS_FILE, ID_SYSTEM_CONFIGURATION, ID_TEST_SET_INFORMATION,
        ID_RELOAD_REPAIR_CONFIG, ID_USE_GONOGO_MODE, ID_USE_SIMULATED_TESTSET, ID_SHOW_HINTS}},
      {"history being fetched", History(),
       with(kNeverOnIdle, {ID_DONE, ID_SELECT_MOBILE_TYPE, ID_RELOAD_REPAIR_CONFIG,
                           ID_USE_GONOGO_MODE, ID_USE_SIMULATED_TESTSET})},
      {"repair data entered", RepairData(),
       with(kNeverOnIdle, {ID_SELECT_MOBILE_TYPE, ID_RELOAD_REPAIR_CONFIG})},
  };
  // Every item of MainMenuItems is judged in every situation, so a new menu item is expected on in
  // each case unless that case lists it as off.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    for (const MenuItemSpec& item : MainMenuItems()) {
      SCOPED_TRACE(item.text);
      EXPECT_EQ(MainCommandEnabled(item.id, c.in), c.off.count(item.id) == 0);
    }
  }
}

TEST(CommandStates, ButtonsRepairTreeAndChecks) {
  // With a unit, Done and the repair tree are on; use_repair alone then turns off the repair tree
  // and ID_SHOW_REPAIR.
  CommandInputs in = WithUnit();
  EXPECT_TRUE(DoneButtonEnabled(in));
  EXPECT_TRUE(RepairTreeEnabled(in));
  in.use_repair = false;
  EXPECT_FALSE(RepairTreeEnabled(in));
  EXPECT_FALSE(MainCommandEnabled(ID_SHOW_REPAIR, in));
  EXPECT_TRUE(DoneButtonEnabled(Manual()));  // Done only waits for runs
  EXPECT_FALSE(RepairTreeEnabled(History()));
  // With imei_button cleared (and use_repair still off), both ID_ENTER_IMEI and
  // ID_CLEAR_ALL_RESULTS go off, although a unit is present.
  in.imei_button = false;
  EXPECT_FALSE(MainCommandEnabled(ID_ENTER_IMEI, in));
  EXPECT_FALSE(MainCommandEnabled(ID_CLEAR_ALL_RESULTS, in));
  // soft_mode drives the check mark of the simulated-test-set item, and setting hints turns on
  // ID_SHOW_HINTS, which kNeverOnIdle otherwise keeps off.
  in.soft_mode = true;
  EXPECT_TRUE(MainCommandChecked(ID_USE_SIMULATED_TESTSET, in));
  EXPECT_FALSE(MainCommandChecked(ID_USE_SIMULATED_TESTSET, Idle()));
  in.hints = true;
  EXPECT_TRUE(MainCommandEnabled(ID_SHOW_HINTS, in));
}

TEST(CommandStates, GoNogoMenuNeedsTheReadyState) {
  struct Case {
    const char* why;
    CommandInputs in;
    bool run, abort, init, halt;
  };
  // With gonogo_state set to 1, the open situation is no longer ready, and all the checked
  // commands except exit go off.
  CommandInputs testing = Open();
  testing.gonogo_state = 1;
  // Halt needs the open test set, abort needs a running script, and manual mode leaves only the
  // control-script run on; system configuration always follows initialise.
  const Case kCases[] = {
      {"ready, test set open", Open(), true, false, true, true},
      {"ready, closed", WithUnit(), true, false, true, false},
      {"testing", testing, false, false, false, false},
      {"running", Running(), false, true, false, false},
      {"manual", Manual(), true, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(GoNogoCommandEnabled(ID_RUN_CONTROL_SCRIPTS, c.in), c.run);
    EXPECT_EQ(GoNogoCommandEnabled(ID_ABORT_SCRIPT, c.in), c.abort);
    EXPECT_EQ(GoNogoCommandEnabled(ID_INITIALISE_TEST_SET, c.in), c.init);
    EXPECT_EQ(GoNogoCommandEnabled(ID_SYSTEM_CONFIGURATION, c.in), c.init);
    EXPECT_EQ(GoNogoCommandEnabled(ID_HALT_COMMUNICATIONS, c.in), c.halt);
    // Exit stays on in every situation.
    EXPECT_TRUE(GoNogoCommandEnabled(ID_APP_EXIT, c.in));
  }
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

TEST(CommandStates, FunctionKeysByModeAndModifiers) {
  struct Case {
    const char* why;
    int key;
    bool shift, ctrl, alt, gonogo;
    CommandInputs in;
    bool handled;
    int command;
  };
  // A running script with a Go/NoGo test in progress, the case where F5 in Go/NoGo mode is
  // consumed instead of mapped.
  CommandInputs gonogo_busy = Running();
  gonogo_busy.gonogo_state = 1;
  // handled false means the key is passed on with command 0, while handled true with command 0
  // means it is consumed. Go/NoGo mode sends F5 to the control scripts and passes F6 and F7 on,
  // and Esc aborts in both modes. F4 follows DoneButtonEnabled. Only Ctrl, Shift and Alt together
  // reach the trace commands, even in Go/NoGo mode, as the F6 case shows.
  const Case kCases[] = {
      {"F5 runs the script", 5, false, false, false, false, Idle(), true, ID_RUN_SCRIPT},
      {"Ctrl-F5 runs the control scripts", 5, false, true, false, false, Idle(), true,
       ID_RUN_CONTROL_SCRIPTS},
      {"F5 in Go/NoGo mode runs the control scripts", 5, false, false, false, true, Idle(), true,
       ID_RUN_CONTROL_SCRIPTS},
      {"F5 in Go/NoGo mode is swallowed when not ready", 5, false, false, false, true,
       gonogo_busy, true, 0},
      {"Shift-F5 is passed on", 5, true, false, false, false, Idle(), false, 0},
      {"Alt-F5 is passed on", 5, false, false, true, false, Idle(), false, 0},
      {"F6 continues", 6, false, false, false, false, PausedRun(), true, ID_CONTINUE_SCRIPT},
      {"F6 in Go/NoGo mode is passed on", 6, false, false, false, true, PausedRun(), false, 0},
      {"F7 manual mode", 7, false, false, false, false, Idle(), true, ID_MANUAL_MODE},
      {"F7 in Go/NoGo mode is passed on", 7, false, false, false, true, Idle(), false, 0},
      {"F8 leaves manual mode", 8, false, false, false, false, Manual(), true,
       ID_EXIT_MANUAL_MODE},
      {"F9 repair", 9, false, false, false, false, Idle(), true, ID_SHOW_REPAIR},
      {"F10 details", 10, false, false, false, false, Idle(), true, ID_SHOW_DETAILS},
      {"F11 auto results", 11, false, false, false, false, Idle(), true, ID_SHOW_AUTO_RESULTS},
      {"F12 manual display", 12, false, false, false, false, Idle(), true,
       ID_SHOW_MANUAL_DISPLAY},
      {"Esc aborts", kKeyEsc, false, false, false, false, Running(), true, ID_ABORT_SCRIPT},
      {"Esc aborts in Go/NoGo mode", kKeyEsc, false, false, false, true, Running(), true,
       ID_ABORT_SCRIPT},
      {"F4 with the Done button enabled", 4, false, false, false, false, WithUnit(), true, ID_DONE},
      {"F4 with the Done button disabled", 4, false, false, false, false, Running(), false, 0},
      {"Ctrl-Shift-Alt-F5 opens the trace file", 5, true, true, true, false, Idle(), true,
       kCmdOpenDebugLog},
      {"Ctrl-Shift-Alt-F6 closes it", 6, true, true, true, true, Idle(), true, kCmdCloseDebugLog},
      {"Ctrl-Shift-Alt-F12 shows the trace window", 12, true, true, true, false, Idle(), true,
       kCmdShowDebugWindow},
      {"Ctrl-Alt-F12 does nothing", 12, false, true, true, false, Idle(), false, 0},
      {"F1 is passed on", 1, false, false, false, false, Idle(), false, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Both fields are compared, so a key that is handled but mapped to the wrong command fails, as
    // does one that is wrongly passed on.
    const FunctionKeyAction action = FunctionKeyCommand(c.key, c.shift, c.ctrl, c.alt, c.gonogo, c.in);
    EXPECT_EQ(action.handled, c.handled);
    EXPECT_EQ(action.command, c.command);
  }
}

}  // namespace
}  // namespace kestrova

// The current script and the script and settings-file commands around it:
// load, save, save as, the save question, the wizard's new script, and
// settings files, which are read and executed at once.
//
// States: no script (no steps, no path); loaded (steps and path, not
// modified); new from the wizard (steps, no path, modified). Loading another
// script or starting the wizard first passes through CloseScript, which may
// keep the old script when the operator cancels.
//
// The user-interface thread uses the current script while no run is active;
// during a run only the run thread does (Exec_Script and Lookup_Script
// replace it through LoadScriptFile), since the main window disables its
// script commands then. So there is no lock.
//
// What other subsystems provide (file dialogs, the wizard, the settings
// builder, the engine's step walk) comes through ScriptFileServices; each
// hook says what happens while it is unset.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/run/script_step.h"

namespace kestrova {

// The current script. One per program; Reset gives what a fresh program has
// (the test fixtures call it between tests).
struct CurrentScriptState {
  // The steps of the current script, empty when none.
  ScriptStepList steps;
  // Its file; empty for a wizard script not saved yet.
  std::string path;
  // 1 when the script changed since it was loaded or saved (the wizard sets it).
  int modified = 0;
  // 1 once a script file was chosen through the Load or Save dialog: from then
  // on those dialogs open where the platform remembers, not in ScriptDir.
  int chosen_by_dialog = 0;

  void Reset() { *this = CurrentScriptState(); }
};
CurrentScriptState& TheScript();

// What the file dialog is asked for.
struct FileDialogRequest {
  bool save = false;  // file-save dialog; else file-open
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // name, pattern
  std::string initial_dir;  // "": the folder the platform remembers
  std::string default_ext;  // without dot
  std::string file;         // the name offered at first
  bool must_exist = false;  // the file and its path must exist (open)
  bool overwrite_prompt = false;
  bool hide_read_only = true;
};

struct ScriptFileServices {
  // The file dialog on the user-interface thread: true with the chosen path,
  // false when cancelled. Unset: every dialog counts as cancelled.
  std::function<bool(const FileDialogRequest&, std::string*)> file_dialog;
  // The script wizard sheet, modal over the owner window, and on Finish the
  // steps it built (BuildWizardSteps). Unset: no wizard, nothing changes.
  std::function<bool(ScriptStepList*)> run_script_wizard;
  // The test set's current settings as setting steps (BuildSettingsSteps).
  // Unset or false: no settings file is written.
  std::function<bool(ScriptStepList*)> build_settings_steps;
  // Runs a settings file's steps at once: no stop event, from the first
  // step, results not recorded; where the walk ended is not used. Unset: the
  // steps are read but not run.
  std::function<void(ScriptStepList&)> run_step_list;
};
ScriptFileServices& ScriptServices();

// Makes the file the current script (the Load Script File dialog when no
// path is given). The path is taken by value: callers may pass a text that
// the old script owns, which is freed before the file is opened. 1 loaded;
// 0 when the operator cancelled, the file cannot be read or a statement was
// refused (then no script and no path remain).
int LoadScriptFile(std::optional<std::string> path);
// The Load Script File dialog: 1 with the chosen path, 0 cancelled.
int ChooseScriptFile(std::string* path);
// Saves to the script's path, or through SaveScriptAs when it has none.
int SaveScript();
// WriteScriptFile of the current script to its path; clears the modified
// flag on success.
int SaveScriptToPath();
// The Save Script File dialog offering the current path, then SaveScriptToPath.
int SaveScriptAs();
// Offers to save a modified script (Yes, No, Cancel); with `free_script` the
// script is then released. 0 when the operator cancelled or the save failed.
int CloseScript(int free_script);
// Frees every step with its text.
void FreeScript(ScriptStepList* steps);
// No script: steps freed, path emptied, not modified.
void FreeCurrentScript();
// The wizard's steps as the current, untitled and modified script.
int NewScriptWizard();

// The Save Settings File dialog, then the test set's settings written there.
void SaveSettingsFile();
// The Load Settings File dialog, then LoadSettingsFile.
void ChooseAndLoadSettingsFile();
// Reads a settings file and runs its steps at once; the current script, its
// path and the open run are not touched. 1 read (and run), 0 not readable or
// refused (after the message).
int LoadSettingsFile(const std::string& path);

}  // namespace kestrova

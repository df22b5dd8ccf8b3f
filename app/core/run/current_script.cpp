// The current script and the file commands of the main window.
#include "core/run/current_script.h"

#include <utility>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/run/script_file.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"

namespace kestrova {

// A function-local static built on the first call; every caller shares this one state.
CurrentScriptState& TheScript() {
  static CurrentScriptState state;
  return state;
}

namespace {

inline constexpr int kStrScriptNotSaved = 27419;
inline constexpr int kStrWarning = 27423;
inline constexpr int kStrLoadScriptFile = 27808;
inline constexpr int kStrSaveScriptFile = 27809;
inline constexpr int kStrLoadSettingsFile = 27810;
inline constexpr int kStrSaveSettingsFile = 27811;
inline constexpr int kStrTestScripts = 27812;
inline constexpr int kStrTestSettingsFiles = 27813;
inline constexpr int kStrAllFiles = 27814;

// "%s(*.seq)" of the file kind's name, then "All Files".
std::vector<std::pair<std::string, std::string>> Filters(int name_id, const char* ext) {
  // For ext "seq" the pattern is "*.seq" and the first entry is the kind's name followed by
  // "(*.seq)"; the all-files entry always comes second.
  const std::string pattern = std::string("*.") + ext;
  return {{LoadStr(name_id) + "(" + pattern + ")", pattern}, {LoadStr(kStrAllFiles), "*.*"}};
}

FileDialogRequest ScriptDialog(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.title = LoadStr(save ? kStrSaveScriptFile : kStrLoadScriptFile);
  request.filters = Filters(kStrTestScripts, "seq");
  // Script dialogs open in cfg::ScriptDir until a script file has been chosen through one of them,
  // and from then on where the platform remembers; must_exist and overwrite_prompt are left to the
  // callers.
  request.initial_dir = TheScript().chosen_by_dialog ? "" : cfg::ScriptDir;
  request.default_ext = "seq";
  return request;
}

FileDialogRequest SettingsDialog(bool save) {
  FileDialogRequest request;
  request.save = save;
  request.title = LoadStr(save ? kStrSaveSettingsFile : kStrLoadSettingsFile);
  request.filters = Filters(kStrTestSettingsFiles, "stg");
  request.initial_dir = cfg::ScriptDir;
  request.default_ext = "stg";
  request.must_exist = !save;
  request.overwrite_prompt = save;
  return request;
}

// Counts as cancelled when the hook is unset, when it reports a cancel, or when it returns an
// empty path; `*path` is written only on success.
bool RunFileDialog(const FileDialogRequest& request, std::string* path) {
  const auto& dialog = ScriptServices().file_dialog;
  if (!dialog) return false;
  std::string chosen;
  if (!dialog(request, &chosen) || chosen.empty()) return false;
  *path = std::move(chosen);
  return true;
}

}  // namespace

ScriptFileServices& ScriptServices() {
  static ScriptFileServices services;
  return services;
}

int LoadScriptFile(std::optional<std::string> path) {
  // CloseScript may ask to save. A Cancel there returns 0 with the old script still current;
  // otherwise the old steps are released before any file is chosen.
  if (!CloseScript(1)) return 0;
  std::string chosen;
  if (path) {
    chosen = std::move(*path);
  } else {
    // Cancelling here leaves no script: the old one was dropped above.
    if (!ChooseScriptFile(&chosen)) return 0;
    TheScript().chosen_by_dialog = 1;
  }
  std::string text;
  // The new path is stored only after its text has been read, so an unreadable file leaves no new
  // path behind.
  if (!LoadScriptText(chosen, &text)) return 0;
  TheScript().path = std::move(chosen);
  // Statements are parsed straight into the current steps; on a refusal FreeCurrentScript drops
  // them together with the path just stored.
  if (!ParseScript(text, &TheScript().steps)) {
    FreeCurrentScript();
    return 0;
  }
  return 1;
}

int ChooseScriptFile(std::string* path) {
  FileDialogRequest request = ScriptDialog(false);
  request.must_exist = true;
  return RunFileDialog(request, path) ? 1 : 0;
}

int SaveScript() {
  if (TheScript().steps.empty()) {
    ShowMessageDetail(kStrErrorWhileSaving, kStrNoScriptLoaded, nullptr);
    return 0;
  }
  return TheScript().path.empty() ? SaveScriptAs() : SaveScriptToPath();
}

int SaveScriptToPath() {
  if (!WriteScriptFile(TheScript().steps, TheScript().path)) return 0;
  // Cleared only when the write succeeded, so after a failed write the save question comes again
  // on close.
  TheScript().modified = 0;
  return 1;
}

int SaveScriptAs() {
  FileDialogRequest request = ScriptDialog(true);
  request.file = TheScript().path;
  request.overwrite_prompt = true;
  std::string chosen;
  if (!RunFileDialog(request, &chosen)) return 0;
  // The chosen path replaces the old one before the write, so it stays even when SaveScriptToPath
  // fails.
  TheScript().path = std::move(chosen);
  TheScript().chosen_by_dialog = 1;
  return SaveScriptToPath();
}

int CloseScript(int free_script) {
  if (TheScript().modified) {
    const int answer = ShowMessage(kStrScriptNotSaved, kStrWarning, kMbYesNoCancel, 0);
    if (answer == kIdCancel) return 0;
    if (answer == kIdYes) {
      if (!SaveScript()) return 0;
      TheScript().modified = 0;
    }
  }
  if (free_script && !TheScript().steps.empty()) FreeCurrentScript();
  return 1;
}

void FreeScript(ScriptStepList* steps) { steps->Clear(); }

void FreeCurrentScript() {
  TheScript().steps.Clear();
  TheScript().path.clear();
  TheScript().modified = 0;
}

// The wizard fills a local list before the save question. Leaving the wizard without Finish keeps
// the current script, and a Cancel at the save question discards the wizard's steps.
int NewScriptWizard() {
  const auto& wizard = ScriptServices().run_script_wizard;
  if (!wizard) return 0;
  ScriptStepList steps;
  if (!wizard(&steps)) return 0;
  if (!CloseScript(1)) return 0;
  TheScript().steps = std::move(steps);
  TheScript().modified = 1;
  TheScript().path.clear();
  return 1;
}

void SaveSettingsFile() {
  std::string path;
  if (!RunFileDialog(SettingsDialog(true), &path)) return;
  const auto& build = ScriptServices().build_settings_steps;
  ScriptStepList steps;
  if (!build || !build(&steps)) return;
  WriteScriptFile(steps, path);
  FreeScript(&steps);
}

void ChooseAndLoadSettingsFile() {
  std::string path;
  if (RunFileDialog(SettingsDialog(false), &path)) LoadSettingsFile(path);
}

int LoadSettingsFile(const std::string& path) {
  std::string text;
  if (!LoadScriptText(path, &text)) return 0;
  ScriptStepList steps;
  // The steps go into a local list, so the current script is not touched; 1 is returned even when
  // no run hook is set and the steps are only read.
  if (!ParseScript(text, &steps)) return 0;
  if (const auto& run = ScriptServices().run_step_list) run(steps);
  FreeScript(&steps);
  return 1;
}

}  // namespace kestrova

// The commands of script dialogs, menus, message boxes and common dialogs
// (keywords 116-128). Each goes to the window side (script_windows.h);
// without one, DIALOG and MESSAGEBOX still check their arguments and then
// fail as a box that cannot be shown, MESSAGEBEEP has nothing to sound, and
// WINDIRLIST needs no window at all.
#include <string>
#include <vector>

#include "windows/dialog_desc.h"
#include "windows/window_commands.h"
#include "kplatform/paths.h"
#include "windows/box_codes.h"
#include "language/runtime.h"
#include "language/script_windows.h"

namespace kmorv {
namespace {

constexpr size_t kStoredTextLimit = 199;

int NoWindow(Runtime& rt, const char* why) { return rt.Fail(why); }

}  // namespace

ScriptWindows::~ScriptWindows() = default;

int CmdDialog(Runtime& rt, ValueNode* args, int /*op*/) {
  if (ScriptWindows* w = rt.options().windows) return w->Dialog(rt, args);
  DialogSpec desc;
  if (ReadDialogSpec(rt, args, &desc) == kFailed) return kFailed;
  return NoWindow(rt, "Error in Dialog box");
}

int CmdSetDialogItem(Runtime& rt, ValueNode* args, int op) {
  if (ScriptWindows* w = rt.options().windows) return w->SetDialogItem(rt, args, op);
  return NoWindow(rt, "Cannot locate dialog box id");
}

int CmdGetDialogItem(Runtime& rt, ValueNode* args, int /*op*/) {
  if (ScriptWindows* w = rt.options().windows) return w->GetDialogItem(rt, args);
  return NoWindow(rt, "Cannot locate dialog box id");
}

int CmdSetDialogState(Runtime& rt, ValueNode* args, int /*op*/) {
  if (ScriptWindows* w = rt.options().windows) return w->SetDialogState(rt, args);
  return NoWindow(rt, "Cannot locate dialog box id");
}

int CmdCheckDialog(Runtime& rt, ValueNode* args, int /*op*/) {
  if (ScriptWindows* w = rt.options().windows) return w->CheckDialog(rt, args);
  return NoWindow(rt, "Cannot locate dialog box id");
}

int CmdWinmenu(Runtime& rt, ValueNode* args, int /*op*/) {
  if (ScriptWindows* w = rt.options().windows) return w->WinMenu(rt, args);
  return NoWindow(rt, "Illegal menu operation");
}

// MESSAGEBOX (caption, message, buttons, default, icon).
int CmdMessagebox(Runtime& rt, ValueNode* args, int /*op*/) {
  ValueNode* arg = args;
  std::string caption, text;
  if (arg == nullptr || rt.Evaluate(arg) != kString) return rt.Fail("#1");
  caption = rt.result().text;
  arg = arg->next;
  if (arg == nullptr || rt.Evaluate(arg) != kString) return rt.Fail("#2");
  text = rt.result().text;
  int32_t codes[3] = {};
  for (int k = 0; k < 3; ++k) {
    arg = arg->next;
    if (arg == nullptr || rt.Evaluate(arg) != kInteger) return rt.Fail(k == 0 ? "#3" : k == 1 ? "#4" : "#5");
    codes[k] = rt.result().integer;
  }
  unsigned flags = 0;
  if (!MessageBoxButtons(codes[0], &flags)) return rt.Fail("Illegal message box style");
  if (codes[1] < 1 || codes[1] > 3) return rt.Fail("Illegal message box default button");
  flags |= static_cast<unsigned>(codes[1] - 1) << 8;
  if (!MessageBoxIcon(codes[2], &flags)) return rt.Fail("Illegal message box icon");
  ScriptWindows* w = rt.options().windows;
  const int answer = w == nullptr ? 0 : ButtonLetter(w->ShowMessageBox(caption, text, flags));
  if (answer == 0) return rt.Fail("Failed to create message box");
  rt.result().integer = answer;
  return kInteger;
}

// MESSAGEBEEP (sound): the result is left as the argument made it.
int CmdMessagebeep(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kInteger) return rt.Fail("#1");
  const int32_t code = rt.result().integer;
  if (ScriptWindows* w = rt.options().windows) w->Beep(BeepSound(code));
  rt.result().integer = code;
  return kInteger;
}

int CmdWinfile(Runtime& rt, ValueNode* args, int op) {
  if (ScriptWindows* w = rt.options().windows) return w->FileDialog(rt, args, op);
  return NoWindow(rt, "Failed to get filename");
}

int CmdWinprintfile(Runtime& rt, ValueNode* args, int /*op*/) {
  if (ScriptWindows* w = rt.options().windows) return w->PrintFile(rt, args);
  return NoWindow(rt, nullptr);  // as a cancelled print dialog
}

// WINDIRLIST (pattern, array): the names the pattern finds, in the
// platform's sorted order, "." and ".." first where the pattern takes them.
int CmdWindirlist(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("#1");
  const std::string pattern = rt.result().text;
  ValueNode* name = args->next;
  if (name == nullptr || name->kind != kName) return rt.Fail("#2");
  ScriptVariable* v = rt.FindVariable(name->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("Nonexistent variable");
  const std::string_view dir_part = kplatform::DirectoryPart(pattern);
  const std::string dir(dir_part.empty() ? std::string_view(".") : dir_part);
  const std::string wildcard(kplatform::FileNamePart(pattern));
  std::vector<kplatform::DirEntry> entries;
  std::vector<ScriptValue> names;
  if (kplatform::ListDirectory(dir, &entries, wildcard) == 0) {
    for (const char* dots : {".", ".."}) {
      if (dir != "/" && kplatform::MatchesWildcard(dots, wildcard)) names.push_back({kString, 0, dots});
    }
  }
  for (const kplatform::DirEntry& e : entries) {
    ScriptValue value{kString, 0, e.name};
    if (value.text.size() > kStoredTextLimit) value.text.resize(kStoredTextLimit);
    names.push_back(std::move(value));
  }
  StoreArray(rt, v, names);
  rt.result().integer = static_cast<int32_t>(names.size());
  return kInteger;
}

}  // namespace kmorv

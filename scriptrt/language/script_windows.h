// The window side of the script commands that need a window: script dialogs,
// script menus, message boxes and the common dialogs. The run-time stays free
// of any window system; kmorv plugs in its Qt implementation through
// RunOptions::windows. Without one these commands fail as a box that cannot
// be shown does (window_commands.cpp), after the same argument checks.
#pragma once

#include <string>

#include "language/node.h"

namespace kmorv {

class Runtime;

class ScriptWindows {
 public:
  virtual ~ScriptWindows();
  // The commands, each given its argument list unevaluated (keywords.h).
  virtual int Dialog(Runtime& rt, ValueNode* args) = 0;
  // op 1 SETDIALOGITEM, 2 SETDIALOGLIST.
  virtual int SetDialogItem(Runtime& rt, ValueNode* args, int op) = 0;
  virtual int GetDialogItem(Runtime& rt, ValueNode* args) = 0;
  virtual int SetDialogState(Runtime& rt, ValueNode* args) = 0;
  virtual int CheckDialog(Runtime& rt, ValueNode* args) = 0;
  virtual int WinMenu(Runtime& rt, ValueNode* args) = 0;
  // A checked box: Win32 MB_ flags; returns the kui/Win32 button id, or 0
  // when the box cannot be shown.
  virtual int ShowMessageBox(const std::string& caption, const std::string& text, unsigned flags) = 0;
  // The sound of a MessageBeep letter ('!', '?', 'D', 'I', 'S', or 0 for the
  // simple beep).
  virtual void Beep(int sound) = 0;
  // op 1 WINOPENFILE, 2 WINSAVEFILE; op 0 WINPRINTFILE.
  virtual int FileDialog(Runtime& rt, ValueNode* args, int op) = 0;
  virtual int PrintFile(Runtime& rt, ValueNode* args) = 0;

  // The pump's hook: runs the script handlers of the events that the dialogs
  // recorded since the last call. Called from the run-time's own frame after
  // every drain of the queue, never from inside Qt's dispatch.
  virtual void ServeEvents(Runtime& rt) = 0;
  // The idle window's hook: runs the handler of the oldest event that a
  // modeless dialog recorded while no function ran. The driver has entered
  // the running state for it and takes the restart points it throws.
  virtual void ServeIdleEvent(Runtime& rt) = 0;

  // Each run start (and, for dialogs, the end of a menu item's function).
  virtual void CloseAllDialogs() = 0;
  virtual void DeleteAllMenuItems() = 0;
};

}  // namespace kmorv

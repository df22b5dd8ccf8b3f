// What the Go/NoGo window asks of the window it covers, which implements
// it (the main window): the mode, the state the command rules read, the
// owner of its dialogs, and the commands its button, menu and keys pass on.
#pragma once

class QKeyEvent;
class QWidget;

namespace kestrova {

struct CommandInputs;

class GoNogoHost {
 public:
  virtual ~GoNogoHost() = default;

  // True in Go/NoGo mode, false in advanced mode.
  virtual bool InGoNogoMode() const = 0;
  // The state the enabling rules read (gui/main/model/command_states.h).
  virtual CommandInputs CurrentInputs() const = 0;
  // The window that owns every dialog and message box now.
  virtual QWidget* DialogOwner() const = 0;

  // The unit, its runs and its repair data are dropped.
  virtual void ClearUnit() = 0;
  // The action button in its ready and testing states: stops an active run,
  // else starts the control scripts.
  virtual void StartOrAbortControlScripts() = 0;
  virtual void UpdateCommandStates() = 0;
  virtual void EnterAdvancedMode() = 0;
  // Runs the handler of `id` without the main menu's rule (the Go/NoGo
  // window has checked its own).
  virtual void RunCommandHandler(int id) = 0;
  // The function keys: true when the key was handled and is to be consumed.
  virtual bool HandleFunctionKey(QKeyEvent* event) = 0;
};

}  // namespace kestrova

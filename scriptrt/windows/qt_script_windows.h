// kmorv's window side of the script commands (script_windows.h) on Qt: the
// script dialogs, the script menus of the main window, kui's message box,
// the system sounds, the file dialogs and plain-text printing. Each window is
// owned by the newest open modal script dialog, else the main window.
//
// Tests replace the file chooser and the print set-up; message boxes answer
// through kui's test mode.
#pragma once

#include <QPointer>
#include <memory>
#include <optional>

#include "windows/common_dialogs.h"
#include "windows/script_dialogs.h"
#include "windows/script_menus.h"
#include "language/script_windows.h"

class QMainWindow;
class QPrinter;

namespace kmorv {

class QtScriptWindows final : public ScriptWindows {
 public:
  // `main` owns dialogs and carries the script menus; may be null.
  explicit QtScriptWindows(QMainWindow* main = nullptr);
  ~QtScriptWindows() override;

  int Dialog(Runtime& rt, ValueNode* args) override { return dialogs_.Dialog(rt, args); }
  int SetDialogItem(Runtime& rt, ValueNode* args, int op) override { return dialogs_.SetDialogItem(rt, args, op); }
  int GetDialogItem(Runtime& rt, ValueNode* args) override { return dialogs_.GetDialogItem(rt, args); }
  int SetDialogState(Runtime& rt, ValueNode* args) override { return dialogs_.SetDialogState(rt, args); }
  int CheckDialog(Runtime& rt, ValueNode* args) override { return dialogs_.CheckDialog(rt, args); }
  int WinMenu(Runtime& rt, ValueNode* args) override { return menus_.WinMenu(rt, args); }
  int ShowMessageBox(const std::string& caption, const std::string& text, unsigned flags) override;
  void Beep(int sound) override;
  int FileDialog(Runtime& rt, ValueNode* args, int op) override;
  int PrintFile(Runtime& rt, ValueNode* args) override;
  void ServeEvents(Runtime& rt) override { dialogs_.ServeEvents(rt); }
  void ServeIdleEvent(Runtime& rt) override { dialogs_.ServeOneEvent(rt); }
  void CloseAllDialogs() override { dialogs_.CloseAllDialogs(); }
  void DeleteAllMenuItems() override { menus_.DeleteAllMenuItems(); }
  // The function of the oldest chosen script item that has one; the choices
  // of items without a function are dropped on the way.
  std::optional<MenuFunction> TakeChosenFunction();

  ScriptDialogs& dialogs() { return dialogs_; }
  ScriptMenus& menus() { return menus_; }
  QWidget* ModalDialogParent() const { return dialogs_.ModalDialogParent(); }

  void set_file_chooser(FileChooser chooser) { choose_file_ = std::move(chooser); }
  void set_print_setup(PrintSetup setup) { set_up_printer_ = std::move(setup); }
  // The number of sounds made, by kind (tests; a beep is not observable).
  int beeps() const { return beeps_; }

 private:
  ScriptDialogs dialogs_;
  ScriptMenus menus_;
  FileChooser choose_file_ = ChooseFileWithDialog;
  PrintSetup set_up_printer_ = SetUpPrinterWithDialog;
  std::unique_ptr<QPrinter> printer_;  // the set-up chosen last in this run
  int beeps_ = 0;
};

}  // namespace kmorv

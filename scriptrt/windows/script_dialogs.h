// Script dialogs on Qt: DIALOG's windows, their controls by id 300 + i, and
// the commands that work on open dialogs (SETDIALOGITEM, SETDIALOGLIST,
// GETDIALOGITEM, SETDIALOGSTATE, CHECKDIALOG).
//
// A dialog's handler is script code, so Qt handlers here only record an
// event ('I', '1', '2' or a cancel) on the dialog's record; ServeEvents runs
// the handlers from the run-time's own frame after the pump has drained the
// queue. A modal dialog is window-modal to its parent and waits in its own
// loop over the run-time's poll, never in QDialog::exec(): a handler may
// throw a restart point (NEW, a fatal error), which must not unwind through
// Qt's dispatch.
//
// NOTES
//  1. Records are shared: a handler may destroy its own dialog (SETDIALOGITEM
//     with a negative control) or open another one; whoever holds a record
//     checks `open` after every call into script code.
//  2. Only the GUI thread (the run-time's one thread) touches any of this.
#pragma once

#include <QPointer>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "windows/dialog_desc.h"
#include "language/runtime.h"

class QDialog;
class QWidget;

namespace kmorv {

class ScriptDialogs {
 public:
  // `main_window` owns modeless dialogs and is the parent of the first
  // modal one; may be null.
  explicit ScriptDialogs(QWidget* main_window = nullptr);
  ~ScriptDialogs();
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;

  int Dialog(Runtime& rt, ValueNode* args);
  int SetDialogItem(Runtime& rt, ValueNode* args, int op);
  int GetDialogItem(Runtime& rt, ValueNode* args);
  int SetDialogState(Runtime& rt, ValueNode* args);
  int CheckDialog(Runtime& rt, ValueNode* args);

  // The pump's hook (IsScriptDialogMessage): runs the handlers of recorded
  // events.
  void ServeEvents(Runtime& rt);
  // The idle window's part of the hook. Events that run no script code (a
  // cancel, an event of a dialog without handler) are served at once; the
  // result is the handler of the next event that does, which ServeOneEvent
  // then runs.
  std::optional<std::string> NextHandler();
  void ServeOneEvent(Runtime& rt);
  // Destroys every open script dialog (each run start).
  void CloseAllDialogs();
  // The newest open modal script dialog, else the main window.
  QWidget* ModalDialogParent() const;

  // For tests: the window of an open dialog, the newest first.
  QDialog* Window(int id) const;
  std::vector<int> OpenIds() const;

  // True while a handler of the dialog with this window runs.
  bool Busy(const QWidget* window) const;

  struct Record;

 private:
  class InputGate;
  std::shared_ptr<Record> Find(int id) const;
  std::shared_ptr<Record> NextWithEvents();
  int ResolveDialog(Runtime& rt, ValueNode* arg, std::shared_ptr<Record>* record);
  void Build(const std::shared_ptr<Record>& record);
  void Initialise(Runtime& rt, Record& r);
  void Handle(Runtime& rt, const std::shared_ptr<Record>& r, int code, int index);
  void End(Runtime& rt, Record& r, int value, bool pressed_counts);
  void Destroy(Record& r);
  int RunModal(Runtime& rt, const std::shared_ptr<Record>& r);

  QPointer<QWidget> main_window_;
  std::unique_ptr<InputGate> gate_;
  std::vector<std::shared_ptr<Record>> records_;  // newest first
  int last_id_ = 0;
};

}  // namespace kmorv

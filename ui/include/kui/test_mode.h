// The test mode of message boxes and modal dialogs.
//
// While a ScriptedUi object lives, kui::MessageBox shows nothing: it records
// the box and answers from the test's script (queued button ids first, then
// the answer function, else the box's default button). Dialog::DoModal does
// not block either: it initialises the dialog, shows it without a modal loop
// and hands it to the next queued dialog script, which may fill fields, click
// buttons with QTest, call OnOK() or EndDialog(); a dialog the script leaves
// open, or one with no script at all, ends with IDCANCEL.
//
// One process-wide switch, for the GUI thread: boxes and dialogs are shown
// there only (workers reach them through the program's request bridge).
// Objects nest; the inner one is in force until it is destroyed.
#pragma once

#include <QString>
#include <deque>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace kui {

class Dialog;

struct BoxRecord {
  QString caption;
  QString text;
  unsigned flags = 0;
  int help_id = 0;
  int answer = 0;        // the button id returned to the caller
  bool scripted = false; // false: nothing was scripted, the default button answered
  bool valid = true;     // false: the script answered a button the box does not have
};

struct DialogRecord {
  int dialog_id = 0;
  QString title;
  int result = 0;
  bool scripted = false;  // false: no script was queued, the dialog was cancelled
  bool left_open = false; // the script returned with the dialog still open
};

class ScriptedUi {
 public:
  using BoxAnswerer = std::function<int(const BoxRecord& box)>;
  using DialogScript = std::function<void(Dialog& dialog)>;

  ScriptedUi();
  ~ScriptedUi();
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  // Appends answers (button ids) for the next boxes, in order.
  void AnswerBoxes(std::initializer_list<int> buttons);
  // Answers boxes when the queue is empty (an empty function: none).
  void SetBoxAnswerer(BoxAnswerer answerer);
  // Appends a script for the next modal run of a dialog or property sheet.
  void DriveDialog(DialogScript script);
  // Runs for every modal dialog when no script is queued.
  void SetDialogDriver(DialogScript driver);

  std::vector<BoxRecord> boxes() const;
  BoxRecord last_box() const;  // default-constructed when there was none
  std::vector<DialogRecord> dialogs() const;
  size_t pending_box_answers() const;
  size_t pending_dialog_scripts() const;
  void Clear();

  // The object in force, nullptr outside the test mode.
  static ScriptedUi* Active();

  // Used by MessageBox and Dialog: answer one box, run one dialog.
  int AnswerBox(BoxRecord box);
  int RunDialog(Dialog& dialog);

 private:
  mutable std::mutex mutex_;
  std::deque<int> box_answers_;
  BoxAnswerer box_answerer_;
  std::deque<DialogScript> dialog_scripts_;
  DialogScript dialog_driver_;
  std::vector<BoxRecord> boxes_;
  std::vector<DialogRecord> dialogs_;
  ScriptedUi* previous_ = nullptr;
};

}  // namespace kui

// The scripted test mode of boxes and modal dialogs.
#include "kui/test_mode.h"

#include <QDebug>
#include <atomic>
#include <utility>

#include "kui/box_layout.h"
#include "kui/dialog.h"

namespace kui {
namespace {

std::atomic<ScriptedUi*> g_active{nullptr};

}  // namespace

// Construction makes this instance the active one and remembers the one before. The destructor
// restores that one, so nested instances unwind in reverse order.
ScriptedUi::ScriptedUi() : previous_(g_active.exchange(this)) {}

ScriptedUi::~ScriptedUi() { g_active.store(previous_); }

ScriptedUi* ScriptedUi::Active() { return g_active.load(); }

void ScriptedUi::AnswerBoxes(std::initializer_list<int> buttons) {
  std::lock_guard lock(mutex_);
  // Queued answers are used front first, one per box, and take precedence over the answerer.
  box_answers_.insert(box_answers_.end(), buttons);
}

void ScriptedUi::SetBoxAnswerer(BoxAnswerer answerer) {
  std::lock_guard lock(mutex_);
  box_answerer_ = std::move(answerer);
}

void ScriptedUi::DriveDialog(DialogScript script) {
  std::lock_guard lock(mutex_);
  dialog_scripts_.push_back(std::move(script));
}

void ScriptedUi::SetDialogDriver(DialogScript driver) {
  std::lock_guard lock(mutex_);
  dialog_driver_ = std::move(driver);
}

std::vector<BoxRecord> ScriptedUi::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

BoxRecord ScriptedUi::last_box() const {
  std::lock_guard lock(mutex_);
  return boxes_.empty() ? BoxRecord{} : boxes_.back();
}

std::vector<DialogRecord> ScriptedUi::dialogs() const {
  std::lock_guard lock(mutex_);
  return dialogs_;
}

size_t ScriptedUi::pending_box_answers() const {
  std::lock_guard lock(mutex_);
  return box_answers_.size();
}

size_t ScriptedUi::pending_dialog_scripts() const {
  std::lock_guard lock(mutex_);
  return dialog_scripts_.size();
}

void ScriptedUi::Clear() {
  std::lock_guard lock(mutex_);
  box_answers_.clear();
  box_answerer_ = nullptr;
  dialog_scripts_.clear();
  dialog_driver_ = nullptr;
  boxes_.clear();
  dialogs_.clear();
}

int ScriptedUi::AnswerBox(BoxRecord box) {
  // The box layout gives the default button and the set of valid answers.
  const BoxLayout layout = DescribeBox(box.flags);
  BoxAnswerer answerer;
  {
    std::lock_guard lock(mutex_);
    if (!box_answers_.empty()) {
      box.answer = box_answers_.front();
      box_answers_.pop_front();
      box.scripted = true;
    } else {
      answerer = box_answerer_;
    }
  }
  // The answerer runs unlocked: it may look at the records itself.
  if (!box.scripted && answerer) {
    box.answer = answerer(box);
    box.scripted = true;
  }
  if (!box.scripted) box.answer = layout.default_button;
  // valid records whether the answer is one of the box's buttons; an invalid answer is still
  // recorded and returned.
  box.valid = IsBoxAnswer(layout, box.answer);
  if (!box.valid) {
    qWarning("kui test mode: answer %d is not a button of box \"%s\"", box.answer,
             qPrintable(box.caption));
  }
  std::lock_guard lock(mutex_);
  boxes_.push_back(box);
  return box.answer;
}

int ScriptedUi::RunDialog(Dialog& dialog) {
  DialogScript script;
  DialogRecord record;
  record.dialog_id = dialog.GetDialogId();
  {
    std::lock_guard lock(mutex_);
    // A queued script is used once; the driver serves every dialog that finds the queue empty.
    if (!dialog_scripts_.empty()) {
      script = std::move(dialog_scripts_.front());
      dialog_scripts_.pop_front();
    } else {
      script = dialog_driver_;
    }
  }
  record.title = dialog.windowTitle();
  record.scripted = static_cast<bool>(script);
  // Shown, so that QTest can click and type into it, but without a loop.
  dialog.show();
  if (script) script(dialog);
  if (dialog.IsRunning()) {
    // left_open is set only when a script ran and still left the dialog running; any dialog still
    // running is ended with IDCANCEL.
    record.left_open = record.scripted;
    dialog.EndDialog(IDCANCEL);
  }
  record.result = dialog.ModalResult();
  std::lock_guard lock(mutex_);
  dialogs_.push_back(record);
  return record.result;
}

}  // namespace kui

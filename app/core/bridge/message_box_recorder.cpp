// The recording sink of the test mode, and the button rules that both the
// recorder and the sink-less fallback use.
#include "core/bridge/message_box_recorder.h"

namespace kestrova {
namespace {

// The buttons of each set, in the order a box shows them.
struct ButtonSet {
  // Unused slots hold 0; count gives how many of the leading slots are real buttons.
  int buttons[3];
  int count;
};

// The low four bits name the button set; any value not listed gets OK alone.
ButtonSet ButtonsOf(int flags) {
  switch (flags & 0xF) {
    case kMbOkCancel: return {{kIdOk, kIdCancel, 0}, 2};
    case kMbAbortRetryIgnore: return {{kIdAbort, kIdRetry, kIdIgnore}, 3};
    case kMbYesNoCancel: return {{kIdYes, kIdNo, kIdCancel}, 3};
    case kMbYesNo: return {{kIdYes, kIdNo, 0}, 2};
    case kMbRetryCancel: return {{kIdRetry, kIdCancel, 0}, 2};
    default: return {{kIdOk, 0, 0}, 1};
  }
}

}  // namespace

// FirstButton is also the answer of the fallback without a sink, in ShowMessageBoxHere.
int FirstButton(int flags) { return ButtonsOf(flags).buttons[0]; }

int DefaultButton(int flags) {
  ButtonSet set = ButtonsOf(flags);
  // DefButton3 is tested first. For example, YesNoCancel|DefButton3 gives index 2 and Cancel,
  // while YesNo|DefButton3 gives index 2, which is not below count 2, so Yes is used.
  int index = (flags & kMbDefButton3) ? 2 : (flags & kMbDefButton2) ? 1 : 0;
  return index < set.count ? set.buttons[index] : set.buttons[0];
}

// The sink in place before this one is saved first, and the destructor restores it; nested
// recorders therefore unwind in reverse order of construction.
MessageBoxRecorder::MessageBoxRecorder() : previous_(GetMessageBoxSink()) {
  SetMessageBoxSink(this);
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxSink(previous_); }

// Answers are appended, so calls accumulate into one queue used in order.
void MessageBoxRecorder::Answer(std::initializer_list<int> buttons) {
  std::lock_guard lock(mutex_);
  script_.insert(script_.end(), buttons.begin(), buttons.end());
}

// The lock covers both taking the answer and recording the box, so concurrent boxes each get a
// distinct scripted answer.
void MessageBoxRecorder::Show(UiMessageBoxArgs& args) {
  std::lock_guard lock(mutex_);
  RecordedBox box{args.caption, args.text, args.flags, args.help_id, 0, false};
  if (!script_.empty()) {
    box.answer = script_.front();
    box.scripted = true;
    script_.pop_front();
  } else {
    box.answer = DefaultButton(args.flags);
  }
  args.result = box.answer;
  boxes_.push_back(std::move(box));
}

// Returns a copy taken under the lock.
std::vector<RecordedBox> MessageBoxRecorder::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

size_t MessageBoxRecorder::count() const {
  std::lock_guard lock(mutex_);
  return boxes_.size();
}

RecordedBox MessageBoxRecorder::last() const {
  std::lock_guard lock(mutex_);
  return boxes_.empty() ? RecordedBox{} : boxes_.back();
}

size_t MessageBoxRecorder::pending_answers() const {
  std::lock_guard lock(mutex_);
  return script_.size();
}

// Clear drops the records and any unused answers, but this recorder stays the installed sink.
void MessageBoxRecorder::Clear() {
  std::lock_guard lock(mutex_);
  boxes_.clear();
  script_.clear();
}

}  // namespace kestrova

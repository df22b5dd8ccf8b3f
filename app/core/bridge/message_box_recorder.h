// The test mode of the message boxes: a sink that records every box (caption,
// text, flags, help id) and answers it from a script the test gives, so
// nothing blocks. While it lives it is the installed sink; the previous sink
// comes back when it is destroyed.
#pragma once

#include <deque>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "core/bridge/message_box.h"

namespace kestrova {

struct RecordedBox {
  std::string caption;
  std::string text;
  int flags = 0;
  int help_id = 0;
  int answer = 0;         // the button returned to the caller
  bool scripted = false;  // false: the script was empty, the default button answered
};

class MessageBoxRecorder final : public MessageBoxSink {
 public:
  MessageBoxRecorder();
  ~MessageBoxRecorder() override;
  MessageBoxRecorder(const MessageBoxRecorder&) = delete;
  MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

  // Appends answers (button ids) for the next boxes, in order.
  void Answer(std::initializer_list<int> buttons);

  void Show(UiMessageBoxArgs& args) override;

  std::vector<RecordedBox> boxes() const;
  size_t count() const;
  // The last box; a default-constructed record when there was none.
  RecordedBox last() const;
  // Answers given but not used yet.
  size_t pending_answers() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::deque<int> script_;
  std::vector<RecordedBox> boxes_;
  MessageBoxSink* previous_;
};

}  // namespace kestrova

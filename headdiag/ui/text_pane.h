// The Output and Status panes of the execution window: read-only text
// edits that take the script's text at their insertion point, a line end
// for each line, and the saving of a pane's text as Windows text.
//
// NOTES: a QTextEdit belongs to the window thread. A pane written from the
// script worker hands each piece of work to its runner, which carries it
// out on the window thread and returns once it is done, so the text lands
// in the order written and nothing touches the widget from the worker.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "text_sinks.h"

class QTextEdit;

namespace headdiag::ui {

class TextPane : public Pane {
 public:
  // Runs work on the window thread and returns when it has run; the empty
  // runner runs it on the calling thread (which is then the window thread).
  using Runner = std::function<void(const std::function<void()>& work)>;

  explicit TextPane(QTextEdit* edit, Runner runner = {});

  void InsertText(std::string_view fragment) override;
  void InsertLineEnd() override;

 private:
  void Insert(const QString& text);

  QTextEdit* edit_;
  Runner runner_;
};

// Writes `text` to `path` as Windows' text mode writes it: each line end
// as CR LF, every other character as its byte. False when the file cannot
// be created or written; the file is then left as the failure left it.
bool SaveAsWindowsText(const QString& text, const std::string& path);

}  // namespace headdiag::ui

// The window console: the console device when kmorv runs a function for the
// person at the screen. Printed text goes to numbered output windows (the
// markup "@n>" selects one, "@n<" closes it, "@n*" shows or hides its text,
// "@C" clears it, "@[file]" copies a text file in); keys come from a small
// "Press a key" pop-up, and the line editor's keys from the "LineBox" entry
// dialog.
//
// Qt handlers here only record (a typed key, the OK of the entry box); the
// waits serve the event queue from their own frame until the record is
// there, so no script runs inside Qt's dispatch.
#pragma once

#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "language/console.h"

class QMainWindow;
class QPlainTextEdit;
class QWidget;

namespace kmorv {

class WindowConsole {
 public:
  static constexpr size_t kFlushAbove = 1024;

  // `owner` (the main window, may be null) owns the pop-up and the entry box.
  explicit WindowConsole(QWidget* owner = nullptr);
  ~WindowConsole();
  WindowConsole(const WindowConsole&) = delete;
  WindowConsole& operator=(const WindowConsole&) = delete;

  ConsoleDriver Driver();

  int PutText(const char* text);
  // -1 flushes, -2 does nothing, BEL beeps, CR is dropped.
  void PutChar(int ch);
  void Flush();
  void SelectOutputWindow(int number);
  void DestroyOutputWindow(int number);
  void ClearOutputWindow();
  // Flushes and makes window 0 current again.
  void ResetOutputWindow();

  // A key from the pop-up: Enter as 128, DEL as 8.
  int ReadKey();
  // A key of the line editor, from the entry box a line at a time.
  int ReadLineBoxKey();
  // Waits for one typed character in the pop-up; 0 when it was closed
  // without one. Mode 0 and '?' give the character, others -1.
  int PressKeyPopup(int mode);

  // The frame and the text pane of window `number`; null when not open.
  QMainWindow* Frame(int number) const;
  QPlainTextEdit* Pane(int number) const;

 private:
  struct OutputWindow {
    int number = 0;
    QPointer<QMainWindow> frame;
    QPointer<QPlainTextEdit> pane;
    std::string pending;
  };
  OutputWindow* Find(int number) const;
  bool Create(OutputWindow& w);
  void IncludeTextFile(const std::string& name);
  // CR is Enter (128), DEL backspace (8), LF asks for the next key.
  int DecodeTyped(int c);

  QWidget* owner_;
  std::vector<std::unique_ptr<OutputWindow>> windows_;
  OutputWindow* current_ = nullptr;
  std::string line_;
  size_t line_at_ = 0;
};

}  // namespace kmorv

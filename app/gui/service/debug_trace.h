// The two targets of the test-set library's comms trace: the "Debug Window"
// and the trace file "c:\tmp\kestrovadebug.log".
//
// The window lives on the GUI thread (Qt widgets may live nowhere else). The
// library calls its sink from whichever thread talks to the test set, the
// GUI thread included, so the sink only queues the text to the window and
// returns: it never waits for the window. The window keeps the most recent
// kDebugWindowMaxLines lines.
//
// Invariants:
//  1. The library's sink points at a window only while that window exists:
//     the window clears the sink (SetDebugWindow(NULL)) before it goes, and
//     appends still queued for it are dropped with it.
//  2. The library never sees a closed stream: the file is closed only after
//     SetDebugFile(NULL) has returned, and a new one is handed over only
//     once it is open.
#pragma once

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>
#include <cstdio>
#include <string>

namespace kestrova {

inline constexpr int kDebugWindowMaxLines = 5000;
inline constexpr const char kDebugLogName[] = "c:\\tmp\\kestrovadebug.log";

class DebugWindow : public QWidget {
  Q_OBJECT

 public:
  DebugWindow();
  ~DebugWindow() override;

  QPlainTextEdit* edit() { return edit_; }
  // Called by the library from any thread; queues `text` to the window.
  static void Sink(void* context, const char* text);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void Append(const QString& text);
  void Detach();

  QPlainTextEdit* edit_;
  bool attached_ = false;
};

// The trace's two targets as they stand: the window shown and the file open
// (the library holds the same two). One per program, GUI thread only; Reset
// closes both, as a fresh program has neither (the fixtures call it).
struct DebugTraceState {
  QPointer<DebugWindow> window;
  std::FILE* file = nullptr;

  void Reset();
};
DebugTraceState& TheDebugTrace();

// The open trace window, nullptr when none is shown.
DebugWindow* CurrentDebugWindow();
// Shows a new trace window: 1 when started, 0 when one is open already.
// GUI thread only.
int ShowDebugWindow();

// Opens (creating or truncating) the trace file and hands it to the library;
// 1 when it is open. A file open already is first taken from the library
// and closed. A symbolic link or another user's file at that name is
// refused: the temporary directory is shared.
int OpenDebugLog();
// Takes the file from the library, then closes it. Nothing when closed.
void CloseDebugLog();
// The trace file's path on this system.
std::string DebugLogPath();

}  // namespace kestrova

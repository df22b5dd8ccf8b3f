/*
 * Holds the comms trace's two targets, a DebugWindow and a trace file, in one program-wide
 * DebugTraceState, and hands each to the test-set library through SetDebugWindow and SetDebugFile.
 * A window registers its static Sink when constructed. It unregisters in Detach, which both
 * closeEvent and the destructor call; attached_ makes the second call do nothing. Text reaches the
 * window only through a queued call to Append on the window's thread.
 */
#include "debug_trace.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMetaObject>
#include <QPointer>
#include <QVBoxLayout>
#include <cstdio>

#include "cdlib.h"
#include "kplatform/paths.h"
#include "kui/window_fit.h"

namespace kestrova {

DebugTraceState& TheDebugTrace() {
  static DebugTraceState state;
  return state;
}

void DebugTraceState::Reset() {
  CloseDebugLog();
  // With no window open, the QPointer yields nullptr and the delete does nothing.
  delete window.data();  // detaches from the library first (invariant 1)
}

DebugWindow::DebugWindow() : edit_(new QPlainTextEdit(this)) {
  setWindowTitle(QStringLiteral("Debug Window"));
  // Closing frees the window. The QPointer in the state then reads null, so ShowDebugWindow can
  // create a fresh one.
  setAttribute(Qt::WA_DeleteOnClose);
  edit_->setReadOnly(true);
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Once the limit is reached, the oldest lines are dropped.
  edit_->setMaximumBlockCount(kDebugWindowMaxLines);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
  resize(640, 400);
  SetDebugWindow(&DebugWindow::Sink, this);
  attached_ = true;
}

DebugWindow::~DebugWindow() { Detach(); }

void DebugWindow::Detach() {
  if (!attached_) return;
  SetDebugWindow(nullptr, nullptr);
  attached_ = false;
}

void DebugWindow::closeEvent(QCloseEvent* event) {
  // The library stops writing here, before the window goes (invariant 1).
  Detach();
  QWidget::closeEvent(event);
}

void DebugWindow::Sink(void* context, const char* text) {
  auto* window = static_cast<DebugWindow*>(context);
  QString line = QString::fromLocal8Bit(text);
  // Queued even on the GUI thread: the library may hold its own lock here.
  QMetaObject::invokeMethod(
      window, [window, line] { window->Append(line); }, Qt::QueuedConnection);
}

void DebugWindow::Append(const QString& text) {
  // Entries end in CR LF; the edit starts a block per line itself.
  QString body = text;
  // For example, "abc\r\n" becomes "abc".
  body.remove(QLatin1Char('\r'));
  if (body.endsWith(QLatin1Char('\n'))) body.chop(1);
  edit_->appendPlainText(body);
}

DebugWindow* CurrentDebugWindow() { return TheDebugTrace().window.data(); }

int ShowDebugWindow() {
  QPointer<DebugWindow>& window = TheDebugTrace().window;
  if (window) return 0;
  window = new DebugWindow;
  kui::ShowInFront(window, QApplication::activeWindow());
  return 1;
}

std::string DebugLogPath() { return kplatform::MapFixedPath(kDebugLogName); }

int OpenDebugLog() {
  // Any earlier file is taken back from the library and closed before the name is reopened.
  CloseDebugLog();
  std::FILE*& file = TheDebugTrace().file;
  // Opened with "w", which creates or truncates the file. On failure, file is nullptr, the library
  // gets nullptr, and the result is 0.
  file = kplatform::FopenNoFollow(DebugLogPath(), "w");
  SetDebugFile(file);
  return file != nullptr ? 1 : 0;
}

void CloseDebugLog() {
  SetDebugFile(nullptr);  // invariant 2
  std::FILE*& file = TheDebugTrace().file;
  if (file != nullptr) std::fclose(file);
  file = nullptr;
}

}  // namespace kestrova

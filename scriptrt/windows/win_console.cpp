// The window console; see win_console.h.
#include "windows/win_console.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <cstdio>
#include <cstring>

#include "kui/window_fit.h"

namespace kmorv {
namespace {

// An output window's first size: a screen of a text console.
constexpr int kOutputColumns = 80;
// Used only when a window is first created, by SizeForText.
constexpr int kOutputLines = 25;

// Serves the event queue, blocking between events, until `done` holds.
template <typename Done>
void ServeUntil(Done done) {
  while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// "Press a key": keeps the first character typed and closes.
class KeyPopup : public QWidget {
 public:
  // A top-level window over `owner` that deletes itself when closed, placed 200 and 100 pixels
  // from the owner's corner before PlaceWindow keeps it on the screen.
  explicit KeyPopup(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("kmorv_key_popup");
    setWindowTitle("Press a key");
    setAttribute(Qt::WA_DeleteOnClose);
    resize(150, 20);
    if (owner != nullptr) move(owner->x() + 200, owner->y() + 100);
    kui::PlaceWindow(this);  // kept inside the screen
    setFocusPolicy(Qt::StrongFocus);
  }
  // Stays 0 until a key that yields a character arrives.
  int typed = 0;

 protected:
  // Keys with no character, such as Shift or arrows, leave the popup open.
  void keyPressEvent(QKeyEvent* event) override {
    const int c = Character(*event);
    if (c == 0) return;
    typed = c;
    close();
  }

 private:
  // The character a Windows character message would carry; some platforms
  // give the control keys no text.
  static int Character(const QKeyEvent& event) {
    // The first Latin-1 byte of the key's text, so 'a' gives 97; Enter with no text falls through
    // to '\r'.
    const QByteArray text = event.text().toLatin1();
    if (!text.isEmpty()) return static_cast<unsigned char>(text[0]);
    switch (event.key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter: return '\r';
      case Qt::Key_Backspace: return '\b';
      case Qt::Key_Tab: return '\t';
      case Qt::Key_Escape: return 27;
      case Qt::Key_Delete: return 127;
      default: return 0;
    }
  }
};

// "LineBox": one line of input; only OK ends it.
class LineBox : public QDialog {
 public:
  // The box's result comes only from OK, through done(1).
  explicit LineBox(QWidget* owner) : QDialog(owner) {
    setObjectName("kmorv_line_box");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("Input :", this));
    edit = new QLineEdit(this);
    edit->setObjectName("201");
    layout->addWidget(edit);
    auto* ok = new QPushButton("OK", this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, this, [this] { done(1); });
  }
  QLineEdit* edit = nullptr;

 protected:
  void reject() override {}  // Cancel and Esc leave the box open
};

}  // namespace

// Window 0 always has the first entry; its frame is built only when output first needs it.
WindowConsole::WindowConsole(QWidget* owner) : owner_(owner) {
  windows_.push_back(std::make_unique<OutputWindow>());
  current_ = windows_.front().get();
}

// Frames the person already closed have deleted themselves, and their QPointers are null.
WindowConsole::~WindowConsole() {
  for (auto& w : windows_) delete w->frame.data();
}

// Captureless lambdas convert to plain function pointers and get this object back through
// `context`; poll_key opens the key popup in mode '?', which returns the character typed.
ConsoleDriver WindowConsole::Driver() {
  ConsoleDriver d;
  d.context = this;
  d.put_text = [](void* self, const char* text) { return static_cast<WindowConsole*>(self)->PutText(text); };
  d.read_key = [](void* self) { return static_cast<WindowConsole*>(self)->ReadKey(); };
  d.read_line_key = [](void* self) { return static_cast<WindowConsole*>(self)->ReadLineBoxKey(); };
  d.poll_key = [](void* self) { return static_cast<WindowConsole*>(self)->PressKeyPopup('?'); };
  return d;
}

// Text goes out character by character until an '@' starts markup; ParseMarkupNumbers returns the
// command character and where the text resumes.
int WindowConsole::PutText(const char* text) {
  const char* p = text;
  while (*p != '\0') {
    if (*p != '@') {
      PutChar(static_cast<unsigned char>(*p++));
      continue;
    }
    Markup markup;
    const char* after = nullptr;
    const int command = ParseMarkupNumbers(p + 1, &markup, &after);
    // A markup that fails to parse, or one that reaches the end of the text, ends the whole call.
    if (command == -1 || command == '\0') break;
    p = after;
    switch (command) {
      case '>':
        // Pending text is flushed first so that it lands in the window that was current.
        Flush();
        SelectOutputWindow(markup.numbers[0]);
        break;
      case '<': DestroyOutputWindow(markup.numbers[0]); break;
      case '*':
        // '*' shows the pane for 0 and hides it for any other number.
        if (current_->pane != nullptr) current_->pane->setVisible(markup.numbers[0] == 0);
        break;
      case 'C': ClearOutputWindow(); break;
      case '@': PutChar('@'); break;
      case '[': {
        const char* end = std::strchr(p, ']');
        // Without a closing ']', the rest of the text is taken as consumed and nothing is
        // included.
        if (end == nullptr) {
          p += std::strlen(p);
          break;
        }
        IncludeTextFile(std::string(p, end));
        p = end + 1;
        break;
      }
      default: break;
    }
  }
  Flush();
  return 0;
}

// -1 flushes, -2 and '\r' are dropped, and 7 beeps; other characters collect in the current window
// until more than kFlushAbove are pending.
void WindowConsole::PutChar(int ch) {
  if (ch == -1) return Flush();
  if (ch == -2 || ch == '\r') return;
  if (ch == 7) {
    QApplication::beep();
    return;
  }
  current_->pending.push_back(static_cast<char>(ch));
  if (current_->pending.size() > kFlushAbove) Flush();
}

void WindowConsole::Flush() {
  OutputWindow& w = *current_;
  if (w.pending.empty()) return;
  // The frame is built on demand here.
  if (w.pane == nullptr && !Create(w)) {
    w.pending.clear();  // no window: the text is dropped and output goes on
    return;
  }
  QTextCursor end = w.pane->textCursor();
  end.movePosition(QTextCursor::End);
  end.insertText(QString::fromLatin1(w.pending.data(), static_cast<qsizetype>(w.pending.size())));
  w.pane->setTextCursor(end);
  w.pending.clear();
  // Each flush brings the window being written to the front.
  w.frame->activateWindow();
}

WindowConsole::OutputWindow* WindowConsole::Find(int number) const {
  for (const auto& w : windows_) {
    if (w->number == number) return w.get();
  }
  return nullptr;
}

// An unknown number gets a new entry, and its window is built at once even before any output.
void WindowConsole::SelectOutputWindow(int number) {
  OutputWindow* w = Find(number);
  if (w == nullptr) {
    windows_.push_back(std::make_unique<OutputWindow>());
    w = windows_.back().get();
    w->number = number;
  }
  current_ = w;
  if (w->pane == nullptr) Create(*w);
}

void WindowConsole::DestroyOutputWindow(int number) {
  // Window 0 is never destroyed; the entry stays, and its null pane makes the next output build a
  // new window.
  OutputWindow* w = number == 0 ? nullptr : Find(number);
  if (w != nullptr && w->frame != nullptr) delete w->frame.data();
}

void WindowConsole::ClearOutputWindow() {
  // Clearing also builds a missing window, showing an empty one.
  if (current_->pane == nullptr && !Create(*current_)) return;
  current_->pane->clear();
}

void WindowConsole::ResetOutputWindow() {
  Flush();
  // Goes back to window 0 after flushing the current one.
  current_ = windows_.front().get();
}

// Returns true in every case, so callers' fallback for a failed creation is never reached.
bool WindowConsole::Create(OutputWindow& w) {
  auto* frame = new QMainWindow();
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setObjectName(QString("kmorv_output_%1").arg(w.number));
  frame->setWindowTitle(w.number == 0 ? QString("Kestrova-Manager Output Window")
                                      : QString("Kestrova-Manager Output Window [%1]").arg(w.number));
  auto* pane = new QPlainTextEdit(frame);
  pane->setReadOnly(true);
  pane->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  frame->setCentralWidget(pane);
  QMenu* menu = frame->menuBar()->addMenu("&Edit");
  QAction* copy = menu->addAction("&Copy");
  QObject::connect(copy, &QAction::triggered, pane, &QPlainTextEdit::copy);
  QAction* close = menu->addAction("C&lose");
  QObject::connect(close, &QAction::triggered, frame, &QWidget::close);
  w.frame = frame;
  w.pane = pane;
  // A screen of text, opened over the main window.
  kui::SizeForText(frame, pane, kOutputColumns, kOutputLines);
  kui::ShowInFront(frame, owner_);
  return true;
}

void WindowConsole::IncludeTextFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return;
  // A missing file is skipped silently; reading stops at end of file or at a byte of value 255,
  // and form feeds (12) print as newlines.
  for (int c = std::fgetc(f); c != EOF && c != 255; c = std::fgetc(f)) PutChar(c == 12 ? '\n' : c);
  std::fclose(f);
}

int WindowConsole::DecodeTyped(int c) {
  // A '\n' is skipped by reading the next key instead.
  if (c == '\n') return ReadKey();
  if (c == '\r') return kKeyEnter;
  if (c == 127) return kKeyBackspace;
  return c;
}

// Runs its own event loop until the popup is hidden or deleted, reading `typed` on each pass while
// the popup still exists; mode 0 or '?' returns the character, and any other mode returns -1.
int WindowConsole::PressKeyPopup(int mode) {
  QPointer<KeyPopup> popup = new KeyPopup(owner_);
  int typed = 0;
  popup->show();
  popup->activateWindow();
  popup->setFocus();
  ServeUntil([&] {
    if (popup == nullptr) return true;
    typed = popup->typed;
    return !popup->isVisible();
  });
  // Closing only schedules the deletion, so the popup may still be alive here.
  if (popup != nullptr) delete popup.data();
  return mode == 0 || mode == '?' ? typed : -1;
}

int WindowConsole::ReadKey() { return DecodeTyped(PressKeyPopup(0)); }

int WindowConsole::ReadLineBoxKey() {
  // A new box opens only once every character of the previous line has been handed out.
  while (line_at_ >= line_.size()) {
    LineBox box(owner_);
    int result = 0;
    // Only OK finishes the box, so `result` becomes 1 and ends the wait below.
    QObject::connect(&box, &QDialog::finished, [&result](int r) { result = r; });
    // Beside the main window: its Interrupt button stays in reach.
    kui::ShowInFront(&box, owner_);
    ServeUntil([&] { return result != 0; });
    std::string text = box.edit->text().toLatin1().toStdString();
    // A '\r' is appended unless the line already ends with "\r" or "\r\n": "abc" becomes "abc\r"
    // and gives 'a', 'b', 'c', then kKeyEnter; an empty entry gives kKeyEnter alone.
    if (text.empty() || text.back() != '\r') {
      if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) text.push_back('\r');
    }
    line_ = text;
    line_at_ = 0;
  }
  return DecodeTyped(static_cast<unsigned char>(line_[line_at_++]));
}

QMainWindow* WindowConsole::Frame(int number) const {
  // Null for an unknown number or a window whose frame has been closed.
  const OutputWindow* w = Find(number);
  return w == nullptr ? nullptr : w->frame.data();
}

QPlainTextEdit* WindowConsole::Pane(int number) const {
  const OutputWindow* w = Find(number);
  return w == nullptr ? nullptr : w->pane.data();
}

}  // namespace kmorv

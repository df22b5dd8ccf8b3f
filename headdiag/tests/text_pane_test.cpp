// The panes: text at the insertion point, a line end per line, writes from
// a worker carried out on the window thread, and saving as Windows text.
#include "ui/text_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <atomic>
#include <thread>

#include "ktest/temp_dir.h"

namespace headdiag::ui {
namespace {

TEST(TextPane, WritesAtTheInsertionPointALineEndPerLine) {
  QTextEdit edit;
  TextPane pane(&edit);
  SetPane(Stream::kOutput, &pane);
  WriteOutputPane("one\ntwo");
  QTextCursor cursor = edit.textCursor();
  cursor.setPosition(0);
  edit.setTextCursor(cursor);
  WriteOutputPane("zero\n");
  SetPane(Stream::kOutput, nullptr);
  EXPECT_EQ(edit.toPlainText(), "zero\none\ntwo");
  EXPECT_TRUE(edit.isReadOnly());
}

TEST(TextPane, ScriptBytesShowAsTheirOwnCharacters) {
  QTextEdit edit;
  TextPane pane(&edit);
  pane.InsertText("100% \xb5s <b>");
  EXPECT_EQ(edit.toPlainText(), QString::fromUtf8("100% \xc2\xb5s <b>"));
}

// Real thread: the worker blocks on each write until the window thread has
// inserted it; the window thread spins its loop until the worker is done.
TEST(TextPane, AWorkersWritesAreCarriedOutOnTheWindowThread) {
  QTextEdit edit;
  std::atomic<bool> on_window_thread{true};
  TextPane pane(&edit, [&](const std::function<void()>& work) {
    QMetaObject::invokeMethod(
        &edit,
        [&] {
          on_window_thread = on_window_thread && QThread::currentThread() == edit.thread();
          work();
        },
        Qt::BlockingQueuedConnection);
  });
  std::atomic<bool> done{false};
  std::thread worker([&] {
    for (int i = 0; i < 20; ++i) {
      pane.InsertText(std::to_string(i));
      pane.InsertLineEnd();
    }
    done = true;
  });
  while (!done) QApplication::processEvents(QEventLoop::AllEvents, 10);
  worker.join();
  QString want;
  for (int i = 0; i < 20; ++i) want += QString::number(i) + "\n";
  EXPECT_EQ(edit.toPlainText(), want);
  EXPECT_TRUE(on_window_thread);
}

TEST(TextPane, SavedAsWindowsTextWithCrLf) {
  ktest::TempDir dir;
  struct Row { const char* why; QString text; std::string bytes; };
  const Row kRows[] = {
      {"lines", "a\nb\n", "a\r\nb\r\n"},
      {"no line end at the end", "a\n\nb", "a\r\n\r\nb"},
      {"empty", "", ""},
      {"a byte above 127", QString::fromUtf8("\xc2\xb5"), "\xb5"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    const std::string path = dir.Join("out.txt");
    ASSERT_TRUE(SaveAsWindowsText(r.text, path));
    EXPECT_EQ(ktest::ReadFile(path), r.bytes);
  }
  EXPECT_FALSE(SaveAsWindowsText("x", dir.Join("missing/out.txt")));
}

}  // namespace
}  // namespace headdiag::ui

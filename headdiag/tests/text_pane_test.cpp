// The panes: text at the insertion point, a line end per line, writes from
// a worker carried out on the window thread, and saving as Windows text.
#include "ui/text_pane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QThread>
#include <atomic>
#include <string>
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

// The Output pane stayed on its first lines while a script printed on: it
// follows the text while the operator has not scrolled away from the end,
// and keeps still where the operator scrolled to.
TEST(TextPane, Issue85_FollowsTheTextUntilTheOperatorScrollsAway) {
  struct Case {
    const char* why;
    bool scroll_up_first;
    bool at_end_after;
  };
  const Case kCases[] = {
      {"left at the end", false, true},
      {"scrolled up by the operator", true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QTextEdit edit;
    edit.resize(300, 200);
    edit.show();
    TextPane pane(&edit);
    QScrollBar* bar = edit.verticalScrollBar();
    for (int i = 0; i < 60; ++i) {
      pane.InsertText("line " + std::to_string(i));
      pane.InsertLineEnd();
      if (i % 7 == 0) QApplication::processEvents();
    }
    ASSERT_GT(bar->maximum(), 0) << "more lines than the pane shows";
    EXPECT_EQ(bar->value(), bar->maximum()) << "followed while printing";
    if (c.scroll_up_first) bar->setValue(bar->maximum() / 2);
    const int scrolled_to = bar->value();
    for (int i = 0; i < 30; ++i) {
      pane.InsertText("more " + std::to_string(i));
      pane.InsertLineEnd();
      if (i % 7 == 0) QApplication::processEvents();
    }
    if (c.at_end_after) {
      EXPECT_EQ(bar->value(), bar->maximum());
    } else {
      EXPECT_EQ(bar->value(), scrolled_to);
    }
  }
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

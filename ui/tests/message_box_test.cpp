// Message boxes: real boxes driven with QTest, the scripted test mode, and
// the help key.
#include "kui/message_box.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <algorithm>
#include <QTextBrowser>

#include "gui_test_util.h"
#include "kui/help.h"
#include "kui/test_mode.h"
#include "kui/window_fit.h"

namespace kui {
namespace {

using kui::testing::Click;
using kui::testing::OnModal;

// Lists the box's buttons by their `kui_id` property, ordered as they appear on screen. Each
// button's left edge is mapped into the box's own coordinates, so buttons in nested layouts still
// compare on one axis. Pairs sort by x first, so two buttons at x 100 (IDNO) and 40 (IDYES) come
// out as {IDYES, IDNO}. A button without the property counts as id 0.
std::vector<int> ButtonIdsLeftToRight(MessageBoxWindow* box) {
  std::vector<std::pair<int, int>> by_x;
  for (QPushButton* button : box->findChildren<QPushButton*>()) {
    by_x.emplace_back(button->mapTo(box, QPoint(0, 0)).x(), button->property("kui_id").toInt());
  }
  // Pairs compare on x before id, so the id only settles ties at the same edge.
  std::sort(by_x.begin(), by_x.end());
  std::vector<int> ids;
  for (const auto& [x, id] : by_x) ids.push_back(id);
  return ids;
}

// Each case runs a real modal box. The callback armed by OnModal runs while the box is up: it
// records the button order and title, then clicks one button. MessageBox must return the id of the
// button clicked.
TEST(MessageBox, RealBoxReturnsTheButtonClicked) {
  struct Case {
    const char* why;
    unsigned flags;
    std::vector<int> shown;  // left to right, Help included
    int click;
  };
  const Case kCases[] = {
      {"OK", MB_OK, {IDOK}, IDOK},
      {"OK/Cancel: Cancel", MB_OKCANCEL | MB_ICONQUESTION, {IDOK, IDCANCEL}, IDCANCEL},
      {"Abort/Retry/Ignore: Retry", MB_ABORTRETRYIGNORE | MB_ICONSTOP, {IDABORT, IDRETRY, IDIGNORE},
       IDRETRY},
      {"Abort/Retry/Ignore: Ignore", MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}, IDIGNORE},
      {"Yes/No/Cancel: No", MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}, IDNO},
      {"Yes/No: Yes", MB_YESNO | MB_ICONEXCLAMATION, {IDYES, IDNO}, IDYES},
      {"Retry/Cancel: Retry", MB_RETRYCANCEL, {IDRETRY, IDCANCEL}, IDRETRY},
      {"Yes/No with Help: No", MB_YESNO | MB_HELP, {IDYES, IDNO, IDHELP}, IDNO},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::vector<int> shown;
    QString title;
    // Armed before the call, because MessageBox blocks until the box closes and the callback must
    // run inside its modal loop.
    OnModal<MessageBoxWindow>([&](MessageBoxWindow* box) {
      shown = ButtonIdsLeftToRight(box);
      title = box->windowTitle();
      Click(box->Button(c.click));
    });
    // MessageBox's arguments are parent, text, caption and flags; the answer must be exactly the
    // id of the clicked button.
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Text"), QStringLiteral("Kestrova"), c.flags),
              c.click);
    // The Help button counts in the order too, rightmost in the Yes/No/Help case.
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(title, "Kestrova");
  }
}

// A key goes to the box's focused control. If the box closed, the key itself answered and the
// answer must match `want`. With `want` 0 the key must leave the box open. The callback then
// clicks the last button DescribeBox lists for the flags, so the modal call can return, and that
// button's id becomes the answer.
TEST(MessageBox, RealBoxKeys) {
  struct Case {
    const char* why;
    unsigned flags;
    Qt::Key key;
    int want;  // 0: the key does nothing, the test then clicks the last button
    // Defaults to no modifier; only the Shift, Alt and Ctrl cases set one.
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  };
  const Case kCases[] = {
      {"Enter presses the default button", MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
      {"Enter on the first default", MB_OKCANCEL, Qt::Key_Return, IDOK},
      {"Esc cancels", MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
      {"Esc answers OK on an OK box", MB_OK | MB_ICONINFORMATION, Qt::Key_Escape, IDOK},
      {"Esc does nothing on Yes/No", MB_YESNO, Qt::Key_Escape, 0},
      {"Esc does nothing on Abort/Retry/Ignore", MB_ABORTRETRYIGNORE, Qt::Key_Escape, 0},
      // ux-3: a button's underlined letter answers without Alt, as in Windows.
      {"Y answers Yes, No the default", MB_YESNO | MB_DEFBUTTON2, Qt::Key_Y, IDYES},
      {"N answers No", MB_YESNO | MB_ICONQUESTION, Qt::Key_N, IDNO},
      {"N answers No beside Cancel", MB_YESNOCANCEL, Qt::Key_N, IDNO},
      {"shifted Y answers Yes", MB_YESNO, Qt::Key_Y, IDYES, Qt::ShiftModifier},
      {"Alt+N answers No", MB_YESNO, Qt::Key_N, IDNO, Qt::AltModifier},
      {"A answers Abort", MB_ABORTRETRYIGNORE, Qt::Key_A, IDABORT},
      {"R answers Retry", MB_ABORTRETRYIGNORE, Qt::Key_R, IDRETRY},
      {"I answers Ignore", MB_ABORTRETRYIGNORE, Qt::Key_I, IDIGNORE},
      {"R answers Retry beside Cancel", MB_RETRYCANCEL, Qt::Key_R, IDRETRY},
      {"Y does nothing without a Yes", MB_OKCANCEL, Qt::Key_Y, 0},
      {"Ctrl+Y is no answer", MB_YESNO, Qt::Key_Y, 0, Qt::ControlModifier},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Gives the buttons the flags produce, used only to know which button ends a box that the key
    // left open.
    const BoxLayout layout = DescribeBox(c.flags);
    bool still_open = false;
    OnModal<MessageBoxWindow>([&](MessageBoxWindow* box) {
      // Before the box has focused a control, focusWidget can be null; the key then goes to the
      // box itself so it is not lost.
      QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, c.key, c.modifiers);
      // Read straight after the key: a hidden box means the key answered it.
      still_open = box->isVisible();
      // Without this click the modal loop would never end and the test would hang.
      if (still_open) Click(box->Button(layout.buttons.back()));
    });
    const int answer = MessageBox(nullptr, QStringLiteral("Text"), QStringLiteral("Keys"), c.flags);
    // Esc on Yes/No, for example, must leave the box open and yield the last listed button's id.
    if (c.want == 0) {
      EXPECT_TRUE(still_open);
      EXPECT_EQ(answer, layout.buttons.back());
    } else {
      EXPECT_FALSE(still_open);
      EXPECT_EQ(answer, c.want);
    }
  }
}

// A box's size follows its text; a caption longer than the text still shows
// whole in the title bar.
TEST(MessageBox, RealBoxIsAsWideAsItsCaption) {
  // A short caption, a long phrase, and 120 wide letters that are far wider than the box's text.
  const QString kCaptions[] = {QStringLiteral("Kestrova"),
                               QStringLiteral("Kestrova-Manager Server Connection Error"),
                               QString(120, QLatin1Char('W'))};
  for (const QString& caption : kCaptions) {
    SCOPED_TRACE(caption.toStdString());
    int width = 0;
    int wanted = 0;
    OnModal<MessageBoxWindow>([&](MessageBoxWindow* box) {
      width = box->width();
      // TitleWidth is measured on the box as shown. The box width must reach at least that value,
      // even when the text is only one short word.
      wanted = TitleWidth(box);
      Click(box->Button(IDOK));
    });
    // Only an OK button is present, so the callback's click on IDOK ends every case.
    MessageBox(nullptr, QStringLiteral("Short."), caption, MB_OK | MB_ICONEXCLAMATION);
    EXPECT_GE(width, wanted);
  }
}

// The text must reach the label unchanged apart from line ends. Each \r\n becomes \n, and the text
// format must be plain, because in rich text the angle-bracketed word could be read as markup. The
// icon label must exist for an exclamation box.
TEST(MessageBox, RealBoxShowsTextAsPlainText) {
  QString shown;
  Qt::TextFormat format = Qt::RichText;
  bool has_icon = false;
  OnModal<MessageBoxWindow>([&](MessageBoxWindow* box) {
    shown = box->text();
    format = box->findChild<QLabel*>(QStringLiteral("text"))->textFormat();
    has_icon = box->findChild<QLabel*>(QStringLiteral("icon")) != nullptr;
    Click(box->Button(IDOK));
  });
  // No button bits and an empty caption are given; the callback's click on IDOK shows that the box
  // still has an OK button.
  MessageBox(nullptr, QStringLiteral("Test Set Power-Up Errors:\r\n\r\n<none>"), QString(),
             MB_ICONEXCLAMATION);
  EXPECT_EQ(shown, "Test Set Power-Up Errors:\n\n<none>");
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_TRUE(has_icon);
}

// A live ScriptedUi answers boxes without showing them, and it records each one. Answers come from
// the queue in order, then from the answerer function, then from the default button. The four
// boxes are answered from the queue (IDNO, then IDRETRY), from the function (help id 905 gives
// IDCANCEL), and from the third default button of Yes/No/Cancel (IDCANCEL).
TEST(MessageBox, TestModeRecordsAndAnswersFromTheScript) {
  ScriptedUi ui;
  // One queued answer is used per box, first to last.
  ui.AnswerBoxes({IDNO, IDRETRY});
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Delete?"), QStringLiteral("Kestrova"),
                       MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, 0),
            IDNO);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Error opening testset communications channel: x"),
                       QStringLiteral("Kestrova"), MB_RETRYCANCEL | MB_HELP, 901),
            IDRETRY);
  // Queue used up: the answer function, then the default button.
  ui.SetBoxAnswerer([](const BoxRecord& box) { return box.help_id == 905 ? IDCANCEL : IDOK; });
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Write failed"), QString(), MB_OKCANCEL, 905),
            IDCANCEL);
  // With no function left, only the default button can answer the fourth box.
  ui.SetBoxAnswerer(nullptr);
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Sure?"), QStringLiteral("Warning"),
                       MB_YESNOCANCEL | MB_DEFBUTTON3),
            IDCANCEL);

  // A copy is taken so the checks below read a fixed list.
  const std::vector<BoxRecord> boxes = ui.boxes();
  ASSERT_EQ(boxes.size(), 4u);
  EXPECT_EQ(boxes[0].caption, "Kestrova");
  EXPECT_EQ(boxes[0].text, "Delete?");
  EXPECT_EQ(boxes[0].flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(boxes[0].help_id, 0);
  // Queue answers and function answers both count as scripted; only the default-button fallback
  // does not.
  EXPECT_TRUE(boxes[0].scripted);
  EXPECT_EQ(boxes[1].help_id, 901);
  EXPECT_EQ(boxes[1].flags, MB_RETRYCANCEL | MB_HELP);
  // An empty caption is recorded as the default caption, not as an empty string.
  EXPECT_EQ(boxes[2].caption, DefaultCaption());  // no caption given
  EXPECT_TRUE(boxes[2].scripted);
  EXPECT_FALSE(boxes[3].scripted);
  EXPECT_EQ(boxes[3].answer, IDCANCEL);
  // The queue is exactly used up: two answers for the first two boxes.
  EXPECT_EQ(ui.pending_box_answers(), 0u);
}

// A scripted answer the box has no button for (Yes on an OK box) is still returned, but the record
// is marked not valid.
TEST(MessageBox, TestModeFlagsAnAnswerTheBoxDoesNotHave) {
  ScriptedUi ui;
  ui.AnswerBoxes({IDYES});
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Done."), QStringLiteral("Kestrova"), MB_OK), IDYES);
  EXPECT_FALSE(ui.last_box().valid);
}

// An inner ScriptedUi records the boxes shown while it lives. Its destruction makes the outer one
// active again, and the outer one never saw the inner box: it holds only its own box afterwards.
TEST(MessageBox, TestModeNestsAndRestores) {
  ScriptedUi outer;
  {
    ScriptedUi inner;
    MessageBox(nullptr, QStringLiteral("inner"), QString(), MB_OK);
    EXPECT_EQ(inner.boxes().size(), 1u);
  }
  EXPECT_EQ(ScriptedUi::Active(), &outer);
  MessageBox(nullptr, QStringLiteral("outer"), QString(), MB_OK);
  ASSERT_EQ(outer.boxes().size(), 1u);
  EXPECT_EQ(outer.boxes()[0].text, "outer");
}

// Sets process-wide state. Setting an empty caption falls back to the application name, which also
// leaves the default as other tests expect it.
TEST(MessageBox, DefaultCaptionCanBeSet) {
  SetDefaultCaption(QStringLiteral("Kestrova"));
  EXPECT_EQ(DefaultCaption(), "Kestrova");
  SetDefaultCaption(QString());
  EXPECT_EQ(DefaultCaption(), QCoreApplication::applicationName());
}

// A snapshot of the help window, taken inside the modal callback while the box is still up.
struct HelpSeen {
  bool visible = false;
  int topic = -1;
  bool found = false;
  QString source;
  QString title;
  bool box_still_open = false;
  bool usable = false;  // takes clicks while the modal box is up
};

// Instance(false) can return null; the snapshot then keeps its defaults, so `visible` and `usable`
// stay false and the tests fail plainly.
HelpSeen LookAtHelp(MessageBoxWindow* box) {
  HelpSeen seen;
  HelpWindow* help = HelpWindow::Instance(false);
  if (help == nullptr) return seen;
  seen.visible = help->isVisible();
  seen.topic = help->CurrentTopic();
  seen.found = help->TopicFound();
  seen.source = help->browser()->source().fileName();
  seen.title = help->browser()->documentTitle();
  seen.box_still_open = box->isVisible();
  // The Contents button must work although a modal box is open. The click
  // goes in through the window, as a user's does, where modality applies.
  auto* contents = help->findChild<QPushButton*>(QStringLiteral("contents"));
  // A window that has never been shown natively has no handle, and a click sent through the window
  // would then be lost.
  if (contents != nullptr && help->windowHandle() != nullptr) {
    // The point is in the help window's coordinates because the click goes to its top-level
    // window, as a user's click does, so that modal blocking applies.
    const QPoint at = contents->mapTo(help, contents->rect().center());
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {}, at);
    // `usable` holds only if the click moved the help to topic 0. A click blocked by the modal box
    // would leave the old topic.
    seen.usable = help->CurrentTopic() == 0;
    // Puts back the topic seen, so the window is left as the box opened it for the checks after
    // the box closes.
    help->ShowTopic(seen.topic);
  }
  return seen;
}

// The help instance is deleted first, so the window seen must have been made by F1. The help id is
// the fifth argument of MessageBox. The topic, the page loaded and its title must all match it,
// and the box must stay open behind the help window.
TEST(MessageBox, F1OpensTheHelpTopicOfTheBox) {
  delete HelpWindow::Instance(false);
  HelpSeen seen;
  OnModal<MessageBoxWindow>([&](MessageBoxWindow* box) {
    QTest::keyClick(box->focusWidget(), Qt::Key_F1);
    seen = LookAtHelp(box);
    Click(box->Button(IDOK));
  });
  EXPECT_EQ(MessageBox(nullptr, QStringLiteral("Error opening testset communications channel: "
                                               "Timed Out Waiting for Response"),
                       QStringLiteral("Kestrova"), MB_OK | MB_ICONEXCLAMATION, 903),
            IDOK);
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(seen.box_still_open);
  EXPECT_TRUE(seen.usable);
  EXPECT_EQ(seen.topic, 903);
  EXPECT_TRUE(seen.found);
  // The page file is named after the topic number plus ".html".
  EXPECT_EQ(seen.source, "903.html");
  EXPECT_FALSE(seen.title.isEmpty());
  // The help window outlives the box it was opened from.
  HelpWindow* help = HelpWindow::Instance(false);
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  // No parent, so the help window is not destroyed with the box and remains open after it.
  EXPECT_EQ(help->parentWidget(), nullptr);
  // Closed here, so the next test starts without a visible help window.
  help->close();
}

// Clicking Help must not close the box. The help topic is set to the box's help id even when no
// page exists for it, and then the contents page is loaded with `found` false. Cancel then ends
// the box with IDCANCEL.
TEST(MessageBox, HelpButtonOpensTheTopicAndKeepsTheBox) {
  struct Case {
    const char* why;
    int help_id;
    bool found;
  };
  const Case kCases[] = {
      {"a topic of the test set errors", 906, true},
      {"a context without a topic", 4711, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    HelpSeen seen;
    OnModal<MessageBoxWindow>([&](MessageBoxWindow* box) {
      Click(box->Button(IDHELP));
      seen = LookAtHelp(box);
      Click(box->Button(IDCANCEL));
    });
    EXPECT_EQ(MessageBox(nullptr, QStringLiteral("x"), QStringLiteral("Kestrova"),
                         MB_RETRYCANCEL | MB_HELP, c.help_id),
              IDCANCEL);
    EXPECT_TRUE(seen.box_still_open);
    EXPECT_EQ(seen.topic, c.help_id);
    EXPECT_EQ(seen.found, c.found);
    // A missing topic shows the contents page with a note.
    EXPECT_EQ(seen.source, c.found ? QStringLiteral("%1.html").arg(c.help_id) : "index.html");
  }
  // Instance() without false is used, since the cases left a window open; closing it keeps later
  // tests clean of it.
  HelpWindow::Instance()->close();
}

}  // namespace
}  // namespace kui

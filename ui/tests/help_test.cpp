// The help window and the bundled topics.
#include "kui/help.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QWindow>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <QTextBrowser>

#include "gui_test_util.h"
#include "kui/dialog.h"
#include "kui/testkit/layout_check.h"

// Geometry in failure messages.
void PrintTo(const QRect& r, std::ostream* os) {
  *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}
void PrintTo(const QSize& s, std::ostream* os) { *os << s.width() << "x" << s.height(); }

namespace kui {
namespace {

QString ReadTopic(int help_id) {
  QFile file(HelpTopicPath(help_id));
  if (!file.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(file.readAll());
}

TEST(Help, TopicFilesByContext) {
  SetHelpDirectory(QStringLiteral("/opt/kestrova/help"));
  EXPECT_EQ(HelpTopicPath(0), "/opt/kestrova/help/index.html");
  EXPECT_EQ(HelpTopicPath(901), "/opt/kestrova/help/901.html");
  SetHelpDirectory(QStringLiteral(KUI_TEST_HELP_DIR));
}

TEST(Help, EveryTestSetErrorTopicIsThereAndListed) {
  const QString index = ReadTopic(0);
  ASSERT_FALSE(index.isEmpty());
  for (int help_id = 901; help_id <= 906; ++help_id) {
    SCOPED_TRACE(help_id);
    const QString topic = ReadTopic(help_id);
    ASSERT_FALSE(topic.isEmpty());
    EXPECT_TRUE(topic.contains(QStringLiteral("<title>")));
    EXPECT_TRUE(topic.contains(QStringLiteral("index.html")));  // a way back to the contents
    EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1.html\"").arg(help_id)));
  }
}

// ux-2: pages for every window were added; each is listed in the
// contents, leads back to them, and every link of every page reaches a page.
TEST(Help, UX2_EveryPageIsListedAndEveryLinkLeadsToAPage) {
  const QDir dir(QStringLiteral(KUI_TEST_HELP_DIR));
  const QString index = ReadTopic(0);
  ASSERT_FALSE(index.isEmpty());
  const QStringList pages = dir.entryList({QStringLiteral("*.html")}, QDir::Files);
  EXPECT_GT(pages.size(), 80);
  const QRegularExpression href(QStringLiteral("href=\"([^\"#]+)\""));
  for (const QString& name : pages) {
    SCOPED_TRACE(name.toStdString());
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(page.contains(QStringLiteral("<title>")));
    if (name != QStringLiteral("index.html")) {
      EXPECT_TRUE(page.contains(QStringLiteral("href=\"index.html\"")));
      EXPECT_TRUE(index.contains(QStringLiteral("href=\"%1\"").arg(name)));
    }
    for (auto it = href.globalMatch(page); it.hasNext();) {
      const QString target = it.next().captured(1);
      EXPECT_TRUE(QFileInfo::exists(dir.filePath(target))) << target.toStdString();
    }
  }
}

TEST(Help, WindowShowsTopicsAndFollowsLinks) {
  HelpWindow* help = HelpWindow::Instance();
  help->ShowTopic(0);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->browser()->source().fileName(), "index.html");
  help->browser()->setSource(QUrl(QStringLiteral("901.html")));  // a link of the contents
  EXPECT_EQ(help->browser()->source().fileName(), "901.html");
  EXPECT_TRUE(help->browser()->isBackwardAvailable());

  help->ShowTopic(12345);
  EXPECT_FALSE(help->TopicFound());
  auto* note = help->findChild<QLabel*>(QStringLiteral("note"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->isHidden());
  EXPECT_TRUE(note->text().contains(QStringLiteral("12345")));
  help->ShowTopic(902);
  EXPECT_TRUE(note->isHidden());
  help->close();
}

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// ux-4: without its topics beside the program, the help's note named the
// missing page's whole path on one line, cut once the path was longer than
// the window (a checkout at /home/operator/projects/kestrova was enough).
TEST(Help, UX4_TheNoteOfAMissingTopicShowsALongPathWhole) {
  struct Case {
    const char* why;
    QString directory;
  };
  const Case kCases[] = {
      {"a checkout a hundred characters deep",
       QStringLiteral("/work/longpath/a-checkout-standing-at-a-rather-long-path/"
                      "of-well-over-eighty-five-chars/kestrova/build/bin/help")},
      {"a path of many short parts", QStringLiteral("/x").repeated(150)},
      {"one part of ninety characters", QStringLiteral("/opt/%1/help").arg(QString(90, QLatin1Char('k')))},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    SetHelpDirectory(c.directory);
    delete HelpWindow::Instance(false);
    HelpWindow* help = HelpWindow::Instance();
    help->ShowTopic(0);
    QCoreApplication::processEvents();
    auto* note = help->findChild<QLabel*>(QStringLiteral("note"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(c.directory));
    EXPECT_THAT(testing::LayoutProblems(help), ::testing::IsEmpty());
    help->close();
  }
  SetHelpDirectory(QStringLiteral(KUI_TEST_HELP_DIR));
  delete HelpWindow::Instance(false);
}

// Opened afresh, the help window stands inside the screen (it once opened
// at 0,0 with its title bar above it) and, ux-3, beside the window it
// explains where there is room: centred over Enter IMEI it hid the dialog.
TEST(Help, UX3_OpensBesideItsOpenerInsideTheScreen) {
  const QRect area = Available();
  const QSize dialog(320, 140);
  struct Case {
    const char* why;
    QRect opener;
    bool beside;
  };
  const Case kCases[] = {
      {"a small dialog in the middle", QRect(area.center() - QPoint(160, 70), dialog), true},
      {"a small dialog at the bottom right",
       QRect(area.bottomRight() - QPoint(dialog.width() + 10, dialog.height() + 40), dialog), true},
      {"a small dialog at the top left", QRect(area.topLeft() + QPoint(10, 30), dialog), true},
      {"a window filling the screen: over it", area.adjusted(0, 30, 0, 0), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QWidget opener;
    opener.setGeometry(c.opener);
    opener.show();
    HelpWindow* help = HelpWindow::Instance();
    help->close();
    QApplication::setActiveWindow(&opener);
    ShowHelp(0);  // from the active window, as the Help menu asks
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(area.contains(help->frameGeometry()));
    EXPECT_NE(help->frameGeometry().intersects(opener.frameGeometry()), c.beside);
    help->close();
  }
}

// One opening of the help from `opener` (a window shown on its own, or over
// `behind`) and its close by Esc: where the help stood and at what size.
struct Opening {
  QRect frame;
  QSize size;
};

Opening OpenAndEscape(QWidget& opener) {
  HelpWindow* help = HelpWindow::Instance();
  help->ShowTopic(0, &opener);
  const Opening seen{help->frameGeometry(), help->size()};
  QTest::keyClick(help->browser(), Qt::Key_Escape);
  EXPECT_FALSE(help->isVisible());
  return seen;
}

// A window standing at `frame` (its client area), shown.
std::unique_ptr<QWidget> Window(const QRect& client, const char* title) {
  auto window = std::make_unique<QWidget>();
  window->setWindowTitle(QString::fromLatin1(title));
  window->setGeometry(client);
  window->show();
  return window;
}

// Dialogs on the test program's 800x800 screen, by the room they leave for
// a help window beside them.
const QRect kRoomAboveOnly(40, 236, 720, 440);  // just the least the help takes
const QRect kRoomBelowOnly(40, 40, 720, 420);
const QRect kRoomRightOnly(20, 80, 420, 640);
const QRect kRoomForAWholeHelpBelow(240, 30, 320, 140);
const QRect kStation(20, 30, 760, 740);

// ux-4: System Configuration over the station, F1 and Esc six times: the
// first help went above the dialog, the later ones over its middle (a help
// opened again was measured by its last frame with a guessed title bar on
// top, and found no room, or less of it at every opening). Every opening
// goes beside its opener where a side has the room, never smaller than the
// first, whose frame was still a guess.
TEST(Help, UX4_EveryOpeningGoesBesideItsOpener) {
  const QRect area = Available();
  ASSERT_EQ(area, QRect(0, 0, 800, 800));
  struct Case {
    const char* why;
    QRect dialog;
    bool station_behind;
  };
  const Case kCases[] = {
      {"room above only, over the station", kRoomAboveOnly, true},
      {"room above only", kRoomAboveOnly, false},
      {"room below only, over the station", kRoomBelowOnly, true},
      {"room to the right only", kRoomRightOnly, false},
      {"room for the whole help, over the station", kRoomForAWholeHelpBelow, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    delete HelpWindow::Instance(false);
    const std::unique_ptr<QWidget> station = c.station_behind ? Window(kStation, "station") : nullptr;
    const std::unique_ptr<QWidget> dialog = Window(c.dialog, "dialog");
    const QSize first = OpenAndEscape(*dialog).size;
    for (int opening = 1; opening <= 6; ++opening) {
      SCOPED_TRACE(opening);
      const Opening seen = OpenAndEscape(*dialog);
      const std::string where = ::testing::PrintToString(seen.frame);
      EXPECT_TRUE(area.contains(seen.frame)) << where;
      EXPECT_FALSE(seen.frame.intersects(dialog->frameGeometry())) << where;
      EXPECT_EQ(seen.size.expandedTo(first), seen.size)
          << "squeezed from " << ::testing::PrintToString(first);
    }
  }
}

// ux-4: squeezed once beside a dialog with little room, the help kept that
// size for the rest of the session, even where the room was. It takes its
// normal size again at every opening, or the operator's size once the
// operator gave it one.
TEST(Help, UX4_TakesItsNormalSizeAgainUnlessTheOperatorResizedIt) {
  delete HelpWindow::Instance(false);
  HelpWindow* help = HelpWindow::Instance();
  const std::unique_ptr<QWidget> roomy = Window(kRoomForAWholeHelpBelow, "roomy");
  const std::unique_ptr<QWidget> tight = Window(kRoomAboveOnly, "tight");
  const auto open_from = [&](QWidget& opener) {
    for (QWidget* w : {roomy.get(), tight.get()}) w->setVisible(w == &opener);
    return OpenAndEscape(opener).size;
  };
  const QSize normal = open_from(*roomy);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_LT(open_from(*tight).height(), normal.height());
    EXPECT_EQ(open_from(*roomy), normal);
  }

  // A size the operator gave it while it was up stands for the normal one.
  roomy->show();
  tight->hide();
  help->ShowTopic(0, roomy.get());
  const QSize operators = normal + QSize(40, -60);
  help->resize(operators);
  QTest::keyClick(help->browser(), Qt::Key_Escape);
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(open_from(*roomy), operators);
    EXPECT_LT(open_from(*tight).height(), operators.height());
  }
  EXPECT_EQ(open_from(*roomy), operators);
}

TEST(Help, UX3_EscClosesIt) {
  HelpWindow* help = HelpWindow::Instance();
  for (QWidget* focus : {static_cast<QWidget*>(help->browser()),
                         static_cast<QWidget*>(help->findChild<QPushButton*>("contents"))}) {
    ASSERT_NE(focus, nullptr);
    help->ShowTopic(0);
    ASSERT_TRUE(help->isVisible());
    QTest::keyClick(focus, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
  }
}

// Where the help is after the dialog it was asked from closed: shown, in
// front of the window it belongs to now (on X11: a window of a transient
// type, which Qt tells the window manager, with that window as its
// transient parent), and usable.
struct AfterClose {
  const QWindow* owner = nullptr;
  bool visible = false;
  bool kept_in_front = false;
  bool usable = false;
};

AfterClose LookAtHelpAfterClose() {
  AfterClose seen;
  HelpWindow* help = HelpWindow::Instance(false);
  if (help == nullptr) return seen;
  seen.visible = help->isVisible();
  const QWindow* handle = help->windowHandle();
  if (handle == nullptr) return seen;
  seen.owner = handle->transientParent();
  seen.kept_in_front = handle->type() == Qt::Dialog && help->parentWidget() == nullptr;
  // A click through the window, as a user's goes, where modality applies.
  auto* contents = help->findChild<QPushButton*>(QStringLiteral("contents"));
  if (contents != nullptr) {
    const int topic = help->CurrentTopic();
    help->ShowTopic(904);
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, {},
                      contents->mapTo(help, contents->rect().center()));
    seen.usable = help->CurrentTopic() == 0;
    help->ShowTopic(topic);
  }
  return seen;
}

// ux-3: Set Advanced Mode Password > F1 > Esc left the help under the main
// window; so did the repair Selection > Enter Integer chain, whose inner
// dialog belongs to the main window, not to Selection.
TEST(Help, UX3_StaysInFrontOfWhatItExplainsWhenItsDialogCloses) {
  using kui::testing::OnModal;
  const QRect area = Available();
  QWidget main;
  main.setWindowTitle(QStringLiteral("main"));
  main.setGeometry(area.left() + 20, area.top() + 30, area.width() * 2 / 3, area.height() * 2 / 3);
  main.show();
  delete HelpWindow::Instance(false);

  Dialog selection(225, &main);
  Dialog enter_integer(226, &main);
  Dialog password(263, &main);
  Dialog ownerless(264);
  const QWindow* owner_in_inner = nullptr;
  AfterClose after_inner;
  AfterClose after_outer;
  OnModal<Dialog>([&](Dialog* outer) {
    OnModal<Dialog>([&](Dialog* inner) {
      QTest::keyClick(inner, Qt::Key_F1);
      owner_in_inner = HelpWindow::Instance()->windowHandle()->transientParent();
      QTest::keyClick(inner, Qt::Key_Escape);
    });
    enter_integer.DoModal();
    after_inner = LookAtHelpAfterClose();
    QTest::keyClick(outer, Qt::Key_Escape);
  });
  selection.DoModal();
  after_outer = LookAtHelpAfterClose();
  EXPECT_EQ(owner_in_inner, enter_integer.windowHandle());
  EXPECT_EQ(after_inner.owner, selection.windowHandle());
  EXPECT_TRUE(after_inner.visible);
  EXPECT_TRUE(after_inner.kept_in_front);
  EXPECT_TRUE(after_inner.usable) << "the help must take clicks while Selection is modal";
  EXPECT_EQ(after_outer.owner, main.windowHandle());
  EXPECT_TRUE(after_outer.visible);
  EXPECT_TRUE(after_outer.kept_in_front);
  EXPECT_TRUE(after_outer.usable);

  // One dialog, owned by the main window or by none: the help goes back to
  // the main window either way.
  for (Dialog* dialog : {&password, &ownerless}) {
    SCOPED_TRACE(dialog == &password ? "owned by the main window" : "owned by none");
    OnModal<Dialog>([&](Dialog* d) {
      QTest::keyClick(d, Qt::Key_F1);
      QTest::keyClick(d, Qt::Key_Escape);
    });
    dialog->DoModal();
    const AfterClose after = LookAtHelpAfterClose();
    EXPECT_EQ(after.owner, main.windowHandle());
    EXPECT_TRUE(after.visible);
    EXPECT_TRUE(after.kept_in_front);
  }

  // When the main window closes too, the help belongs to no window.
  HelpWindow* help = HelpWindow::Instance(false);
  ASSERT_NE(help, nullptr);
  main.hide();
  EXPECT_EQ(help->windowHandle()->transientParent(), nullptr);
  help->close();
}

TEST(Help, DialogF1ShowsItsHelpContext) {
  Dialog dialog(149);
  EXPECT_EQ(dialog.HelpContext(), HID_BASE_RESOURCE + 149);
  dialog.SetHelpContext(904);
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_F1);
  HelpWindow* help = HelpWindow::Instance(false);
  ASSERT_NE(help, nullptr);
  EXPECT_EQ(help->CurrentTopic(), 904);
  help->close();
}

}  // namespace
}  // namespace kui

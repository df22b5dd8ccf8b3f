// New windows inside the screen and over their opener, columns and fields
// wide enough for their texts, and the layout checks the programs' window
// tests rely on finding what a person would miss.
#include "kui/window_fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <memory>
#include <vector>

#include "kui/testkit/layout_check.h"
#include "kui/testkit/other_programs.h"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(KeepInside, MovesAndShrinksOntoTheArea) {
  const QRect area(0, 0, 1400, 1000);
  struct Case {
    const char* why;
    QRect frame;
    QRect want;
  };
  const Case kCases[] = {
      {"inside stays", {100, 100, 300, 200}, {100, 100, 300, 200}},
      {"past the right and bottom", {1300, 900, 300, 200}, {1100, 800, 300, 200}},
      {"above and left of it", {-500, -40, 300, 200}, {0, 0, 300, 200}},
      {"on a screen that is gone", {3000, 2000, 300, 200}, {1100, 800, 300, 200}},
      {"larger than the area", {-10, -10, 2000, 1500}, {0, 0, 1400, 1000}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(kui::KeepInside(c.frame, area), c.want);
  }
}

TEST(PlaceWindow, ARememberedPlaceOffTheScreenComesBackOntoIt) {
  QWidget window;
  window.resize(300, 200);
  window.move(Available().right() + 2000, Available().bottom() + 2000);
  kui::PlaceWindow(&window);
  EXPECT_TRUE(Available().contains(QRect(window.pos(), window.size())));
}

// A remembered place whose client area just fits above the bottom edge
// would put the title bar, which comes when the window is first shown,
// past it (the Trace Window at 940,695 on a 1000-pixel screen).
TEST(PlaceWindow, ARememberedPlaceLeavesRoomForTheFrameStillToCome) {
  QWidget window;
  window.resize(460, 300);
  window.move(Available().right() - 470, Available().bottom() - 305);
  kui::PlaceWindow(&window);
  EXPECT_LE(window.pos().y() + window.height() + 24, Available().bottom() + 1);
  EXPECT_TRUE(Available().contains(QRect(window.pos(), window.size())));
}

TEST(PlaceWindow, ANewWindowOpensOverTheMiddleOfItsOpenerAndInFront) {
  QWidget opener;
  opener.setGeometry(Available().left() + 100, Available().top() + 100, 600, 400);
  opener.show();
  QWidget window;
  window.resize(200, 100);
  kui::ShowInFront(&window, &opener);
  // Within the rounding of odd frame sizes.
  EXPECT_LE((window.frameGeometry().center() - opener.frameGeometry().center()).manhattanLength(), 4);
  EXPECT_TRUE(window.isVisible());
  // Kept in front of its opener by the window manager.
  ASSERT_NE(window.windowHandle(), nullptr);
  EXPECT_EQ(window.windowHandle()->transientParent(), opener.windowHandle());
  // An opener at the screen's corner still leaves the window inside.
  opener.move(Available().topLeft());
  QWidget second;
  second.resize(900, 700);
  kui::PlaceWindow(&second, &opener);
  EXPECT_TRUE(Available().contains(QRect(second.pos(), second.size())));
}

// A window like kmorv's run-time window: a menu bar and a row of buttons,
// no taller than they are.
class BarWindow : public QMainWindow {
 public:
  explicit BarWindow(const QRect& at) {
    setObjectName(QStringLiteral("bar"));
    menuBar()->addMenu(QStringLiteral("&File"));
    auto* interrupt = new QPushButton(QStringLiteral("Interrupt"), this);
    interrupt->setObjectName(QStringLiteral("interrupt"));
    setCentralWidget(interrupt);
    setFixedHeight(menuBar()->sizeHint().height() + interrupt->sizeHint().height());
    setGeometry(at.left(), at.top(), at.width(), height());
    show();
  }
};

std::unique_ptr<QWidget> WindowOf(QSize size) {
  auto window = std::make_unique<QWidget>();
  window->setObjectName(QStringLiteral("opened"));
  window->resize(size);
  return window;
}

// Over the middle of a bar, a window would hide its menu and buttons.
TEST(PlaceWindow, AWindowThatWouldHideItsOpenersMenuOpensBesideIt) {
  const QRect a = Available();
  enum Side { kBelow, kRight, kAbove, kShrunkBelow, kOverMiddle };
  struct Case {
    const char* why;
    QRect opener;
    QSize window;
    Side want;
  };
  const Case kCases[] = {
      {"a bar at the top left", {a.left(), a.top(), 300, 0}, {400, 300}, kBelow},
      {"a bar at the bottom", {a.left(), a.bottom() - 100, 300, 0}, {400, 300}, kRight},
      {"a bar across the bottom", {a.left(), a.bottom() - 100, a.width() - 10, 0}, {400, 300}, kAbove},
      {"no side holds it whole", {a.left(), a.center().y() - 30, a.width() - 10, 0}, {400, a.height() / 2 + 20},
       kShrunkBelow},
      {"an opener much taller than the window", {a.left() + 100, a.top() + 100, 600, 0}, {200, 20}, kOverMiddle},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    BarWindow opener(c.opener);
    if (c.want == kOverMiddle) opener.setFixedHeight(400);
    auto window = WindowOf(c.window);
    kui::ShowInFront(window.get(), &opener);
    const QRect shown = window->frameGeometry();
    const QRect from = opener.frameGeometry();
    EXPECT_TRUE(a.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
    if (c.want != kOverMiddle) {
      EXPECT_THAT(kui::testing::HiddenOpenerControls(window.get(), &opener), IsEmpty());
    }
    switch (c.want) {
      case kBelow: EXPECT_GT(shown.top(), from.bottom()); break;
      case kRight: EXPECT_GT(shown.left(), from.right()); break;
      case kAbove: EXPECT_LT(shown.bottom(), from.top()); break;
      case kShrunkBelow:
        EXPECT_GT(shown.top(), from.bottom());
        EXPECT_LT(window->height(), c.window.height());
        break;
      case kOverMiddle: EXPECT_LE((shown.center() - from.center()).manhattanLength(), 4); break;
    }
  }
}

// Graphs opened one after another: side by side while there is room, then
// stepped down from the first so that every title stays in sight.
TEST(PlaceWindow, WindowsBesideOneOpenerLeaveEachOthersTitlesInSight) {
  const QRect a = Available();
  BarWindow opener({a.left(), a.top(), 300, 0});
  std::vector<std::unique_ptr<QWidget>> windows;
  for (int i = 0; i < 4; ++i) {
    windows.push_back(WindowOf({a.width() / 2 - 20, a.height() / 2 - 80}));
    kui::ShowInFront(windows.back().get(), &opener);
  }
  for (size_t i = 0; i < windows.size(); ++i) {
    SCOPED_TRACE(i);
    const QRect shown = windows[i]->frameGeometry();
    EXPECT_TRUE(a.contains(shown));
    EXPECT_THAT(kui::testing::HiddenOpenerControls(windows[i].get(), &opener), IsEmpty());
    for (size_t j = 0; j < i; ++j) {
      const QRect earlier = windows[j]->frameGeometry();
      if (i < 3) {
        EXPECT_FALSE(shown.intersects(earlier)) << "window " << j << " has room beside it";
      } else {
        EXPECT_GE((shown.topLeft() - earlier.topLeft()).manhattanLength(), 16) << "title of window " << j;
      }
    }
  }
}

// ux-3: kdbm's window opened at the bottom left down to the screen's edge,
// kmorv's over the station's menu bar. A first window starts at the top
// left as Windows puts one, and steps down and right past other programs'
// title and menu bars.
TEST(FirstWindowPlace, StepsPastOtherProgramsTitlesAndMenus) {
  const QRect area(0, 0, 1400, 1000);
  const QSize frame(700, 540);
  const QSize least(300, 200);
  const QRect station(100, 0, 1200, 60);  // its title and menu bar at the top
  struct Case {
    const char* why;
    QSize frame;
    QSize least;
    std::vector<QRect> heads;
    QRect want;
  };
  const Case kCases[] = {
      {"no other window: the top left", frame, least, {}, {0, 0, 700, 540}},
      {"below the station's menu bar", frame, least, {station}, {64, 64, 700, 540}},
      {"below a second program's bar under it", frame, least,
       {station, {64, 64, 500, 60}}, {128, 128, 700, 540}},
      {"a window at the right leaves the top left free", frame, least,
       {{900, 0, 500, 60}}, {0, 0, 700, 540}},
      {"too tall for the room below: shortened to it", {700, 990}, least, {station},
       {64, 64, 700, 936}},
      {"wider than the screen: as wide as it", {1600, 500}, least, {station},
       {0, 64, 1400, 500}},
      {"a fixed height too tall for the room: the top left", {700, 990}, {700, 990}, {station},
       {0, 0, 700, 990}},
      {"heads everywhere: the top left", frame, least, {area}, {0, 0, 700, 540}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const QRect place = kui::FirstWindowPlace(c.frame, c.least, area, c.heads, 32);
    EXPECT_EQ(place, c.want);
    EXPECT_TRUE(area.contains(place));
  }
}

TEST(FirstWindowPlace, AProgramsFirstWindowHidesNoOtherProgramsMenu) {
  const QRect area = Available();
  const QRect station = kui::testing::StationHead();
  for (const bool station_up : {false, true}) {
    SCOPED_TRACE(station_up ? "the station up" : "alone on the screen");
    kui::testing::OtherPrograms others(station_up ? std::vector<QRect>{station}
                                                  : std::vector<QRect>{});
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"));
    window.resize(500, 300);
    kui::PlaceFirstWindow(&window);
    // The frame the window manager will put around it (a title bar at least).
    const QRect frame(window.pos(), window.size() + QSize(0, 24));
    EXPECT_TRUE(area.contains(frame));
    if (station_up) {
      EXPECT_FALSE(frame.intersects(station));
    } else {
      EXPECT_EQ(window.pos(), area.topLeft());
    }
  }
}

// A window sized before its contents grew (R740Test's list filled, its
// columns fitted) or with a title wider than it (download's) is wider when
// shown: placed at its narrower size it covered a head beside the top left.
TEST(PlaceFirstWindow, PlacesTheWindowAtTheSizeItIsShownAt) {
  const QRect area = Available();
  const QRect beside(area.left() + 450, area.top(), 300, 60);
  struct Case {
    const char* why;
    int least_width;
    QString title;
  };
  const Case kCases[] = {
      {"contents grown since it was sized", 600, QStringLiteral("Tool")},
      {"a title wider than the window", 0,
       QStringLiteral("R740 GSM Test Head --- Application DownLoad --- a title longer still")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    kui::testing::OtherPrograms others({beside});
    QWidget window;
    window.setWindowTitle(c.title);
    auto* contents = new QLabel(QStringLiteral("contents"), &window);
    contents->setMinimumWidth(c.least_width);
    (new QVBoxLayout(&window))->addWidget(contents);
    window.resize(300, 200);
    kui::PlaceFirstWindow(&window);
    kui::FitTitle(&window);  // as a dialog's run does before it shows
    window.show();
    EXPECT_GT(window.width(), 400);
    EXPECT_THAT(kui::testing::FirstWindowProblems(window, {beside}), IsEmpty());
  }
}

// kestrova's window grows when its Manual Display page is built, after its
// first showing: it stays where it stands while it is whole and clear, and
// is placed again when it no longer is.
TEST(KeepFirstWindowPlace, AGrownWindowStaysWhereItIsWholeAndClear) {
  const QRect area = Available();
  const QRect station = kui::testing::StationHead();
  const QRect lower(area.left(), area.top() + area.height() / 2, area.width(), 60);
  struct Case {
    const char* why;
    std::vector<QRect> heads;
    int grown_height;
    bool stays;
  };
  const Case kCases[] = {
      {"still whole and clear", {station}, area.height() / 3, true},
      {"grown past the bottom of the screen", {station}, area.height() - 40, false},
      {"grown over another program's bar below it", {station, lower}, area.height() / 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    kui::testing::OtherPrograms others(c.heads);
    QWidget window;
    window.setMinimumSize(200, 100);
    window.resize(400, 150);
    kui::PlaceFirstWindow(&window);
    window.show();
    window.resize(400, c.grown_height);
    const QRect grown = window.geometry();
    kui::KeepFirstWindowPlace(&window);
    EXPECT_EQ(window.geometry() == grown, c.stays);
    EXPECT_THAT(kui::testing::FirstWindowProblems(window, c.heads), IsEmpty());
  }
}

TEST(FitColumns, ColumnsShowTheirHeaderAndWidestCell) {
  QWidget dialog;
  auto* tree = new QTreeWidget(&dialog);
  tree->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Description")});
  auto* item = new QTreeWidgetItem(tree);
  item->setText(0, QStringLiteral("headtest_with_a_long_program_name.vmd"));
  item->setText(1, QStringLiteral("Checks every sector of the flash"));
  (new QVBoxLayout(&dialog))->addWidget(tree);
  tree->header()->resizeSection(0, 20);  // what a fixed share of a fresh view gave
  dialog.show();
  EXPECT_THAT(kui::testing::LayoutProblems(&dialog), Not(IsEmpty()));
  kui::FitColumns(tree);
  dialog.adjustSize();
  EXPECT_THAT(kui::testing::LayoutProblems(&dialog), IsEmpty());
}

TEST(FitRows, AListShowsItsWidestRowUpToAShareOfTheScreen) {
  struct Case {
    const char* why;
    QString row;
    bool whole;  // else as wide as the share allows
  };
  const Case kCases[] = {
      {"a path", QStringLiteral("Warranty Claim Form (text file) (../AllUnits/WarrantyClaimFile.wcf)"),
       true},
      {"wider than the screen", QString(400, QLatin1Char('W')), false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QWidget dialog;
    auto* list = new QListWidget(&dialog);
    list->addItem(QStringLiteral("Claim (claim.wcf)"));
    list->addItem(c.row);
    (new QVBoxLayout(&dialog))->addWidget(list);
    dialog.resize(200, 200);
    dialog.show();
    ASSERT_GT(list->sizeHintForColumn(0), list->viewport()->width());
    kui::FitRows(list);
    dialog.adjustSize();
    QCoreApplication::processEvents();
    if (c.whole) {
      EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(0));
    } else {
      EXPECT_LE(dialog.frameGeometry().width(), Available().width());
      EXPECT_GE(list->width(), Available().width() * 3 / 4);
    }
  }
}

TEST(ReadOnlyField, TheDialogGrowsToShowTheWholeText) {
  QWidget dialog;
  auto* field = new kui::ReadOnlyField(&dialog);
  (new QVBoxLayout(&dialog))->addWidget(field);
  dialog.show();
  const QString path = QStringLiteral("Loading : /home/shop/firmware/r740/release-2024/head.app");
  field->setText(path);
  QCoreApplication::processEvents();
  dialog.adjustSize();
  EXPECT_THAT(kui::testing::LayoutProblems(&dialog), IsEmpty());
  EXPECT_TRUE(field->isReadOnly());
}

TEST(LayoutProblems, NamesWhatAPersonWouldMiss) {
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("A title longer than its window is wide"));
  auto* label = new QLabel(QStringLiteral("Status values to archive: "), &window);
  label->setObjectName(QStringLiteral("status_label"));
  label->setGeometry(0, 0, 30, 20);
  window.resize(120, 80);
  window.move(Available().right() - 20, Available().top());
  window.show();
  const std::vector<std::string> problems = kui::testing::LayoutProblems(&window);
  const std::string all = ::testing::PrintToString(problems);
  EXPECT_THAT(all, HasSubstr("status_label \\\"Status values to archive: \\\" is cut"));
  EXPECT_THAT(all, HasSubstr("too narrow for its title"));
  EXPECT_THAT(all, HasSubstr("is not inside the screen"));
}

// ux-4: a wrapping label passed once it showed one line, so a note whose
// path ran past its edge, or whose last lines fell off its bottom, passed.
TEST(LayoutProblems, UX4_AWrappingLabelShowsItsWholeText) {
  QWidget window;
  window.resize(600, 400);
  auto* label = new QLabel(&window);
  label->setObjectName(QStringLiteral("note"));
  label->setWordWrap(true);
  window.show();
  struct Case {
    const char* why;
    QString text;
    int lines_short;  // of the height its lines need
    bool cut;
  };
  const QString two_lines = QStringLiteral("Choose the claim forms that this unit prints");
  const Case kCases[] = {
      {"two lines given their height", two_lines, 0, false},
      {"two lines given one line's height", two_lines, 1, true},
      {"a path broken after its separators",
       QStringLiteral("/work/longpath/checkout/of-a-station/build/bin/help/index.html"), 0, false},
      {"a part of a path longer than the label", QStringLiteral("/opt/%1/help").arg(QString(60, 'k')), 0,
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    label->setText(c.text);
    const int width = 150;
    const int line = label->fontMetrics().lineSpacing();
    const int height = label->heightForWidth(width) - c.lines_short * line;
    label->setGeometry(10, 10, width, height);
    const std::string all = ::testing::PrintToString(kui::testing::LayoutProblems(&window));
    EXPECT_EQ(all.find("label note") != std::string::npos, c.cut) << all;
  }
}

// ux-4: the execution window of a checkout at a long path failed for its
// title, the program's path. A title bar may elide a path; its words must
// fit.
TEST(LayoutProblems, UX4_ATitleBarMayElideAPathButNotItsWords) {
  const QString long_path = QStringLiteral("/work/longpath/%1/headdiag/samples/hello.vmd")
                                .arg(QStringLiteral("a-checkout-standing-at-a-rather-long-path"));
  struct Case {
    const char* why;
    QString title;
    bool too_narrow;
  };
  const Case kCases[] = {
      {"a long path", QStringLiteral("R740Test  ---  %1          Execution Window").arg(long_path), false},
      {"a Windows path", QStringLiteral("R740Test  ---  C:\\R740Test\\%1\\hello.vmd").arg(QString(80, 'p')),
       false},
      {"words longer than the window",
       QStringLiteral("R740Test  ---  hello.vmd   a title of many more words than its window holds"), true},
      {"a path's file name longer than the window",
       QStringLiteral("R740Test  ---  /work/%1.vmd").arg(QString(80, 'f')), true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QWidget window;
    window.setWindowTitle(c.title);
    window.setGeometry(Available().left() + 10, Available().top() + 40, 440, 200);
    window.show();
    const std::string all = ::testing::PrintToString(kui::testing::LayoutProblems(&window));
    EXPECT_EQ(all.find("too narrow for its title") != std::string::npos, c.too_narrow) << all;
  }
}

// Texts squeezed in height, as a page given less room than its contents
// showed them: limit texts down to their bottom rows, buttons without the
// bottoms of their letters, lists a few pixels high.
TEST(LayoutProblems, NamesTextsCutInHeight) {
  QWidget window;
  const int line = window.fontMetrics().height();
  struct Case {
    const char* name;
    QWidget* widget;
    int height;
    bool cut;
  };
  auto* label = new QLabel(QStringLiteral("37.0"), &window);
  auto* button = new QPushButton(QStringLiteral("Register"), &window);
  auto* list = new QComboBox(&window);
  list->addItem(QStringLiteral("Manual Control"));
  const Case kCases[] = {
      {"label at its line", label, line, false},
      {"label of four pixels", label, 4, true},
      {"button just holding its line", button, line + 2, false},
      {"button two pixels short", button, line, true},
      {"list holding its line", list, line + 4, false},
      {"list of six pixels", list, 6, true},
  };
  window.resize(400, 200);
  window.show();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    c.widget->setGeometry(10, 10, c.widget->sizeHint().width() + 20, c.height);
    const std::string all = ::testing::PrintToString(kui::testing::LayoutProblems(&window));
    EXPECT_EQ(all.find(" is cut") != std::string::npos || all.find(" is squashed") != std::string::npos, c.cut)
        << all;
    c.widget->setGeometry(10, 10, c.widget->sizeHint().width() + 20, c.widget->sizeHint().height());
  }
}

}  // namespace

// New windows inside the screen and over their opener, columns and fields
// wide enough for their texts, and the layout checks the programs' window
// tests rely on finding what a person would miss.
#include "kui/window_fit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

#include "kui/testkit/layout_check.h"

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

}  // namespace

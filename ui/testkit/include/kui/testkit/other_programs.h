// Other programs' windows stood in for, as the window manager would list
// them, while a test places a program's first window (kui::PlaceFirstWindow),
// and what a person would find wrong with where that window opened.
//
//   for (const auto& row : kui::testing::ProgramsUpBeforeATool()) {
//     SCOPED_TRACE(row.why);
//     kui::testing::OtherPrograms others(row.heads);
//     ... open the program's first window ...
//     EXPECT_THAT(kui::testing::FirstWindowProblems(window, row.heads), IsEmpty());
//   }
#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <string>
#include <vector>

#include "kui/dialog.h"
#include "kui/test_mode.h"
#include "kui/window_fit.h"

namespace kui::testing {

inline QRect AvailableArea() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// The station's title and menu bar: its main window stands at the top of
// the screen, nearly as wide as it.
inline QRect StationHead() {
  const QRect area = AvailableArea();
  return {area.left() + 50, area.top(), area.width() - 100, 60};
}

// The manager's (kmorv's) title and menu bar, stepped below the station's.
inline QRect ManagerHead() {
  const QRect area = AvailableArea();
  return {area.left() + 64, area.top() + 64, 460, 60};
}

// The title bar of a dialog program's window where Qt centres one of
// default position.
inline QRect CentredHead() {
  const QRect area = AvailableArea();
  return {area.center().x() - 250, area.center().y() - 150, 500, 60};
}

struct OtherProgramsRow {
  const char* why;
  std::vector<QRect> heads;
};

// What may be on the screen when a tool of the suite (R740Test, download,
// KestrovaAdmin) is started, one row each.
inline std::vector<OtherProgramsRow> ProgramsUpBeforeATool() {
  return {
      {"alone on the screen", {}},
      {"the station up", {StationHead()}},
      {"the station and the manager up", {StationHead(), ManagerHead()}},
      {"a dialog program in the middle of the screen", {StationHead(), CentredHead()}},
  };
}

// Where the top-level `window` stands: its frame once shown, else its
// place with the title bar the window manager will add.
inline QRect FrameWithTitle(const QWidget& window) {
  constexpr int kTitleBar = 24;
  QRect frame = window.frameGeometry();
  if (frame == window.geometry()) frame.setHeight(frame.height() + kTitleBar);
  return frame;
}

// What is wrong with where the program's first window `window` stands among
// other programs' title and menu bars `heads`: not whole inside the
// screen's available area, over one of the bars, or, with none, elsewhere
// than the area's top left, where Windows puts such a window. One line
// each; empty when nothing is.
inline std::vector<std::string> FirstWindowProblems(const QWidget& window,
                                                    const std::vector<QRect>& heads) {
  const auto text = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
           "x" + std::to_string(r.height());
  };
  const QRect area = AvailableArea();
  const QRect frame = FrameWithTitle(window);
  std::vector<std::string> problems;
  if (!area.contains(frame)) {
    problems.push_back("frame " + text(frame) + " is not inside the screen's area " + text(area));
  }
  for (const QRect& head : heads) {
    if (frame.intersects(head)) {
      problems.push_back("frame " + text(frame) + " hides another program's title or menu at " +
                         text(head));
    }
  }
  if (heads.empty() && frame.topLeft() != area.topLeft()) {
    problems.push_back("frame " + text(frame) + " is not at the screen's top left");
  }
  return problems;
}

// FirstWindowProblems of the program's main dialog `dialog` as it shows
// when run as the program runs it (DoModal, in the test mode); it is then
// cancelled.
inline std::vector<std::string> FirstDialogProblems(Dialog& dialog,
                                                    const std::vector<QRect>& heads) {
  std::vector<std::string> problems{"the dialog was not shown"};
  ScriptedUi ui;
  ui.DriveDialog([&](Dialog& shown) {
    problems = FirstWindowProblems(shown, heads);
    shown.OnCommand(IDCANCEL);
  });
  dialog.DoModal();
  return problems;
}

class OtherPrograms {
 public:
  explicit OtherPrograms(std::vector<QRect> heads) {
    SetOtherProgramHeads([heads] { return heads; });
  }
  ~OtherPrograms() { SetOtherProgramHeads(nullptr); }
  OtherPrograms(const OtherPrograms&) = delete;
  OtherPrograms& operator=(const OtherPrograms&) = delete;
};

}  // namespace kui::testing

// Other programs' windows stood in for, as the window manager would list
// them, while a test places a program's first window (kui::PlaceFirstWindow).
//
//   kui::testing::OtherPrograms others({kui::testing::StationHead()});
#pragma once

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <vector>

#include "kui/window_fit.h"

namespace kui::testing {

// The station's title and menu bar: its main window stands at the top of
// the screen, nearly as wide as it.
inline QRect StationHead() {
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  return {area.left() + 50, area.top(), area.width() - 100, 60};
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

// What a person would miss on a window at its first size, for the window
// tests of every program: texts cut short (a wrapping label's lines too),
// columns narrower than their header or cells, entries of a tree without
// header cut where no scroll bar reaches them, a gauge too small to draw its
// bar, a window that is not on the screen, smaller than its contents ask for
// or too narrow for its title's words (a path in a title may be elided), and
// a window that hides the controls of the window it was opened from.
//
//   EXPECT_THAT(kui::testing::LayoutProblems(&window), ::testing::IsEmpty());
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace kui::testing {

// One line per problem, naming the widget (object name, else class) and its
// text; empty when there is none. Looks at `top` and its visible children;
// `top` should be shown (offscreen is enough) so that layouts have run.
std::vector<std::string> LayoutProblems(const QWidget* top);

// What the top-level `window` hides of the shown `opener` it was opened
// from: its menu bar and its buttons, one line each; empty when it leaves
// them in sight.
std::vector<std::string> HiddenOpenerControls(const QWidget* window, const QWidget* opener);

}  // namespace kui::testing

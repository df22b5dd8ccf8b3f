// Windows that open where a person can see them and show what they hold:
// placement inside the screen's available area and in front of the window
// that opened them, columns as wide as their header and contents, and
// read-only fields that grow with their text.
//
// The windows call these themselves; nothing here runs behind their back,
// so a window that remembers its place keeps it when it is on screen.
#pragma once

#include <QLineEdit>
#include <QRect>
#include <functional>
#include <vector>

class QHeaderView;
class QAbstractItemView;
class QListView;
class QTreeView;
class QWidget;

namespace kui {

// Room a title bar needs beside the title: the window menu, minimise,
// maximise and close buttons of the usual window managers.
constexpr int kTitleBarRoom = 120;

// The width at which the title bar shows `window`'s whole title.
int TitleWidth(const QWidget* window);

// Widens the top-level `window` (never narrows it) so that its title fits
// in the title bar.
void FitTitle(QWidget* window);

// Gives the main window `window` the size at which its text pane `pane`
// (fixed-pitch) shows `columns` x `lines` characters with its scroll bars,
// kept inside the screen's available area.
void SizeForText(QWidget* window, const QWidget* pane, int columns, int lines);

// `frame` moved (and, when larger, shrunk) so that it lies inside `area`.
QRect KeepInside(const QRect& frame, const QRect& area);

// Places the top-level `window` before it is shown (or again, after it
// grew): over the middle of `opener` when there is one, else where it is;
// either way inside the
// available area of the screen it lands on (a remembered position on a
// screen that is gone comes back onto the opener's or the primary screen).
// A window that over the middle would hide the opener's title and menu bar
// (an opener hardly taller than its menu and buttons) goes beside it
// instead (PlaceBesideOpener) when the screen has the room.
void PlaceWindow(QWidget* window, const QWidget* opener = nullptr);

// Places the top-level `window` beside the shown `opener` within `area`,
// when over the middle of it the window would hide the opener's title and
// menu bar: below it, else to its right, above or left of it; a window of
// the program already standing there makes it step down and right by a
// title bar, so every title stays in sight. A window too large for any
// side is shrunk into the largest room that holds its minimum size.
// False, with the window untouched, when it need not or cannot go beside.
bool PlaceBesideOpener(QWidget* window, const QWidget* opener, const QRect& area);

// Places the top-level `window` before it is shown beside the shown
// `opener` (as PlaceBesideOpener does) wherever the screen has the room,
// else as PlaceWindow does: for a window that explains its opener (help)
// and must leave it in sight.
void PlaceOutsideOpener(QWidget* window, const QWidget* opener);

// The title and menu bars of other programs' shown windows, as far as the
// program can tell: on X11 the frames the window manager lists, each down
// to a menu bar's height below its title; none on other platforms. A test
// gives its own with SetOtherProgramHeads (an empty function: the display's
// again).
std::vector<QRect> OtherProgramHeads();
void SetOtherProgramHeads(std::function<std::vector<QRect>()> heads);

// Where a program's first window of default position goes: the top left of
// `area`, stepped down and right by `step` (a title bar) as Windows
// cascades such windows, to the first step where the window's `frame`
// covers none of `heads`; failing that, the first step with the room down
// to the bottom for the window's `least` size, shortened to it; failing
// that, the top left. Always inside `area`.
QRect FirstWindowPlace(const QSize& frame, const QSize& least, const QRect& area,
                       const std::vector<QRect>& heads, int step);

// Places a program's first window (one of default position) before it is
// shown, at the size it will be shown at (its layout's least size, its
// title whole), by FirstWindowPlace in its screen's available area among
// OtherProgramHeads(): it opens hiding no other program's title or menu.
void PlaceFirstWindow(QWidget* window);

// For a shown first window that grew (a page built after its showing): it
// stays where it stands while it is whole inside the screen's available
// area and hides no other program's title or menu, so it does not jump;
// else it is placed again by PlaceFirstWindow, once the window manager has
// framed it (WaitForFrame). A window not shown yet is placed at once.
void KeepFirstWindowPlace(QWidget* window);

// Tells the window manager that the top-level `window` belongs to
// `opener`'s window, so it stays in front of it even when it is shown by
// the program rather than by a click (a window manager that prevents focus
// stealing puts such a window behind the active one otherwise). The widget
// keeps its own parent.
void KeepInFrontOf(QWidget* window, const QWidget* opener);

// PlaceWindow and KeepInFrontOf, then shown, raised and given the focus.
void ShowInFront(QWidget* window, const QWidget* opener = nullptr);

// Paints the shown top-level `window` at once, for a window that is put up
// just before the window thread blocks (opening the test set): it waits,
// serving no user input, until the display has mapped the window, at most
// kMapWaitMs, then paints it. Without this such a window stays blank or
// black until the work is over.
constexpr int kMapWaitMs = 1000;
void PaintNow(QWidget* window);

// Serves the display, without user input, until the window manager has
// framed the shown top-level `window` (at most kMapWaitMs). A window placed
// by the program and resized before that loses its place: Qt then asks for
// the client area at the frame's position, and at the top of the screen
// the title bar lands above it. Returns at once on platforms other than
// X11 (offscreen).
void WaitForFrame(QWidget* window);

// Every visible column at least as wide as its header text and its widest
// cell; the view is asked to be wide enough for all of them, up to the
// screen's available width.
void FitColumns(QTreeView* view);

// A list view as wide as its widest row (a path, say), up to the same
// share of the screen's available width.
void FitRows(QListView* view);

// A read-only text field whose size hint follows its text, so a dialog
// with a long path or status in it grows to show the whole text (up to the
// screen's available width).
class ReadOnlyField : public QLineEdit {
 public:
  explicit ReadOnlyField(QWidget* parent = nullptr);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 private:
  int TextWidth() const;
};

}  // namespace kui

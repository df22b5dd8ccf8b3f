// Placement of new windows, column widths and growing read-only fields.
#include "kui/window_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLayout>
#include <QListView>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <optional>
#include <vector>

#if KUI_HAVE_X11 && QT_CONFIG(xcb)
#include <QtGui/qguiapplication_platform.h>
#include <unistd.h>

#include "display_windows.h"
#endif

namespace kui {
namespace {

// What a field may take of the screen's width: the rest is left for the
// dialog's label, buttons and margins.
constexpr int kFieldShareOfScreen = 80;  // per cent

QScreen* ScreenAt(const QPoint& point) {
  QScreen* screen = QGuiApplication::screenAt(point);
  return screen != nullptr ? screen : QGuiApplication::primaryScreen();
}

QRect AvailableAround(const QWidget* widget) {
  QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->availableGeometry() : QRect();
}

// The frame a window will have; before it is first shown the window
// manager has not told us its decorations, so the client area stands in.
QRect FrameOf(const QWidget* window) {
  const QRect frame = window->frameGeometry();
  return frame.isValid() ? frame : QRect(window->pos(), window->size());
}

// Room the usual window managers' title bar and borders take around a
// window.
QSize TypicalDecoration(const QWidget* window) {
  constexpr int kBorder = 4;
  const int title = std::max(24, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
  return {2 * kBorder, title + 2 * kBorder};
}

// Room the window manager's title bar and borders will take around a window
// whose frame Qt cannot tell, as it has never been shown; none for one that
// was. A window closed and opened again (its native window is gone with the
// close) still knows its last frame, and FrameOf gives it: a title bar
// guessed on top of that made a reopened help too tall for the room beside
// its dialog, and it went over the dialog.
QSize DecorationGuess(const QWidget* window) {
  if (window->frameGeometry() != window->geometry()) return {0, 0};
  return TypicalDecoration(window);
}

// The whole frame `window` will have: its known frame, or its client
// area with the decoration it will get.
QRect WholeFrame(const QWidget* window) {
  const QRect frame = FrameOf(window);
  return {frame.topLeft(), frame.size() + DecorationGuess(window)};
}

// The bottom of `opener`'s head in global coordinates: its title bar and,
// when it has one, its menu bar, which a window opened from it must not
// hide.
int HeadBottom(const QWidget* opener, const QRect& opener_frame) {
  int head = opener_frame.top() + opener_frame.height() - opener->height();
  for (const QMenuBar* bar : opener->findChildren<const QMenuBar*>()) {
    if (bar->isVisibleTo(opener) && bar->window() == opener) head += bar->geometry().bottom() + 1;
  }
  return head;
}

// The frames of the program's other shown windows.
std::vector<QRect> OtherFrames(const QWidget* window, const QWidget* opener) {
  std::vector<QRect> frames;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other != window && other != opener && other->isVisible()) frames.push_back(WholeFrame(other));
  }
  return frames;
}

// Where a frame of `size` stands beside `opener` (its frame `at`) inside
// `area` without covering it: below it, else to its right, above it, left
// of it, each started at the opener's near corner and slid along its edge
// into the area. The first such place clear of the program's other
// windows, or next to one of them on that side; else the first whose
// corner no other window holds, stepping down and to the right as Windows
// cascades its new windows, so every title stays in sight. Nothing when no
// side has the room.
std::optional<QRect> PlaceBeside(const QSize& size, const QRect& at, const QRect& area,
                                 const QWidget* window, const QWidget* opener) {
  const std::vector<QRect> others = OtherFrames(window, opener);
  const auto clear = [&](const QRect& place) {
    return area.contains(place) && !place.intersects(at) &&
           std::none_of(others.begin(), others.end(), [&](const QRect& o) { return place.intersects(o); });
  };
  const auto corner_taken = [&](const QRect& place, int near) {
    return std::any_of(others.begin(), others.end(), [&](const QRect& o) {
      return (o.topLeft() - place.topLeft()).manhattanLength() < near;
    });
  };
  std::vector<QRect> sides;
  for (const QRect& side : {QRect(QPoint(at.left(), at.bottom() + 1), size),
                            QRect(QPoint(at.right() + 1, at.top()), size),
                            QRect(QPoint(at.left(), at.top() - size.height()), size),
                            QRect(QPoint(at.left() - size.width(), at.top()), size)}) {
    const QRect place = KeepInside(side, area);
    if (place.size() == size && !place.intersects(at)) sides.push_back(place);
  }
  for (const QRect& side : sides) {
    if (clear(side)) return side;
    for (const QRect& o : others) {
      for (const QPoint& next : {QPoint(o.right() + 1, side.top()), QPoint(side.left(), o.bottom() + 1)}) {
        const QRect place(next, size);
        if (clear(place)) return place;
      }
    }
  }
  const int step = DecorationGuess(window).height();
  for (const QRect& side : sides) {
    for (QRect place = side; area.contains(place) && !place.intersects(at); place.translate(step, step)) {
      if (!corner_taken(place, step / 2)) return place;
    }
  }
  if (sides.empty()) return std::nullopt;
  return sides.front();
}

// The largest room beside `opener` in `area` that still holds `least`,
// for a window that does not fit beside it whole.
std::optional<QRect> RoomBeside(const QSize& least, const QRect& opener, const QRect& area) {
  const QRect rooms[] = {
      QRect(QPoint(area.left(), opener.bottom() + 1), area.bottomRight()),
      QRect(QPoint(opener.right() + 1, area.top()), area.bottomRight()),
      QRect(area.topLeft(), QPoint(area.right(), opener.top() - 1)),
      QRect(area.topLeft(), QPoint(opener.left() - 1, area.bottom())),
  };
  std::optional<QRect> best;
  for (const QRect& room : rooms) {
    if (room.width() < least.width() || room.height() < least.height()) continue;
    if (!best || room.width() * room.height() > best->width() * best->height()) best = room;
  }
  return best;
}

// Moves (and, short of room, shrinks) `window` beside `opener` within
// `area`: PlaceBesideOpener without asking whether it must go beside.
bool MoveBeside(QWidget* window, const QWidget* opener, const QRect& area) {
  if (!area.isValid()) return false;
  const QRect opener_frame = WholeFrame(opener);
  const QRect own = WholeFrame(window);
  const QSize decoration = own.size() - window->size();
  std::optional<QRect> place = PlaceBeside(own.size(), opener_frame, area, window, opener);
  if (!place) {
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize()) + decoration;
    const std::optional<QRect> room = RoomBeside(least, opener_frame, area);
    if (!room) return false;
    place = PlaceBeside(own.size().boundedTo(room->size()), opener_frame, area, window, opener);
    if (!place) return false;
  }
  if (place->size() != own.size()) window->resize(place->size() - decoration);
  window->move(place->topLeft());
  return true;
}

std::function<std::vector<QRect>()>& HeadsSource() {
  static std::function<std::vector<QRect>()> source;
  return source;
}

// A menu bar as this program's style draws one: other programs of the
// suite draw theirs alike, and a window without one loses only a strip.
int MenuBarHeight() {
  QMenuBar bar;
  bar.addMenu(QStringLiteral("&File"));
  return bar.sizeHint().height();
}

std::vector<QRect> DisplayHeads() {
  std::vector<QRect> heads;
#if KUI_HAVE_X11 && QT_CONFIG(xcb)
  const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->display() == nullptr) return heads;
  std::vector<unsigned long> own;
  for (const QWidget* top : QApplication::topLevelWidgets()) {
    if (top->internalWinId() != 0) own.push_back(top->internalWinId());
  }
  const qreal ratio = qGuiApp->devicePixelRatio();
  const int menu = MenuBarHeight();
  for (const x11::ClientFrame& f : x11::OtherClientFrames(x11->display(), getpid(), own)) {
    const QRect frame(qRound(f.x / ratio), qRound(f.y / ratio), qRound(f.width / ratio),
                      qRound(f.height / ratio));
    heads.emplace_back(frame.left(), frame.top(), frame.width(),
                       std::min(frame.height(), qRound(f.title / ratio) + menu));
  }
#endif
  return heads;
}

bool CoversAny(const QRect& place, const std::vector<QRect>& heads) {
  return std::any_of(heads.begin(), heads.end(), [&](const QRect& h) { return place.intersects(h); });
}

}  // namespace

int TitleWidth(const QWidget* window) {
  // Window managers draw titles in bold: measured in the plain font, a long
  // title (kmorv's server line) came out cut.
  QFont font = QApplication::font();
  font.setBold(true);
  return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + kTitleBarRoom;
}

void FitTitle(QWidget* window) {
  if (window == nullptr) return;
  const int wanted = TitleWidth(window);
  if (window->width() < wanted) window->resize(wanted, window->height());
}

void SizeForText(QWidget* window, const QWidget* pane, int columns, int lines) {
  if (window == nullptr || pane == nullptr) return;
  const QFontMetrics metrics(pane->font());
  const int scroll = pane->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pane);
  const int frame = 2 * pane->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, pane) + 8;
  const QSize text(metrics.horizontalAdvance(QLatin1Char('M')) * columns + scroll + frame,
                   metrics.lineSpacing() * lines + scroll + frame);
  // Whatever the window puts around the pane: menu bar, status bar, margins.
  const QSize around = window->sizeHint() - pane->sizeHint();
  QSize size = text + around.expandedTo(QSize(0, 0));
  const QRect area = AvailableAround(window);
  if (area.isValid()) size = size.boundedTo(area.size());
  window->resize(size.expandedTo(window->minimumSizeHint()));
}

QRect KeepInside(const QRect& frame, const QRect& area) {
  if (!area.isValid()) return frame;
  QRect r(frame.topLeft(), frame.size().boundedTo(area.size()));
  if (r.right() > area.right()) r.moveRight(area.right());
  if (r.bottom() > area.bottom()) r.moveBottom(area.bottom());
  if (r.left() < area.left()) r.moveLeft(area.left());
  if (r.top() < area.top()) r.moveTop(area.top());
  return r;
}

bool PlaceBesideOpener(QWidget* window, const QWidget* opener, const QRect& area) {
  const QRect opener_frame = WholeFrame(opener);
  QRect centred(WholeFrame(window));
  centred.moveCenter(opener_frame.center());
  if (!area.isValid() || centred.top() > HeadBottom(opener, opener_frame)) return false;
  return MoveBeside(window, opener, area);
}

void PlaceWindow(QWidget* window, const QWidget* opener) {
  if (window == nullptr) return;
  // The size it will be shown at: show() gives a window never sized its
  // size hint, and a resize after the show would lose the place (see
  // WaitForFrame).
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  const QWidget* over = opener != nullptr ? opener->window() : nullptr;
  if (over != nullptr && !over->isVisible()) over = nullptr;
  QRect frame = FrameOf(window);
  const QSize decoration = frame.size() - window->size();
  QScreen* screen = nullptr;
  if (over != nullptr) {
    screen = over->screen();
    if (screen != nullptr && PlaceBesideOpener(window, over, screen->availableGeometry())) return;
    frame.moveCenter(FrameOf(over).center());
  } else if (!window->testAttribute(Qt::WA_Moved) && !window->isVisible()) {
    // Never placed: the window manager picks the place; only the size is
    // ours to keep inside the screen. One it has placed is kept inside
    // below, as a window that grew must be.
    const QRect area = AvailableAround(window);
    const QSize fits = window->size().boundedTo(area.size() - decoration);
    if (area.isValid() && fits != window->size()) window->resize(fits);
    return;
  } else {
    // A position remembered on a screen that is gone falls to the primary.
    screen = QGuiApplication::screenAt(frame.center());
  }
  if (screen == nullptr) screen = ScreenAt(frame.center());
  if (screen == nullptr) return;
  // The frame's top left is where the window goes; a title bar and borders
  // still to come must fit too, so the window does not hang off the bottom.
  const QSize guess = DecorationGuess(window);
  const QRect inside =
      KeepInside(frame, screen->availableGeometry().adjusted(0, 0, -guess.width(), -guess.height()));
  if (inside.size() != frame.size()) window->resize(inside.size() - decoration);
  window->move(inside.topLeft());
}

void PlaceOutsideOpener(QWidget* window, const QWidget* opener) {
  if (window == nullptr) return;
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  const QWidget* over = opener != nullptr ? opener->window() : nullptr;
  if (over != nullptr && over->isVisible() && over->screen() != nullptr &&
      MoveBeside(window, over, over->screen()->availableGeometry())) {
    return;
  }
  PlaceWindow(window, opener);
}

std::vector<QRect> OtherProgramHeads() {
  if (HeadsSource()) return HeadsSource()();
  return DisplayHeads();
}

void SetOtherProgramHeads(std::function<std::vector<QRect>()> heads) {
  HeadsSource() = std::move(heads);
}

QRect FirstWindowPlace(const QSize& frame, const QSize& least, const QRect& area,
                       const std::vector<QRect>& heads, int step) {
  const QRect first = KeepInside(QRect(area.topLeft(), frame), area);
  if (!area.isValid() || step <= 0) return first;
  std::vector<QPoint> steps;
  for (QPoint at = area.topLeft(); area.contains(at); at += QPoint(step, step)) steps.push_back(at);
  for (const QPoint& at : steps) {
    const QRect place = KeepInside(QRect(at, frame), area);
    if (!CoversAny(place, heads)) return place;
  }
  for (const QPoint& at : steps) {
    const QSize room(frame.width(), area.bottom() - at.y() + 1);
    const QRect place = KeepInside(QRect(at, frame.boundedTo(room)), area);
    if (place.height() >= least.height() && !CoversAny(place, heads)) return place;
  }
  return first;
}

void PlaceFirstWindow(QWidget* window) {
  if (window == nullptr) return;
  // Placed at the size it will be shown at: a layout whose contents grew
  // since the window was sized (a list filled, its columns fitted) widens
  // it when it is shown, and so does a title that needs the room; placed
  // narrower, it would cover a head it was meant to leave clear.
  if (!window->testAttribute(Qt::WA_Resized)) window->adjustSize();
  if (QLayout* layout = window->layout()) layout->activate();
  FitTitle(window);
  const QRect area = AvailableAround(window);
  if (!area.isValid()) return;
  // Its frame once the window manager has framed it (placed again after
  // it grew), else the frame it will get; the steps are a title bar either
  // way.
  const QSize decoration = WholeFrame(window).size() - window->size();
  const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize()) + decoration;
  const QRect place = FirstWindowPlace(window->size() + decoration, least, area,
                                       OtherProgramHeads(), TypicalDecoration(window).height());
  if (place.size() != window->size() + decoration) window->resize(place.size() - decoration);
  window->move(place.topLeft());
}

void KeepFirstWindowPlace(QWidget* window) {
  if (window == nullptr) return;
  if (window->isVisible()) {
    const QRect area = AvailableAround(window);
    const QRect frame = WholeFrame(window);
    if (!area.isValid() || (area.contains(frame) && !CoversAny(frame, OtherProgramHeads()))) return;
    WaitForFrame(window);
  }
  PlaceFirstWindow(window);
}

void KeepInFrontOf(QWidget* window, const QWidget* opener) {
  if (window == nullptr || opener == nullptr) return;
  const QWidget* owner = opener->window();
  if (owner == window || owner->windowHandle() == nullptr) return;
  window->winId();  // creates the native window whose owner is set
  if (QWindow* handle = window->windowHandle()) handle->setTransientParent(owner->windowHandle());
}

void ShowInFront(QWidget* window, const QWidget* opener) {
  if (window == nullptr) return;
  PlaceWindow(window, opener);
  KeepInFrontOf(window, opener);
  window->show();
  window->raise();
  window->activateWindow();
}

namespace {

// The view asks to be wide enough for `content` beside its frame and
// vertical scroll bar, up to a share of the screen.
void AskWidthFor(QAbstractScrollArea* view, int content) {
  const int frame = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
  const QRect area = AvailableAround(view);
  int wanted = content + frame;
  if (area.isValid()) wanted = std::min(wanted, area.width() * kFieldShareOfScreen / 100);
  view->setMinimumWidth(std::max(view->minimumWidth(), wanted));
}

}  // namespace

void FitColumns(QTreeView* view) {
  if (view == nullptr) return;
  QHeaderView* header = view->header();
  // QTreeView hides its per-column hint; the base class offers it.
  const QAbstractItemView* cells = view;
  int total = 0;
  for (int i = 0; i < header->count(); ++i) {
    if (header->isSectionHidden(i)) continue;
    const int width = std::max(header->sectionSizeHint(i), cells->sizeHintForColumn(i));
    // The last column may stretch; it must still show its text.
    header->resizeSection(i, std::max(width, header->sectionSize(i)));
    total += header->sectionSize(i);
  }
  AskWidthFor(view, total);
}

void FitRows(QListView* view) {
  if (view != nullptr) AskWidthFor(view, view->sizeHintForColumn(0));
}

ReadOnlyField::ReadOnlyField(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
}

int ReadOnlyField::TextWidth() const {
  // Room for the frame and the text margins QLineEdit keeps on both sides.
  const int margins = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this) +
                      textMargins().left() + textMargins().right() + 8;
  int width = fontMetrics().horizontalAdvance(text()) + margins;
  const QRect area = AvailableAround(this);
  if (area.isValid()) width = std::min(width, area.width() * kFieldShareOfScreen / 100);
  return width;
}

QSize ReadOnlyField::sizeHint() const {
  QSize hint = QLineEdit::sizeHint();
  hint.setWidth(std::max(hint.width(), TextWidth()));
  return hint;
}

QSize ReadOnlyField::minimumSizeHint() const {
  QSize hint = QLineEdit::minimumSizeHint();
  hint.setWidth(std::max(hint.width(), TextWidth()));
  return hint;
}

void WaitForFrame(QWidget* window) {
  // Only X11 window managers frame the windows they place.
  if (window == nullptr || !window->isVisible() || QGuiApplication::platformName() != "xcb") return;
  window = window->window();
  QTimer give_up;
  give_up.setSingleShot(true);
  give_up.start(kMapWaitMs);
  while (window->frameGeometry() == window->geometry() && give_up.isActive()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
}

void PaintNow(QWidget* window) {
  if (window == nullptr || !window->isVisible()) return;
  window = window->window();
  QWindow* handle = window->windowHandle();
  // A paint before the window is mapped is dropped; the timer wakes the wait
  // when the display never maps it (minimised, another desktop).
  QTimer give_up;
  give_up.setSingleShot(true);
  give_up.start(kMapWaitMs);
  while (handle != nullptr && !handle->isExposed() && give_up.isActive()) {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
  }
  window->repaint();
}

}  // namespace kui

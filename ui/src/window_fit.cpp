// Placement of new windows, column widths and growing read-only fields.
#include "kui/window_fit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>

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

// Room the window manager's title bar and borders will take around a window
// that has not been shown yet: until it is, Qt cannot tell the frame.
QSize DecorationGuess(const QWidget* window) {
  if (window->testAttribute(Qt::WA_WState_Created) && window->frameGeometry() != window->geometry()) {
    return {0, 0};
  }
  constexpr int kBorder = 4;
  const int title = std::max(24, window->style()->pixelMetric(QStyle::PM_TitleBarHeight));
  return {2 * kBorder, title + 2 * kBorder};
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

void PlaceWindow(QWidget* window, const QWidget* opener) {
  if (window == nullptr) return;
  const QWidget* over = opener != nullptr ? opener->window() : nullptr;
  if (over != nullptr && !over->isVisible()) over = nullptr;
  QRect frame = FrameOf(window);
  const QSize decoration = frame.size() - window->size();
  QScreen* screen = nullptr;
  if (over != nullptr) {
    frame.moveCenter(FrameOf(over).center());
    screen = over->screen();
  } else if (!window->testAttribute(Qt::WA_Moved)) {
    // Never placed: the window manager picks the place; only the size is
    // ours to keep inside the screen.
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
  const int frame = 2 * view->frameWidth() + view->verticalScrollBar()->sizeHint().width();
  const QRect area = AvailableAround(view);
  int wanted = total + frame;
  if (area.isValid()) wanted = std::min(wanted, area.width() * kFieldShareOfScreen / 100);
  view->setMinimumWidth(std::max(view->minimumWidth(), wanted));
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

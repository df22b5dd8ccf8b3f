/*
 * Qt widgets that show the trace window and pass every user action to TraceModel, which holds all
 * the rules. Mouse and keys on the client, presses on the marker bar, toolbar controls and menu
 * items each call one model method and then Apply(). Apply copies the model's toolbar state and
 * marker menu checks to the controls, rebuilds the background pixmap when asked, and schedules
 * repaints. Painting asks the model for strokes and labels, in the order background, trace,
 * markers, labels. The window's frame position is recorded after each move or resize while it is
 * shown, and closing only sets a flag in the model.
 */
#include "manual/trace/trace_wnd.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include "core/config/config.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kui/message_box.h"
#include "kui/strings.h"
#include "kui/window_fit.h"
#include "manual/display/manual_display_state.h"
#include "manual/manual_mode_state.h"

namespace kestrova {
namespace {

// String-table ids passed to LoadStr for the window title, the toolbar texts and the two clipboard
// warnings.
constexpr int kStrTitle = 27162;
constexpr int kStrSingleShot = 29500;
constexpr int kStrUpdate = 29501;
constexpr int kStrCopyFailed = 29507;
constexpr int kStrOpenFailed = 29509;
constexpr int kStrAverage = 29510;

// Ids of the other toolbar controls, following the radios' 100-102, so that Button() and Command()
// tell every control apart by one int.
constexpr int kSingleShot = 103;
constexpr int kUpdateButton = 104;
constexpr int kHoldBox = 105;
constexpr int kAverageBox = 106;

// Each marker keeps one colour on its plot line, its bar handle and its readout row picture.
const QColor kMarker1Colour(191, 0, 0);
const QColor kMarker2Colour(0, 0, 255);
const QColor kGridColour(192, 192, 192);
const QColor kLimitColour(0, 192, 0);

using kui::Q;

// The final return covers a value outside the listed enumerators. The bar pen is 5 pixels wide
// with a flat cap, so a bar ends exactly at its end points instead of running half a width past
// them.
QPen PenFor(TracePen pen) {
  switch (pen) {
    case TracePen::kGrid:
      return QPen(kGridColour, 1);
    case TracePen::kLimit:
      return QPen(kLimitColour, 2);
    case TracePen::kSplit:
      return QPen(kGridColour, 1, Qt::DotLine);
    case TracePen::kTrace:
      return QPen(Qt::black, 1);
    case TracePen::kBar:
      return QPen(Qt::black, 5, Qt::SolidLine, Qt::FlatCap);
    case TracePen::kMarker1:
      return QPen(kMarker1Colour, 1);
    case TracePen::kMarker2:
      return QPen(kMarker2Colour, 1);
  }
  return QPen(Qt::black, 1);
}

// A one-point stroke goes through drawPoint. Any other stroke joins its points in order as an open
// polyline, and an empty stroke draws nothing.
void DrawStroke(QPainter& painter, const PlotStroke& stroke) {
  painter.setPen(PenFor(stroke.pen));
  if (stroke.points.size() == 1) {
    painter.drawPoint(stroke.points[0].x, stroke.points[0].y);
    return;
  }
  QPolygon line;
  for (const PlotPoint& p : stroke.points) line << QPoint(p.x, p.y);
  painter.drawPolyline(line);
}

// A 9 x 13 tag pointing down, in the marker's colour with its white number.
void DrawHandle(QPainter& painter, int left, QColor colour, char number) {
  // A 9 x 8 rectangle narrows to a point at (left + 4.5, 13). The number is centred in the top 9 x
  // 9 square.
  QPainterPath tag;
  tag.moveTo(left, 0);
  tag.lineTo(left + 9, 0);
  tag.lineTo(left + 9, 8);
  tag.lineTo(left + 4.5, 13);
  tag.lineTo(left, 8);
  tag.closeSubpath();
  painter.fillPath(tag, colour);
  painter.setPen(Qt::white);
  painter.drawText(QRect(left, 0, 9, 9), Qt::AlignCenter, QString(QChar(number)));
}

// The readout rows' 13 x 18 pictures: the two marker tags and a delta sign.
void DrawRowPicture(QPainter& painter, int row, QPoint at) {
  // save() and restore() keep the translation and the pen from reaching later painting. Rows 0 and
  // 1 draw a tag 2 pixels in from the corner, and row 2 draws the delta triangle.
  painter.save();
  painter.translate(at);
  if (row < 2) {
    painter.translate(2, 2);
    DrawHandle(painter, 0, row == 0 ? kMarker1Colour : kMarker2Colour, row == 0 ? '1' : '2');
  } else {
    QPolygon delta;
    delta << QPoint(6, 3) << QPoint(12, 15) << QPoint(0, 15);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawPolygon(delta);
  }
  painter.restore();
}

// Converts edges to Qt's left, top, width and height. For example, Rect(250, 5, 350, 22) is 100
// wide and 17 high.
QRect Rect(int left, int top, int right, int bottom) {
  return QRect(left, top, right - left, bottom - top);
}

// The size of "-10.00 dBm" in the window's font, which sets the left margin.
QSize LabelTextSize(const QWidget& widget) {
  // horizontalAdvance gives the drawn width of the sample label, and height() gives the font's
  // line height. The model takes both through Resize.
  const QFontMetrics metrics = widget.fontMetrics();
  return {metrics.horizontalAdvance(QStringLiteral("-10.00 dBm")), metrics.height()};
}

}  // namespace

// --- CMarkerEdit ---

CMarkerEdit::CMarkerEdit(QWidget* parent, CTraceWnd& owner) : QLineEdit(parent), owner_(owner) {
  setReadOnly(true);
  setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  setTextMargins(0, 0, 0, 0);
}

// The base handler runs first. FocusPlot then moves the focus to the client, so the arrow keys
// reach CTraceClient::keyPressEvent and not the edit.
void CMarkerEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  owner_.FocusPlot();
}

// --- CMarkerToolbar ---

CMarkerToolbar::CMarkerToolbar(CTraceWnd& owner) : QWidget(&owner.client()), owner_(owner) {
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
  // Row i sits at y 5 + 21 * i, and its three readouts are 60 wide at x 41, 105 and 169. The
  // radios are not auto-exclusive and start disabled, because Sync sets both their checks and
  // their enabled state from the model.
  for (int i = 0; i < 3; ++i) {
    auto* radio = new QRadioButton(this);
    radio->setObjectName(QStringLiteral("control_%1").arg(kRadioMarker1 + i));
    radio->setAutoExclusive(false);
    radio->setEnabled(false);
    radio->setGeometry(Rect(4, 7 + 21 * i, 20, 20 + 21 * i));
    const int id = kRadioMarker1 + i;
    connect(radio, &QRadioButton::clicked, this,
            [this, id](bool checked) { Command(id, checked); });
    radios_[static_cast<size_t>(i)] = radio;
    for (int c = 0; c < 3; ++c) {
      auto* edit = new CMarkerEdit(this, owner);
      edit->setObjectName(QStringLiteral("readout_%1_%2").arg(i).arg(c));
      edit->setGeometry(41 + 64 * c, 5 + 21 * i, 60, 17);
      readouts_[static_cast<size_t>(i)][static_cast<size_t>(c)] = edit;
    }
  }
  single_shot_ = new QCheckBox(Q(LoadStr(kStrSingleShot)), this);
  single_shot_->setGeometry(Rect(250, 5, 350, 22));
  update_ = new QPushButton(Q(LoadStr(kStrUpdate)), this);
  update_->setGeometry(Rect(250, 26, 330, 43));
  update_->setAutoDefault(false);
  // The hold box has no text and stays hidden until Sync receives a nonzero holdBoxText. The
  // Average box is also hidden until the model shows it.
  hold_ = new QCheckBox(this);
  hold_->setGeometry(Rect(250, 47, 350, 64));
  hold_->hide();
  average_ = new QCheckBox(Q(LoadStr(kStrAverage)), this);
  average_->setGeometry(Rect(355, 47, 455, 64));
  average_->hide();
  const std::pair<QAbstractButton*, int> boxes[] = {
      {single_shot_, kSingleShot}, {update_, kUpdateButton}, {hold_, kHoldBox}, {average_, kAverageBox}};
  // Each button passes its own id and its checked state to Command, the same path the radios take.
  for (const auto& [button, id] : boxes) {
    button->setObjectName(QStringLiteral("control_%1").arg(id));
    const int command = id;
    connect(button, &QAbstractButton::clicked, this,
            [this, command](bool checked) { Command(command, checked); });
  }
}

// Returns nullptr for an id outside 100-106.
QAbstractButton* CMarkerToolbar::Button(int id) const {
  if (id >= kRadioMarker1 && id <= kRadioDelta)
    return radios_[static_cast<size_t>(id - kRadioMarker1)];
  if (id == kSingleShot) return single_shot_;
  if (id == kUpdateButton) return update_;
  if (id == kHoldBox) return hold_;
  if (id == kAverageBox) return average_;
  return nullptr;
}

// row and column must be 0-2, since they index the arrays directly.
QLineEdit* CMarkerToolbar::Readout(int row, int column) const {
  return readouts_[static_cast<size_t>(row)][static_cast<size_t>(column)];
}

// Every control action ends the same way. Apply makes the controls and the picture follow the
// model, and FocusPlot returns the keyboard to the plot. An unknown id still reaches both calls.
void CMarkerToolbar::Command(int id, bool checked) {
  TraceModel& model = owner_.model();
  switch (id) {
    case kRadioMarker1:
    case kRadioMarker2:
    case kRadioDelta:
      model.Radio(id);
      break;
    case kSingleShot:
      model.SingleShot(checked);
      break;
    case kUpdateButton:
      model.Update();
      break;
    case kHoldBox:
      model.Hold(checked);
      break;
    case kAverageBox:
      model.Average(checked);
      break;
    default:
      break;
  }
  owner_.Apply();
  owner_.FocusPlot();
}

void CMarkerToolbar::Sync(const MarkerToolbarState& state) {
  // Each property is written only when it differs, so unchanged controls are left alone.
  // isVisibleTo(parent) is used instead of isVisible so that the comparison still holds while the
  // window itself is hidden.
  auto set_checked = [](QAbstractButton* button, bool checked) {
    if (button->isChecked() != checked) button->setChecked(checked);
  };
  auto set_visible = [](QWidget* widget, bool visible) {
    if (widget->isVisibleTo(widget->parentWidget()) != visible) widget->setVisible(visible);
  };
  for (size_t i = 0; i < 3; ++i) {
    if (radios_[i]->isEnabled() != state.radioEnabled[i])
      radios_[i]->setEnabled(state.radioEnabled[i]);
    set_checked(radios_[i], state.radioChecked[i]);
    // In the frequency layout the first readout grows to 124 = 60 + 64. It then covers the hidden
    // second column's slot and ends 4 pixels before the third column at x 169.
    const int first_width = state.frequencyLayout ? 124 : 60;
    if (readouts_[i][0]->width() != first_width) readouts_[i][0]->resize(first_width, 17);
    set_visible(readouts_[i][1], !state.frequencyLayout);
    for (size_t c = 0; c < 3; ++c) {
      const QString text = Q(state.readouts[i][c]);
      if (readouts_[i][c]->text() != text) readouts_[i][c]->setText(text);
    }
  }
  set_checked(single_shot_, state.singleShot);
  // The text and the check are written only while the hold box is shown; a hidden box keeps its
  // last values.
  if (state.holdBoxText != 0) {
    const QString text = Q(LoadStr(state.holdBoxText));
    if (hold_->text() != text) hold_->setText(text);
    set_checked(hold_, state.holdChecked);
  }
  set_visible(hold_, state.holdBoxText != 0);
  set_checked(average_, state.averageChecked);
  set_visible(average_, state.averageShown);
}

void CMarkerToolbar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Each row's 13 x 18 picture sits at x 24, between a radio (x 4-20) and the first readout (x
  // 41). The grey bottom line separates the toolbar from the plot area.
  for (int row = 0; row < 3; ++row) DrawRowPicture(painter, row, QPoint(24, 5 + 21 * row));
  painter.setPen(QColor(128, 128, 128));
  painter.drawLine(0, height() - 1, width() - 1, height() - 1);
}

// --- CMarkerBar ---

CMarkerBar::CMarkerBar(CTraceWnd& owner) : QWidget(&owner.client()), owner_(owner) {
  setObjectName(QStringLiteral("marker_bar"));
  setAutoFillBackground(false);
}

void CMarkerBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  owner_.PaintBar(painter, width());
}

void CMarkerBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // The model decides whether the press hit a handle, and it sets dragging() if so.
  owner_.model().BarPress(event->position().toPoint().x());
  // The handle is kept on the bar by the model; the mouse stays ours until
  // the button comes up, wherever the cursor goes.
  if (owner_.model().dragging()) grabMouse();
  // Apply runs after every press, because a press away from a handle can still change the model's
  // markers.
  owner_.Apply();
}

void CMarkerBar::mouseMoveEvent(QMouseEvent* event) {
  // Moves are ignored unless a drag started at the press.
  if (!owner_.model().dragging()) return;
  owner_.model().BarMove(event->position().toPoint().x());
  owner_.Apply();
}

void CMarkerBar::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button ends a drag. releaseMouse pairs with the grabMouse made at the press.
  if (event->button() != Qt::LeftButton || !owner_.model().dragging()) return;
  owner_.model().BarRelease();
  releaseMouse();
  owner_.Apply();
}

// --- CTraceClient ---

CTraceClient::CTraceClient(CTraceWnd& owner) : QWidget(&owner), owner_(owner) {
  setObjectName(QStringLiteral("trace_client"));
  // StrongFocus lets the client take the arrow keys. The opaque attribute fits PaintClient, which
  // fills the whole client before drawing anything else.
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTraceClient::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  owner_.PaintClient(painter);
}

void CTraceClient::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Every resize sends the new size to the model and lays out the toolbar and the bar again.
  owner_.LayOut(width(), height());
}

void CTraceClient::mousePressEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  // The left button acts for marker 1 and the right button for marker 2. Any other button reaches
  // only Apply.
  if (event->button() == Qt::LeftButton) {
    owner_.model().Click(1, at.x(), at.y());
  } else if (event->button() == Qt::RightButton) {
    owner_.model().Click(2, at.x(), at.y());
  }
  owner_.Apply();
  QWidget::mousePressEvent(event);
}

void CTraceClient::keyPressEvent(QKeyEvent* event) {
  TraceModel& model = owner_.model();
  switch (event->key()) {
    case Qt::Key_Left:
      model.Key(TraceKey::kLeft);
      break;
    case Qt::Key_Right:
      model.Key(TraceKey::kRight);
      break;
    case Qt::Key_Up:
      model.Key(TraceKey::kUp);
      break;
    case Qt::Key_Down:
      model.Key(TraceKey::kDown);
      break;
    // Other keys go to the base handler and skip Apply, since the model has not changed.
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  owner_.Apply();
}

// --- CTraceWnd ---

CTraceWnd::CTraceWnd() : CTraceWnd(ManualState(), ManualDisplay(), CdlibTraceLibrary()) {}

CTraceWnd::CTraceWnd(ManualModeState& state, ManualDisplayRecord& display, TraceLibrary& library)
    : QMainWindow(nullptr), model_(state, display, library) {
  setObjectName(QStringLiteral("trace_window"));
  setWindowTitle(Q(LoadStr(kStrTitle)));
  client_ = new CTraceClient(*this);
  setCentralWidget(client_);
  toolbar_ = new CMarkerToolbar(*this);
  bar_ = new CMarkerBar(*this);
  BuildMenu();
  label_font_ = font();
  label_font_.setPixelSize(11);
  label_font_.setBold(true);
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kMinWidth, kMinHeight);
}

CTraceWnd::~CTraceWnd() = default;

void CTraceWnd::BuildMenu() {
  struct Item {
    const char* menu;
    int id;
    const char* text;
    QKeySequence keys;
  };
  const Item items[] = {
      {"&Edit", kCmdCopyTraceBitmap, "&Copy Trace Bitmap to Clipboard",
       QKeySequence(Qt::CTRL | Qt::Key_C)},
      {"&Markers", kCmdMarker1, "Marker &1", QKeySequence(Qt::CTRL | Qt::Key_1)},
      {"&Markers", kCmdMarker2, "Marker &2", QKeySequence(Qt::CTRL | Qt::Key_2)},
  };
  // Items are grouped by menu name, so the two "&Markers" items share one menu. Menus appear in
  // the order of first use.
  std::map<std::string, QMenu*> menus;
  for (const Item& item : items) {
    QMenu*& menu = menus[item.menu];
    if (menu == nullptr) menu = menuBar()->addMenu(QString::fromLatin1(item.menu));
    QAction* action = menu->addAction(QString::fromLatin1(item.text));
    action->setShortcut(item.keys);
    action->setShortcutContext(Qt::WindowShortcut);
    const int id = item.id;
    // The marker actions are checkable. Qt toggles their check on trigger, and Apply then resets
    // it to the model's markerMenuChecked.
    if (id != kCmdCopyTraceBitmap) action->setCheckable(true);
    connect(action, &QAction::triggered, this, [this, id] {
      if (id == kCmdCopyTraceBitmap) {
        OnCopyTraceBitmap();
        return;
      }
      model_.MarkerCommand(id == kCmdMarker1 ? 1 : 2);
      Apply();
    });
    actions_[id] = action;
  }
}

// Returns nullptr for an id that BuildMenu did not add.
QAction* CTraceWnd::MenuAction(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void CTraceWnd::SetTraceMode(int kind, const char* title) {
  model_.SetTraceMode(kind, title != nullptr ? title : "");
  setWindowTitle(Q(model_.title()));
  // The model decides whether the chosen kind is shown. If it is not, the window hides and Apply
  // still makes the controls follow the model.
  if (!model_.shown()) {
    hide();
    Apply();
    return;
  }
  // Placement runs before the first showing. The active window is read before this window is
  // shown, and it is passed to ShowInFront only when no saved placement was applied.
  if (!isVisible()) {
    PlaceFirstTime();
    QWidget* opener = QApplication::activeWindow();
    kui::KeepInFrontOf(this, opener);
    kui::ShowInFront(this, placed_from_saved_ ? nullptr : opener);
  } else {
    raise();
    activateWindow();
  }
  FocusPlot();
  Apply();
}

// Only hides the window; hideEvent records its position first.
void CTraceWnd::CloseTrace() { hide(); }

void CTraceWnd::RefreshTrace(int command) {
  model_.RefreshTrace(command);
  Apply();
}

void CTraceWnd::FocusPlot() { client_->setFocus(Qt::OtherFocusReason); }

void CTraceWnd::Apply() {
  toolbar_->Sync(model_.toolbar());
  for (int k = 1; k <= 2; ++k) {
    QAction* action = MenuAction(k == 1 ? kCmdMarker1 : kCmdMarker2);
    const bool checked = model_.toolbar().markerMenuChecked[static_cast<size_t>(k - 1)];
    if (action->isChecked() != checked) action->setChecked(checked);
  }
  // TakeRepaint is read after the controls are synced. The background is rebuilt before any
  // update, so the next paint uses the new pixmap.
  const TraceRepaint repaint = model_.TakeRepaint();
  if (repaint.background) RebuildBackground();
  // Qt double-buffers the client: a whole repaint shows the same picture
  // as restoring single columns would, without flicker.
  if (repaint.lower || repaint.plot || repaint.traceNow || !repaint.columns.empty()) {
    client_->update();
  }
  // The bar lies below the toolbar at y 77, inside the lower area that starts at 70, so a lower
  // repaint includes it.
  if (repaint.bar || repaint.lower) bar_->update();
}

void CTraceWnd::LayOut(int width, int height) {
  const QSize text = LabelTextSize(*this);
  model_.Resize(width, height, text.width(), text.height());
  toolbar_->setGeometry(0, 0, width, CMarkerToolbar::kHeight);
  // The bar starts 4 pixels left of the plot and is 8 pixels wider, matching the model's bar
  // coordinates, where bar x = plot x + 4.
  bar_->setGeometry(model_.barLeft(), 77, model_.barWidth(), CMarkerBar::kHeight);
  Apply();
}

void CTraceWnd::RebuildBackground() {
  const PlotRect& plot = model_.plot();
  // The pixmap is the plot's size, because the model's background strokes use plot coordinates.
  background_ = QPixmap(plot.width, plot.height);
  background_.fill(palette().color(QPalette::Base));
  QPainter painter(&background_);
  for (const PlotStroke& stroke : model_.Background()) DrawStroke(painter, stroke);
}

void CTraceWnd::PaintClient(QPainter& painter) {
  painter.fillRect(client_->rect(), palette().color(QPalette::Base));
  const PlotRect& plot = model_.plot();
  const QRect plot_rect(plot.left, plot.top, plot.width, plot.height);
  // A null pixmap means no background has been built yet, and only the base fill shows.
  if (!background_.isNull()) painter.drawPixmap(plot_rect.topLeft(), background_);

  painter.save();
  // Trace strokes are clipped to the plot. Marker strokes are drawn without the clip but in the
  // same translated plot coordinates.
  painter.setClipRect(plot_rect);
  painter.translate(plot_rect.topLeft());
  for (const PlotStroke& stroke : model_.TraceStrokes()) DrawStroke(painter, stroke);
  painter.setClipping(false);
  // After the trace, so that a marker's column is never covered by it.
  for (const PlotStroke& stroke : model_.MarkerStrokes()) DrawStroke(painter, stroke);
  painter.restore();

  painter.setFont(label_font_);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(label_font_);
  // Labels use client coordinates after restore(). A right-aligned label's x is its right edge,
  // and a centred label's x is its middle.
  for (const PlotLabel& label : model_.Labels(metrics.height() / 2)) {
    const QString text = Q(label.text);
    const int width = metrics.horizontalAdvance(text);
    int left = label.x;
    if (label.align == LabelAlign::kRight) left -= width;
    if (label.align == LabelAlign::kCentre) left -= width / 2;
    painter.drawText(QRect(left, label.y, width + 1, metrics.height()),
                     Qt::AlignLeft | Qt::AlignTop, text);
  }
}

void CTraceWnd::PaintBar(QPainter& painter, int width) {
  painter.fillRect(QRect(0, 0, width, CMarkerBar::kHeight), palette().color(QPalette::Base));
  // With no samples the bar shows only its background.
  if (model_.axes().sampleCount <= 0) return;
  const int active = model_.activeMarker();
  // The inactive marker is drawn first, so the active handle lies on top where the two overlap.
  for (int k : {active == 1 ? 2 : 1, active == 1 ? 1 : 2}) {
    if (!model_.markerShown(k)) continue;
    DrawHandle(painter, model_.HandleLeft(k), k == 1 ? kMarker1Colour : kMarker2Colour,
               k == 1 ? '1' : '2');
  }
}

void CTraceWnd::OnCopyTraceBitmap() {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    kui::MessageBox(this, Q(LoadStr(kStrOpenFailed)), QString(), kui::MB_OK | kui::MB_ICONWARNING);
    return;
  }
  // grab() renders the client together with its children, so the image includes the toolbar and
  // the marker bar. A null image shows the copy warning and leaves the clipboard untouched.
  const QImage image = client_->grab().toImage();
  if (image.isNull()) {
    kui::MessageBox(this, Q(LoadStr(kStrCopyFailed)), QString(), kui::MB_OK | kui::MB_ICONWARNING);
    return;
  }
  clipboard->setImage(image);
}

void CTraceWnd::closeEvent(QCloseEvent* event) {
  // Only flagged: the loop hears of it at the next refresh and selects None.
  model_.RequestClose();
  // Ignoring the event keeps the window open. It hides only through CloseTrace, or when
  // SetTraceMode leaves the model not shown.
  event->ignore();
}

// The remembered placement, when it is on the screen; PlaceWindow then
// keeps the whole window inside the screen's free area.
void CTraceWnd::PlaceFirstTime() {
  // Runs once. placed_ is set even when the saved position is off the screen, and the window then
  // keeps its default place. The saved size is raised to at least the minimum size.
  if (placed_) return;
  const SavedWindowPos& pos = cfg::TraceWindowPos;
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int width = std::max(pos.width, kMinWidth);
  const int height = std::max(pos.height, kMinHeight);
  if (screen != nullptr && IsSavedPositionOnScreen(pos, width, height, screen->geometry().width(),
                                                   screen->geometry().height())) {
    move(pos.x, pos.y);
    resize(width, height);
    placed_from_saved_ = true;
  }
  placed_ = true;
}

void CTraceWnd::showEvent(QShowEvent* event) {
  if (!placed_) {
    PlaceFirstTime();
    // PlaceWindow runs only when a saved placement was applied.
    if (placed_from_saved_) kui::PlaceWindow(this);
  }
  QMainWindow::showEvent(event);
}

void CTraceWnd::hideEvent(QHideEvent* event) {
  RecordPosition();
  QMainWindow::hideEvent(event);
}

void CTraceWnd::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  RecordPosition();
}

void CTraceWnd::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  RecordPosition();
}

void CTraceWnd::RecordPosition() {
  // Nothing is recorded while the window is hidden or before placement, so the constructor's
  // resize cannot overwrite the saved position. The frame's top-left and the window's inner size
  // match what PlaceFirstTime passes to move() and resize().
  if (!isVisible() || !placed_) return;
  const QRect frame = frameGeometry();
  RecordWindowPosition(&cfg::TraceWindowPos, frame.x(), frame.y(), width(), height());
}

}  // namespace kestrova

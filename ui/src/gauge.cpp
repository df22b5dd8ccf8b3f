#include "kui/gauge.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace kui {
namespace {

// Width beside each end of the track for the off-scale mark.
constexpr int kEndRoom = 8;
// The track takes the upper part of the gauge, the pointer the rest.
constexpr int kTrackTop = 1;
constexpr int kTrackSharePercent = 55;
constexpr int kMinTrackWidth = 40;
constexpr int kMinHeight = 20;

}  // namespace

CGauge::CGauge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
  // Wider is better, taller only wastes room: the height stays what it needs.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool CGauge::Create(const QString& window_name, bool visible, const QRect& rect, QWidget* parent,
                    int control_id) {
  if (parent == nullptr) return false;
  setParent(parent);
  setAccessibleName(window_name);
  setProperty("controlId", control_id);
  setGeometry(rect);
  setVisible(visible);
  return true;
}

void CGauge::SetValue(short value) {
  if (value == value_) return;
  value_ = value;
  update();
}

void CGauge::SetForeColor(ColorRef color) {
  if (color == fore_color_) return;
  fore_color_ = color;
  update();
}

QSize CGauge::sizeHint() const { return {160, kMinHeight + 2}; }

QSize CGauge::minimumSizeHint() const { return {kMinTrackWidth + 2 * kEndRoom, kMinHeight}; }

QRect CGauge::TrackRect(const QSize& size) {
  const int height = std::max(4, size.height() * kTrackSharePercent / 100);
  return QRect(kEndRoom, kTrackTop, std::max(1, size.width() - 2 * kEndRoom), height);
}

int CGauge::PointerX(short value, const QSize& size) {
  const QRect track = TrackRect(size);
  const int pinned = std::clamp<int>(value, 0, 100);
  return track.left() + (track.width() - 1) * pinned / 100;
}

QColor CGauge::ToQColor(ColorRef color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void CGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect track = TrackRect(size());
  const QColor colour = ToQColor(fore_color_);
  const int x = PointerX(value_, size());

  p.fillRect(track, palette().color(QPalette::Base));
  p.fillRect(QRect(track.topLeft(), QPoint(x, track.bottom())), colour);
  p.setPen(palette().color(QPalette::Mid));
  p.setBrush(Qt::NoBrush);
  p.drawRect(track.adjusted(0, 0, -1, -1));

  // The pointer stands under the bar's end, its tip touching the track.
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  const double half = std::max(3.0, (height() - track.bottom()) * 0.6);
  QPainterPath pointer;
  pointer.moveTo(x + 0.5, track.bottom() + 1);
  pointer.lineTo(x + 0.5 + half, height());
  pointer.lineTo(x + 0.5 - half, height());
  pointer.closeSubpath();
  p.drawPath(pointer);

  // Off the scale: an arrow beside the end the value went past.
  if (IsOffScale()) {
    const bool above = value_ > 100;
    const double tip = above ? width() - 0.5 : 0.5;
    const double base = above ? track.right() + 2 : track.left() - 2;
    QPainterPath arrow;
    arrow.moveTo(tip, track.center().y() + 0.5);
    arrow.lineTo(base, track.top());
    arrow.lineTo(base, track.bottom() + 1);
    arrow.closeSubpath();
    p.drawPath(arrow);
  }
}

}  // namespace kui

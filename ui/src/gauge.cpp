#include "kui/gauge.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

namespace kui {

CGauge::CGauge(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent, false);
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

double CGauge::NeedleAngle(short value) {
  int pinned = std::clamp<int>(value, 0, 100);
  return 180.0 - 180.0 * pinned / 100.0;
}

QColor CGauge::ToQColor(ColorRef color) {
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

void CGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF area = QRectF(rect()).adjusted(4, 4, -4, -4);
  // The dial is a half circle standing on the bottom edge.
  const double radius = std::max(1.0, std::min(area.width() / 2, area.height()));
  const QPointF centre(area.center().x(), area.bottom());

  p.setPen(QPen(palette().color(QPalette::WindowText), 1));
  QRectF dial(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
  p.drawArc(dial, 0, 180 * 16);
  for (int tick = 0; tick <= 100; tick += 10) {
    double a = qDegreesToRadians(NeedleAngle(static_cast<short>(tick)));
    double inner = radius * (tick % 50 == 0 ? 0.8 : 0.9);
    p.drawLine(QPointF(centre.x() + inner * std::cos(a), centre.y() - inner * std::sin(a)),
               QPointF(centre.x() + radius * std::cos(a), centre.y() - radius * std::sin(a)));
  }

  const QColor needle = ToQColor(fore_color_);
  double a = qDegreesToRadians(NeedleAngle(value_));
  p.setPen(QPen(needle, std::max(2.0, radius / 15), Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, QPointF(centre.x() + radius * 0.95 * std::cos(a),
                             centre.y() - radius * 0.95 * std::sin(a)));
  p.setPen(Qt::NoPen);
  p.setBrush(needle);
  p.drawEllipse(centre, radius / 10, radius / 10);
}

}  // namespace kui

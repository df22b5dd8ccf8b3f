// The needle gauge of the manual displays: a value from 0 to 100 on a
// half-circle scale, drawn in a settable colour. On Windows this was a
// hosted control; here it is our own widget with the same three properties
// (value, foreground colour, window), so callers keep their typed access.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace kui {

// A colour as Windows stores it: 0x00BBGGRR.
using ColorRef = std::uint32_t;

class CGauge : public QWidget {
  Q_OBJECT

 public:
  explicit CGauge(QWidget* parent = nullptr);

  // Places the gauge in `parent` at `rect` (parent coordinates) with the
  // accessible name `window_name`; `visible` shows it at once. The control
  // id is kept in the widget's "controlId" property. True on success (false
  // only without a parent).
  bool Create(const QString& window_name, bool visible, const QRect& rect, QWidget* parent,
              int control_id);

  // The value as set; the needle pins values outside 0..100 at the ends.
  short GetValue() const { return value_; }
  void SetValue(short value);
  ColorRef GetForeColor() const { return fore_color_; }
  void SetForeColor(ColorRef color);
  // The window that callers show and hide together with its labels.
  QWidget* GetHWnd() { return this; }

  // Needle angle in degrees for `value`: 180 at 0 (left), 0 at 100 (right).
  static double NeedleAngle(short value);
  static QColor ToQColor(ColorRef color);

  QSize sizeHint() const override { return {120, 70}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  short value_ = 0;
  ColorRef fore_color_ = 0;
};

}  // namespace kui

// The gauge of the manual displays: a value from 0 to 100 on a straight
// scale, shown as a bar with a pointer in a settable colour. On Windows this
// was a hosted control; here it is our own widget with the same three
// properties (value, foreground colour, window), so callers keep their typed
// access. The scale runs left to right so that the tick marks the displays
// put under it (at 25 %, 50 % and 75 % of its width) fall where those
// values stand.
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

  // The value as set; the pointer pins values outside 0..100 at the ends
  // and marks them as off the scale.
  short GetValue() const { return value_; }
  void SetValue(short value);
  ColorRef GetForeColor() const { return fore_color_; }
  void SetForeColor(ColorRef color);
  // The window that callers show and hide together with its labels.
  QWidget* GetHWnd() { return this; }

  // True when the value lies outside 0..100.
  bool IsOffScale() const { return value_ < 0 || value_ > 100; }
  // The scale's track inside a gauge of `size`: the bar runs from its left
  // (0) to its right edge (100); the margins beside it hold the off-scale
  // marks.
  static QRect TrackRect(const QSize& size);
  // The x of `value`'s pointer in a gauge of `size`, pinned to the track.
  static int PointerX(short value, const QSize& size);
  static QColor ToQColor(ColorRef color);

  QSize sizeHint() const override;
  // Room for the track, the pointer below it and the off-scale marks.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  short value_ = 0;
  ColorRef fore_color_ = 0;
};

}  // namespace kui

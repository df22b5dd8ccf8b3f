// The gauge drawn offscreen: the needle lies where the value says, in the
// colour set as 0x00BBGGRR, with values outside 0..100 pinned at the ends.
#include "kui/gauge.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

enum class Side { kLeft, kUp, kRight };

// Renders a 120x70 gauge. Its dial stands on the bottom edge: centre
// (60, 66), radius 56 after the 4-pixel margin.
QImage Render(short value, kui::ColorRef color) {
  kui::CGauge gauge;
  gauge.resize(120, 70);
  gauge.SetValue(value);
  gauge.SetForeColor(color);
  QImage image(gauge.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  gauge.render(&image);
  return image;
}

// A point on the needle's path, halfway out, for each end and the middle.
QPoint Probe(Side side) {
  switch (side) {
    case Side::kLeft: return {26, 66};
    case Side::kUp: return {60, 32};
    case Side::kRight: return {93, 66};
  }
  return {};
}

TEST(Gauge, NeedleLiesWhereTheValueSaysInItsColour) {
  struct Case { const char* why; short value; kui::ColorRef color; QColor want; Side side; };
  const Case kCases[] = {
      {"zero, red (failed)", 0, 0x0000FF, QColor(255, 0, 0), Side::kLeft},
      {"middle, green (passed)", 50, 0x00FF00, QColor(0, 255, 0), Side::kUp},
      {"full scale, black", 100, 0x000000, QColor(0, 0, 0), Side::kRight},
      {"byte order BBGGRR", 50, 0x123456, QColor(0x56, 0x34, 0x12), Side::kUp},
      {"below the scale pins at 0", -20, 0x0000FF, QColor(255, 0, 0), Side::kLeft},
      {"most negative short", -32768, 0x00FF00, QColor(0, 255, 0), Side::kLeft},
      {"above the scale pins at 100", 250, 0x0000FF, QColor(255, 0, 0), Side::kRight},
      {"largest short", 32767, 0x00FF00, QColor(0, 255, 0), Side::kRight},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    QImage image = Render(c.value, c.color);
    const QRgb background = image.pixel(1, 1);
    for (Side side : {Side::kLeft, Side::kUp, Side::kRight}) {
      QColor got = image.pixelColor(Probe(side));
      if (side == c.side) {
        EXPECT_EQ(got.rgb(), c.want.rgb()) << "needle missing at its place";
      } else {
        EXPECT_EQ(got.rgb(), background) << "needle drawn elsewhere";
      }
    }
  }
}

TEST(Gauge, KeepsItsPropertiesAndIsPlacedInItsParent) {
  QWidget parent;
  auto* gauge = new kui::CGauge;
  ASSERT_TRUE(gauge->Create("Signal", false, QRect(10, 20, 100, 60), &parent, 1234));
  EXPECT_EQ(gauge->parentWidget(), &parent);
  EXPECT_EQ(gauge->geometry(), QRect(10, 20, 100, 60));
  EXPECT_EQ(gauge->property("controlId").toInt(), 1234);
  EXPECT_TRUE(gauge->isHidden());
  // Values outside the scale are kept as set; only the needle is pinned.
  gauge->SetValue(-5);
  EXPECT_EQ(gauge->GetValue(), -5);
  gauge->SetForeColor(0x00FF00);
  EXPECT_EQ(gauge->GetForeColor(), 0x00FF00u);
  gauge->GetHWnd()->show();
  EXPECT_FALSE(gauge->isHidden());

  kui::CGauge orphan;
  EXPECT_FALSE(orphan.Create("x", true, QRect(0, 0, 10, 10), nullptr, 1));
}

}  // namespace

// The gauge drawn offscreen: the bar fills to the value and the pointer
// stands under its end, in the colour set as 0x00BBGGRR; values outside
// 0..100 are pinned at the ends and marked as off the scale.
#include "kui/gauge.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QVBoxLayout>

namespace {

// Every render and every TrackRect or PointerX call uses this size, so the computed positions
// match the rendered pixels.
constexpr QSize kSize(120, 22);

// Renders offscreen onto a white ARGB image, so any pixel in the wanted colour came from the gauge
// itself.
QImage Render(short value, kui::ColorRef color) {
  kui::CGauge gauge;
  gauge.resize(kSize);
  gauge.SetValue(value);
  gauge.SetForeColor(color);
  QImage image(gauge.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  gauge.render(&image);
  return image;
}

// Which off-scale mark, if any, a case expects to see beside the track.
enum class Mark { kNone, kBelow, kAbove };

TEST(Gauge, BarAndPointerStandWhereTheValueSaysInItsColour) {
  struct Case {
    const char* why;
    short value;
    kui::ColorRef color;
    QColor want;
    int at;  // where the pointer stands, 0..100
    Mark mark;
  };
  // ColorRef is 0x00BBGGRR: 0x0000FF is red, and 0x123456 gives red 0x56, green 0x34, blue 0x12.
  const Case kCases[] = {
      {"zero, red (failed)", 0, 0x0000FF, QColor(255, 0, 0), 0, Mark::kNone},
      {"middle, green (passed)", 50, 0x00FF00, QColor(0, 255, 0), 50, Mark::kNone},
      {"full scale, black", 100, 0x000000, QColor(0, 0, 0), 100, Mark::kNone},
      {"byte order BBGGRR", 50, 0x123456, QColor(0x56, 0x34, 0x12), 50, Mark::kNone},
      {"below the scale pins at 0", -20, 0x0000FF, QColor(255, 0, 0), 0, Mark::kBelow},
      {"most negative short", -32768, 0x00FF00, QColor(0, 255, 0), 0, Mark::kBelow},
      {"above the scale pins at 100", 250, 0x0000FF, QColor(255, 0, 0), 100, Mark::kAbove},
      {"largest short", 32767, 0x00FF00, QColor(0, 255, 0), 100, Mark::kAbove},
  };
  // Bar pixels are probed on the track's middle row, and pointer pixels four rows above the bottom
  // edge.
  const QRect track = kui::CGauge::TrackRect(kSize);
  const int bar_y = track.center().y();
  const int pointer_y = kSize.height() - 4;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const QImage image = Render(c.value, c.color);
    const int x = kui::CGauge::PointerX(c.value, kSize);
    // PointerX pins values to the scale: -20 gets the same x as 0, and 32767 the same x as 100.
    EXPECT_EQ(x, kui::CGauge::PointerX(static_cast<short>(c.at), kSize));
    EXPECT_EQ(image.pixelColor(x, pointer_y).rgb(), c.want.rgb()) << "pointer missing";
    for (int probe : {0, 25, 50, 75}) {
      // Only probes left of the value are checked here: they must be in the bar colour, with no
      // pointer drawn there.
      if (probe >= c.at) continue;
      const int px = kui::CGauge::PointerX(static_cast<short>(probe), kSize);
      // The track's outline covers the bar's first column.
      if (probe > 0) {
        EXPECT_EQ(image.pixelColor(px, bar_y).rgb(), c.want.rgb()) << "bar short";
      }
      EXPECT_NE(image.pixelColor(px, pointer_y).rgb(), c.want.rgb())
          << "pointer drawn at " << probe;
    }
    // Probes right of the value must not be in the bar colour. Probe 0 is left out, since it can
    // never lie right of a value.
    for (int probe : {25, 50, 75}) {
      if (probe <= c.at) continue;
      const int px = kui::CGauge::PointerX(static_cast<short>(probe), kSize);
      EXPECT_NE(image.pixelColor(px, bar_y).rgb(), c.want.rgb()) << "bar past the value";
    }
    // The off-scale marks are looked for halfway between each end of the track and the nearest
    // widget edge.
    const QPoint below(track.left() / 2, bar_y), above((track.right() + kSize.width()) / 2, bar_y);
    EXPECT_EQ(image.pixelColor(below).rgb() == c.want.rgb(), c.mark == Mark::kBelow)
        << "mark below the scale";
    EXPECT_EQ(image.pixelColor(above).rgb() == c.want.rgb(), c.mark == Mark::kAbove)
        << "mark above the scale";
  }
}

TEST(Gauge, ALayoutCannotSqueezeItBelowItsBarAndPointer) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* gauge = new kui::CGauge;
  layout->addWidget(gauge);
  // The window is squeezed to 10x2, far below what the gauge needs; the minimum size hint must
  // hold the gauge above 16 pixels high.
  window.resize(10, 2);
  layout->activate();
  const QSize least = gauge->minimumSizeHint();
  EXPECT_GE(least.height(), 16) << "no room for the bar and the pointer";
  EXPECT_GE(least.width(), 40);
  EXPECT_GE(gauge->height(), least.height());
  EXPECT_GE(window.minimumSizeHint().height(), least.height());
}

TEST(Gauge, KeepsItsPropertiesAndIsPlacedInItsParent) {
  QWidget parent;
  auto* gauge = new kui::CGauge;
  // Create with visible false parents and places the gauge but leaves it hidden. The id is kept in
  // the "controlId" property.
  ASSERT_TRUE(gauge->Create("Signal", false, QRect(10, 20, 100, 60), &parent, 1234));
  EXPECT_EQ(gauge->parentWidget(), &parent);
  EXPECT_EQ(gauge->geometry(), QRect(10, 20, 100, 60));
  EXPECT_EQ(gauge->property("controlId").toInt(), 1234);
  EXPECT_TRUE(gauge->isHidden());
  // Values outside the scale are kept as set; only the pointer is pinned.
  gauge->SetValue(-5);
  EXPECT_EQ(gauge->GetValue(), -5);
  EXPECT_TRUE(gauge->IsOffScale());
  gauge->SetValue(100);
  EXPECT_FALSE(gauge->IsOffScale());
  gauge->SetForeColor(0x00FF00);
  EXPECT_EQ(gauge->GetForeColor(), 0x00FF00u);
  gauge->GetHWnd()->show();
  EXPECT_FALSE(gauge->isHidden());

  kui::CGauge orphan;
  // With no parent, Create fails.
  EXPECT_FALSE(orphan.Create("x", true, QRect(0, 0, 10, 10), nullptr, 1));
}

}  // namespace

/*
 * Turns one measurement into what a manual display shows: the value text, the fail-picture flag,
 * limit texts, and a gauge position and colour. ShowValueText builds the text. The Show functions
 * with gauges colour by verdict and, unless the value is missing, add limit texts and a gauge from
 * GaugeForLimit or GaugeForWindow, both of which end in ClampGauge. The RxLev and RxQual range
 * texts come from the table helpers in results/helpers.
 */
#include "manual/manual_value_text.h"

#include <cmath>

#include "core/results/helpers.h"
#include "kplatform/numbers.h"

namespace kestrova {
namespace {

using kplatform::FormatFixed;
using kplatform::FormatInt;

constexpr const char* kNoValue = "-----   ";

// Every gauge value is clamped as a double first: a zero limit or a value
// from a confused test set gives infinity or NaN, which must never reach an
// int conversion.
int ClampGauge(double raw) {
  // NaN compares false with everything, so without this check it would pass both tests below and
  // reach the cast.
  if (std::isnan(raw)) return 0;
  if (raw <= 0.0) return 0;
  if (raw >= 100.0) return 100;
  return static_cast<int>(raw);  // toward zero
}

std::string LimitText(double limit) { return FormatFixed(limit, 1); }

}  // namespace

GaugeColour GaugeColourForVerdict(int verdict) {
  if (verdict == 0) return {0, 255, 0};
  if (verdict == 1) return {255, 0, 0};
  return {0, 0, 0};
}

ValueShow ShowValueText(double value, int verdict, int status, const ValueTextFormat& format) {
  ValueShow show;
  if (status == 0) {
    show.text = kNoValue;
  } else {
    int decimals = 1;
    // For example, a percent value of 9.5 gives "9.500" and 12.3 gives "12.30"; any other unit
    // gives one decimal, as in "23.4".
    if (format.percent) decimals = value < 10.0 ? 3 : 2;
    std::string number = FormatFixed(value, decimals);
    number += format.unit;
    // With status 1, the text becomes "[23.4dBm]".
    show.text = status == 2 ? number : "[" + number + "]";
  }
  if (format.starred) show.text += '*';
  show.failPicture = verdict == 1;
  return show;
}

int GaugeForLimit(double value, double limit) {
  if (std::isnan(value)) return 0;
  // This case avoids a division by zero.
  if (limit == 0.0) return value == 0.0 ? 50 : 100;
  // For example, with a limit of 2.0, a value of -1.0 gives 1·100/4 = 25, a value of 2.0 gives 50
  // (mid-scale), and a value of 5.0 gives 125, which is clamped to 100.
  return ClampGauge(std::fabs(value) * 100.0 / (2.0 * limit));
}

int GaugeForWindow(double value, double lower, double upper) {
  if (std::isnan(value)) return 0;
  if (lower == upper) return 50;
  double half = (upper - lower) * 0.5;
  double bottom = lower - half;
  double top = upper + half;
  // For example, with lower 10 and upper 20: half is 5, bottom 5 and top 25, so 10 gives 25, 15
  // gives 50 and 20 gives 75.
  return ClampGauge((value - bottom) * 100.0 / (top - bottom));
}

GaugedShow ShowValueWithLimit(double value, int verdict, int status, double limit,
                              const ValueTextFormat& format) {
  GaugedShow show;
  show.value = ShowValueText(value, verdict, status, format);
  show.colour = GaugeColourForVerdict(verdict);
  // A missing value still gets its verdict colour but no limit texts, and its gauge stays at 0.
  if (status == 0) return show;
  show.lowerText = LimitText(limit);
  show.gauge = GaugeForLimit(value, limit);
  return show;
}

GaugedShow ShowValueWithRange(double value, int verdict, int status, double lower,
                              double upper, const ValueTextFormat& format) {
  GaugedShow show;
  show.value = ShowValueText(value, verdict, status, format);
  show.colour = GaugeColourForVerdict(verdict);
  if (status == 0) return show;
  show.lowerText = LimitText(lower);
  show.upperText = LimitText(upper);
  show.gauge = GaugeForWindow(value, lower, upper);
  return show;
}

RxShow ShowRxLev(int value, int verdict, int valid, int lower, int upper, std::string_view dbm) {
  RxShow show;
  show.colour = GaugeColourForVerdict(verdict);
  // An invalid reading leaves the texts empty and the gauge at 0, but the colour is already set.
  if (!valid) return show;
  show.failPicture = verdict == 1;
  show.text = FormatInt(value);
  if (value >= 0 && value <= 63) {
    int low = 0;
    int high = 0;
    RxLevToDbmRange(value, &low, &high);
    std::string unit(dbm);
    // RxLevToDbmRange marks an open end with 0: low 0 gives "(<high dBm)" and high 0 gives "(>low
    // dBm)".
    if (low == 0) {
      show.rangeText = "(<" + FormatInt(high) + unit + ")";
    } else if (high == 0) {
      show.rangeText = "(>" + FormatInt(low) + unit + ")";
    } else {
      show.rangeText = "(" + FormatInt(low) + ".." + FormatInt(high) + unit + ")";
    }
  }
  show.lowerText = FormatInt(lower);
  show.upperText = FormatInt(upper);
  show.gauge = GaugeForWindow(value, lower, upper);
  return show;
}

RxShow ShowRxQual(int value, int verdict, int valid, int limit) {
  RxShow show;
  show.colour = GaugeColourForVerdict(verdict);
  if (!valid) return show;
  show.failPicture = verdict == 1;
  show.text = FormatInt(value);
  if (value >= 0 && value <= 7) {
    double low = 0;
    double high = 0;
    RxQualToBerRange(value, &low, &high);
    // For RxQual, a negative bound marks the open end instead.
    if (low < 0) {
      show.rangeText = "(<" + FormatFixed(high, 1) + "%)";
    } else if (high < 0) {
      show.rangeText = "(>" + FormatFixed(low, 1) + "%)";
    } else {
      show.rangeText = "(" + FormatFixed(low, 1) + ".." + FormatFixed(high, 1) + "%)";
    }
  }
  show.lowerText = FormatInt(limit);
  // The int limit goes through the double gauge, so a limit of 0 gives 50 for quality 0 and 100
  // otherwise.
  show.gauge = GaugeForLimit(value, limit);
  return show;
}

std::string ReportedPowerText(int level, double dbm, std::string_view dbmUnit) {
  return FormatInt(level) + "(" + FormatFixed(dbm, 1) + std::string(dbmUnit) + ")";
}

RowProgress ShowRowProgress(int progress, bool rowShown) {
  // For example, progress 42 gives a visible bar at 42, while 100 or a hidden row gives an
  // invisible bar; a negative progress is drawn at 0.
  if (!rowShown || progress >= 100) return {};
  return {true, progress < 0 ? 0 : progress};
}

}  // namespace kestrova

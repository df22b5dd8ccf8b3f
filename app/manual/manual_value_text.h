// What the manual display layouts show for one measured quantity: the value
// text, whether the fail picture is up, the limit texts and the gauge value
// and colour. Pure functions of the measurement and the unit text, without
// a window, so that the windows only copy the result to their controls.
// Numbers are formatted without the locale: the operator sees "23.4dBm"
// whatever the process locale says.
#pragma once

#include <string>
#include <string_view>

namespace kestrova {

// The gauge's ForeColor by verdict: pass pure green, fail pure red, any
// other black.
struct GaugeColour {
  int red = 0;
  int green = 0;
  int blue = 0;

  // As the gauge's ForeColor holds it: 0x00BBGGRR.
  unsigned ColorRef() const {
    return static_cast<unsigned>(red) | static_cast<unsigned>(green) << 8 |
           static_cast<unsigned>(blue) << 16;
  }
  bool operator==(const GaugeColour&) const = default;
};
GaugeColour GaugeColourForVerdict(int verdict);

// How the value is written: `unit` follows the number; `percent` (the unit
// is the "%" of the error rates) gives three decimals below 10; `starred`
// (the Tx power with a Tx cable offset) appends "*", also to the dashes.
struct ValueTextFormat {
  std::string_view unit;
  bool percent = false;
  bool starred = false;
};

struct ValueShow {
  std::string text;
  bool failPicture = false;

  bool operator==(const ValueShow&) const = default;
};

// status 0 "-----   ", 2 the value, any other the value in brackets.
ValueShow ShowValueText(double value, int verdict, int status, const ValueTextFormat& format);

// A value with a gauge: empty limit texts and gauge 0 while status is 0.
struct GaugedShow {
  ValueShow value;
  std::string lowerText;  // the one limit text of a single-limit gauge
  std::string upperText;
  int gauge = 0;
  GaugeColour colour;

  bool operator==(const GaugedShow&) const = default;
};

// 0-100: |value| against twice the limit, so the limit stands at mid-scale.
// A limit of 0 gives 100 for a non-zero value and 50 for 0; NaN gives 0.
int GaugeForLimit(double value, double limit);
// 0-100: the window lower..upper fills the middle half of the scale; equal
// limits give 50; NaN gives 0.
int GaugeForWindow(double value, double lower, double upper);

GaugedShow ShowValueWithLimit(double value, int verdict, int status, double limit,
                              const ValueTextFormat& format);
GaugedShow ShowValueWithRange(double value, int verdict, int status, double lower,
                              double upper, const ValueTextFormat& format);

// RxLev and RxQual: the value, its range text and (Rx-expanded layout) the
// gauge. A value outside the known table shows an empty range text.
struct RxShow {
  std::string text;
  bool failPicture = false;
  std::string rangeText;
  std::string lowerText;
  std::string upperText;
  int gauge = 0;
  GaugeColour colour;

  bool operator==(const RxShow&) const = default;
};
// `dbm` is the loaded unit text "dBm".
RxShow ShowRxLev(int value, int verdict, int valid, int lower, int upper, std::string_view dbm);
RxShow ShowRxQual(int value, int verdict, int valid, int limit);

// The reported power level with its nominal power: "5(33.0dBm)".
std::string ReportedPowerText(int level, double dbm, std::string_view dbmUnit);

// An error-rate row's progress bar: shown below 100 % of the samples, and
// only while the row itself is shown.
struct RowProgress {
  bool visible = false;
  int position = 0;

  bool operator==(const RowProgress&) const = default;
};
RowProgress ShowRowProgress(int progress, bool rowShown);

}  // namespace kestrova

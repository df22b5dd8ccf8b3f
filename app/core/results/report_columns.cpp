// The column layout of result text. The widths measured are samples of the
// widest text each column can hold, in the strings of the language in force
// (report or interface), so a layout must be rebuilt after a language change.
// The factors (96 % of the width; 1.01 printer, 1.025 screen) leave room for
// the rounding of proportional fonts; text mode is exact.
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/bridge/core_strings.h"
#include "core/results/result_text.h"
#include "core/results/result_types.h"
#include "core/results/text_columns.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

int Widest(const ResultColumns& layout, std::initializer_list<std::string_view> texts) {
  int widest = 0;
  for (std::string_view text : texts) widest = std::max(widest, MeasureText(layout, text));
  return widest;
}

// The largest n for which n copies of `c` fit the usable width. Fonts may
// kern, so the first guess from one character is checked against the run.
int FitCount(const ResultColumns& layout, char c) {
  if (layout.metrics == nullptr) return std::max(layout.usable_width, 0);
  const int one = MeasureText(layout, std::string(1, c));
  if (one <= 0 || layout.usable_width <= 0) return 0;
  int n = layout.usable_width / one;
  while (n > 0 && MeasureText(layout, std::string(n, c)) > layout.usable_width) --n;
  // Bounded: a width that stops growing must not hang the layout.
  while (n < layout.usable_width &&
         MeasureText(layout, std::string(n + 1, c)) <= layout.usable_width) {
    ++n;
  }
  return n;
}

void ComputeResultColumns(ResultColumns* layout, bool report, double scale) {
  int w1 = 0;
  int w5 = 0;
  for (const ResultTypeDef& row : ResultTypeTable()) {
    w1 = std::max(w1, MeasureText(*layout, LoadReportString(row.display_text_id, report)));
    std::string unit = row.unit_text_id != 0 ? LoadReportString(row.unit_text_id, report) : "";
    w5 = std::max(w5, MeasureText(*layout, "999.99 " + unit));
  }
  const int w2 = MeasureText(*layout, "TCH999/9");
  const int w3 = MeasureText(*layout, "PL99");
  const int w4 = Widest(*layout, {"TA99 (-123.1..+123.1)", "GEN -999.9 (<=-123.1)"});
  const int w6 =
      Widest(*layout, {LoadReportString(kStrNoFail, report), LoadReportString(kStrFail, report)});

  const int width = layout->usable_width;
  const int total = w1 + w2 + w3 + w4 + w5 + w6;
  const double scaled = total * scale;
  // An overflowing layout widens its gaps by the overflow rather than
  // shrinking them: kept, as reports have always been laid out that way.
  const int gap = scaled > width ? static_cast<int>((scaled - width) / 6 + 1) : (width - total) / 6;
  const int widths[5] = {w1, w2, w3, w4, w5};
  int stop = 0;
  for (size_t i = 0; i < layout->tab_stops.size(); ++i) {
    stop += widths[i] + gap;
    layout->tab_stops[i] = stop;
  }
  layout->rule_count = FitCount(*layout, '=');
  layout->space_count = FitCount(*layout, ' ');
}

int Percent96(int width) { return static_cast<int>(std::max<int64_t>(width, 0) * 96 / 100); }

}  // namespace

int MeasureText(const ResultColumns& layout, std::string_view text) {
  if (layout.metrics != nullptr) return layout.metrics->TextWidth(text);
  return TextColumns(text);
}

void InitResultColumnsForPrinter(const TextMetrics& printer, int printable_width,
                                 ResultColumns* layout, bool report) {
  *layout = ResultColumns{};
  layout->target = ResultColumns::Target::kPrinter;
  layout->metrics = &printer;
  layout->usable_width = Percent96(printable_width);
  ComputeResultColumns(layout, report, 1.01);
}

void InitResultColumnsForText(int characters, ResultColumns* layout, bool report) {
  *layout = ResultColumns{};
  layout->target = ResultColumns::Target::kText;
  layout->usable_width = std::max(characters, 0);
  ComputeResultColumns(layout, report, 1.0);
}

void InitResultColumnsForWindow(const TextMetrics& window_font, int client_width,
                                ResultColumns* layout, bool report) {
  *layout = ResultColumns{};
  layout->target = ResultColumns::Target::kWindow;
  layout->metrics = &window_font;
  layout->usable_width = Percent96(client_width);
  ComputeResultColumns(layout, report, 1.025);
}

}  // namespace kestrova

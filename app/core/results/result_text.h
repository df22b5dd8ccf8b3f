// Result text: the one formatter that turns a stored result into the lines
// the Auto Results page, the Details page and the Repair Hints window show,
// and into the lines report printing prints. Both renderings come from the
// same record; they differ in their strings (screen: interface language;
// report: the ReportLang setting), in how rules and centred lines are made,
// and in whether values are hidden (DisplayNoValues / PrintNoValues).
//
// REPORT TEXT FORMAT (read by report printing)
//
//   CR LF         ends a line
//   TAB           separates columns; readers place them at the five tab
//                 stops of the ResultColumns layout they built
//   CR 0x02       REPORT_RULE: a horizontal rule, a complete line by itself
//                 (no LF follows)
//   CR 0x01       REPORT_TITLE: prefix; the next line (up to its CR LF) is
//                 centred and printed in the large font
//   CR 0x03       REPORT_CENTRE: prefix; the next line is centred
//
// A line may carry both prefixes, in either order. Readers trim a centred
// line before centring it; a centred line holding a TAB is laid out at the
// tab stops instead. Screen text carries no markers: it centres with leading
// spaces and draws rules as runs of "=".
//
// Text measurement is left to the caller (TextMetrics), so this module needs
// no window or printer: the views pass their font's metrics, the graphic
// printer its device's; text printing measures in characters.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace kestrova {

struct ResultRecord;
struct RunRecord;

inline constexpr std::string_view REPORT_TITLE = "\r\x01";
inline constexpr std::string_view REPORT_RULE = "\r\x02";
inline constexpr std::string_view REPORT_CENTRE = "\r\x03";

// Width of a text in the units of a layout (pixels of a window's font,
// device units of a printer).
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  virtual int TextWidth(std::string_view text) const = 0;
};

// The column layout one caller prepares and passes, unchanged, to every
// call for one view or one report.
struct ResultColumns {
  enum class Target { kText, kPrinter, kWindow };
  Target target = Target::kText;
  // The window's font or the printer's device; nullptr in text mode, where
  // widths are character counts. Owned by the caller and used while the
  // layout is.
  const TextMetrics* metrics = nullptr;
  int usable_width = 0;            // in the layout's unit
  std::array<int, 5> tab_stops{};  // in the same unit
  int rule_count = 0;              // how many "=" fit the usable width
  int space_count = 0;             // how many spaces fit the usable width
};

// Layouts (report set: measure the report-language strings). The printer
// width is its printable width in device units; the graphic printer shifts
// the stops by its own left margin. The window width is its client width.
void InitResultColumnsForPrinter(const TextMetrics& printer, int printable_width,
                                 ResultColumns* layout, bool report);
void InitResultColumnsForText(int characters, ResultColumns* layout, bool report);
void InitResultColumnsForWindow(const TextMetrics& window_font, int client_width,
                                ResultColumns* layout, bool report);

// The width of `text` in the layout's unit (text mode: the columns of a
// fixed-pitch line, core/results/text_columns.h).
int MeasureText(const ResultColumns& layout, std::string_view text);

// A string for report text (ReportLang, when that language's module is
// loaded) or for screen text (the interface language).
std::string LoadReportString(int id, bool report);
// The test-set library's text for `code`, in the report or interface language.
std::string ReportErrorText(int code, bool report);

// A rule and a centred line, each a complete line of the rendering.
std::string FormatRuleLine(bool report, const ResultColumns& layout);
std::string FormatCentredLine(std::string_view text, bool report, const ResultColumns& layout);

// Replaces `output` with the text of `result`, one of `run`'s results, and
// returns 1; returns 0 with `output` empty for kind 0 and for a kind with no
// formatter and no table row. In report text the last result of an aborted
// run is followed by the aborted note, and then 1 is returned in any case.
int FormatResultLine(const RunRecord& run, const ResultRecord& result, std::string* output,
                     bool report, const ResultColumns& layout);
// Appends the "Test Run Aborted" note; the screen views add it themselves
// after the last result of an aborted run.
void FormatAbortedNote(std::string* output, bool report, const ResultColumns& layout);

}  // namespace kestrova

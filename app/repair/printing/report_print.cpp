// The two report styles over a printer device.
#include "repair/printing/report_print.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <optional>
#include <utility>

#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/results/text_columns.h"
#include "repair/printing/fixed_pitch_line.h"
#include "repair/printing/printer_fonts.h"
#include "repair/printing/printer_setup.h"

namespace kestrova {
namespace {

// The texts of the report's string ids, registered once by RegisterReportStrings.
constexpr StringEntry kReportStrings[] = {
    {28345, "Kestrova Report"},
    {28370, "Printed On: "},
    {28371, "Page %d"},
    {30066, "Cannot print report - the print job failed"},
};

constexpr const char* kReportJobName = "Kestrova Report";
// 80 columns, the width the printer's default fixed-pitch font fills in a line.
constexpr int kReportColumns = 80;
// The control bytes that may follow a CR in a report text: title, rule and centre. A following LF
// ends an ordinary line.
constexpr char kTitle = 1, kRule = 2, kCentre = 3;

// The show and hide hooks, set by SetReportProgress; an unset hook is skipped.
ReportProgress& Progress() {
  static ReportProgress progress;
  return progress;
}

// Truncates toward zero. Every pixel size derived from millimetres passes through it.
int Whole(double value) { return static_cast<int>(value); }

// The format holds a %d; a result longer than 63 bytes is cut off by snprintf.
std::string PageText(int page) {
  std::string format = LoadReportString(kStrReportPage, true);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format.c_str(), page);
  return buffer;
}

// Only spaces are trimmed, and an all-blank line gives an empty view.
std::string_view Trim(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Lets the column layout measure text in device pixels for the graphic style.
class DeviceMetrics final : public TextMetrics {
 public:
  explicit DeviceMetrics(const PrintDevice& device) : device_(device) {}
  int TextWidth(std::string_view text) const override { return device_.TextWidth(text); }

 private:
  const PrintDevice& device_;
};

// Calls `line` for every line of a report text with the control byte that
// ended it (LF for an ordinary line).
template <typename Fn>
void ForEachLine(std::string_view text, Fn&& line) {
  // Every line must end in CR plus one control byte. Text after the last pair, or a final lone CR,
  // is dropped. For example, "A\r\nB\r\x01C" calls ("A", LF) and ("B", 1), and "C" is never seen.
  size_t pos = 0;
  for (;;) {
    size_t cr = text.find('\r', pos);
    if (cr == std::string_view::npos || cr + 1 >= text.size()) return;
    line(text.substr(pos, cr - pos), text[cr + 1]);
    pos = cr + 2;
  }
}

// --- text style -----------------------------------------------------------

class TextReport {
 public:
  TextReport(PrintDevice& device, const std::string& heading)
      : device_(device), heading_(heading) {
    // The text style lays out columns as character counts within 80.
    InitResultColumnsForText(kReportColumns, &layout_, true);
  }
  const ResultColumns& layout() const { return layout_; }
  bool ok() const { return ok_; }

  bool Begin() {
    device_.SelectDefaultFont();
    // The line height has no leading. One column is the width of "M", and 30 device pixels are
    // kept free at the page's foot.
    line_height_ = device_.FontHeight();
    column_width_ = device_.TextWidth("M");
    page_limit_ = device_.PageHeight() - 30;
    return device_.StartJob(kReportJobName);
  }
  bool End() {
    // EndPage is called only if a page was started. EndJob runs even after EndPage failed, and any
    // step that failed earlier, recorded in ok_, also makes the result false.
    bool ok = !page_open_ || device_.EndPage();
    return device_.EndJob() && ok && ok_;
  }

  // PrintReportTextLines.
  void Lines(std::string_view text) {
    // Title and centre only set the flag for the next LF line, and the text on their own control
    // line is not drawn. A title is centred in this style but drawn in the same font. A rule
    // prints 80 '=' characters as an ordinary line.
    ForEachLine(text, [&](std::string_view line, char control) {
      if (control == '\n') {
        Line(line);
      } else if (control == kTitle || control == kCentre) {
        centre_ = true;
      } else if (control == kRule) {
        Lines(ReportRuleLine());
      }
    });
  }

 private:
  void Line(std::string_view line) {
    // The page heading's own lines are never centred.
    const bool centre = std::exchange(centre_, false);
    // The first line opens the first page, and a line that would pass page_limit_ opens the next.
    if (!page_open_ || y_ + line_height_ > page_limit_) NewPage();
    std::string shown;
    if (centre && line.find('\t') == std::string_view::npos) {
      std::string_view trimmed = Trim(line);
      // For example, a 20-column title gets (80 - 20) / 2 = 30 spaces before it; a title of 79 or
      // more columns still gets 1.
      int pad = std::max(1, (kReportColumns - TextColumns(trimmed)) / 2);
      // A blank centred line draws nothing but still takes its line's height.
      if (!trimmed.empty()) shown = std::string(static_cast<size_t>(pad), ' ') + std::string(trimmed);
    } else {
      shown = ExpandTabs(line, layout_);
    }
    if (!shown.empty()) DrawFixedPitchLine(device_, y_, shown, column_width_);
    y_ += line_height_;
  }

  void NewPage() {
    // Failures are recorded in ok_ rather than stopping the job, so the rest still prints and End
    // reports the failure.
    if (page_open_ && !device_.EndPage()) ok_ = false;
    ++page_;
    y_ = 0;
    if (!device_.StartPage()) ok_ = false;
    page_open_ = true;
    std::string head = ExpandTabs(heading_, layout_);
    std::string page = PageText(page_);
    // A date that reaches the page number's column keeps a blank before it.
    if (!head.empty() && head.back() != ' ') head += ' ';
    const int used = TextColumns(head) + TextColumns(page);
    if (used < kReportColumns) head.append(static_cast<size_t>(kReportColumns - used), ' ');
    // These lines print through Line, which sees the page already open at y 0, so they never start
    // another page.
    Lines(head + page + "\r\n");
    Lines(ReportRuleLine());
  }

  PrintDevice& device_;
  // A reference: the heading must outlive the report.
  const std::string& heading_;
  ResultColumns layout_;
  int line_height_ = 0;
  int column_width_ = 0;
  int page_limit_ = 0;
  int y_ = 0;
  int page_ = 0;
  bool page_open_ = false;
  bool centre_ = false;
  bool ok_ = true;
};

// --- graphic style ----------------------------------------------------------

class GraphicReport {
 public:
  GraphicReport(PrintDevice& device, const std::string& heading)
      : device_(device), heading_(heading) {
    // The large font is not used by this style.
    GetPrinterFonts(&small_, &main_, nullptr, &huge_);
  }
  bool ok() const { return ok_; }
  const ResultColumns& layout() const { return layout_; }

  bool Begin() {
    // This style opens its first page in Begin, whereas the text style opens pages as lines
    // arrive.
    if (!device_.StartJob(kReportJobName) || !device_.StartPage()) return false;
    // Pixels per millimetre. At 600 dpi, about 23.6, the 4 mm indent is 94 px and the 10 mm margin
    // is 236 px.
    px_ = device_.PageWidth() / device_.PageWidthMm();
    py_ = device_.PageHeight() / device_.PageHeightMm();
    indent_ = Whole(4 * px_);
    left_margin_ = Whole(10 * px_);
    right_edge_ = Whole(device_.PageWidthMm() * px_) - left_margin_;
    start_x_ = left_margin_ + indent_;
    frame_pen_ = Whole(px_);
    rule_pen_ = Whole(0.5 * px_);
    SelectMain();
    DeviceMetrics metrics(device_);
    // The layout fills the frame's inside less an indent at each side. Its tab stops are then
    // shifted by the left margin.
    InitResultColumnsForPrinter(metrics, right_edge_ - left_margin_ - 2 * indent_, &layout_, true);
    for (int& stop : layout_.tab_stops) stop += left_margin_;
    // Text must stay 15 mm above the page's bottom edge.
    bottom_ = device_.PageHeight() - Whole(15 * py_);
    Heading();
    y_ = frame_top_ + Whole(3 * py_);
    // space_ is the height left for the next result below the text.
    space_ = bottom_ - frame_top_;
    return true;
  }

  void Result(std::string_view text) {
    // A result is kept whole on one page: when its measured height does not fit, the frame is
    // closed, a page is turned and the heading is printed again.
    if (Measure(text) >= space_) {
      CloseFrame();
      if (!device_.EndPage() || !device_.StartPage()) ok_ = false;
      // Page numbers start at 1, the page Begin opened.
      ++page_;
      Heading();
      y_ = frame_top_ + Whole(3 * py_);
    }
    space_ = PrintLines(text, line_height_, rule_pen_);
  }

  bool End() {
    CloseFrame();
    bool ok = device_.EndPage();
    return device_.EndJob() && ok && ok_;
  }

 private:
  void SelectMain() {
    device_.SelectFont(main_);
    line_height_ = device_.FontHeight() + device_.FontLeading();
  }

  void CloseFrame() {
    // The frame runs from below the heading to 1 mm under the last line drawn.
    device_.FrameRect(left_margin_, frame_top_, right_edge_, y_ + Whole(py_), frame_pen_);
  }

  // PrintReportHeading.
  void Heading() {
    device_.SelectFont(small_);
    int height = device_.FontHeight();
    int y = 0;
    // The heading prints from the page's top at y 0, in the small font; the swap leaves y_ as it
    // was.
    std::swap(y, y_);
    PrintLines(heading_ + PageText(page_) + "\r\n", height, rule_pen_);
    std::swap(y, y_);
    // The frame's top is fixed at two small-font lines plus 5 mm, whatever the heading's line
    // count.
    frame_top_ = 2 * height + Whole(5 * py_);
    SelectMain();
  }

  // The line, TABs placed at the stops from the text's start. A text that
  // reaches its next stop (the heading's date in a large font or on a
  // narrow page) still keeps a blank's width before the next piece.
  void DrawTabbed(std::string_view line) {
    const int blank = device_.TextWidth(" ");
    int x = start_x_;
    size_t tab = 0;
    for (;;) {
      size_t end = line.find('\t');
      std::string_view piece = line.substr(0, end);
      if (!piece.empty()) {
        device_.DrawText(x, y_, piece);
        x += device_.TextWidth(piece) + blank;
      }
      if (end == std::string_view::npos) return;
      line.remove_prefix(end + 1);
      // A TAB moves x to its stop unless the text is already past it. TABs beyond the last stop
      // leave only the blank gap.
      if (tab < layout_.tab_stops.size()) x = std::max(x, start_x_ + layout_.tab_stops[tab]);
      ++tab;
    }
  }

  // PrintResultLines: the space left below the text.
  int PrintLines(std::string_view text, int normal_height, int pen) {
    int height = normal_height;
    bool centre = false;
    ForEachLine(text, [&](std::string_view line, char control) {
      // A title switches to the huge font and centres its next LF line. The main font and height
      // return after that line.
      if (control == kTitle) {
        device_.SelectFont(huge_);
        height = device_.FontHeight();
        centre = true;
      } else if (control == kCentre) {
        centre = true;
      } else if (control == kRule) {
        // A rule takes half a line: a quarter above it and a quarter below, from the left margin
        // to the right edge.
        y_ += height / 4;
        device_.DrawLine(start_x_ - indent_, y_, right_edge_, y_, pen);
        y_ += height / 4;
      } else if (control == '\n') {
        if (!line.empty()) {
          if (centre && line.find('\t') == std::string_view::npos) {
            std::string_view trimmed = Trim(line);
            // Centres between x = 0 and the right edge, not between the margins.
            device_.DrawText((right_edge_ - device_.TextWidth(trimmed)) / 2, y_, trimmed);
          } else {
            DrawTabbed(line);
          }
        }
        y_ += height;
        if (centre) {
          SelectMain();
          height = normal_height;
          centre = false;
        }
      }
    });
    // This is negative when the text ran past the bottom.
    return bottom_ - y_;
  }

  // MeasureResultLines.
  int Measure(std::string_view text) {
    // Mirrors PrintLines' heights: a title line at the huge font's height, a rule at half a line,
    // and any other line at line_height_. The huge font is selected only to measure it.
    int total = 0;
    bool title = false;
    ForEachLine(text, [&](std::string_view, char control) {
      if (control == kTitle) {
        title = true;
      } else if (control == kRule) {
        total += line_height_ / 2;
      } else if (control == '\n') {
        if (title) {
          device_.SelectFont(huge_);
          total += device_.FontHeight();
          SelectMain();
        } else {
          total += line_height_;
        }
        title = false;
      }
    });
    return total;
  }

  PrintDevice& device_;
  const std::string& heading_;
  LogFont small_, main_, huge_;
  ResultColumns layout_;
  double px_ = 1, py_ = 1;
  int indent_ = 0, left_margin_ = 0, right_edge_ = 0, start_x_ = 0;
  int frame_pen_ = 1, rule_pen_ = 1;
  int line_height_ = 0;
  int frame_top_ = 0, bottom_ = 0, y_ = 0, space_ = 0;
  int page_ = 1;
  bool ok_ = true;
};

ReportTexts TextsOf(const RunRecord& run) {
  // Captures `run` by reference, so the ReportTexts must not outlive it. The layout is passed in
  // at print time so that results are formatted for the chosen style's tab stops.
  return [&run](const ResultColumns& layout) {
    std::vector<std::string> texts;
    for (const ResultRecord* r = run.results; r != nullptr; r = r->next) {
      std::string text;
      // Results whose formatting returns 0 or produces an empty text are left out.
      if (FormatResultLine(run, *r, &text, true, layout) != 0 && !text.empty()) {
        texts.push_back(std::move(text));
      }
    }
    return texts;
  };
}

}  // namespace

void RegisterReportStrings() {
  // The static's initialiser runs once, so the strings are registered only on the first call.
  static const bool once = RegisterStrings(kReportStrings);
  (void)once;
}

void SetReportProgress(ReportProgress progress) { Progress() = std::move(progress); }

// The rule line ends in CR LF, so ForEachLine treats it as an ordinary line of 80 '=' characters.
std::string ReportRuleLine() { return std::string(kReportColumns, '=') + "\r\n"; }

std::string ExpandTabs(std::string_view text, const ResultColumns& layout) {
  std::string out;
  int columns = 0;
  size_t tab = 0;
  for (;;) {
    const size_t end = text.find('\t');
    const std::string_view piece = text.substr(0, end);
    out += piece;
    columns += TextColumns(piece);
    if (end == std::string_view::npos) return out;
    text.remove_prefix(end + 1);
    // Pads to the next stop. With stops {10, 30}, "ab\tcdef\tg" gets 8 spaces to column 10, then
    // 16 spaces after "cdef" to column 30. A TAB at or past its stop, or past the last stop, adds
    // nothing.
    if (tab < layout.tab_stops.size() && columns < layout.tab_stops[tab]) {
      out.append(static_cast<size_t>(layout.tab_stops[tab] - columns), ' ');
      columns = layout.tab_stops[tab];
    }
    ++tab;
  }
}

std::string ReportHeading(std::time_t now) {
  RegisterReportStrings();
  // The graphic style appends the page text after the two trailing TABs, so it lands at a tab
  // stop. The text style expands the TABs and then pads the page number to column 80.
  return LoadReportString(kStrReportTitle, true) + "\t" +
         LoadReportString(kStrReportPrintedOn, true) + FormatLongDateTime(now, 1, 1) + "\t\t";
}

bool PrintReportTextOf(PrintDevice& device, const ReportTexts& texts, const std::string& heading) {
  RegisterReportStrings();
  TextReport report(device, heading);
  if (!report.Begin()) return false;
  // The style's layout is ready before the texts are formatted, so they use its tab stops.
  for (const std::string& text : texts(report.layout())) report.Lines(text);
  // A rule line closes the text report.
  report.Lines(ReportRuleLine());
  return report.End();
}

bool PrintReportGraphicOf(PrintDevice& device, const ReportTexts& texts,
                          const std::string& heading) {
  RegisterReportStrings();
  GraphicReport report(device, heading);
  if (!report.Begin()) return false;
  for (const std::string& text : texts(report.layout())) report.Result(text);
  return report.End();
}

bool PrintReportText(PrintDevice& device, const RunRecord& run, const std::string& heading) {
  return PrintReportTextOf(device, TextsOf(run), heading);
}

bool PrintReportGraphic(PrintDevice& device, const RunRecord& run, const std::string& heading) {
  return PrintReportGraphicOf(device, TextsOf(run), heading);
}

int PrintRunReport(const RunRecord& run, bool ask_printer, bool show_progress) {
  RegisterReportStrings();
  std::string heading = ReportHeading(std::time(nullptr));
  // false selects the report printer, not the claim-form printer.
  std::unique_ptr<PrintDevice> device = OpenPrinterDC(false, ask_printer, std::nullopt);
  if (device == nullptr) return 0;
  if (show_progress && Progress().show) Progress().show();
  // A non-zero DraftReport selects the fixed-pitch text style, and otherwise the graphic style is
  // used.
  bool printed = cfg::DraftReport != 0 ? PrintReportText(*device, run, heading)
                                       : PrintReportGraphic(*device, run, heading);
  // The device is released before the progress is hidden and before any message is shown.
  device.reset();
  if (show_progress && Progress().hide) Progress().hide();
  // Returns 1 when printed, and 0 with a message when any step of the job failed.
  if (!printed) {
    ShowMessage(kStrReportNotPrinted, kStrKestrova, kMbOk | kMbIconExclamation, 0);
    return 0;
  }
  return 1;
}

}  // namespace kestrova

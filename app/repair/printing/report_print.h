// Printing a test run's report on the report printer: plain text in 80
// columns of the printer's fixed-pitch font (the DraftReport setting) or
// a graphic page with margins, a frame and the printer fonts. Both read the
// report text of the results (core/result_text.h).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/results/result_text.h"
#include "core/results/results_store.h"
#include "repair/printing/print_device.h"

namespace kestrova {

inline constexpr int kStrReportTitle = 28345;
inline constexpr int kStrReportPrintedOn = 28370;
inline constexpr int kStrReportPage = 28371;
// Ours: a report whose print job failed is not called printed.
inline constexpr int kStrReportNotPrinted = 30066;

void RegisterReportStrings();

// The progress window (dialog 225) around one report; unset: none shown.
struct ReportProgress {
  std::function<void()> show;
  std::function<void()> hide;
};
void SetReportProgress(ReportProgress progress);

// 1 when printed; 0 when no printer was obtained, or the print job could
// not start, add a page or finish (then a message says so).
int PrintRunReport(const RunRecord& run, bool ask_printer, bool show_progress);

// "Kestrova Report", TAB, "Printed On: " and the time in long form, two TABs.
std::string ReportHeading(std::time_t now);

// The styles: false when a step of the print job failed.
bool PrintReportText(PrintDevice& device, const RunRecord& run, const std::string& heading);
bool PrintReportGraphic(PrintDevice& device, const RunRecord& run, const std::string& heading);

// The same over report texts that `texts` builds for the style's layout,
// one per result.
using ReportTexts = std::function<std::vector<std::string>(const ResultColumns& layout)>;
bool PrintReportTextOf(PrintDevice& device, const ReportTexts& texts, const std::string& heading);
bool PrintReportGraphicOf(PrintDevice& device, const ReportTexts& texts,
                          const std::string& heading);

// The n-th TAB of a line pads with blanks to the layout's n-th position, in
// columns of a fixed-pitch line; a TAB at or beyond it adds nothing.
std::string ExpandTabs(std::string_view text, const ResultColumns& layout);
// 80 "=" and CR LF.
std::string ReportRuleLine();

}  // namespace kestrova

// FormatResultLine and its formatters: the table kinds (one line of six
// TAB-separated columns) and the six kinds with a layout of their own.
// Numbers are written without the process locale (Qt sets it from the
// environment), so a German desktop still reads "32.4 dBm".
#include "core/results/result_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/results/result_types.h"
#include "core/results/results_store.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

// String ids of the result texts.
constexpr int kStrTestedBy = 28300;
constexpr int kStrSummary = 28301;
constexpr int kStrSummaryPass = 28302;
constexpr int kStrSummaryFail = 28303;
constexpr int kStrError = 28323;
constexpr int kStrRegistration = 28326;
constexpr int kStrImei = 28327;
constexpr int kStrImsi = 28328;
constexpr int kStrPowerClass = 28329;
constexpr int kStrRevision = 28330;
constexpr int kStrPhase = 28331;
constexpr int kStrDigits = 28332;
constexpr int kStrEncryption = 28333;
constexpr int kStrAuthentication = 28334;
constexpr int kStrValid = 28335;
constexpr int kStrInvalid = 28336;
constexpr int kStrNotChecked = 28337;
constexpr int kStrAborted = 28343;
constexpr int kStrTestHead = 28346;
constexpr int kStrRadioTestSet = 28347;
constexpr int kStrProductTitle = 28348;
constexpr int kStrPass = 28349;
constexpr int kStrType = 28010;
constexpr int kStrDb = 28900;
constexpr int kStrMessage = 29616;
constexpr int kStrTx = 30060;
constexpr int kStrRx = 30061;
constexpr int kStrGprsRegistration = 61285;
constexpr int kStrGprsEncryption = 61288;
constexpr int kStrGprsBandClass = 61289;
constexpr int kStrGprsTestMode = 61290;

constexpr int kErrAuthMismatch = 40;  // the response does not match: details still listed
constexpr char kEol[] = "\r\n";

// printf of integers only: they never depend on the locale.
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  // The buffer holds 63 characters; snprintf returns the length it wanted, so a longer result is
  // cut to what was written, and a negative return (an encoding error) gives an empty string.
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, format, args...);
  return std::string(buf, n < 0 ? 0 : std::min<size_t>(n, sizeof buf - 1));
}

// "%.<precision>f" without the locale.
std::string Fixed(double value, int precision) {
  char buf[400];  // the largest double in fixed notation, with its decimals
  // to_chars writes with the "C" rules whatever the process locale, so 32.4 keeps its point; a
  // buffer too small for the value gives "?" instead of a truncated number.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, precision);
  if (ec != std::errc()) return "?";
  return std::string(buf, end);
}

// Screen and report text have separate settings, so values can be hidden in print while the window
// still shows them, or the other way round.
bool ValuesHidden(bool report) { return (report ? cfg::PrintNoValues : cfg::DisplayNoValues) != 0; }

// The test-set library numbers the two Chinese languages the other way round.
int TestSetLanguage(int report_language) {
  // Only codes 3 and 4 are swapped: report language 3 is passed to the library as 4 and 4 as 3.
  switch (report_language) {
    case 3:
      return 4;
    case 4:
      return 3;
    default:
      return report_language;  // 0-2 as they are; others give its English
  }
}

// Column 4 for a result whose values are shown.
std::string LimitsText(const ResultTypeDef& row, const ResultRecord& r) {
  // A row with both the range and the upper-limit flag gets the range. A negative lower limit puts
  // "+" on the upper one, so both signs show: int limits -5 and 5 give "(-5..+5)", 2 and 9 give
  // "(2..9)".
  const bool integer = (row.display_flags & RTF_INT_VALUE) != 0;
  if (row.display_flags & RTF_RANGE_LIMITS) {
    if (integer) {
      return Printf(r.int_lower < 0 ? "(%d..+%d)" : "(%d..%d)", r.int_lower, r.int_upper);
    }
    return "(" + Fixed(r.lower, 1) + (r.lower < 0.0 ? "..+" : "..") + Fixed(r.upper, 1) + ")";
  }
  if (row.display_flags & RTF_UPPER_LIMIT) {
    if (integer) return Printf("(<=%d)", r.int_upper);
    // Percent values get three decimals and all others one, the same rule ValueText applies, so a
    // limit and its value line up in precision.
    return "(<=" + Fixed(r.upper, row.unit_text_id == kStrPercent ? 3 : 1) + ")";
  }
  return "";
}

// Column 5.
std::string ValueText(const ResultTypeDef& row, const ResultRecord& r, bool report) {
  // A library error shows the Error string even when values are hidden or the result passed.
  if (r.error != 0) return LoadReportString(kStrError, report);
  const bool hidden = ValuesHidden(report);
  std::string unit = row.unit_text_id != 0 ? " " + LoadReportString(row.unit_text_id, report) : "";
  // A real value is tried before an int value. When values are hidden, or the row has neither
  // flag, a passed result shows the Pass string and a failed one leaves column 5 empty, since
  // column 6 already says Fail.
  if (!hidden && (row.display_flags & RTF_REAL_VALUE)) {
    return Fixed(r.value, row.unit_text_id == kStrPercent ? 3 : 1) + unit;
  }
  if (!hidden && (row.display_flags & RTF_INT_VALUE)) return Printf("%d", r.int_value) + unit;
  if (!r.failed) return LoadReportString(kStrPass, report);
  return "";
}

// Column 6 with the extra line of a passed result.
std::string VerdictText(const ResultTypeDef& row, const ResultRecord& r, bool report) {
  if (r.failed) {
    std::string text = LoadReportString(kStrFail, report);
    // The library's error text goes on a second line that starts with a TAB, so it is placed at
    // the first tab stop under the channel column.
    if (r.error != 0) text += std::string(kEol) + "\t" + ReportErrorText(r.error, report);
    return text;
  }
  std::string text = LoadReportString(kStrNoFail, report);
  auto extra = [&](int label, const std::string& value) {
    text += std::string(kEol) + "\t" + LoadReportString(label, report) + ": " + value + "     ";
  };
  // Only the first matching flag adds an extra line, in this order: digits, then message, then
  // GPRS test mode.
  if (row.display_flags & RTF_DIGITS) {
    extra(kStrDigits, r.dialled_digits);
  } else if (row.display_flags & RTF_MESSAGE) {
    extra(kStrMessage, r.sms_text);
  } else if (row.display_flags & RTF_TEST_MODE) {
    extra(kStrGprsTestMode, GprsModeName(r.int_value));
  }
  return text;
}

std::string FormatTableResult(const ResultTypeDef& row, const ResultRecord& r, bool report) {
  const int flags = row.display_flags;
  // Limits are hidden when the step had an error or values are hidden. The TA and GEN prefixes
  // below are still written in those cases, because they describe the step rather than the
  // measured value.
  const bool shown = r.error == 0 && !ValuesHidden(report);
  std::string out = LoadReportString(row.display_text_id, report) + "\t";
  // Every TAB is written even when its column is empty, so each table line has exactly six
  // columns. With ARFCN 62 and timeslot 3 the channel reads "TCH062/3".
  if (flags & RTF_CHANNEL) out += Printf("TCH%03d/%1d", r.arfcn, r.timeslot);
  out += "\t";
  if (flags & RTF_POWER_LEVEL) {
    out += Printf("PL%02d", r.ms_power);
  } else if (flags & RTF_CODING_SCHEME) {
    out += CodingSchemeName(r.coding_scheme);
  }
  out += "\t";
  if (flags & RTF_TIMING_ADVANCE) out += Printf("TA%2d ", r.timing_advance);
  if (flags & RTF_GENERATOR_LEVEL) out += "GEN " + FormatTenths(r.rfgen_level) + " ";
  if (shown) out += LimitsText(row, r);
  out += "\t" + ValueText(row, r, report) + "\t" + VerdictText(row, r, report) + kEol;
  return out;
}

std::string FormatSystemTypeResult(const ResultRecord& r, bool report,
                                   const ResultColumns& layout) {
  return std::string(BandName(r.int_value)) + kEol + FormatRuleLine(report, layout);
}

std::string FormatCableGainResult(const ResultRecord& r, bool report) {
  const std::string db = LoadReportString(kStrDb, report);
  std::string out = LoadReportString(kStrCableGain, report) + "\t";
  // The marker value means separate transmit and receive gains held in tenths: int_upper 15 and
  // int_lower -5 give "Tx 1.5", the dB string, then ", Rx -0.5" and the dB string again. Any other
  // value is a single gain in tenths.
  if (r.int_value == kCableGainMarker) {
    out += LoadReportString(kStrTx, report) + " " + FormatTenths(r.int_upper) + db + ", " +
           LoadReportString(kStrRx, report) + " " + FormatTenths(r.int_lower);
  } else {
    out += FormatTenths(r.int_value);
  }
  return out + db + kEol;
}

std::string PowerClassText(const RegistrationFields& reg) {
  // A single class is shown when there is no low-band class or no high-band class. Otherwise bit
  // value 16 of band_mask pairs 850 with 1900. Failing that, an 1800 class pairs 900 with 1800,
  // else 900 with 1900. For example, low class 4, class_1800 1 and mask 0 give "4 (GSM 900), 1
  // (GSM 1800)".
  if (reg.low_band_class == 0 || (reg.class_1800 == 0 && reg.class_1900 == 0)) {
    return Printf("%d", reg.power_class);
  }
  if (reg.band_mask & 16) {
    return Printf("%d (GSM 850), %d (GSM 1900)", reg.low_band_class, reg.class_1900);
  }
  if (reg.class_1800 != 0) {
    return Printf("%d (GSM 900), %d (GSM 1800)", reg.low_band_class, reg.class_1800);
  }
  return Printf("%d (GSM 900), %d (GSM 1900)", reg.low_band_class, reg.class_1900);
}

std::string AuthenticationText(const RegistrationFields& reg, bool report) {
  if (reg.auth_check == 0) return LoadReportString(kStrNotChecked, report);
  // The response is shown as eight zero-padded lowercase hex digits: 0x1A2B gives "(00001a2b)".
  return LoadReportString(reg.auth_result != 0 ? kStrValid : kStrInvalid, report) +
         Printf(" (%8.8x)", static_cast<unsigned>(reg.auth_response));
}

std::string BandClassText(const RegistrationFields& reg) {
  std::string out;
  // Index k selects the band name, and bands with capability 0 are skipped. An all-zero array
  // gives an empty text.
  for (size_t k = 0; k < reg.access_capability.size(); ++k) {
    if (reg.access_capability[k] == 0) continue;
    if (!out.empty()) out += ", ";
    out += std::string(FrequencyBandName(static_cast<int>(k))) + "/" +
           Printf("%d", reg.access_capability[k]);
  }
  return out;
}

// Kinds 3 and 94.
std::string FormatRegistrationResult(const ResultRecord& r, bool gprs, bool report,
                                     const ResultColumns& layout) {
  const RegistrationFields& reg = r.registration;
  std::string out = LoadReportString(gprs ? kStrGprsRegistration : kStrRegistration, report);
  // Four TABs after the label put Error/Pass in column 5 and Fail/NoFail in column 6, like a table
  // line.
  out += "\t\t\t\t";
  if (r.failed) {
    out += LoadReportString(kStrError, report) + "\t" + LoadReportString(kStrFail, report) + kEol +
           "\t" + ReportErrorText(r.error, report);
  } else {
    out += LoadReportString(kStrPass, report) + "\t" + LoadReportString(kStrNoFail, report);
  }
  out += kEol;
  // Details are listed after a pass, and after a failure only when the response did not match
  // (error 40); any other failure shows just the heading and its error line.
  if (!r.failed || r.error == kErrAuthMismatch) {
    auto detail = [&](int label, const std::string& value) {
      out += "   " + LoadReportString(label, report) + "\t" + value + kEol;
    };
    detail(kStrImei, reg.imei);
    detail(kStrType, reg.manufacturer_type);
    detail(kStrImsi, reg.imsi);
    detail(kStrPowerClass, PowerClassText(reg));
    detail(kStrRevision, LoadReportString(kStrPhase, report) + Printf(" %d", reg.revision));
    detail(kStrEncryption, CipherSetText(reg.a5_algorithms));
    detail(kStrAuthentication, AuthenticationText(reg, report));
    if (gprs) {
      detail(kStrGprsEncryption, GprsCipherSetText(reg.gprs_ciphering));
      detail(kStrGprsBandClass, BandClassText(reg));
    }
  }
  return out + FormatRuleLine(report, layout);
}

std::string FormatRunHeader(const RunRecord& run, bool report, const ResultColumns& layout) {
  auto centred = [&](const std::string& text) { return FormatCentredLine(text, report, layout); };
  std::string out = centred(LoadReportString(kStrProductTitle, report));
  std::string tester =
      LoadReportString(run.tester_type == 0 ? kStrTestHead : kStrRadioTestSet, report);
  if (!run.serial_number.empty()) tester += " (" + run.serial_number + ")";
  // The extra kEol after a centred line leaves a blank line, one after the tester and one after
  // the company lines.
  out += centred(tester) + kEol;
  out += centred(run.company_name) + centred(run.company_telephone) + kEol;
  const std::string script =
      run.script_name && !run.script_name->empty() ? *run.script_name : "---";
  out += centred(LoadReportString(kStrTestedBy, report) + " " + run.operator_name + " [" + script +
                 "]");
  // A long_form of 0 selects the short date form. The third argument chooses the ReportLang
  // setting only for report text.
  out += centred(FormatLongDateTime(static_cast<std::time_t>(run.start_time), 0, report ? 1 : 0));
  return out + FormatRuleLine(report, layout);
}

std::string FormatRunSummary(const RunRecord& run, bool report, const ResultColumns& layout) {
  std::string out = FormatRuleLine(report, layout);
  // Both count lines put their label in column 5 and the count in column 6; the first line also
  // carries the Summary label in column 1.
  out += LoadReportString(kStrSummary, report) + "\t\t\t\t" +
         LoadReportString(kStrSummaryPass, report) + "\t" + Printf("%d", run.passed) + kEol;
  out += "\t\t\t\t" + LoadReportString(kStrSummaryFail, report) + "\t" + Printf("%d", run.failed) +
         kEol;
  if (report) {
    // Report text ends with a large centred verdict, the pass text only when no result failed.
    // Screen text ends with a rule instead.
    out += std::string(REPORT_CENTRE) + std::string(REPORT_TITLE) +
           LoadReportString(run.failed == 0 ? kStrSummaryPass : kStrSummaryFail, report) + kEol;
  } else {
    out += FormatRuleLine(report, layout);
  }
  return out;
}

// The text of the result's kind; false for a kind without a formatter.
bool FormatByKind(const RunRecord& run, const ResultRecord& r, bool report,
                  const ResultColumns& layout, std::string* out) {
  // The six kinds with their own layout are tried first. Any other kind needs a row in the result
  // type table, and a kind with neither gives false.
  switch (r.kind) {
    case kReset:  // 0: the kind of an empty record; no step records under it
      return false;
    case kResultSystemType:
      *out += FormatSystemTypeResult(r, report, layout);
      return true;
    case kResultCableGain:
      *out += FormatCableGainResult(r, report);
      return true;
    case kResultRegistration:
      *out += FormatRegistrationResult(r, false, report, layout);
      return true;
    case kResultGprsRegistration:
      *out += FormatRegistrationResult(r, true, report, layout);
      return true;
    case kResultHeader:
      *out += FormatRunHeader(run, report, layout);
      return true;
    case kResultSummary:
      *out += FormatRunSummary(run, report, layout);
      return true;
    default:
      break;
  }
  const ResultTypeDef* row = FindResultType(r.kind);
  if (row == nullptr) return false;
  *out += FormatTableResult(*row, r, report);
  return true;
}

}  // namespace

std::string LoadReportString(int id, bool report) {
  // The report language is used only when ReportLang is a valid index and that language's table is
  // present. Any other case, including a negative setting or a missing table, falls back to the
  // interface language.
  if (report && cfg::ReportLang >= 0 && cfg::ReportLang < kTextLanguageCount) {
    const auto language = static_cast<TextLanguage>(cfg::ReportLang);
    if (HasLanguageTable(language)) return LoadStrIn(id, language);
  }
  return LoadStr(id);
}

std::string ReportErrorText(int code, bool report) {
  // The buffer starts zeroed, and its last byte is forced to NUL, so a library text that fills it
  // is still terminated.
  char text[CDLIB_ERROR_TEXT_BYTES] = {};
  if (report) {
    GetErrorStringLang(code, text, TestSetLanguage(cfg::ReportLang));
  } else {
    GetErrorString(code, text);
  }
  text[sizeof text - 1] = '\0';
  return text;
}

std::string FormatRuleLine(bool report, const ResultColumns& layout) {
  // In report text the rule is only the marker, with no LF after it. On screen it is rule_count
  // "=" signs and CR LF, and a negative count gives a bare CR LF.
  if (report) return std::string(REPORT_RULE);
  return std::string(static_cast<size_t>(std::max(layout.rule_count, 0)), '=') + kEol;
}

std::string FormatCentredLine(std::string_view text, bool report, const ResultColumns& layout) {
  if (report) return std::string(REPORT_CENTRE) + std::string(text) + kEol;
  const int64_t width = layout.usable_width;
  const int64_t text_width = MeasureText(layout, text);
  int64_t spaces = 0;
  if (width > 0 && text_width < width) {
    // The free width is halved and turned into spaces in proportion to space_count. With a width
    // of 1000, a text 400 wide and 200 spaces fitting the line, (600 × 200) / 2000 gives 60
    // leading spaces. The 64-bit values keep the product from overflowing. A text as wide as the
    // line or wider gets no spaces.
    spaces = (width - text_width) * layout.space_count / (2 * width);
  }
  return std::string(static_cast<size_t>(std::max<int64_t>(spaces, 0)), ' ') + std::string(text) +
         kEol;
}

void FormatAbortedNote(std::string* output, bool report, const ResultColumns& layout) {
  *output += kEol;
  // REPORT_TITLE comes before the REPORT_CENTRE that FormatCentredLine adds, so the note is
  // printed centred in the large font.
  if (report) *output += REPORT_TITLE;
  *output += FormatCentredLine(LoadReportString(kStrAborted, report), report, layout);
  *output += kEol;
}

int FormatResultLine(const RunRecord& run, const ResultRecord& result, std::string* output,
                     bool report, const ResultColumns& layout) {
  output->clear();
  // Screen text draws a rule before the run's first result, the head of the results list. It is
  // dropped again below if that result has no formatter.
  if (!report && &result == run.results) *output += FormatRuleLine(report, layout);
  int formatted = FormatByKind(run, result, report, layout, output) ? 1 : 0;
  if (!formatted) output->clear();
  // In report text, the note follows the last result (next is null) of an aborted run. It counts
  // as output even when the result itself produced no text, in which case the note is all there
  // is.
  if (report && result.next == nullptr && run.aborted != 0) {
    FormatAbortedNote(output, report, layout);
    return 1;
  }
  return formatted;
}

}  // namespace kestrova

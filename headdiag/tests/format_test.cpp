/*
 * Checks the printf-style engine in format.h against a table of format, argument and expected-text
 * cases, once in the default locale and once under a decimal-comma locale. Further tests bound the
 * output for huge digit runs, send output through a per-character callback, and show that
 * FormatToText returns a view into one shared buffer that each call overwrites. The last test
 * installs recording panes for the output and status streams and checks that text reaches them
 * split at each newline.
 */
#include "format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ktest/comma_locale.h"
#include "text_sinks.h"

namespace headdiag {
namespace {

struct Case {
  const char* format;
  std::vector<FormatArg> args;
  const char* want;
};

// The worked examples of the engine, integers to engineering notation.
const std::vector<Case>& Examples() {
  // Built once on first call and shared by both example tests. Some rows show rules the engine
  // keeps: zero padding goes before the sign ("00-42"), %.0s prints the whole string, %05s pads
  // with spaces, an unknown letter and %p print the letter without taking an argument, %e
  // truncates where %.2f rounds 2.375 to 2.38, a missing argument prints 0 or nothing, and a
  // trailing lone % is dropped.
  static const std::vector<Case> kCases = {
      {"%5d", {42}, "   42"},
      {"%-5d|", {42}, "42   |"},
      {"%05d", {-42}, "00-42"},
      {"%d", {-2147483647 - 1}, "-2147483648"},
      {"%d", {0}, "0"},
      {"%ld", {123L}, "123"},
      {"%.3s", {"abcdef"}, "abc"},
      {"%.0s", {"abcdef"}, "abcdef"},
      {"%-4s|%4s", {"ab", "cd"}, "ab  |  cd"},
      {"%05s", {"ab"}, "   ab"},
      {"%x", {255}, "ff"},
      {"%X", {255}, "FF"},
      {"%o", {8}, "10"},
      {"%u", {-1}, "4294967295"},
      {"%08X", {0xBEEF}, "0000BEEF"},
      {"%.3d", {7}, "7"},
      {"%c", {65}, "A"},
      {"%5c", {65}, "A"},
      {"%%", {}, "%"},
      {"%q", {}, "q"},
      {"%p%s", {"text"}, "ptext"},
      {"(stringT %p) \"%s\"", {"abc"}, "(stringT p) \"abc\""},
      {"%f", {0.0}, "0.000000"},
      {"%f", {-1.5}, "-1.500000"},
      {"%f", {2.375}, "2.375000"},
      {"%f", {123.456}, "123.456000"},
      {"%.2f", {2.375}, "2.38"},
      {"%.0f", {2.5}, "3."},
      {"%e", {0.0}, "0.000000E+00"},
      {"%e", {-1.5}, "-1.500000E+00"},
      {"%e", {2.375}, "2.375000E+00"},
      {"%e", {2.5}, "2.500000E+00"},
      {"%e", {123.456}, "1.234560E+02"},
      {"%e", {0.00123}, "1.229999E-03"},  // truncated, not rounded
      {"%.10g", {2.5}, "2.5E+00"},
      {"%.10g", {3.0}, "3.E+00"},
      {"%.10g", {100.0}, "100.0000000000"},
      {"%.10g", {0.1}, "0.1000000000"},
      {"%m", {1500.0}, "1.50000k"},
      {"%m", {0.00123}, "1.23000m"},
      {"%.3m", {123456.0}, "123.k"},
      {"%m", {0.0}, "0.00000a"},
      {"%m", {1000.0}, "1.00000k"},
      {"%m", {999.9999999}, "1000.00_"},
      {"%m", {-2.5e-9}, "-2.50000n"},
      {"%m", {1e-30}, "1.00000*"},
      {"%10m|", {1500.0}, "  1.50000k|"},
      {"%010m", {1500.0}, "  1.50000k"},
      {"%f", {std::numeric_limits<double>::infinity()}, "+inf"},
      {"%e", {-std::numeric_limits<double>::infinity()}, "-inf"},
      {"%g", {std::nan("")}, "+nan"},
      {"%m", {std::nan("")}, "+nan"},
      {"%d", {2.9}, "2"},
      {"%f", {3}, "3.000000"},
      {"%d %s", {}, "0 "},
      {"50%", {}, "50"},
  };
  return kCases;
}

void ExpectExamples() {
  for (const Case& c : Examples()) {
    SCOPED_TRACE(c.format);
    // SCOPED_TRACE labels any failure with its format text, since several rows share formats such
    // as %e and %m.
    EXPECT_EQ(FormatToBuffer(c.format, c.args), c.want);
  }
}

TEST(Format, ReproducesTheWorkedExamples) { ExpectExamples(); }

// Qt puts the desktop's locale into the process; the engine never asks it.
TEST(Format, IgnoresACommaLocale) {
  ktest::CommaLocale comma;
  // The test is skipped rather than run under the default locale, where it would only repeat the
  // first test.
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  char probe[16];
  // snprintf does follow the C locale, so this probe proves the comma locale is in force before
  // the same examples are run again.
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  EXPECT_STREQ(probe, "2,5") << "the locale is not really in force";
  ExpectExamples();
}

// Scripts supply format texts: any run of digits must read without
// overflow, and still format the argument that follows.
TEST(Format, EndlessWidthDigitsStayBounded) {
  // Both digit runs exceed any int; the size bound shows width and precision are capped, and the
  // tail shows %d and %s still took 1 and "ab" in order.
  std::string_view got = FormatToText("%99999999999999999999d|%.99999999999999s", {1, "ab"});
  EXPECT_LT(got.size(), 1000000u);
  EXPECT_TRUE(got.ends_with("1|ab")) << got.substr(got.size() - 8);
}

TEST(Format, OutputGoesCharacterByCharacterToTheSink) {
  std::string got;
  std::vector<FormatArg> args = {7, "x"};
  FormatOutput([&got](char c) { got += c; }, "[%d:%s]", args);
  EXPECT_EQ(got, "[7:x]");
}

TEST(Format, TheSharedBufferIsOverwrittenAndCanBeReleased) {
  std::string_view first = FormatToText("%d", {1234567});
  // Copied at once, because the next FormatToText call writes into the same buffer the view points
  // at.
  EXPECT_EQ(std::string(first), "1234567");
  std::string_view second = FormatToText("%s", {"ab"});
  EXPECT_EQ(second, "ab");
  ReleaseFormatBuffer();
  EXPECT_EQ(FormatToText("%d", {5}), "5");
}

class RecordingPane : public Pane {
 public:
  void InsertText(std::string_view fragment) override { calls.push_back(std::string(fragment)); }
  void InsertLineEnd() override { calls.push_back("\r\n"); }
  std::vector<std::string> calls;
};

TEST(TextSinks, PanesReceiveTextCutAtLineEnds) {
  RecordingPane output, status;
  SetPane(Stream::kOutput, &output);
  SetPane(Stream::kStatus, &status);
  // Three newline-separated pieces give three fragments with a line-end call between each, and
  // none after the final "three".
  WriteOutputPane("one\ntwo\nthree");
  // Two newlines in a row give two line-end calls and no empty fragment between them.
  StreamPrintf(Stream::kStatus, "%s\n\n%d\n", {"err", 4});
  // Both panes are unset before the checks, so the streams keep no pointer to these locals once
  // the test returns.
  SetPane(Stream::kOutput, nullptr);
  SetPane(Stream::kStatus, nullptr);
  EXPECT_EQ(output.calls,
            (std::vector<std::string>{"one", "\r\n", "two", "\r\n", "three"}));
  EXPECT_EQ(status.calls, (std::vector<std::string>{"err", "\r\n", "\r\n", "4", "\r\n"}));
}

}  // namespace
}  // namespace headdiag

// Result text: every result kind to its exact screen and report lines, the
// column layouts, and report texts in a language other than the interface's.
#include "core/results/result_text.h"

#include <gtest/gtest.h>
#include "ktest/comma_locale.h"

#include <clocale>
#include <ctime>
#include <string>

#include "cdlib.h"
#include "core/config/language.h"
#include "core/results/result_types.h"
#include "core/results/results_store.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

using testing::CoreTest;
using testing::ScopedEnv;

// Report lines are built from the header's macros. The screen rule is 80 '=' characters, matching
// the rule_count of the 80-character text layout.
const std::string kRule(REPORT_RULE);
const std::string kTitle(REPORT_TITLE);
const std::string kCentre(REPORT_CENTRE);
const std::string kScreenRule = std::string(80, '=') + "\r\n";

// Library error texts are fetched at run time into a zeroed buffer, so expected lines follow the
// library's own wording.
std::string ErrorText(int code) {
  char text[CDLIB_ERROR_TEXT_BYTES] = {};
  GetErrorString(code, text);
  return text;
}

// A measurement on TCH 62, timeslot 3, power level 5, TA 5, generator at
// -85.0 dBm.
ResultRecord Measured(int kind) {
  // These fields make the channel column "TCH062/3", the level column "PL05", the timing text "TA
  // 5" and the generator text "GEN -85.0"; rfgen_level is held in tenths.
  ResultRecord r;
  r.kind = kind;
  r.arfcn = 62;
  r.timeslot = 3;
  r.ms_power = 5;
  r.timing_advance = 5;
  r.rfgen_level = -850;
  return r;
}

ResultRecord Real(int kind, double value, double lower, double upper, int failed = 0,
                  int error = 0) {
  ResultRecord r = Measured(kind);
  r.value = value;
  r.lower = lower;
  r.upper = upper;
  r.failed = failed;
  r.error = error;
  return r;
}

ResultRecord Int(int kind, int value, int lower, int upper, int failed = 0) {
  ResultRecord r = Measured(kind);
  r.int_value = value;
  r.int_lower = lower;
  r.int_upper = upper;
  r.failed = failed;
  return r;
}

// A result with nothing but its kind and verdict.
ResultRecord Kind(int kind, int failed = 0, int error = 0) {
  ResultRecord r;
  r.kind = kind;
  r.failed = failed;
  r.error = error;
  return r;
}

ResultRecord Plain(int kind, int failed = 0, int error = 0) {
  ResultRecord r = Measured(kind);
  r.failed = failed;
  r.error = error;
  return r;
}

// Changes a copy through the given function, so that one table entry can set an extra field
// inline.
ResultRecord With(ResultRecord r, void (*change)(ResultRecord&)) {
  change(r);
  return r;
}

// A run that owns its results, built in order.
class TestRun {
 public:
  // The header and the summary read these run fields. start_time is the same instant the date
  // tests use.
  TestRun() {
    run.tester_type = 0;
    run.company_name = "Acme Repairs";
    run.company_telephone = "01234 567890";
    run.operator_name = "jo";
    run.start_time = 1709647389;  // Tue 5 Mar 2024 14:03:09 UTC
    run.script_name = "gsm900.seq";
    run.serial_number = "123456/789";
  }
  // The copy's next is cleared so that a record copied from another list cannot drag its old chain
  // along. last_ keeps appends O(1) and in order.
  ResultRecord* Add(const ResultRecord& r) {
    auto* copy = new ResultRecord(r);
    copy->next = nullptr;
    if (last_ == nullptr)
      run.results = copy;
    else
      last_->next = copy;
    last_ = copy;
    return copy;
  }
  // The text of `r` as a middle result: after a header, before a summary.
  std::string Middle(const ResultRecord& r, bool report, const ResultColumns& layout) {
    Add(Kind(kResultHeader));
    ResultRecord* added = Add(r);
    Add(Kind(kResultSummary));
    std::string out;
    EXPECT_EQ(FormatResultLine(run, *added, &out, report, layout), 1);
    return out;
  }

  RunRecord run;

 private:
  ResultRecord* last_ = nullptr;
};

class ResultTextTest : public CoreTest {
 protected:
  // tz_ is constructed before this body runs, so tzset already sees UTC. text80_ is built for
  // reports, yet the table tests use it for screen texts as well.
  ResultTextTest() {
    tzset();
    InitResultColumnsForText(80, &text80_, true);
  }
  // Destroyed after tz_ has put TZ back, so the C library rereads it.
  struct TzReread {
    ~TzReread() { tzset(); }
  } tz_reread_;
  ScopedEnv tz_{"TZ", "UTC"};
  ResultColumns text80_;
};

// Columns are name, channel, level, limits, value and verdict, separated by tabs. Receiver kinds
// leave the level column empty and show the generator level, while transmitter kinds show the
// power level. A failure with a library error adds an indented line with the error text; an error
// without a failure shows ERROR and nothing more. Whether limits read "(a..b)" or "(<=b)" depends
// on the kind, not on the lower limit being 0, as kinds 104 and 18 show. A value of 28.04 prints
// as 28.0.
TEST_F(ResultTextTest, TableKindsFormatExactly) {
  struct Case {
    const char* why;
    ResultRecord record;
    std::string want;  // the same for screen and report
  };
  const std::string err30 = ErrorText(30);
  const Case kCases[] = {
      {"passed, range limits", Real(23, 32.4, 30.0, 35.0),
       "TX AVERAGE POWER\tTCH062/3\tPL05\t(30.0..35.0)\t32.4 dBm\t \r\n"},
      {"failed high", Real(23, 36.2, 30.0, 35.0, 1),
       "TX AVERAGE POWER\tTCH062/3\tPL05\t(30.0..35.0)\t36.2 dBm\t*FAIL*\r\n"},
      {"failed low", Real(23, 28.04, 30.0, 35.0, 1),
       "TX AVERAGE POWER\tTCH062/3\tPL05\t(30.0..35.0)\t28.0 dBm\t*FAIL*\r\n"},
      {"negative low limit gets a plus", Real(9, -120.6, -90.0, 90.0, 1),
       "TX FREQ ERROR\tTCH062/3\tPL05\t(-90.0..+90.0)\t-120.6 Hz\t*FAIL*\r\n"},
      {"invalid: library error hides value and limits", Real(23, 0, 0, 0, 1, 30),
       "TX AVERAGE POWER\tTCH062/3\tPL05\t\tERROR\t*FAIL*\r\n\t" + err30 + "\r\n"},
      {"error on a result that did not fail", Real(23, 0, 0, 0, 0, 30),
       "TX AVERAGE POWER\tTCH062/3\tPL05\t\tERROR\t \r\n"},
      {"timing advance before the limits", Real(7, 0.3, -1.0, 1.0),
       "TX TIMING\tTCH062/3\tPL05\tTA 5 (-1.0..+1.0)\t0.3 bit\t \r\n"},
      {"percent unit: three decimals", Real(10, 0.1234, 0, 2.439),
       "RX BER1\tTCH062/3\t\tGEN -85.0 (<=2.439)\t0.123 %\t \r\n"},
      {"other upper limit: one decimal", Real(24, 12.34, 0, 20.0),
       "TX PK PHASE ERROR\tTCH062/3\tPL05\t(<=20.0)\t12.3 deg\t \r\n"},
      {"integer range", Int(17, 45, 20, 63), "RX LEV\tTCH062/3\t\tGEN -85.0 (20..63)\t45\t \r\n"},
      {"integer range below zero", Int(17, -4, -3, 3, 1),
       "RX LEV\tTCH062/3\t\tGEN -85.0 (-3..+3)\t-4\t*FAIL*\r\n"},
      {"integer range from zero", Int(104, 2, 0, 3),
       "P_RX LEV\tTCH062/3\t\tGEN -85.0 (0..3)\t2\t \r\n"},
      {"integer upper limit", Int(18, 2, 0, 3), "RX QUAL\tTCH062/3\t\tGEN -85.0 (<=3)\t2\t \r\n"},
      {"no limits, passed", Plain(4), "HANDOFF\tTCH062/3\tPL05\tGEN -85.0 \tPass\t \r\n"},
      {"no limits, failed", Plain(4, 1), "HANDOFF\tTCH062/3\tPL05\tGEN -85.0 \t\t*FAIL*\r\n"},
      {"no limits, no generator", Plain(6), "TX POWER PROFILE\tTCH062/3\tPL05\t\tPass\t \r\n"},
      {"no channel", Plain(27), "MT SMS\t\tPL05\tGEN -85.0 \tPass\t \r\n"},
      {"dialled digits", With(Plain(16), [](ResultRecord& r) { r.dialled_digits = "0123"; }),
       "PLACE CALL\tTCH062/3\tPL05\tGEN -85.0 \tPass\t \r\n\tDIGITS: 0123     \r\n"},
      {"digits not shown for a failure",
       With(Plain(16, 1, 30), [](ResultRecord& r) { r.dialled_digits = "0123"; }),
       "PLACE CALL\tTCH062/3\tPL05\tGEN -85.0 \tERROR\t*FAIL*\r\n\t" + err30 + "\r\n"},
      {"SMS message", With(Plain(28), [](ResultRecord& r) { r.sms_text = "Hello"; }),
       "MO SMS\t\tPL05\tGEN -85.0 \tPass\t \r\n\tMESSAGE: Hello     \r\n"},
      {"GPRS test mode", With(Plain(116), [](ResultRecord& r) { r.int_value = 1; }),
       "P_START TESTMODE\tTCH062/3\tPL05\tGEN -85.0 \tPass\t \r\n\tGPRS Test Mode: B     \r\n"},
      {"coding scheme in column 3",
       With(Real(106, 0.5, 0, 1.0), [](ResultRecord& r) { r.coding_scheme = 1; }),
       "P_RX BER\tTCH062/3\tCS4\tGEN -85.0 (<=1.000)\t0.500 %\t \r\n"},
      {"second row of a shared text", Real(119, 0.25, 0, 1.0),
       "P_RX BER\tTCH062/3\tCS1\tGEN -85.0 (<=1.000)\t0.250 %\t \r\n"},
  };
  // Each case runs on both targets with a fresh run, because Middle appends to its list.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    for (bool report : {false, true}) {
      SCOPED_TRACE(report ? "report" : "screen");
      TestRun run;
      EXPECT_EQ(run.Middle(c.record, report, text80_), c.want);
    }
  }
}

// DisplayNoValues hides values on screen and PrintNoValues hides them in reports, and each flag
// works on its own. A hidden passed value reads "Pass", while a hidden failed value leaves the
// column empty. Timing advance and generator level stay visible.
TEST_F(ResultTextTest, HiddenValuesShowPassButKeepChannelAndLevels) {
  struct Case {
    const char* why;
    ResultRecord record;
    std::string want;
  };
  const Case kCases[] = {
      {"passed measurement", Real(23, 32.4, 30.0, 35.0),
       "TX AVERAGE POWER\tTCH062/3\tPL05\t\tPass\t \r\n"},
      {"failed measurement", Real(23, 36.2, 30.0, 35.0, 1),
       "TX AVERAGE POWER\tTCH062/3\tPL05\t\t\t*FAIL*\r\n"},
      {"timing advance stays", Real(7, 0.3, -1.0, 1.0),
       "TX TIMING\tTCH062/3\tPL05\tTA 5 \tPass\t \r\n"},
      {"generator level stays", Int(17, 45, 20, 63), "RX LEV\tTCH062/3\t\tGEN -85.0 \tPass\t \r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    TestRun screen_run;
    TestRun report_run;
    cfg::DisplayNoValues = 1;
    cfg::PrintNoValues = 0;
    EXPECT_EQ(screen_run.Middle(c.record, false, text80_), c.want) << "screen hides";
    EXPECT_NE(report_run.Middle(c.record, true, text80_), c.want) << "reports still show";
    cfg::DisplayNoValues = 0;
    cfg::PrintNoValues = 1;
    TestRun report_hidden;
    EXPECT_EQ(report_hidden.Middle(c.record, true, text80_), c.want) << "report hides";
  }
}

// The text is made inside the locale scope and compared after the locale is put back.
TEST_F(ResultTextTest, NumbersIgnoreACommaLocale) {
  std::string out;
  {
    ktest::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
    TestRun run;
    out = run.Middle(Real(9, -120.6, -90.0, 90.0), true, text80_);
  }
  EXPECT_EQ(out, "TX FREQ ERROR\tTCH062/3\tPL05\t(-90.0..+90.0)\t-120.6 Hz\t \r\n");
}

// A plain value is in tenths of a dB, so -25 gives -2.5dB. When int_value holds kCableGainMarker,
// int_upper supplies the Tx figure and int_lower the Rx figure: 15 and 20 give 1.5 and 2.0.
TEST_F(ResultTextTest, CableGain) {
  struct Case {
    const char* why;
    int value, lower, upper;
    std::string want;
  };
  const Case kCases[] = {
      {"one value", -25, 0, 0, "RF CABLE GAIN/LOSS\t-2.5dB\r\n"},
      {"split offsets: Tx is the input offset", kCableGainMarker, 20, 15,
       "RF CABLE GAIN/LOSS\tTx: 1.5dB, Rx: 2.0dB\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    for (bool report : {false, true}) {
      TestRun run;
      ResultRecord r = Kind(kResultCableGain);
      r.int_value = c.value;
      r.int_lower = c.lower;
      r.int_upper = c.upper;
      EXPECT_EQ(run.Middle(r, report, text80_), c.want);
    }
  }
}

// int_value 3 yields the same text as BandName(3). Reports end with the report rule and screens
// with the 80-character rule.
TEST_F(ResultTextTest, SystemTypeEndsWithARule) {
  ResultRecord r = Kind(kResultSystemType);
  r.int_value = 3;
  TestRun report_run;
  EXPECT_EQ(report_run.Middle(r, true, text80_), "GSM 900/1800\r\n" + kRule);
  TestRun screen_run;
  EXPECT_EQ(screen_run.Middle(r, false, text80_), "GSM 900/1800\r\n" + kScreenRule);
}

// auth_response prints as eight lower-case hex digits, and a5_algorithms 0x5 prints as A5/1/3. The
// IMEI and IMSI appear exactly as stored, without being laid out again.
RegistrationFields Registered() {
  RegistrationFields reg;
  reg.imsi = "001-01-0123456789";
  reg.imei = "49-015420-323751-8";
  reg.manufacturer_type = "Maker (T100)";
  reg.power_class = 4;
  reg.revision = 2;
  reg.a5_algorithms = 0x5;
  reg.auth_check = 1;
  reg.auth_result = 1;
  reg.auth_response = 0xBEEF;
  return reg;
}

const char kRegistrationDetails[] =
    "   IMEI\t49-015420-323751-8\r\n"
    "   Type\tMaker (T100)\r\n"
    "   IMSI\t001-01-0123456789\r\n"
    "   Power Class\t4\r\n"
    "   Revision\tPhase 2\r\n"
    "   Encryption\tA5/1/3\r\n"
    "   Authentication\tValid (0000beef)\r\n";

// The detail block follows on a pass and after error 40, but not after other errors. Every variant
// ends with a rule.
TEST_F(ResultTextTest, Registration) {
  struct Case {
    const char* why;
    int failed, error;
    std::string want;
  };
  const std::string err40 = ErrorText(40);
  const std::string err5 = ErrorText(5);
  const Case kCases[] = {
      {"passed", 0, 0, "REGISTRATION\t\t\t\tPass\t \r\n" + std::string(kRegistrationDetails)},
      {"failed on the authentication response: details still listed", 1, 40,
       "REGISTRATION\t\t\t\tERROR\t*FAIL*\r\n\t" + err40 + "\r\n" + kRegistrationDetails},
      {"failed otherwise: no details", 1, 5,
       "REGISTRATION\t\t\t\tERROR\t*FAIL*\r\n\t" + err5 + "\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ResultRecord r = Kind(kResultRegistration, c.failed, c.error);
    r.registration = Registered();
    TestRun report_run;
    EXPECT_EQ(report_run.Middle(r, true, text80_), c.want + kRule);
    TestRun screen_run;
    EXPECT_EQ(screen_run.Middle(r, false, text80_), c.want + kScreenRule);
  }
}

// With low_band_class 0, or with neither high-band class set, only power_class is printed.
// Otherwise both classes are listed with band names that depend on band_mask. An authentication
// that was not checked reads "Not Checked", and a checked one reads Valid or Invalid with the
// response.
TEST_F(ResultTextTest, RegistrationPowerClassAndAuthentication) {
  struct Case {
    const char* why;
    int low, c1800, c1900, mask, check, result;
    const char* power_class;
    const char* authentication;
  };
  const Case kCases[] = {
      {"single band", 0, 1, 1, 5, 0, 0, "4", "Not Checked"},
      {"no high band", 4, 0, 0, 5, 1, 0, "4", "Invalid (0000beef)"},
      {"900 and 1800", 4, 1, 0, 5, 1, 1, "4 (GSM 900), 1 (GSM 1800)", "Valid (0000beef)"},
      {"900 and 1900", 4, 0, 1, 9, 1, 1, "4 (GSM 900), 1 (GSM 1900)", "Valid (0000beef)"},
      {"850 and 1900", 4, 1, 1, 24, 1, 1, "4 (GSM 850), 1 (GSM 1900)", "Valid (0000beef)"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ResultRecord r = Kind(kResultRegistration);
    r.registration = Registered();
    r.registration.low_band_class = c.low;
    r.registration.class_1800 = c.c1800;
    r.registration.class_1900 = c.c1900;
    r.registration.band_mask = c.mask;
    r.registration.auth_check = c.check;
    r.registration.auth_result = c.result;
    TestRun run;
    std::string out = run.Middle(r, true, text80_);
    EXPECT_NE(out.find("   Power Class\t" + std::string(c.power_class) + "\r\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("   Authentication\t" + std::string(c.authentication) + "\r\n"),
              std::string::npos)
        << out;
  }
}

// Each nonzero entry of access_capability is listed as the frequency band name of its index
// followed by the class; entries 0 and 3 give the two pairs here. GPRS ciphering 3 means GEA bits
// 0 and 1.
TEST_F(ResultTextTest, GprsRegistrationAddsCipheringAndBandClasses) {
  ResultRecord r = Kind(kResultGprsRegistration);
  r.registration = Registered();
  r.registration.gprs_ciphering = 0x3;
  r.registration.access_capability = {4, 0, 0, 1, 0, 0, 0, 0, 0};
  TestRun run;
  EXPECT_EQ(run.Middle(r, true, text80_), "P_REGISTRATION\t\t\t\tPass\t \r\n" +
                                              std::string(kRegistrationDetails) +
                                              "   GPRS Encryption\tGEA/1/2\r\n"
                                              "   GPRS Band/Class\tGSM Primary/4, GSM 1800/1\r\n" +
                                              kRule);

  // Zeroing every entry leaves the line in place with an empty value.
  r.registration.access_capability = {};
  TestRun none;
  EXPECT_NE(none.Middle(r, true, text80_).find("   GPRS Band/Class\t\r\n"), std::string::npos)
      << "no capability: an empty value";
}

// Report lines are centred with the kCentre prefix. The tester type picks the head name, and the
// serial number appears in parentheses after it.
TEST_F(ResultTextTest, RunHeader) {
  TestRun report_run;
  ResultRecord* header = report_run.Add(Kind(kResultHeader));
  std::string out;
  ASSERT_EQ(FormatResultLine(report_run.run, *header, &out, true, text80_), 1);
  EXPECT_EQ(out, kCentre + "Zorvik Kestrova\r\n" + kCentre + "R740 GSM Test Head (123456/789)\r\n" +
                     "\r\n" + kCentre + "Acme Repairs\r\n" + kCentre + "01234 567890\r\n" + "\r\n" +
                     kCentre + "Tested by jo [gsm900.seq]\r\n" + kCentre +
                     "Tue Mar 5 14:03:09 2024\r\n" + kRule);

  // Screen text: the first result starts with a rule; centred by spaces.
  TestRun screen_run;
  // Type 1 and no serial number drop the parentheses, and a missing script name prints as "---".
  screen_run.run.tester_type = 1;
  screen_run.run.serial_number.clear();
  screen_run.run.script_name.reset();
  header = screen_run.Add(Kind(kResultHeader));
  ASSERT_EQ(FormatResultLine(screen_run.run, *header, &out, false, text80_), 1);
  auto centred = [](const std::string& text) {
    // Spaces come to (80 - length) / 2, rounded down. Because the header is the first result, the
    // screen text opens with a rule.
    return std::string((80 - text.size()) / 2, ' ') + text + "\r\n";
  };
  EXPECT_EQ(out, kScreenRule + centred("Zorvik Kestrova") + centred("R760A/70 Radio Test Set") +
                     "\r\n" + centred("Acme Repairs") + centred("01234 567890") + "\r\n" +
                     centred("Tested by jo [---]") + centred("Tue Mar 5 14:03:09 2024") +
                     kScreenRule);
}

// Both targets list the pass and fail counts. Reports add a centred title and verdict, which is
// "Fail" as soon as one result failed. Screens wrap the counts in rules.
TEST_F(ResultTextTest, RunSummary) {
  struct Case {
    const char* why;
    int passed, failed;
    const char* verdict;
  };
  const Case kCases[] = {{"all passed", 12, 0, "Pass"}, {"one failed", 11, 1, "Fail"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string lines = "Summary\t\t\t\tPass\t" + std::to_string(c.passed) +
                              "\r\n\t\t\t\tFail\t" + std::to_string(c.failed) + "\r\n";
    TestRun report_run;
    report_run.run.passed = c.passed;
    report_run.run.failed = c.failed;
    EXPECT_EQ(report_run.Middle(Kind(kResultSummary), true, text80_),
              kRule + lines + kCentre + kTitle + c.verdict + "\r\n");
    TestRun screen_run;
    screen_run.run.passed = c.passed;
    screen_run.run.failed = c.failed;
    EXPECT_EQ(screen_run.Middle(Kind(kResultSummary), false, text80_),
              kScreenRule + lines + kScreenRule);
  }
}

// A second result makes the first one not also the last. The leading rule is a screen-only
// addition.
TEST_F(ResultTextTest, FirstResultRuleOnlyOnScreen) {
  TestRun run;
  ResultRecord* first = run.Add(Plain(4));
  run.Add(Plain(5));
  std::string out;
  ASSERT_EQ(FormatResultLine(run.run, *first, &out, false, text80_), 1);
  EXPECT_EQ(out, kScreenRule + "HANDOFF\tTCH062/3\tPL05\tGEN -85.0 \tPass\t \r\n");
  ASSERT_EQ(FormatResultLine(run.run, *first, &out, true, text80_), 1);
  EXPECT_EQ(out, "HANDOFF\tTCH062/3\tPL05\tGEN -85.0 \tPass\t \r\n");
}

// The output starts as "stale" to show that it is replaced, not appended to. A return of 0 means
// no text at all.
TEST_F(ResultTextTest, UnknownKindsGiveNothing) {
  for (int kind : {0, 20, 95, 999, -1}) {
    SCOPED_TRACE(kind);
    for (bool report : {false, true}) {
      TestRun run;
      ResultRecord* only = run.Add(Kind(kind));
      run.Add(Plain(4));
      std::string out = "stale";
      EXPECT_EQ(FormatResultLine(run.run, *only, &out, report, text80_), 0);
      EXPECT_EQ(out, "") << "not even the first result's rule";
    }
  }
}

// The aborted note is added only to a report, and only after the last result.
TEST_F(ResultTextTest, AbortedRunEndsWithTheNoteInReports) {
  const std::string note = "\r\n" + kTitle + kCentre + "Test Run Aborted\r\n" + "\r\n";
  TestRun run;
  run.run.aborted = 1;
  run.Add(Plain(4));
  ResultRecord* last = run.Add(Plain(5));
  std::string out;
  ASSERT_EQ(FormatResultLine(run.run, *last, &out, true, text80_), 1);
  EXPECT_EQ(out, "CLEAR FROM MS\tTCH062/3\tPL05\tGEN -85.0 \tPass\t \r\n" + note);
  ASSERT_EQ(FormatResultLine(run.run, *run.run.results, &out, true, text80_), 1);
  EXPECT_EQ(out.find("Aborted"), std::string::npos) << "only after the last result";
  ASSERT_EQ(FormatResultLine(run.run, *last, &out, false, text80_), 1);
  EXPECT_EQ(out.find("Aborted"), std::string::npos) << "the screen views add it themselves";

  TestRun empty_last;
  empty_last.run.aborted = 1;
  empty_last.Add(Plain(4));
  // An unknown kind as the last record still returns 1 and yields the note alone, unlike the 0
  // returned by the unknown-kinds test.
  last = empty_last.Add(Kind(0));
  EXPECT_EQ(FormatResultLine(empty_last.run, *last, &out, true, text80_), 1);
  EXPECT_EQ(out, note) << "the note alone";

  // The note is appended to "x". On screen it is centred with (80 - 16) / 2 = 32 spaces for the
  // 16-character text.
  out = "x";
  FormatAbortedNote(&out, false, text80_);
  EXPECT_EQ(out, "x\r\n" + std::string(32, ' ') + "Test Run Aborted\r\n\r\n");
}

// Spaces are (width - characters) / 2, rounded down, and 0 when the text fills the width or the
// width is 0. A multibyte character counts once, so three characters in 10 give 3 spaces.
TEST_F(ResultTextTest, CentredScreenLines) {
  struct Case {
    const char* why;
    int width;
    std::string text;
    size_t spaces;
  };
  const Case kCases[] = {
      {"even", 80, "abcd", 38},
      {"odd remainder rounds down", 80, "abc", 38},
      {"as wide as the line", 10, "0123456789", 0},
      {"wider than the line", 10, "0123456789AB", 0},
      {"multibyte characters count once", 10, "\u00e9t\u00e9", 3},
      {"no width", 0, "abc", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ResultColumns layout;
    InitResultColumnsForText(c.width, &layout, false);
    EXPECT_EQ(FormatCentredLine(c.text, false, layout),
              std::string(c.spaces, ' ') + c.text + "\r\n");
  }
  // Report lines use the kCentre prefix instead of counted spaces.
  EXPECT_EQ(FormatCentredLine("abc", true, text80_), kCentre + "abc\r\n");
  EXPECT_EQ(FormatRuleLine(true, text80_), kRule);
}

// The row count must match the constant and every text id must resolve. Log-only bits must never
// appear in display flags, and a row is a real value or an integer value, never both.
TEST(ResultTypeTable, EveryTextAndUnitIsInTheStringTable) {
  ASSERT_EQ(ResultTypeTable().size(), kResultTypeRowCount);
  for (const ResultTypeDef& row : ResultTypeTable()) {
    SCOPED_TRACE(row.step_id);
    EXPECT_TRUE(HasString(row.display_text_id));
    if (row.unit_text_id != 0) {
      EXPECT_TRUE(HasString(row.unit_text_id));
    }
    EXPECT_FALSE(row.display_flags & (RTF_SAMPLE_COUNT | RTF_NO_VERDICT | RTF_SPLIT_OFFSETS))
        << "log-only bits";
    EXPECT_FALSE((row.display_flags & RTF_REAL_VALUE) && (row.display_flags & RTF_INT_VALUE));
  }
}

// --- column layouts ---

TEST_F(ResultTextTest, TextLayoutOf80Characters) {
  // Widest samples: "TX RMS PHASE ERROR" 18, "TCH999/9" 8, "PL99" 4,
  // "TA99 (-123.1..+123.1)" 21, "999.99 dBm" 10, "*FAIL*" 6: total 67, gap 2.
  for (bool report : {false, true}) {
    // The tab stops are running sums of the widest samples plus the gap after each column:
    // 18+2=20, 30, 36, 59 and 71. Text has no metrics, so each character is one unit and both
    // counts equal the width.
    ResultColumns layout;
    InitResultColumnsForText(80, &layout, report);
    EXPECT_EQ(layout.target, ResultColumns::Target::kText);
    EXPECT_EQ(layout.metrics, nullptr);
    EXPECT_EQ(layout.usable_width, 80);
    EXPECT_EQ(layout.tab_stops, (std::array<int, 5>{20, 30, 36, 59, 71}));
    EXPECT_EQ(layout.rule_count, 80);
    EXPECT_EQ(layout.space_count, 80);
  }
}

TEST_F(ResultTextTest, TextLayoutTooNarrowWidensTheGap) {
  ResultColumns layout;
  // At width 60 the gap comes to (67 - 60) / 6 + 1 = 2, the same as the (80 - 67) / 6 = 2 at width
  // 80, so the stops do not change.
  InitResultColumnsForText(60, &layout, true);  // total 67: gap (67 - 60) / 6 + 1
  EXPECT_EQ(layout.tab_stops, (std::array<int, 5>{20, 30, 36, 59, 71}));
  // At width 132 each stop moves by 10: 18+10=28, 28+8+10=46, 60, 91 and 111.
  InitResultColumnsForText(132, &layout, true);  // gap (132 - 67) / 6 = 10
  EXPECT_EQ(layout.tab_stops, (std::array<int, 5>{28, 46, 60, 91, 111}));
}

// Every character 10 units wide, "=" 7: a proportional font in miniature.
class FakeMetrics : public TextMetrics {
 public:
  int TextWidth(std::string_view text) const override {
    int width = 0;
    for (char c : text) width += c == '=' ? 7 : 10;
    return width;
  }
};

// The usable width is 96% of the given width, for example 1000 to 960. When the samples overflow,
// they are widened by 1.01 for printers and 1.025 for windows before the gap is worked out. The
// rule count divides the usable width by the width of '=', and the space count divides it by the
// width of one character.
TEST_F(ResultTextTest, PrinterAndWindowLayoutsInDeviceUnits) {
  // Widths: 180, 80, 40, 210, 100, 60 = 670.
  struct Case {
    const char* why;
    bool printer;
    int width;
    int usable;
    int gap;
  };
  const Case kCases[] = {
      {"printer, room to spare", true, 1000, 960, 48},  // (960 - 670) / 6
      {"window, room to spare", false, 1000, 960, 48},
      {"printer, overflowing: x1.01", true, 600, 576, 17},   // (676.7 - 576) / 6 + 1
      {"window, overflowing: x1.025", false, 600, 576, 19},  // (686.75 - 576) / 6 + 1
  };
  const FakeMetrics metrics;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ResultColumns layout;
    if (c.printer)
      InitResultColumnsForPrinter(metrics, c.width, &layout, true);
    else
      InitResultColumnsForWindow(metrics, c.width, &layout, false);
    EXPECT_EQ(layout.metrics, &metrics);
    EXPECT_EQ(layout.usable_width, c.usable);
    const int g = c.gap;
    EXPECT_EQ(layout.tab_stops,
              (std::array<int, 5>{180 + g, 260 + 2 * g, 300 + 3 * g, 510 + 4 * g, 610 + 5 * g}));
    EXPECT_EQ(layout.rule_count, c.usable / 7);
    EXPECT_EQ(layout.space_count, c.usable / 10);
  }
  ResultColumns layout;
  InitResultColumnsForWindow(metrics, 1000, &layout, false);
  // 96 is the space count for 960 units, so the pixel margin is turned into whole spaces.
  EXPECT_EQ(FormatCentredLine("abcd", false, layout), std::string(46, ' ') + "abcd\r\n")
      << "(960 - 40) x 96 / (2 x 960)";
}

// A font whose widths do not add up (every text 5 units) still gives a
// layout, bounded by the width.
class FlatMetrics : public TextMetrics {
 public:
  // Every text measures 5, whatever its length, so no count of characters ever reaches the width.
  int TextWidth(std::string_view) const override { return 5; }
};

// Counting up to the width never stops on its own here, so both counts end at their cap, the
// usable width of 480 (96% of 500).
TEST_F(ResultTextTest, OddMetricsDoNotHangTheLayout) {
  const FlatMetrics metrics;
  ResultColumns layout;
  InitResultColumnsForWindow(metrics, 500, &layout, false);
  EXPECT_EQ(layout.usable_width, 480);
  EXPECT_EQ(layout.rule_count, 480);
  EXPECT_EQ(layout.space_count, 480);
}

// --- report language ---

// Report texts in German while the interface is French. Ids the tables do
// not carry fall back to English.
constexpr StringEntry kFrenchTexts[] = {
    {28310, "PUISSANCE TX MOYENNE"},
    {28343, "Test interrompu"},
    {28349, "OK"},
};
// The German table carries pass and fail texts, and the French table does not.
constexpr StringEntry kGermanTexts[] = {
    {28310, "TX MITTLERE SENDELEISTUNG"}, {28302, "Bestanden"}, {28303, "Fehler"},
    {28343, "Testlauf abgebrochen"},      {28349, "Gut"},
};

class ReportLanguageTest : public ResultTextTest {
 protected:
  // The interface is French and ReportLang 2 picks the German table, so report and screen texts
  // come from different tables.
  ReportLanguageTest() {
    EXPECT_TRUE(SetLanguageTable(TextLanguage::kFrench, kFrenchTexts));
    EXPECT_TRUE(SetLanguageTable(TextLanguage::kGerman, kGermanTexts));
    SetInterfaceLanguage(TextLanguage::kFrench);
    TheLanguage().primary = kLangFrench;
    TheLanguage().sub = 1;
    cfg::ReportLang = 2;
  }
  // Empty tables unload both languages, and the interface goes back to English for the tests that
  // follow.
  ~ReportLanguageTest() override {
    // Unloaded again: later tests load the real modules when they need them.
    SetLanguageTable(TextLanguage::kFrench, {});
    SetLanguageTable(TextLanguage::kGerman, {});
    SetInterfaceLanguage(TextLanguage::kEnglish);
  }
};

TEST_F(ReportLanguageTest, ReportTextsInReportLangScreenTextsInInterfaceLanguage) {
  // The second argument picks the report language. An id that is missing from that table falls
  // back to English.
  EXPECT_EQ(LoadReportString(28310, false), "PUISSANCE TX MOYENNE");
  EXPECT_EQ(LoadReportString(28310, true), "TX MITTLERE SENDELEISTUNG");
  EXPECT_EQ(LoadReportString(28304, true), "HANDOFF") << "missing in the module: English";

  TestRun screen_run;
  EXPECT_EQ(screen_run.Middle(Real(23, 32.4, 30.0, 35.0), false, text80_),
            "PUISSANCE TX MOYENNE\tTCH062/3\tPL05\t(30.0..35.0)\t32.4 dBm\t \r\n");
  TestRun report_run;
  EXPECT_EQ(report_run.Middle(Real(23, 32.4, 30.0, 35.0), true, text80_),
            "TX MITTLERE SENDELEISTUNG\tTCH062/3\tPL05\t(30.0..35.0)\t32.4 dBm\t \r\n");
  // Only report texts change: "Gut" comes from the German table while the other columns stay the
  // same.
  TestRun pass_run;
  EXPECT_EQ(pass_run.Middle(Plain(4), true, text80_),
            "HANDOFF\tTCH062/3\tPL05\tGEN -85.0 \tGut\t \r\n");

  TestRun summary;
  summary.run.passed = 3;
  EXPECT_EQ(summary.Middle(Kind(kResultSummary), true, text80_),
            kRule + "Summary\t\t\t\tBestanden\t3\r\n\t\t\t\tFehler\t0\r\n" + kCentre + kTitle +
                "Bestanden\r\n");

  // A report note uses the German text, while a screen note keeps the French one.
  std::string out;
  FormatAbortedNote(&out, true, text80_);
  EXPECT_EQ(out, "\r\n" + kTitle + kCentre + "Testlauf abgebrochen\r\n\r\n");
  out.clear();
  FormatAbortedNote(&out, false, text80_);
  EXPECT_NE(out.find("Test interrompu"), std::string::npos);
}

TEST_F(ReportLanguageTest, HeaderDateInReportLanguage) {
  TestRun run;
  ResultRecord* header = run.Add(Kind(kResultHeader));
  std::string report;
  std::string screen;
  ASSERT_EQ(FormatResultLine(run.run, *header, &report, true, text80_), 1);
  ASSERT_EQ(FormatResultLine(run.run, *header, &screen, false, text80_), 1);
  // The report date takes the German names from ReportLang, and the screen date takes the French
  // interface names.
  EXPECT_NE(report.find(kCentre + "Di Mrz 5 14:03:09 2024\r\n"), std::string::npos) << report;
  EXPECT_NE(screen.find("mar. mars 5 14:03:09 2024\r\n"), std::string::npos) << screen;
}

TEST_F(ReportLanguageTest, LayoutMeasuresTheLanguageItIsFor) {
  ResultColumns report_layout;
  ResultColumns screen_layout;
  InitResultColumnsForText(80, &report_layout, true);
  InitResultColumnsForText(80, &screen_layout, false);
  // Column 1: "TX MITTLERE SENDELEISTUNG" (25) for reports, "PUISSANCE TX
  // MOYENNE" (20) on screen; total 74 and 69, gaps 1 and 1.
  EXPECT_EQ(report_layout.tab_stops[0], 26);
  EXPECT_EQ(screen_layout.tab_stops[0], 21);
}

TEST_F(ReportLanguageTest, MissingModuleOrBadReportLangUsesInterfaceTexts) {
  // An empty Chinese table, -1 and the out-of-range 7 all fall back to the French interface texts.
  for (int report_lang : {4, -1, 7}) {
    SCOPED_TRACE(report_lang);
    ASSERT_TRUE(SetLanguageTable(TextLanguage::kChineseTraditional, {}));
    cfg::ReportLang = report_lang;
    EXPECT_EQ(LoadReportString(28310, true), "PUISSANCE TX MOYENNE");
  }
  cfg::ReportLang = 0;
  EXPECT_EQ(LoadReportString(28310, true), "TX AVERAGE POWER") << "English is always there";
}

TEST_F(ReportLanguageTest, ErrorTextsUseTheLibrarysLanguageNumbers) {
  // The ASSERT makes sure the two Chinese tables differ, so the swapped numbers below can be told
  // apart.
  SetLanguage(0);  // loads the library's modules
  auto lib_text = [](int language) {
    char text[CDLIB_ERROR_TEXT_BYTES] = {};
    GetErrorStringLang(40, text, language);
    return std::string(text);
  };
  ASSERT_NE(lib_text(3), lib_text(4)) << "the library's two Chinese tables must differ";
  struct Case {
    int report_lang;
    int library_language;
  };
  // ReportLang 3 and 4 map to library languages 4 and 3. An out-of-range value maps to library
  // language 0, and screen texts ignore ReportLang.
  const Case kCases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 3}, {9, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.report_lang);
    cfg::ReportLang = c.report_lang;
    EXPECT_EQ(ReportErrorText(40, true), lib_text(c.library_language));
    EXPECT_EQ(ReportErrorText(40, false), ErrorText(40)) << "screen: the current language";
  }
}

}  // namespace
}  // namespace kestrova

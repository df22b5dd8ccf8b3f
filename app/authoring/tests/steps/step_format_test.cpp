// Writing steps back: every keyword's canonical line survives parse and
// format unchanged, and the formats that do more than print a number.
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "authoring/steps/real_text.h"
#include "authoring/steps/step_syntax.h"
#include "authoring/steps/value_scan.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

// One canonical line per keyword: the way the program writes it.
constexpr const char* kCanonicalLines[] = {
    "Reset",
    "System_Type GSM900/1800",
    "Set_RF_Cable_Gain -3.5 -4.0",
    "Registration",
    "HandOff 62 3",
    "Clear_From_MS",
    "Clear_From_BS",
    "Measure_All_Tx",
    "Measure_All_BER",
    "Measure_All_RBER",
    "Measure_Power",
    "Measure_Power_Profile",
    "Measure_Timing",
    "Measure_RMS_Phase",
    "Measure_Peak_Phase",
    "Measure_Tx_Freq",
    "Measure_Rx_BER1",
    "Measure_Rx_BER2",
    "Measure_Rx_RBER1b",
    "Measure_Rx_RBER2",
    "Measure_Rx_FER",
    "Test_Speech_Quality",
    "Wait 5",
    "Page_Mobile 975 0",
    "Place_Call 512 7",
    "Set_MT_SMS_Message Hello from the test set  ",
    "Mobile_Terminated_SMS NoConfirm",
    "Mobile_Originated_SMS",
    "Prompt Connect the handset",
    "Application /usr/bin/true --flag",
    "Print_Header",
    "Print_Summary",
    "` Title: final test",
    "Set_BCCH_Arfcn 20",
    "Set_TCH_Arfcn 885 1",
    "Set_RF_Gen_Level -80.5",
    "Set_TCH_Mode Test-Tone",
    "Set_MS_Power Highest",
    "Set_MS_Timing 63",
    "Set_RxBER1_Samples 32760000",
    "Set_RxBER2_Samples 14040000",
    "Set_RxRBER1b_Samples 23760000",
    "Set_RxRBER2_Samples 10000",
    "Set_RxFER_Samples 180000",
    "Set_LAC 65535",
    "Set_BCC 7",
    "Set_NCC 0",
    "Set_MNC 999",
    "Set_MCC 234",
    "Set_CallingPartyNumber 01234567",
    "Set_IMSI_Attach DisAllowed",
    "Measure_RxLEV",
    "Measure_RxQUAL",
    "Set_TxPower_Limits HIGH -2.0 2.0",
    "Set_TxTiming_Limit 2.500000",
    "Set_RMSPhase_Limit 5.000000",
    "Set_PeakPhase_Limit 20.000000",
    "Set_TxFreq_Limit 0.100000",
    "Set_RxLEV_Limits 6 8",
    "Set_RxQUAL_Limit 4",
    "Set_FER_Limit 100.000000",
    "Set_BER1_Limit 2.440000",
    "Set_BER2_Limit 0.000000",
    "Set_RBER1b_Limit 0.500000",
    "Set_RBER2_Limit 8.000000",
    "Set_TxFreq_Bursts 255",
    "Set_RMSPhase_Bursts 1",
    "Set_PeakPhase_Bursts 10",
    "Set_TxMeasure_Mode Worst",
    "Set_Min_Level_for_Access -104.5",
    "Set_Authentication_Check OFF",
    "Set_Broadcast_MNC3 ON",
    "Set_Imsi_MNC3 OFF",
    "Set_Enable_EFR_Codec ON",
    "Set_Registration_TimeOut 30",
    "Set_Protocol_TimeOut 1000",
    "Call_Script sub script.seq",
    "Exec_Script next.seq",
    "Set_Default_Imsi 001010123456789",
    "Set_TchTsc 5",
    "Set_Authentication_Challenge 1 a2 ffffffff 0",
    "Set_Authentication_Response deadbeef",
    "Set_RF_Gen_Level_By_Class -80.0 -90.5",
    "Disable_Register",
    "Enable_Register",
    "Disable_Header",
    "Enable_Header",
    "Set_Loband_Cable_Gain 0.0 -50.0",
    "Set_Hiband_Cable_Gain 20.0 -0.5",
    "Lookup_Cable_Gain table1",
    "Enable_Auto_Cable_Gain table1",
    "Disable_Auto_Cable_Gain ",
    "Lookup_Script types",
    "GPRS_Network ON",
    "GPRS_Registration",
    "GPRS_Attach",
    "GPRS_Handoff 30 2",
    "GPRS_Measure_All_Tx",
    "GPRS_Measure_Power",
    "GPRS_Measure_Power_Profile",
    "GPRS_Measure_Timing",
    "GPRS_Measure_RMS_Phase",
    "GPRS_Measure_Peak_Phase",
    "GPRS_Measure_Tx_Freq",
    "GPRS_Measure_RxLev",
    "GPRS_Measure_RxQual",
    "GPRS_Measure_RxBER",
    "GPRS_Measure_RxBLER",
    "GPRS_Measure_RxBER_IF_B",
    "GPRS_Measure_RxBLER_IF_A",
    "GPRS_Set_Test_Mode Auto",
    "GPRS_Set_RaCode 255",
    "GPRS_Set_RaColour 7",
    "GPRS_Set_BER_Limit 2.000000",
    "GPRS_Set_BLER_Limit 10.000000",
    "GPRS_Set_Attach_Timeout 60",
    "GPRS_Set_BER_Samples 10000000",
    "GPRS_Set_BLER_Samples 30000",
    "GPRS_Start_Test_Mode 1023 4",
    "GPRS_Stop_Test_Mode",
    "GPRS_Channel_Coding CS4",
    "Set_MS_RACH_Power Lowest",
    // More forms of the same keywords.
    "` ",
    "Set_MS_Power  7",
    "Set_MS_Power Middle",
    "Set_MS_RACH_Power  0",
    "Set_TxPower_Limits LOW -1.5 1.5",
    "Set_TxPower_Limits NORMAL 0.0 0.0",
    "Set_TxPower_Limits MID -2.5 2.5",
    "System_Type GSM850",
    "Set_IMSI_Attach Allowed",
    "Mobile_Terminated_SMS Confirm",
    "Set_TxMeasure_Mode Average",
    "GPRS_Set_Test_Mode A",
    "GPRS_Channel_Coding CS1",
    "Set_Authentication_Response 0",
};

// Parses a line as the loader does and writes it back.
std::string RoundTrip(const char* line, const StepSyntax** row_out) {
  // Works on a copy because the parser takes a writable pointer. Unlike ReadLine, no leading
  // blanks are skipped, so the line must start with its keyword.
  std::string buffer = line;
  char* end = buffer.data();
  while (*end != '\0' && !IsScriptBlank(*end)) ++end;
  // *row_out is set even for an unknown keyword, so the caller sees nullptr and never a row left
  // over from an earlier call.
  const StepSyntax* row =
      FindStepSyntax(std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data())));
  *row_out = row;
  // Neither marker string is a real step line, so an unknown keyword or a refusal shows up as a
  // plain mismatch in the caller's EXPECT_EQ.
  if (row == nullptr) return "<unknown keyword>";
  ScriptStepParams params;
  if (!ParseStepArgs(*row, end, params)) return "<refused>";
  // FormatStep writes from the parsed params alone, so anything the parser dropped, such as
  // trailing words, is gone from the result.
  return FormatStep(*row, params);
}

using FormatTest = ParserTest;

// Each canonical line must come back unchanged and raise no box. The covered set then requires at
// least one line per table row, so a keyword added to the table with no line in kCanonicalLines
// fails here.
TEST_F(FormatTest, ParseThenFormatGivesTheCanonicalLine) {
  std::set<const StepSyntax*> covered;
  for (const char* line : kCanonicalLines) {
    SCOPED_TRACE(line);
    const StepSyntax* row = nullptr;
    EXPECT_EQ(RoundTrip(line, &row), line);
    // An unknown keyword inserts nullptr, which matches no table row and so cannot hide a missing
    // line.
    covered.insert(row);
  }
  EXPECT_EQ(BoxCount(), 0u);
  for (const StepSyntax& row : StepSyntaxTable()) {
    EXPECT_TRUE(covered.contains(&row)) << "no canonical line for " << row.keyword;
  }
}

// Shows what writing back changes: keyword and word spelling come from the table and ignored words
// vanish. A missing second gain is written out as a copy of the first, 1e1 becomes 10.000000, and
// hex loses its 0x prefix and capitals.
TEST_F(FormatTest, KeywordsAreWrittenWithTheTablesLetters) {
  const StepSyntax* row = nullptr;
  EXPECT_EQ(RoundTrip("RESET", &row), "Reset");
  EXPECT_EQ(RoundTrip("set_ms_power highest 2", &row), "Set_MS_Power Highest");
  EXPECT_EQ(RoundTrip("system_type gsm900", &row), "System_Type GSM900");
  EXPECT_EQ(RoundTrip("Set_RF_Cable_Gain -3.5", &row), "Set_RF_Cable_Gain -3.5 -3.5");
  EXPECT_EQ(RoundTrip("Set_TxTiming_Limit 1e1", &row), "Set_TxTiming_Limit 10.000000");
  EXPECT_EQ(RoundTrip("Wait 5 seconds", &row), "Wait 5");
  EXPECT_EQ(RoundTrip("Set_Authentication_Response 0xBEEF", &row),
            "Set_Authentication_Response beef");
}

// Params with only slot 0 set and the rest at their defaults.
ScriptStepParams Level(int32_t level) {
  ScriptStepParams p;
  p.slots[0] = level;
  return p;
}

// A level in a word's range is written as the word plus an offset, and the offset is left out when
// it is zero. So -302 is Highest (-300) with -2, -250 is Middle (-200) with -50, and -1 is Lowest
// (-100) with 99. Levels such as 0, 7 and 31 get an empty word, hence the two blanks, then the
// number.
TEST_F(FormatTest, PowerLevelWords) {
  struct Case {
    int32_t level;
    const char* line;
  };
  const Case kCases[] = {
      {-300, "Set_MS_Power Highest"},
      {-302, "Set_MS_Power Highest -2"},
      {-297, "Set_MS_Power Highest 3"},
      {-200, "Set_MS_Power Middle"},
      {-250, "Set_MS_Power Middle -50"},
      {-100, "Set_MS_Power Lowest"},
      {-98, "Set_MS_Power Lowest 2"},
      {-1, "Set_MS_Power Lowest 99"},
      {0, "Set_MS_Power  0"},
      {7, "Set_MS_Power  7"},
      {31, "Set_MS_Power  31"},
  };
  const StepSyntax* row = FindStepSyntax("Set_MS_Power");
  ASSERT_NE(row, nullptr);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(FormatStep(*row, Level(c.level)), c.line);
  }
}

// A code the word table lacks is still written, as a plain number. Reloading that line is then
// refused with exactly one box, so the bad code is not lost without a trace. Set_TxPower_Limits
// does the same with range 9.
TEST_F(FormatTest, CodesOutsideTheWordTablesAreWrittenAsNumbers) {
  struct Case {
    const char* keyword;
    int32_t code;
    const char* line;
  };
  const Case kCases[] = {
      {"Set_TxMeasure_Mode", -1, "Set_TxMeasure_Mode -1"},
      {"GPRS_Set_Test_Mode", 3, "GPRS_Set_Test_Mode 3"},
      {"System_Type", 7, "System_Type 7"},
      {"Set_TCH_Mode", INT_MIN, "Set_TCH_Mode -2147483648"},
      {"GPRS_Channel_Coding", 2, "GPRS_Channel_Coding 2"},
      {"Set_IMSI_Attach", -1, "Set_IMSI_Attach -1"},
      {"Mobile_Terminated_SMS", 2, "Mobile_Terminated_SMS 2"},
      {"GPRS_Network", 5, "GPRS_Network 5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keyword);
    const StepSyntax* row = FindStepSyntax(c.keyword);
    ASSERT_NE(row, nullptr);
    const std::string line = FormatStep(*row, Level(c.code));
    EXPECT_EQ(line, c.line);
    // Such a line is refused on loading, with the quantity's message.
    const StepSyntax* again = nullptr;
    // Cleared per case so the one-box count belongs to this line's reload alone.
    ClearBoxes();
    // RoundTrip reads the written line back the way the loader does.
    EXPECT_EQ(RoundTrip(line.c_str(), &again), "<refused>");
    EXPECT_EQ(BoxCount(), 1u);
  }
  ScriptStepParams limits;
  limits.slots[0] = 9;
  limits.SetDouble(2, -1.0);
  limits.SetDouble(4, 1.0);
  EXPECT_EQ(FormatStep(*FindStepSyntax("Set_TxPower_Limits"), limits),
            "Set_TxPower_Limits 9 -1.0 1.0");
}

// Tenths are written with one decimal, INT_MIN included, as -214748364.8. Tx power limits keep one
// decimal unless the value needs more, so -2.26 stays -2.26. Authentication words are lowercase
// hex of the 32-bit pattern, so -2 is fffffffe and 16 is 10.
TEST_F(FormatTest, NumberForms) {
  ScriptStepParams p;
  p.slots[0] = -5;
  p.slots[1] = INT_MIN;
  EXPECT_EQ(FormatStep(*FindStepSyntax("Set_RF_Gen_Level"), p), "Set_RF_Gen_Level -0.5");
  EXPECT_EQ(FormatStep(*FindStepSyntax("Set_Loband_Cable_Gain"), p),
            "Set_Loband_Cable_Gain -0.5 -214748364.8");

  ScriptStepParams limits;
  limits.slots[0] = 1;
  limits.SetDouble(2, -2.26);  // more decimals than one where it needs them (issue 53)
  limits.SetDouble(4, 0.04);
  EXPECT_EQ(FormatStep(*FindStepSyntax("Set_TxPower_Limits"), limits),
            "Set_TxPower_Limits NORMAL -2.26 0.04");

  ScriptStepParams real;
  real.SetDouble(0, 1e-7);  // six decimals would read back as 0 (issue 53)
  EXPECT_EQ(FormatStep(*FindStepSyntax("Set_FER_Limit"), real), "Set_FER_Limit 0.0000001");
  real.SetDouble(0, 1234567.125);
  EXPECT_EQ(FormatStep(*FindStepSyntax("Set_TxFreq_Limit"), real),
            "Set_TxFreq_Limit 1234567.125000");

  ScriptStepParams words;
  words.slots = {0, 0x7fffffff, -2, 16, -1, -1};
  EXPECT_EQ(FormatStep(*FindStepSyntax("Set_Authentication_Challenge"), words),
            "Set_Authentication_Challenge 0 7fffffff fffffffe 10");
}

// A saved limit must read back as the limit that was loaded: six decimals
// (one for Tx power) where they do, else as many as the value needs, never
// an exponent, whatever the locale.
TEST_F(FormatTest, Issue53_SavedRealsReadBackTheSame) {
  // Runs every case twice, in the default locale and then under a decimal comma. If no comma
  // locale can be set, the rest is skipped after the first pass has already run. A saved line must
  // match the expected text where one is given and hold no exponent or comma after the keyword. It
  // must also stay within 254 characters and parse to the same params as the typed line.
  struct Case {
    const char* line;     // as typed
    const char* written;  // as saved
  };
  const Case kCases[] = {
      {"Set_BER1_Limit 0.0000004", "Set_BER1_Limit 0.0000004"},
      {"Set_TxTiming_Limit 0.1234567", "Set_TxTiming_Limit 0.1234567"},
      {"Set_TxFreq_Limit 0.123456", "Set_TxFreq_Limit 0.123456"},
      {"Set_TxFreq_Limit 0.1", "Set_TxFreq_Limit 0.100000"},
      {"Set_TxTiming_Limit 2.5", "Set_TxTiming_Limit 2.500000"},
      {"Set_RMSPhase_Limit 1.0000001", "Set_RMSPhase_Limit 1.0000001"},
      {"Set_PeakPhase_Limit 0.30000000000000004", "Set_PeakPhase_Limit 0.30000000000000004"},
      {"GPRS_Set_BLER_Limit 99.9999999", "GPRS_Set_BLER_Limit 99.9999999"},
      {"Set_FER_Limit 1e-7", "Set_FER_Limit 0.0000001"},
      {"Set_TxFreq_Limit 1e20", "Set_TxFreq_Limit 100000000000000000000.000000"},
      {"Set_TxFreq_Limit 1234567.1234567", "Set_TxFreq_Limit 1234567.1234567"},
      {"Set_TxPower_Limits LOW -1.5 1.5", "Set_TxPower_Limits LOW -1.5 1.5"},
      {"Set_TxPower_Limits HIGH -2.26 0.04", "Set_TxPower_Limits HIGH -2.26 0.04"},
      {"Set_TxPower_Limits MID -0.0000004 1", "Set_TxPower_Limits MID -0.0000004 1.0"},
      {"Set_TxPower_Limits NORMAL -0.05 2", "Set_TxPower_Limits NORMAL -0.05 2.0"},
      // The longest texts a value may take, at the bound of 100 characters.
      {"Set_TxFreq_Limit 1e92", nullptr},
      {"Set_TxPower_Limits NORMAL -1.2345678901234567e-81 1.2345678901234567e-82", nullptr},
  };
  for (const bool comma : {false, true}) {
    std::optional<CommaLocale> locale;
    if (comma) {
      locale.emplace();
      // GTEST_SKIP returns from the whole test, so the final box count is not checked in that
      // case.
      if (!locale->active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
    }
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.line) + (comma ? " (decimal comma)" : ""));
      const StepSyntax* row = nullptr;
      const std::string written = RoundTrip(c.line, &row);
      if (c.written != nullptr) {
        EXPECT_EQ(written, c.written);
      }
      ASSERT_NE(row, nullptr);
      // Cutting off the keyword keeps its own letters out of the e, E and comma check. Each typed
      // line spells its keyword as the table does, so the same length works for both lines.
      const std::string numbers = written.substr(std::strlen(row->keyword));
      EXPECT_EQ(numbers.find_first_of("eE,"), std::string::npos) << written;
      EXPECT_LE(written.size(), 254u);
      // Both lines give the same step, to the bit.
      ScriptStepParams typed, saved;
      std::string first = c.line, second = written;
      // Parsing starts right after the keyword, with the blanks still in front, as the loader
      // does.
      ASSERT_TRUE(ParseStepArgs(*row, first.data() + std::strlen(row->keyword), typed));
      ASSERT_TRUE(ParseStepArgs(*row, second.data() + std::strlen(row->keyword), saved));
      EXPECT_EQ(saved, typed);
    }
  }
  EXPECT_EQ(BoxCount(), 0u);
}

// RealText writes at least the given number of decimals, adds more where an exact read-back needs
// them, and never uses an exponent. For example 4e-7 with six decimals gives 0.0000004, and 0.1 +
// 0.2 keeps all seventeen digits. Every text must read back through from_chars, in full, to the
// very same double.
TEST_F(FormatTest, Issue53_RealTextIsPlainAndReadsBack) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  const Case kCases[] = {
      {0.0, 6, "0.000000"},
      {-0.5, 1, "-0.5"},
      {-0.25, 1, "-0.25"},
      {4e-7, 6, "0.0000004"},
      {-4e-7, 6, "-0.0000004"},
      {1e22, 6, "10000000000000000000000.000000"},
      {0.1 + 0.2, 6, "0.30000000000000004"},
      {1e-300, 6, nullptr},  // reads back, but far longer than a line
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    const std::string text = RealText(c.value, c.decimals);
    if (c.text != nullptr) {
      EXPECT_EQ(text, c.text);
    }
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos);
    double back = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), back);
    EXPECT_TRUE(ec == std::errc() && end == text.data() + text.size());
    EXPECT_EQ(back, c.value);
  }
  // 1e92 fills exactly kMaxRealTextChars and 1e93 is one character longer, the edge where loading
  // starts to refuse reals. Infinity and NaN give an empty text.
  EXPECT_EQ(RealText(1e92, 6).size(), kMaxRealTextChars);
  EXPECT_EQ(RealText(1e93, 6).size(), kMaxRealTextChars + 1);
  EXPECT_EQ(RealText(std::numeric_limits<double>::infinity(), 6), "");
  EXPECT_EQ(RealText(std::nan(""), 6), "");
}

// A text step with no text is still written with the blank after its keyword.
TEST_F(FormatTest, TextStepsWithoutText) {
  const ScriptStepParams none;
  EXPECT_EQ(FormatStep(*FindStepSyntax("Prompt"), none), "Prompt ");
  EXPECT_EQ(FormatStep(*FindStepSyntax("`"), none), "` ");
}

// The locale lives only inside the block, so the written lines are kept in strings and checked
// after it is gone. The skip inside the block returns before any check runs.
TEST_F(FormatTest, CommaLocaleWritesPoints) {
  std::string limit, power, level;
  {
    CommaLocale locale;
    if (!locale.active()) GTEST_SKIP() << "no locale with a decimal comma could be set";
    const StepSyntax* row = nullptr;
    limit = RoundTrip("Set_TxTiming_Limit 2.5", &row);
    power = RoundTrip("Set_TxPower_Limits HIGH -2.0 2.0", &row);
    level = RoundTrip("Set_RF_Gen_Level -80.5", &row);
  }
  EXPECT_EQ(limit, "Set_TxTiming_Limit 2.500000");
  EXPECT_EQ(power, "Set_TxPower_Limits HIGH -2.0 2.0");
  EXPECT_EQ(level, "Set_RF_Gen_Level -80.5");
}

// Default params hold -1 in every slot and no text. Preset puts a used object back to exactly that
// state, text included.
TEST(ScriptStepParams, PresetAndDoubles) {
  ScriptStepParams p;
  for (int32_t slot : p.slots) EXPECT_EQ(slot, -1);
  EXPECT_FALSE(p.text.has_value());
  p.SetDouble(2, -2.0);
  // IEEE 754 -2.0 is 0xC000000000000000: low word first.
  EXPECT_EQ(p.slots[2], 0);
  EXPECT_EQ(p.Word(3), 0xC0000000u);
  EXPECT_EQ(p.Double(2), -2.0);
  p.text = "x";
  p.Preset();
  EXPECT_EQ(p, ScriptStepParams{});
}

}  // namespace
}  // namespace kestrova::testing

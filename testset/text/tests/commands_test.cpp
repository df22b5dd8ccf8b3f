/*
 * Checks the text sets' command formatters and reply parsers without any I/O. Every command line
 * must match byte for byte, also under a process locale with a decimal comma. Parsers must refuse
 * replies that lack fields, bound and check identities, and read each field as expected. The tests
 * also pin the firmware acceptance rule and the mapping of line settings onto the serial port.
 */
#include "commands.h"

#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <string>

#include "ktest/comma_locale.h"
#include "link.h"

namespace cdlib::text {
namespace {

// One expected command line and the call that formats it. The lambda lets the same table run again
// under another locale.
struct LineCase {
  const char* want;
  std::function<std::string()> format;
};

// Generator levels and offsets are given in tenths of a dB(m) and written with two decimals,
// keeping the sign even below one unit. The two authentication lines end in CR LF, and the IMSI
// line splits the digits as 3-2-rest inside quotes.
const LineCase kLines[] = {
    {":US:REMOTEO SERIAL\n", [] { return RemoteSerialLine(); }},
    {":US:RS OFF\n", [] { return RemoteStatusLine(false); }},
    {":TE SYSTEMS\n", [] { return SystemsModeLine(); }},
    {":MEASC OFF\n", [] { return MeasContinuousLine(false); }},
    {":SYS:VE OFF\n", [] { return SystemVerboseLine(false); }},
    {":SYS:TY DCS1800\n", [] { return SystemTypeLine(SystemWord(3)); }},
    {":SYS:VA MULTIDCS\n", [] { return VariantLine(VariantWord(3)); }},
    {":SYS:VA E_GSM900\n", [] { return VariantLine(VariantWord(0)); }},
    {":MODU ON\n", [] { return ModulationLine(true); }},
    {":RFG:F 947067000HZ\n", [] { return GeneratorFrequencyLine(947067000); }},
    {":SYM:CH:C 20\n", [] { return BcchLine(20); }},
    {":SYM:CH:T 975\n", [] { return TchLine(975); }},
    {":SYM:CH:S 7\n", [] { return TimeslotLine(7); }},
    {":SYM:MOB 5\n", [] { return MsPowerLine(5); }},
    {":SYM:TI 63\n", [] { return TimingAdvanceLine(63); }},
    {":SYM:RF -80.50DBM\n", [] { return GeneratorLevelLine(-805); }},
    {":SYM:RF -0.50DBM\n", [] { return GeneratorLevelLine(-5); }},
    {":SYM:RF -135.00DBM\n", [] { return GeneratorLevelLine(-1350); }},
    {":SYM:MOD REGISTRATION\n", [] { return ProtocolModeLine(ProtocolModeWord(0)); }},
    {":SYM:MOD TESTSOUND\n", [] { return ProtocolModeLine(ProtocolModeWord(10)); }},
    {":SYM:SPEECH RBER\n", [] { return SpeechLine(TchModeWord(2)); }},
    {":SYM:SPEECH TALKBACK\n", [] { return SpeechLine(TchModeWord(7)); }},
    {":US:I 1.50DB\n", [] { return InputOffsetLine(15); }},
    {":US:RF -40.00DB\n", [] { return OutputOffsetLine(-400); }},
    {":MEASA:BER1 45500\n", [] { return SamplesLine(RxQuantity::kRxber1, 45500); }},
    {":MEASA:RBER1b 33000\n", [] { return SamplesLine(RxQuantity::kRxrber1b, 33000); }},
    {":MEASA:FE 500\n", [] { return SamplesLine(RxQuantity::kRxfer, 500); }},
    {":MEASA:PHASEP 20\n", [] { return BurstsLine(TxBurstQuantity::kPeakPhase, 20); }},
    {":MEASA:D WORSTCASE\n", [] { return TxMeasModeLine(0); }},
    {":MEASA:D AVERAGE\n", [] { return TxMeasModeLine(2); }},
    {":SYS:BCC 7\n", [] { return BccLine(7); }},
    {":SYS:TCH 5\n", [] { return TchTscLine(5); }},
    {":SYS:CE NOT_BARRED\n", [] { return CellBarredLine(false); }},
    {":SYS:MINR -104DBM\n", [] { return MinLevelLine(6); }},
    {":SYS:RAND2 #H0000ABCD\r\n", [] { return ChallengeLine(2, 0xABCD); }},
    {":SYS:RES #HFFFFFFFF\r\n", [] { return ResponseLine(0xFFFFFFFF); }},
    {":SYS:IMSIA NOT_ALLOWED\n", [] { return ImsiAttachLine(false); }},
    {":SYS:IMSI \"001-01-0123456789\"\n", [] { return ImsiLine("001010123456789"); }},
};

// Shared by both line tests, so the comma locale checks exactly the same table.
void ExpectEveryLine() {
  for (const LineCase& c : kLines) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(c.format(), c.want);
  }
}

TEST(CommandLines, AreExact) { ExpectEveryLine(); }

// A German desktop puts its decimal comma into the process; the set must
// still get "-80.50".
TEST(CommandLines, IgnoreACommaLocale) {
  // Lives for the scope of the test, so every format and parse below runs with a decimal comma in
  // effect.
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma could be made";
  ExpectEveryLine();
  int level = 0;
  // The parsers must still read '.' as the decimal point: "-80.5" becomes -805 tenths.
  EXPECT_EQ(ParseLevel("SYM:R -80.5", &level), TS_OK);
  EXPECT_EQ(level, -805);
  BerResults ber;
  // 0.25 is exact in binary, so an exact compare is sound.
  EXPECT_EQ(ParseBer("SYM:MEA:B 1,0.25,100,1.5,99", &ber), TS_OK);
  EXPECT_EQ(ber.ber1.value, 0.25);
}

// Each reply is one field short or lacks a required mark, and each must be refused with
// TS_ERR_INCORRECT_RESPONSE rather than read partly.
TEST(Parsers, RefuseRepliesWithoutTheirFields) {
  struct Case {
    const char* why;
    std::function<TestSetError()> parse;
  };
  std::string text;
  int number = 0;
  // The captured outputs are never checked; only the returned code matters here.
  const Case kCases[] = {
      {"identity with one comma", [&] { return ParseSerialNumber("Zorvik,R770", &text); }},
      {"firmware without a third comma",
       [&] { FirmwareText f; return ParseFirmware("Zorvik,R770,123", &f); }},
      {"*OPT? with 23 commas",
       [&] { BandOptions o; return ParseOptions(std::string(23, ','), &o); }},
      {"LAC without digits", [&] { return ParseFirstNumber("SYS:LA ", &number); }},
      {"word without a blank", [&] { return ParseWord("TE", &text); }},
      {"word that is empty", [&] { return ParseWord("TE   \r\n", &text); }},
      {"IMSI without quotes", [&] { return ParseQuotedImsi("SYS:IMSI 001-01-234", &text); }},
      {"IMSI without closing quote",
       [&] { return ParseQuotedImsi("SYS:IMSI \"001-01-234", &text); }},
      {"channel without blank", [&] { return ParseIntAfterBlank("SYM:C:C", &number); }},
      {"level without blank", [&] { return ParseLevel("SYM:R", &number); }},
      {"state with four fields",
       [&] { ProtocolStatus s; return ParseProtocolStatus("SYM:P:S 1,3,0,0", &s); }},
      {"classmark without PHASE",
       [&] { Classmark c; return ParseClassmark("SYM:CL 1,4,1,2,E900/1800,A5/1,YES", &c); }},
      {"classmark with six fields",
       [&] { Classmark c; return ParseClassmark("SYM:CL 1,4,1,PHASE2,E900/1800,A5/1", &c); }},
      {"reports with five fields",
       [&] { Reports r; return ParseReports("SYM:RE 1,5,0,40,0", &r); }},
      {"Tx with thirteen fields",
       [&] { TxResults t; return ParseTx("SYM:MEA:T 1,1,2,2,3,2,4,2,P,2,5,2,33", &t); }},
      {"RBER with six fields",
       [&] { RberResults r; return ParseRber("SYM:MEA:R 1,1,100,2,100,3", &r); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.parse(), TS_ERR_INCORRECT_RESPONSE);
  }
}

// Identities are bounded by their records, and an IMSI with anything but
// digits would page a wrong identity.
TEST(Parsers, Issue56_IdentitiesAreBoundedAndChecked) {
  // `max` is the longest identity accepted and `digits_only` refuses anything but digits. A
  // refused reply must leave `identity` empty.
  struct Case {
    const char* reply;
    size_t max;
    bool digits_only;
    TestSetError want;
    const char* identity;
  };
  // The IMEI case drops the dashes and stops at the blank: "35-209900-176148-1 rest" becomes the
  // 15 digits "352099001761481". Sixteen IMSI digits or 21 IMEI digits exceed their bounds.
  const Case kCases[] = {
      {"SYM:IMS 1,001010123456789", 15, true, TS_OK, "001010123456789"},
      {"SYM:IMS 1,0010101234567890", 15, true, TS_ERR_INCORRECT_RESPONSE, ""},
      {"SYM:IMS 1,00101\"0123", 15, true, TS_ERR_INCORRECT_RESPONSE, ""},
      {"SYM:IME 1,35-209900-176148-1 rest", 20, false, TS_OK, "352099001761481"},
      {"SYM:IME 1," "123456789012345678901", 20, false, TS_ERR_INCORRECT_RESPONSE, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    bool valid = false;
    std::string identity;
    EXPECT_EQ(ParseIdentity(c.reply, c.max, c.digits_only, &valid, &identity), c.want);
    EXPECT_EQ(identity, c.identity);
  }
}

TEST(Parsers, ReadTheirFields) {
  FirmwareText fw;
  // The version text starts after the leading blank and ends before ':'. "10.05" gives major 10
  // and minor 5.
  ASSERT_EQ(ParseFirmware("Zorvik,R770,04211234, 10.05 build 7:x", &fw), TS_OK);
  EXPECT_EQ(fw.text, "10.05 build 7");
  EXPECT_EQ(fw.major, 10);
  EXPECT_EQ(fw.minor, 5);
  std::string serial;
  // The serial number is the third comma field, without the line end.
  ASSERT_EQ(ParseSerialNumber("Zorvik,R770,04211234,10.05\n", &serial), TS_OK);
  EXPECT_EQ(serial, "04211234");

  // Builds 25 fields with '1' only in fields 21, 22 and 24.
  std::string line;
  for (int field = 1; field <= 25; ++field) {
    line += (field > 1 ? "," : "") + std::string(field == 21 || field == 22 || field == 24 ? "1" : "0");
  }
  BandOptions options;
  // Field 21 sets gsm900 and field 24 sets pcs1900, while the '1' in field 22 must leave dcs1800
  // at 0.
  ASSERT_EQ(ParseOptions(line, &options), TS_OK);
  EXPECT_EQ(options.gsm900, 1);
  EXPECT_EQ(options.dcs1800, 0) << "field 22 must not count";
  EXPECT_EQ(options.pcs1900, 1);

  LevelRange range;
  ASSERT_EQ(ParseRfPort("RFP TNC_DUPLEX\r\n", &range), TS_OK);
  EXPECT_EQ(range.lowest, -1350);
  EXPECT_EQ(range.highest, -250);
  // An unknown port name still parses, with a highest level of -400.
  ASSERT_EQ(ParseRfPort("RFP SOMETHING", &range), TS_OK);
  EXPECT_EQ(range.highest, -400);

  std::string imsi;
  // Extra blanks before the quote are skipped, and the dashes are dropped from the digits.
  ASSERT_EQ(ParseQuotedImsi("SYS:IMSI  \"001-01-0123456789\"", &imsi), TS_OK);
  EXPECT_EQ(imsi, "001010123456789");

  Classmark cm;
  // "E900/1800" gives bands 6, "A5/1/2/3" gives a5 7, and "YES" gives sms 2.
  ASSERT_EQ(ParseClassmark("SYM:CL 1,4,1,PHASE2,E900/1800,A5/1/2/3,YES\n", &cm), TS_OK);
  EXPECT_EQ(cm.bands, 6);
  EXPECT_EQ(cm.multiband, 1);
  EXPECT_EQ(cm.revision, 2);
  EXPECT_EQ(cm.a5, 7);
  EXPECT_EQ(cm.sms, 2);
  // A second "A5/" inside the list is read as well, putting its 3 at bit 16.
  ASSERT_EQ(ParseClassmark("SYM:CL 1,4,1,PHASE2,E900/1800,A5/1/A5/3,YES", &cm), TS_OK);
  EXPECT_EQ(cm.a5, 1 | (1 << 16)) << "reading goes on after each '/'";
  // A single band, "none" for A5 and "NO" give zero bands, no multiband, a5 0 and sms 1.
  ASSERT_EQ(ParseClassmark("SYM:CL 1,4,0,PHASE1,GSM900,none,NO", &cm), TS_OK);
  EXPECT_EQ(cm.bands, 0);
  EXPECT_EQ(cm.multiband, 0);
  EXPECT_EQ(cm.a5, 0);
  EXPECT_EQ(cm.sms, 1);

  ProtocolStatus st;
  // The second and third fields are the state and the sub-state.
  ASSERT_EQ(ParseProtocolStatus("SYM:P:S 1,7,14,0,0", &st), TS_OK);
  EXPECT_EQ(st.state, 7);
  EXPECT_EQ(st.sub_state, 14);

  bool present = false;
  uint32_t response = 0;
  // The response is the hexadecimal number after "#H".
  ASSERT_EQ(ParseAuthResponse("SYM:A 1,#H1234ABCD", &present, &response), TS_OK);
  EXPECT_TRUE(present);
  EXPECT_EQ(response, 0x1234ABCDu);

  TxResults tx;
  // Fields come in value/status pairs, with the profile given as PASS plus its status.
  ASSERT_EQ(ParseTx("SYM:MEA:T 1,1,25.0,2,6.5,1,1.8,0,PASS,2,0.25,2,33.1,3", &tx), TS_OK);
  EXPECT_EQ(tx.freq.status, 2);
  EXPECT_EQ(tx.peak_phase.status, 1);
  EXPECT_EQ(tx.rms_phase.status, 0);
  EXPECT_EQ(tx.profile_pass, 1);
  EXPECT_EQ(tx.power.value, 33.1);
  // The reply's power status code 3 is reported as status 1.
  EXPECT_EQ(tx.power.status, 1) << "power code 3 is still in progress";
}

// The test name speaks of moving away from zero, but the cases show digits beyond the tenth being
// dropped: "-80.57" reads as -805.
TEST(Parsers, LevelReadBackMovesTheTenthAwayFromZero) {
  struct Case {
    const char* reply;
    int want;
  };
  const Case kCases[] = {{"SYM:R -80.5", -805}, {"SYM:R -80", -800}, {"SYM:R 3.2", 32},
                         {"SYM:R -80.57", -805}, {"SYM:R x", 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reply);
    // Preset to 1 so the 0 from "x" proves the parser wrote it. A non-number still returns TS_OK.
    int level = 1;
    EXPECT_EQ(ParseLevel(c.reply, &level), TS_OK);
    EXPECT_EQ(level, c.want);
  }
}

// Accepted when major is 10 or more, or major 8 with minor 10 to 99. So 8.9, 9.50 and 7.99 are
// refused.
TEST(Firmware, AcceptsTenAndAboveAndEightTenToEightNinetyNine) {
  struct Case {
    int major, minor;
    bool want;
  };
  const Case kCases[] = {{10, 0, true}, {8, 10, true}, {8, 99, true}, {8, 9, false},
                         {9, 50, false}, {7, 99, false}, {11, 0, true}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    EXPECT_EQ(FirmwareAccepted(c.major, c.minor), c.want);
  }
}

// `found` stands for the port's present settings, which are used where an index is unknown.
TEST(LineSettings, MapToTheSerialPort) {
  using kplatform::Parity;
  using kplatform::StopBits;
  kplatform::SerialSettings found;
  found.baud = 1200;
  found.parity = Parity::kOdd;
  found.stop_bits = StopBits::kTwo;
  // These indexes map to 14400 baud, mark parity, 7 data bits, 1.5 stop bits and XON/XOFF.
  const auto s = TextSerialSettings({3, 3, false, 1}, found);
  EXPECT_EQ(s.baud, 14400u);
  EXPECT_EQ(s.parity, Parity::kMark);
  EXPECT_EQ(s.data_bits, 7);
  EXPECT_EQ(s.stop_bits, StopBits::kOnePointFive);
  EXPECT_TRUE(s.xon_xoff);
  // Out-of-range indexes keep the found port's baud, parity and stop bits.
  const auto kept = TextSerialSettings({9, 7, true, 5}, found);
  EXPECT_EQ(kept.baud, 1200u) << "an unknown rate leaves the port's";
  EXPECT_EQ(kept.parity, Parity::kOdd);
  EXPECT_EQ(kept.stop_bits, StopBits::kTwo);
  // Parity index 4 gives space parity.
  EXPECT_EQ(TextSerialSettings({4, 4, true, 0}, found).parity, Parity::kSpace);
}

}  // namespace
}  // namespace cdlib::text

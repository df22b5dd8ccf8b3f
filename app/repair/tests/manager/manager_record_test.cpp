/*
 * Checks the manager record format in both directions: EncodeUnit must reproduce a whole unit byte
 * for byte, and AppendField and ReadField must escape and read back single fields. Long fields
 * must be cut to kMgrMaxFieldBytes, and FormatStamp and ParseStamp must match under a fixed time
 * zone. ReadRecord must walk an encoded unit one record at a time and refuse cut input without
 * moving its position. Tests that use stamps pin the zone first, since stamps are written in local
 * time.
 */
#include "repair/manager/manager_record.h"

#include <gtest/gtest.h>

#include <string>

#include "authoring/steps/step_id.h"
#include "repair/tests/test_support.h"
#include "cdlib.h"

namespace kestrova {
namespace {

using testing::FullUnit;
using testing::ScopedTimeZone;

// Byte names, so that expected records read like the format.
#define E "\x1b"
// Each record is a name followed by ESC-led fields and closed by S; the whole unit closes with
// "END", S and an EOT byte.
#define S "\x16"

// The extra zeroed byte keeps the result NUL-terminated even when the text fills all
// CDLIB_ERROR_TEXT_BYTES.
std::string ErrorText(int code) {
  char text[CDLIB_ERROR_TEXT_BYTES + 1] = {};
  GetErrorString(code, text);
  return text;
}

TEST(ManagerRecord, EncodesAWholeUnitByteForByte) {
  // The stamps in want are UTC renderings of FullUnit's times; any other zone would change them.
  ScopedTimeZone utc("UTC");
  // The failed TXPWR record carries the library's text for this code, so that field is built at
  // run time rather than spelled out.
  const std::string err30 = ErrorText(30);
  const std::string want =
      "DATALOG" E "351234567890123" E "P" E "Repaired/Passed" E "0503070904.05" E
      "0503070905.10" E "600" E "jo" E "Maker" E "T1" E "1" E "n" E S
      "INFO" E "Ann" E "1 Road" E "555" E "no audio" E "receipt" E "0501" E "J7" E "02/03/05" E
      "Y" E "WR" E "CR" E "CC" E "351234567890123" E "M9" E "01/01/05" E "u1" E "u2" E "u3" E
      "u4" S
      "TESTRUN" E "F" E "0503070904.05" E "7" E "1" E "jo" E "GSM 1800" E "R760/70" E
      "123456/789" E "auto.scr" S
      "TEST" E "SYSTYPE" E E E "0" E "GSM 1800" S
      "TEST" E "HEADER" E E E "0" E "Co" E "Street" E "0123" S
      "TEST" E "REGISTER" E "P" E E "0" E "131332" E "3" E "A5/1/3" E "VALID" E "42" E
      "35-1234" E "001-01-123" E "Maker (T1)" S
      "TEST" E "GPRS_REGISTER" E "P" E E "0" E "131332" E "3" E "A5/1/3" E "VALID" E "42" E
      "35-1234" E "001-01-123" E "Maker (T1)" E "GEA/1" E "84148737" E "117835779" E "9" S
      "TEST" E "FREQ" E "P" E E "0" E "12.5 " E "-90.0" E "90.0" E "Hz" E "62" E "3" E "1" E
      "-80.5" E "5" E E S
      "TEST" E "BER1" E "P" E E "0" E "0.500 " E E "2.440" E "%" E "0" E "0" E "0" E "0.0" E
      "0" E "100" E S
      "TEST" E "RXLEV" E "P" E E "0" E "5 " E "3" E "63" E E "0" E "0" E "0" E "0.0" E "0" E E S
      "TEST" E "RFOFFSET" E E E "0" E "99999" E "-15" E "20" E "dBm" E E E E E E E S
      "TEST" E "TXPWR" E "F" E + err30 + E "30" E E "5.0" E "33.0" E "dBm" E "0" E "0" E "0" E
      "0.0" E "0" E E S
      "TEST" E "SUMMARY" E E E "0" S
      "REPAIR" E "CODE" E "0" E "Mechanical" E "MECH" E "K1" E "Keypad" E "R2" E "Value 12" S
      "REPAIR" E "CODE" E "1" E "Sub" E "SB" E "S1" E "Dome" S
      "REPAIR" E "PART" E "0" E "Mechanical" E "MECH" E "P1" E "M1" E "U1" E "KEY" E "Keypad" E
      "2.50" S
      "END" S "\x04";
  const std::string got = EncodeUnit(FullUnit());
  EXPECT_EQ(got, want);
  // On a mismatch, the first differing record is easier to read than two
  // kilobytes.
  if (got != want) {
    // i stops at the first differing byte, or at the shorter length; the excerpt starts up to 20
    // bytes earlier for context.
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    ADD_FAILURE() << "first difference at byte " << i << ": got \""
                  << got.substr(i > 20 ? i - 20 : 0, 60) << "\"";
  }
}

TEST(ManagerRecord, EscapesControlBytesAndReadsThemBack) {
  struct Case {
    const char* why;
    std::string text;
    std::string encoded;  // after the field's ESC
  };
  // SUB prefixes ESC, DC1, SYN and SUB itself. EOT becomes a bare DC1, which is why a literal DC1
  // needs its own SUB to stay distinct.
  const Case kCases[] = {
      {"plain", "abc", "abc"},
      {"ESC", "a\x1b" "b", "a\x1a\x1b" "b"},
      {"EOT", "a\x04" "b", "a\x11" "b"},
      {"DC1", "a\x11" "b", "a\x1a\x11" "b"},
      {"SYN", "\x16", "\x1a\x16"},
      {"SUB", "\x1a", "\x1a\x1a"},
      {"ACK and NAK pass", "\x06\x15", "\x06\x15"},
      {"empty", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string out;
    AppendField(&out, c.text);
    EXPECT_EQ(out, std::string(E) + c.encoded);
    // The appended S ends the field. pos starts at 1 to skip the field's ESC, and after the read
    // it must sit on that S, at out.size() - 1.
    out += S;
    size_t pos = 1;
    char sep = 'x';
    EXPECT_EQ(ReadField(out, &pos, &sep), c.text);
    EXPECT_EQ(sep, '\x16');
    EXPECT_EQ(pos, out.size() - 1);
  }
}

TEST(ManagerRecord, ReadFieldStopsAtEachSeparator) {
  // Each of these bytes ends a field. The position stops on the separator rather than past it, so
  // the caller sees which one it was.
  for (char sep : {'\0', '\x04', '\x16', '\x1b'}) {
    SCOPED_TRACE(static_cast<int>(sep));
    std::string in = "ab";
    in.push_back(sep);
    in += "cd";
    size_t pos = 0;
    char got = 'x';
    EXPECT_EQ(ReadField(in, &pos, &got), "ab");
    EXPECT_EQ(got, sep);
    EXPECT_EQ(pos, 2u);
  }
  // With no separator the read runs to the end and reports '\0' as the separator.
  size_t pos = 0;
  char got = 'x';
  EXPECT_EQ(ReadField("tail", &pos, &got), "tail");
  EXPECT_EQ(got, '\0');
}

// Issue 30: a long field is cut before a whole character, never inside a
// SUB pair, and never passes 255 bytes.
TEST(ManagerRecord, Issue30_LongFieldIsCutBeforeAWholeCharacter) {
  struct Case {
    const char* why;
    std::string text;
    size_t want_bytes;
  };
  // Sizes include the leading ESC. With 253 x's, the ESC pair would make 256 bytes, so the field
  // stops at 254 and the 'y' is lost too. With 200 ESCs, 127 pairs fit: 1 + 254 = 255.
  const Case kCases[] = {
      {"plain text cut at 254 characters", std::string(300, 'x'), 255},
      {"pair that would straddle the end dropped", std::string(253, 'x') + "\x1b" "y", 254},
      {"pairs only", std::string(200, '\x1b'), 255},
      {"fits exactly", std::string(252, 'x') + "\x1b", 255},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string out;
    AppendField(&out, c.text);
    EXPECT_EQ(out.size(), c.want_bytes);
    EXPECT_LE(out.size(), kMgrMaxFieldBytes);
    size_t pos = 1;
    char sep = 0;
    const std::string back = ReadField(out, &pos, &sep);
    EXPECT_EQ(back, c.text.substr(0, back.size())) << "read back a prefix of the text";
    EXPECT_NE(out.back(), '\x1a') << "a SUB pair was split";
  }
}

TEST(ManagerRecord, StampsUnderAFixedTimeZone) {
  ScopedTimeZone utc("UTC");
  // The layout is two-digit year, month, day, hour and minute, then a point and seconds.
  EXPECT_EQ(FormatStamp(1110186245), "0503070904.05");
  struct Case {
    const char* stamp;
    int64_t want;
  };
  // Years 00 and 69 read as 2000s and 99 as 1999. 3155759999 exceeds 2147483647, so parsing must
  // not go through 32-bit seconds. Short, misseparated or non-digit stamps give 0.
  const Case kCases[] = {
      {"0003150830.00", 953109000},  // 2000-03-15 08:30:00
      {"9912311200.00", 946641600},  // 1999-12-31 12:00:00
      {"6912312359.59", 3155759999},  // 2069: past 32-bit seconds
      {"", 0},
      {"05030709", 0},
      {"0503070904x05", 0},
      {"05030709a4.05", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(ParseStamp(c.stamp), c.want);
  }
  EXPECT_EQ(ParseStamp(FormatStamp(3155759999)), 3155759999);
}

// Issue 30: a stamp reads back with the summer-time state of its own date,
// whatever the season of the reading.
TEST(ManagerRecord, Issue30_StampReadsBackAcrossSummerTime) {
  // The same 08:30 wall time gives 08:30 UTC in January but 07:30 UTC in July, one hour earlier.
  ScopedTimeZone london("Europe/London");
  struct Case {
    const char* stamp;
    int64_t want;
  };
  const Case kCases[] = {
      {"2401150830.00", 1705307400},  // winter, GMT
      {"2407150830.00", 1721028600},  // summer, BST
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(ParseStamp(c.stamp), c.want);
    EXPECT_EQ(FormatStamp(c.want), c.stamp);
  }
}

// Every record kind of a unit reads back with its field table's length.
TEST(ManagerRecord, UnitReadsBackRecordByRecord) {
  ScopedTimeZone utc("UTC");
  const std::string unit = EncodeUnit(FullUnit());
  struct Want {
    const char* name;
    const char* first;
    size_t fields;
  };
  // Counts exclude the record name but include a trailing empty field. DATALOG has 11 values plus
  // the empty field before its S, making 12.
  const Want kWant[] = {
      {"DATALOG", "351234567890123", 12}, {"INFO", "Ann", 19},
      {"TESTRUN", "F", 9},                {"TEST", "SYSTYPE", 5},
      {"TEST", "HEADER", 7},              {"TEST", "REGISTER", 12},
      {"TEST", "GPRS_REGISTER", 16},      {"TEST", "FREQ", 15},
      {"TEST", "BER1", 15},               {"TEST", "RXLEV", 15},
      {"TEST", "RFOFFSET", 15},           {"TEST", "TXPWR", 15},
      {"TEST", "SUMMARY", 4},             {"REPAIR", "CODE", 8},
      {"REPAIR", "CODE", 6},              {"REPAIR", "PART", 10},
      {"END", nullptr, 0},
  };
  size_t pos = 0;
  for (const Want& w : kWant) {
    SCOPED_TRACE(std::string(w.name) + " " + (w.first ? w.first : ""));
    ManagerRecord r;
    // pos carries on from each record to the next, so the order of kWant must match the unit.
    ASSERT_TRUE(ReadRecord(unit, &pos, &r));
    EXPECT_EQ(r.name, w.name);
    EXPECT_EQ(r.fields.size(), w.fields);
    if (w.first) {
      ASSERT_FALSE(r.fields.empty());
      EXPECT_EQ(r.fields[0], w.first);
    }
  }
  ManagerRecord r;
  // Only the EOT remains, which is no record, and pos is left on it.
  EXPECT_FALSE(ReadRecord(unit, &pos, &r));  // the EOT
  EXPECT_EQ(pos, unit.size() - 1);
}

TEST(ManagerRecord, CutOrEmptyRecordsDoNotRead) {
  // Each input is empty, lacks a record name, or stops before its S. A failed read must leave pos
  // at 0.
  const std::string kBad[] = {"", "\x04", "DATALOG\x1b" "123", "DATALOG\x1b" "123\x04",
                              "\x16"};
  for (const std::string& in : kBad) {
    SCOPED_TRACE(in);
    size_t pos = 0;
    ManagerRecord r;
    EXPECT_FALSE(ReadRecord(in, &pos, &r));
    EXPECT_EQ(pos, 0u);
  }
}

TEST(ManagerRecord, ResultWithoutARowIsNotWritten) {
  RunRecord run;
  ResultRecord r;
  // The field table has no row for this kind, so nothing at all may be written, not even a record
  // name.
  r.kind = 9999;
  std::string out;
  WriteTestRecord(&out, run, r);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace kestrova

/*
 * Exercises the catalogue's value codecs: each ValueType's get, set, format, parse and clamp. Some
 * cases use handmade types over one shared eight-byte body; others use descriptors looked up by
 * message and value name. EdgeCases drives a table. Each case resets the catalogue, zeroes the
 * shared body and selects GSM or DCS1800 through the SystemType value. It then writes its bytes at
 * the descriptor's position, runs one operation under a StatusCapture, and checks the result, the
 * stored bytes and the exact status lines. The remaining tests round-trip values through their
 * text, check that ReportError ignores an empty text, and check that a bound write action runs on
 * set.
 */
#include "codecs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary.h"
#include "status_capture.h"

namespace headdiag {
namespace {

using Bytes = std::vector<uint8_t>;

// Looks a descriptor up by message name and value name. When either lookup fails, it records a
// non-fatal failure naming message.value and returns null instead of stopping the test.
const ValueDescriptor* Value(const char* message, const char* value) {
  const DictionaryNode* node = FindValue(FindMessage(message), value);
  EXPECT_NE(node, nullptr) << message << "." << value;
  return node ? node->value : nullptr;
}

// Types that the catalogue does not have in this exact form, over one body.
uint8_t gBody[8];
// Every handmade descriptor below points at this record, so all of them read and write gBody,
// which the case loop zeroes before each case.
MessageRecord gRecord = {8, 0, 'Z', 'Y', gBody, 8, nullptr, 8};

// Each name table closes with an empty-name entry, and the count given with it matches the named
// entries ahead of that one: two for kTwoFour, none for kEmptyTable. The empty table leaves the
// sparse clamp nothing to pick, which the case expecting "don't know what to return" relies on.
constexpr NameEntry kTwoFour[] = {{"two", 2}, {"four", 4}, {"", 0}};
constexpr NameTable kTwoFourTable = {"TwoFour", kTwoFour, 2};
constexpr NameEntry kNothing[] = {{"", 0}};
constexpr NameTable kEmptyTable = {"Empty", kNothing, 0};

// Packed varies only the range and the clamp; the stored form, unsigned formatting and number
// parsing are shared. So cases on kShort, kWord and kSmall differ only in how out-of-range numbers
// are brought in.
ValueType Packed(int32_t lo, int32_t hi, ClampMethod clamp) {
  return {lo, hi, 0, 16, 4, 2, 10, 5, 0, 0, nullptr, nullptr, clamp, GetPacked, SetPacked,
          FormatUnsigned, ParseNumber, NoMethod, NoMethod, nullptr};
}
// kShort reads FF FF as -1 and stores -2 as FF FE, high byte first, while kWord reads the same FF
// FF as 65535. kSmall stores 5 as 3 and reads a stored 9 as 3, so clamping applies on write and on
// read.
const ValueType kShort = Packed(-32768, 32767, ClampShort);
const ValueType kWord = Packed(0, 65535, ClampInt);
const ValueType kSmall = Packed(0, 3, ClampInt);
// The 10 in place of 16 makes each byte hold one decimal digit: 234 is stored as 02 03 04 over
// three bytes, and 09 09 reads as 99.
const ValueType kDecimalDigits = {0, 999, 0, 10, 4, 1, 10, 3, 0, 0, nullptr, nullptr, ClampInt,
                                  GetPacked, SetPacked, FormatUnsigned, ParseNumber, NoMethod,
                                  NoMethod, nullptr};
// kMillis shows as six digits with a point before the last three and a " s" suffix: 1000, stored
// as 00 00 03 E8, formats as "001.000 s". Parsing reads at most six digits, so "1234567" gives
// 123456, and skips the point, so "001.500" gives 1500.
const ValueType kMillis = {0, 999999, 0, 16, 4, 2, 10, 6, 0, 3, nullptr, " s", ClampInt,
                           GetPacked, SetPacked, FormatUnsigned, ParseNumber, NoMethod, NoMethod,
                           nullptr};
// Sparse allows 2..4 but its table names only 2 and 4, so ClampSparseEnum must choose. 4 stays and
// 3 steps up to 4; 5, one above the last, wraps to 2, and 1, one below the first, wraps to 4.
// Further out, 0 and 100 take the nearest name, 2 and 4.
ValueType Sparse(const NameTable* names) {
  return {2, 4, 0, 16, 4, 2, 10, 0, 0, 0, nullptr, nullptr, ClampSparseEnum, GetPacked,
          SetPacked, FormatEnum, ParseEnum, NoMethod, NoMethod, names};
}
const ValueType kSparse = Sparse(&kTwoFourTable);
const ValueType kSparseEmpty = Sparse(&kEmptyTable);
// With no clamp method and a 0..0 range, a stored 3 reaches FormatEnum unchanged; the case expects
// a name back together with an "Invalid enum value" report.
const ValueType kUnclamped = {0, 0, 0, 16, 4, 2, 10, 0, 0, 0, nullptr, nullptr, nullptr,
                              GetPacked, SetPacked, FormatEnum, ParseEnum, NoMethod, NoMethod,
                              &kTwoFourTable};

// All values start at byte 0 of gBody. The last field is how many bytes the value spans, as the
// cases show with kDigits3 over three bytes and kDigits2 over two.
const ValueDescriptor kShortAt0 = {&gRecord, &kShort, WriteAction::kNone, 0, 2};
const ValueDescriptor kWordAt0 = {&gRecord, &kWord, WriteAction::kNone, 0, 2};
const ValueDescriptor kSmallAt0 = {&gRecord, &kSmall, WriteAction::kNone, 0, 1};
const ValueDescriptor kDigits3 = {&gRecord, &kDecimalDigits, WriteAction::kNone, 0, 3};
const ValueDescriptor kDigits2 = {&gRecord, &kDecimalDigits, WriteAction::kNone, 0, 2};
const ValueDescriptor kMillisAt0 = {&gRecord, &kMillis, WriteAction::kNone, 0, 4};
const ValueDescriptor kSparseAt0 = {&gRecord, &kSparse, WriteAction::kNone, 0, 1};
const ValueDescriptor kSparseEmptyAt0 = {&gRecord, &kSparseEmpty, WriteAction::kNone, 0, 1};
const ValueDescriptor kUnclampedAt0 = {&gRecord, &kUnclamped, WriteAction::kNone, 0, 1};

enum class Op { kGet, kSet, kFormat, kParse, kClamp };

// Only the fields that the case's op reads matter; the rest are left 0, empty or "". The reports
// field lists every status line the operation must write, so an empty list demands silence.
struct Case {
  const char* why;
  const ValueDescriptor* value;
  bool dcs1800;
  Bytes body;  // stored from the value's first byte before the operation
  Op op;
  int32_t number;    // kSet, kClamp: the input
  const char* text;  // kParse: the input
  int32_t want;      // kGet, kParse, kClamp
  const char* want_text;  // kFormat
  Bytes want_body;   // kSet (and kParse of digits): from the first byte
  std::vector<std::string> reports;
};

// Enum names are formatted space-padded to kEnumTextWidth, so expected texts are built the same
// way; the padded text itself does not parse back as a name.
std::string Padded(const char* name) {
  std::string s = name;
  s.resize(kEnumTextWidth, ' ');
  return s;
}

// Stores 1 for DCS1800 or 0 for GSM through the SystemType value's own set method. The mobile
// power and power class cases give different results for the two settings.
void SetSystemType(bool dcs1800) {
  const ValueDescriptor* v = Value("SystemType", "value");
  v->type->set(*v, dcs1800 ? 1 : 0);
}

TEST(Codecs, EdgeCases) {
  const std::string baud_text = Padded("2400");
  const std::string test_name = Padded("TEST");
  const std::string star = Padded("*");
  const std::string gsm_class4 = Padded("Class 4, 2W, 33dBm");
  const std::string dcs_class2 = Padded("Class 2, 0.25W, 24dBm");
  // DSPpwr's FB 2E is 0xFB2E, which as a signed 16-bit number is -1234 and shows with two places
  // as "-012.34 dBa". Its 00 05 shows as " 000.05 dBa", with a space holding the sign. Setting
  // Stat4 in a body of EF gives FF by turning on bit 0x10 alone; clearing Stat6 in FF gives BF by
  // turning off bit 0x40. Parsing "12 3" as digit pairs stores 0x12, then stops with "Invalid
  // digit".
  const Case kCases[] = {
      {"FF FF read as a short", &kShortAt0, false, {0xFF, 0xFF}, Op::kGet, 0, "", -1, "", {}, {}},
      {"FF FF read as 0..65535", &kWordAt0, false, {0xFF, 0xFF}, Op::kGet, 0, "", 65535, "", {},
       {}},
      {"234 into three decimal-digit bytes", &kDigits3, false, {0, 0, 0}, Op::kSet, 234, "", 0,
       "", {0x02, 0x03, 0x04}, {}},
      {"09 09 read as decimal digits", &kDigits2, false, {9, 9}, Op::kGet, 0, "", 99, "", {}, {}},
      {"5 written into 0..3", &kSmallAt0, false, {0}, Op::kSet, 5, "", 0, "", {3}, {}},
      {"a stored 9 reads as the maximum 3", &kSmallAt0, false, {9}, Op::kGet, 0, "", 3, "", {},
       {}},
      {"a negative short in two's complement", &kShortAt0, false, {0, 0}, Op::kSet, -2, "", 0, "",
       {0xFF, 0xFE}, {}},
      {"sparse: a name stays", &kSparseAt0, false, {}, Op::kClamp, 4, "", 4, "", {}, {}},
      {"sparse: one above 2 steps to 4", &kSparseAt0, false, {}, Op::kClamp, 3, "", 4, "", {}, {}},
      {"sparse: one above the last wraps", &kSparseAt0, false, {}, Op::kClamp, 5, "", 2, "", {},
       {}},
      {"sparse: one below the first wraps", &kSparseAt0, false, {}, Op::kClamp, 1, "", 4, "", {},
       {}},
      {"sparse: 0 takes the nearest", &kSparseAt0, false, {}, Op::kClamp, 0, "", 2, "", {}, {}},
      {"sparse: 100 takes the nearest", &kSparseAt0, false, {}, Op::kClamp, 100, "", 4, "", {},
       {}},
      {"sparse: an empty table", &kSparseEmptyAt0, false, {}, Op::kClamp, 7, "", 0, "", {},
       {"sparse_enum_limit: don't know what to return"}},
      {"baud 4801 steps to 9600", Value("Settings", "BaudRate"), false, {}, Op::kClamp, 4801, "",
       9600, "", {}, {}},
      {"baud 4799 steps back to 2400", Value("Settings", "BaudRate"), false, {}, Op::kClamp, 4799,
       "", 2400, "", {}, {}},
      {"ParseNumber of the display form", &kMillisAt0, false, {}, Op::kParse, 0, "001.500", 1500,
       "", {}, {}},
      {"ParseNumber of 12", &kMillisAt0, false, {}, Op::kParse, 0, "12", 12, "", {}, {}},
      {"ParseNumber: a point is skipped", &kMillisAt0, false, {}, Op::kParse, 0, "1.5", 15, "", {},
       {}},
      {"ParseNumber: a letter is a digit", &kMillisAt0, false, {}, Op::kParse, 0, "1x", 43, "", {},
       {}},
      {"ParseNumber: a bad character", &kMillisAt0, false, {}, Op::kParse, 0, "1?", 1, "", {},
       {"Invalid digit"}},
      {"ParseNumber: a minus anywhere", &kMillisAt0, false, {}, Op::kParse, 0, "1-2", -12, "", {},
       {}},
      {"ParseNumber: at most width digits", &kMillisAt0, false, {}, Op::kParse, 0, "1234567",
       123456, "", {}, {}},
      {"ParseNumber skips the prefix", Value("AccessCntrl", "value"), false, {}, Op::kParse, 0,
       "$12aB", 0x12AB, "", {}, {}},
      {"milliseconds with the point", &kMillisAt0, false, {0, 0, 0x03, 0xE8}, Op::kFormat, 0, "",
       0, "001.000 s", {}, {}},
      {"hexadecimal with its prefix", Value("AccessCntrl", "value"), false, {0x12, 0x34},
       Op::kFormat, 0, "", 0, "$1234", {}, {}},
      {"a signed number", Value("TxMeasIn", "DSPpwr"), false, {0xFB, 0x2E}, Op::kFormat, 0, "", 0,
       "-012.34 dBa", {}, {}},
      {"a positive signed number", Value("TxMeasIn", "DSPpwr"), false, {0x00, 0x05}, Op::kFormat,
       0, "", 0, " 000.05 dBa", {}, {}},
      {"an offset is added when stored", Value("MobInitSysCon", "Min"), false, {}, Op::kSet, -100,
       "", 0, "", {11}, {}},
      {"an offset is taken off when shown", Value("MobInitSysCon", "Min"), false, {11},
       Op::kFormat, 0, "", 0, "-100 dBm", {}, {}},
      {"a name padded to 79", Value("Settings", "BaudRate"), false, {0, 0, 0x09, 0x60},
       Op::kFormat, 0, "", 0, baud_text.c_str(), {}, {}},
      {"a stored value above the names reads as the last", Value("ConverseMode", "value"), false,
       {7}, Op::kFormat, 0, "", 0, test_name.c_str(), {}, {}},
      {"a sparse value between names reads as the nearest", Value("DTMFKey", "value"), false,
       {40}, Op::kFormat, 0, "", 0, star.c_str(), {}, {}},
      {"a value no name has", &kUnclampedAt0, false, {3}, Op::kFormat, 0, "", 0, "two", {},
       {"Invalid enum value"}},
      {"a name without regard to case", Value("ConverseMode", "value"), false, {}, Op::kParse, 0,
       "talkBACK", 1, "", {}, {}},
      {"the padded form does not parse", Value("Settings", "BaudRate"), false, {}, Op::kParse, 0,
       baud_text.c_str(), 2400, "", {}, {"Invalid enum value"}},
      {"an unknown name", Value("ConverseMode", "value"), false, {}, Op::kParse, 0, "LOUD", 0, "",
       {}, {"Invalid enum value"}},
      {"a flag reads its bits", Value("TxMeasIn", "Stat4"), false, {0xEF}, Op::kGet, 0, "", 0, "",
       {}, {}},
      {"a flag is set in place", Value("TxMeasIn", "Stat4"), false, {0xEF}, Op::kSet, 1, "", 0, "",
       {0xFF}, {}},
      {"a flag is cleared in place", Value("TxMeasIn", "Stat6"), false, {0xFF}, Op::kSet, 0, "", 0,
       "", {0xBF}, {}},
      {"GSM level 20 is out of range", Value("MobOrderedPwr", "value"), false, {20}, Op::kFormat, 0,
       "", 0, "25 dBm", {}, {"Bad mobile power enum setting"}},
      {"GSM level 5", Value("MobOrderedPwr", "value"), false, {5}, Op::kFormat, 0, "", 0, "33 dBm",
       {}, {}},
      {"GSM level 19 keeps two places", Value("MobOrderedPwr", "value"), false, {19}, Op::kFormat,
       0, "", 0, " 5 dBm", {}, {}},
      {"GSM 33 dBm", Value("MobOrderedPwr", "value"), false, {}, Op::kParse, 0, "33", 5, "", {},
       {}},
      {"GSM 4 dBm is too low", Value("MobOrderedPwr", "value"), false, {}, Op::kParse, 0, "4", 9,
       "", {}, {"Bad mobile power enum setting"}},
      {"GSM clamps to 19", Value("MobOrderedPwr", "value"), false, {}, Op::kClamp, 25, "", 19, "",
       {}, {}},
      {"DCS 36 dBm", Value("MobOrderedPwr", "value"), true, {}, Op::kParse, 0, "36", 29, "", {},
       {}},
      {"DCS 30 dBm", Value("MobOrderedPwr", "value"), true, {}, Op::kParse, 0, "30 dBm", 0, "", {},
       {}},
      {"DCS 31 dBm falls between", Value("MobOrderedPwr", "value"), true, {}, Op::kParse, 0, "31",
       3, "", {}, {"Bad mobile power enum setting"}},
      {"DCS level 29", Value("MobOrderedPwr", "value"), true, {29}, Op::kFormat, 0, "", 0,
       "36 dBm", {}, {}},
      {"DCS level 20 is out of range", Value("MobOrderedPwr", "value"), true, {20}, Op::kFormat, 0,
       "", 0, "24 dBm", {}, {"Bad mobile power enum setting"}},
      {"DCS 16..21 clamp to 15", Value("MobOrderedPwr", "value"), true, {}, Op::kClamp, 21, "", 15,
       "", {}, {}},
      {"DCS 22..28 clamp to 29", Value("MobOrderedPwr", "value"), true, {}, Op::kClamp, 22, "", 29,
       "", {}, {}},
      {"DCS outside 0..31 is masked", Value("MobOrderedPwr", "value"), true, {}, Op::kClamp, 40, "",
       8, "", {}, {}},
      {"GSM power class names", Value("MobClassmark", "Pwr"), false, {3}, Op::kFormat, 0, "", 0,
       gsm_class4.c_str(), {}, {}},
      {"DCS power class names", Value("MobClassmark", "Pwr"), true, {1}, Op::kFormat, 0, "", 0,
       dcs_class2.c_str(), {}, {}},
      {"DCS power class clamps to 2", Value("MobClassmark", "Pwr"), true, {}, Op::kClamp, 4, "", 2,
       "", {}, {}},
      {"GSM power class parses by GSM names", Value("MobClassmark", "Pwr"), false, {}, Op::kParse,
       0, "class 5, 0.8w, 29dbm", 4, "", {}, {}},
      {"hex bytes", Value("AuthRandom", "value"), false, {0x12, 0xAB, 0x0F}, Op::kFormat, 0, "", 0,
       "$12.AB.0F.00.00.00.00.00.00.00.00.00.00.00.00.00.", {}, {}},
      {"digit bytes", Value("IMSI", "MCC"), false, {2, 3, 4}, Op::kFormat, 0, "", 0, "234", {}, {}},
      {"hex bytes read back", Value("AuthRandom", "value"), false, {}, Op::kParse, 0,
       "$12.ab.0F.01.02.03.04.05.06.07.08.09.0a.0b.0c.0d", 16, "",
       {0x12, 0xAB, 0x0F, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {}},
      {"digits stop short", Value("IMSI", "MCC"), false, {}, Op::kParse, 0, "4 5", 0, "",
       {4, 5, 0}, {"Numeric conversion failed"}},
      {"a digit pair cut short", Value("AuthRandom", "value"), false, {}, Op::kParse, 0, "12 3", 0,
       "", {0x12, 0}, {"Invalid digit"}},
      {"a text ends at a zero byte", Value("AppSWVer", "value"), false, {'1', '.', '2', 0, 'x'},
       Op::kFormat, 0, "", 0, "1.2", {}, {}},
      {"a text is never parsed into the body", Value("AppSWVer", "value"), false, {'a'},
       Op::kParse, 0, "xyz", 5, "", {'a', 0}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Resetting first keeps catalogue bytes written by an earlier case, the system type among
    // them, out of this one. SetSystemType runs after the reset so that the case's own setting is
    // the one in force.
    ResetCatalogue();
    // Bytes of gBody that the case does not list stay zero, so a handmade value's unlisted bytes
    // read as 0.
    std::fill(std::begin(gBody), std::end(gBody), 0);
    SetSystemType(c.dcs1800);
    const ValueDescriptor& d = *c.value;
    // Bytes go in from the descriptor's own position in its message's body, the same place the
    // operation then reads.
    for (size_t i = 0; i < c.body.size(); ++i) d.message->body[d.position + i] = c.body[i];
    // Created after the setup, so it collects only what the operation itself reports.
    StatusCapture status;
    switch (c.op) {
      case Op::kGet:
        EXPECT_EQ(d.type->get(d), c.want);
        break;
      case Op::kSet:
        d.type->set(d, c.number);
        break;
      case Op::kFormat:
        EXPECT_EQ(d.type->format(d), c.want_text);
        break;
      case Op::kParse:
        EXPECT_EQ(d.type->parse(d, c.text), c.want);
        break;
      case Op::kClamp:
        // clamp takes the type and a number rather than a descriptor, so clamp cases need no body
        // bytes.
        EXPECT_EQ(d.type->clamp(*d.type, c.number), c.want);
        break;
    }
    // Only as many bytes as want_body lists are compared; later bytes are not checked.
    for (size_t i = 0; i < c.want_body.size(); ++i)
      EXPECT_EQ(d.message->body[d.position + i], c.want_body[i]) << "byte " << i;
    EXPECT_EQ(status.lines(), c.reports);
  }
  ResetCatalogue();
}

// Sets each value, formats it and parses that text back, which must give the number set. The
// frequency row passes 2300000000 through int32_t, where it becomes negative, so the value must
// come back as the same 32-bit number.
TEST(Codecs, ValuesRoundTripThroughTheirText) {
  struct Row {
    const char* message;
    const char* value;
    int32_t number;
  };
  const Row kRows[] = {
      {"BCCHTxFreq", "value", static_cast<int32_t>(2300000000u)},
      {"TxMeasIn", "FreqErr", -100000000},
      {"Settings", "SendReplyTimeOut", 999999},
      {"AA3Level", "value", 0xFFF},
      {"BCCHTSC", "value", 7},
      {"TxCorData", "BulkA", 15},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::string(r.message) + "." + r.value);
    ResetCatalogue();
    const ValueDescriptor& d = *Value(r.message, r.value);
    d.type->set(d, r.number);
    std::string text(d.type->format(d));
    EXPECT_EQ(d.type->parse(d, text), r.number) << text;
  }
  ResetCatalogue();
}

TEST(Codecs, ReportErrorWritesALineOnlyForAText) {
  StatusCapture status;
  // An empty text must write no line at all; only the second call shows in the captured status.
  ReportError("");
  ReportError("Invalid digit");
  EXPECT_EQ(status.lines(), std::vector<std::string>{"Invalid digit"});
}

TEST(Codecs, SetPackedAndActRunsTheBoundAction) {
  ResetCatalogue();
  // Static so that the lambda, which captures nothing, can still count calls and record the
  // descriptor it was given.
  static int calls;
  static const ValueDescriptor* seen;
  calls = 0;
  BindWriteAction(WriteAction::kSendAndWait, [](const ValueDescriptor& d) {
    ++calls;
    seen = &d;
  });
  // AA3Level's action is SendAndWait, as the last check confirms, so its set runs the bound
  // function. AccessCntrl's set must not, which keeps calls at 1.
  const ValueDescriptor& act = *Value("AA3Level", "value");
  act.type->set(act, 0x123);
  const ValueDescriptor& plain = *Value("AccessCntrl", "value");
  plain.type->set(plain, 0x1234);
  // With the action unbound, set still stores 0x124 as 01 24 but calls nothing, so calls stays at
  // 1 and seen still points at AA3Level.
  BindWriteAction(WriteAction::kSendAndWait, nullptr);
  act.type->set(act, 0x124);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, &act);
  EXPECT_EQ(act.message->body[0], 0x01);
  EXPECT_EQ(act.message->body[1], 0x24);
  EXPECT_EQ(WriteActionName(act.action), "SendAndWait");
  ResetCatalogue();
}

}  // namespace
}  // namespace headdiag

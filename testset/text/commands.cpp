/*
 * Builds the text command lines sent to the set and parses the replies that come back. Builders
 * turn values into ":..." lines ending in a newline, and the word tables map system, protocol mode
 * and TCH mode indexes to the words the set expects. Most parsers first split off the value part
 * after the reply's header blank, then read comma fields through Fields. A malformed reply returns
 * TS_ERR_INCORRECT_RESPONSE, and the output is written only on success. The status helpers at the
 * end grade measured values into 0, 1 or 2.
 */
#include "commands.h"

#include <array>
#include <cctype>
#include <cstdio>

#include "kplatform/numbers.h"
#include "protocol.h"

namespace cdlib::text {
namespace {

// The index is the system type, 0 to 4. Types 1 and 3 share the DCS1800 system word and differ
// only in their variant word.
struct SystemWords {
  const char* system;
  const char* variant;
};
constexpr std::array<SystemWords, 5> kSystemWords{{
    {"GSM", "E_GSM900"},
    {"DCS1800", "DCS1800"},
    {"PCS1900", "PCS1900"},
    {"DCS1800", "MULTIDCS"},
    {"PCS1900", "MULTIPCS"},
}};

// The index is the protocol mode. Positions 6 to 10 hold the same words that TchModeWord returns.
constexpr std::array<const char*, 11> kModeWords{
    "REGISTRATION", "PAGE", "HANDOFF", "CLEARDOWN", "TCHTEST", "BCCH",
    "TALKBACK",     "BER",  "RBER",    "SILENCE",   "TESTSOUND"};

// Every builder ends its line with "\n" except ChallengeLine and ResponseLine, which end with
// "\r\n".
std::string Line(std::string_view text) { return std::string(text) + "\n"; }
std::string Line(std::string_view head, std::string_view value) {
  return std::string(head) + std::string(value) + "\n";
}
std::string IntLine(std::string_view head, int64_t value) {
  return Line(head, kplatform::FormatInt(value));
}
std::string OnOff(std::string_view head, bool on) { return Line(head, on ? "ON" : "OFF"); }
// Tenths with two decimals, as "%.2f" of value x 0.1 gives.
std::string Tenths(int value) { return kplatform::FormatFixed(value * 0.1, 2); }
// Zero-pads to eight upper-case hex digits, and the ninth byte holds the terminator. For example,
// 0x1A2B gives "00001A2B".
std::string Hex8(uint32_t value) {
  char text[9];
  std::snprintf(text, sizeof text, "%8.8X", static_cast<unsigned>(value));
  return text;
}

// The value part of a ":SYM:" reply and its first `count` fields.
TestSetError Fields(std::string_view reply, size_t count, std::vector<std::string_view>* out) {
  // Either a reply with no blank after its header or a field split that fails gives the same
  // error.
  const auto values = AfterFirstBlank(reply);
  if (!values) return TS_ERR_INCORRECT_RESPONSE;
  auto fields = SymFields(*values, count);
  if (!fields) return TS_ERR_INCORRECT_RESPONSE;
  *out = std::move(*fields);
  return TS_OK;
}

// Tabs are not counted, unlike in UpToWhiteSpace.
bool IsLineEndOrBlank(char c) { return c == '\r' || c == '\n' || c == ' '; }

// Skips only spaces, not tabs or line ends.
std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

// Up to the first white space.
std::string_view UpToWhiteSpace(std::string_view text) {
  // Uses isspace, so tabs, CR and LF also end the text. The unsigned char cast keeps bytes above
  // 127 valid input for isspace.
  size_t end = 0;
  while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
  return text.substr(0, end);
}

// Stores the count as the third member and grades the value with StatusFromCount.
StatusValue CountedValue(std::string_view value, std::string_view count) {
  const double v = FieldDouble(value);
  const int n = FieldInt(count);
  return {v, StatusFromCount(v, n), n};
}

// Grades the value by its code, and the count member is 0.
StatusValue CodedValue(std::string_view value, std::string_view code) {
  return {FieldDouble(value), StatusFromCode(FieldInt(code)), 0};
}

}  // namespace

// Any type outside 0 to 4 gives nullptr.
const char* SystemWord(int type) {
  return type >= 0 && type < 5 ? kSystemWords[type].system : nullptr;
}
const char* VariantWord(int type) {
  return type >= 0 && type < 5 ? kSystemWords[type].variant : nullptr;
}
// Any mode outside 0 to 10 gives nullptr.
const char* ProtocolModeWord(int mode) {
  return mode >= 0 && mode < static_cast<int>(kModeWords.size()) ? kModeWords[mode] : nullptr;
}
// Codes 1 to 4 map to a named mode; 0 and every other value give TALKBACK.
const char* TchModeWord(int tch_mode) {
  switch (tch_mode) {
    case 1: return "BER";
    case 2: return "RBER";
    case 3: return "SILENCE";
    case 4: return "TESTSOUND";
    default: return "TALKBACK";
  }
}

std::string RemoteSerialLine() { return Line(":US:REMOTEO SERIAL"); }
std::string RemoteStatusLine(bool on) { return OnOff(":US:RS ", on); }
std::string SystemsModeLine() { return Line(":TE SYSTEMS"); }
std::string MeasContinuousLine(bool on) { return OnOff(":MEASC ", on); }
std::string SystemVerboseLine(bool on) { return OnOff(":SYS:VE ", on); }
std::string SystemTypeLine(std::string_view word) { return Line(":SYS:TY ", word); }
std::string VariantLine(std::string_view word) { return Line(":SYS:VA ", word); }
std::string ModulationLine(bool on) { return OnOff(":MODU ", on); }
// For example, 935000000 gives ":RFG:F 935000000HZ\n".
std::string GeneratorFrequencyLine(int64_t hertz) {
  return Line(":RFG:F ", kplatform::FormatInt(hertz) + "HZ");
}
std::string BcchLine(int arfcn) { return IntLine(":SYM:CH:C ", arfcn); }
std::string TchLine(int arfcn) { return IntLine(":SYM:CH:T ", arfcn); }
std::string TimeslotLine(int timeslot) { return IntLine(":SYM:CH:S ", timeslot); }
std::string MsPowerLine(int level) { return IntLine(":SYM:MOB ", level); }
std::string TimingAdvanceLine(int timing_advance) { return IntLine(":SYM:TI ", timing_advance); }
// For example, -850 tenths gives ":SYM:RF -85.00DBM\n".
std::string GeneratorLevelLine(int tenths_dbm) {
  return Line(":SYM:RF ", Tenths(tenths_dbm) + "DBM");
}
std::string ProtocolModeLine(std::string_view word) { return Line(":SYM:MOD ", word); }
std::string SpeechLine(std::string_view word) { return Line(":SYM:SPEECH ", word); }
std::string InputOffsetLine(int tenths_db) { return Line(":US:I ", Tenths(tenths_db) + "DB"); }
std::string OutputOffsetLine(int tenths_db) { return Line(":US:RF ", Tenths(tenths_db) + "DB"); }

// The enum value indexes kHeads, so it must lie between 0 and 4, and the order of the enum must
// match the order of the heads.
std::string SamplesLine(RxQuantity quantity, int64_t count) {
  static constexpr std::array<const char*, 5> kHeads{
      ":MEASA:BER1 ", ":MEASA:BER2 ", ":MEASA:RBER1b ", ":MEASA:RBER2 ", ":MEASA:FE "};
  return IntLine(kHeads[static_cast<size_t>(quantity)], count);
}
// As with SamplesLine, the enum value must be 0 to 2 and in the order of the heads.
std::string BurstsLine(TxBurstQuantity quantity, int bursts) {
  static constexpr std::array<const char*, 3> kHeads{":MEASA:FR ", ":MEASA:PHASER ",
                                                     ":MEASA:PHASEP "};
  return IntLine(kHeads[static_cast<size_t>(quantity)], bursts);
}
// Any nonzero mode means AVERAGE.
std::string TxMeasModeLine(int mode) {
  return Line(":MEASA:D ", mode != 0 ? "AVERAGE" : "WORSTCASE");
}
std::string LacLine(int lac) { return IntLine(":SYS:LA ", lac); }
std::string BccLine(int bcc) { return IntLine(":SYS:BCC ", bcc); }
std::string NccLine(int ncc) { return IntLine(":SYS:NC ", ncc); }
std::string MncLine(int mnc) { return IntLine(":SYS:MN ", mnc); }
std::string MccLine(int mcc) { return IntLine(":SYS:MC ", mcc); }
std::string TchTscLine(int tsc) { return IntLine(":SYS:TCH ", tsc); }
std::string CellBarredLine(bool barred) { return Line(":SYS:CE ", barred ? "BARRED" : "NOT_BARRED"); }
// The level is shifted down by 110. For example, 10 gives ":SYS:MINR -100DBM\n".
std::string MinLevelLine(int rx_lev) {
  return Line(":SYS:MINR ", kplatform::FormatInt(rx_lev - 110) + "DBM");
}
// For example, word 2 with value 0xABC gives ":SYS:RAND2 #H00000ABC\r\n".
std::string ChallengeLine(int word_number, uint32_t word) {
  return ":SYS:RAND" + kplatform::FormatInt(word_number) + " #H" + Hex8(word) + "\r\n";
}
std::string ResponseLine(uint32_t response) { return ":SYS:RES #H" + Hex8(response) + "\r\n"; }
std::string ImsiAttachLine(bool allowed) {
  return Line(":SYS:IMSIA ", allowed ? "ALLOWED" : "NOT_ALLOWED");
}
// Splits the digits into three, two and the rest, joined by dashes and quoted. For example,
// "001011234" gives "\"001-01-1234\"". A shorter input yields shorter parts without throwing,
// because each substr start is at most the size.
std::string ImsiLine(std::string_view digits) {
  const std::string_view mcc = digits.substr(0, 3);
  const std::string_view mnc = digits.substr(mcc.size(), 2);
  const std::string_view rest = digits.substr(mcc.size() + mnc.size());
  return ":SYS:IMSI \"" + std::string(mcc) + "-" + std::string(mnc) + "-" + std::string(rest) +
         "\"\n";
}

// ---- Parsers ----------------------------------------------------------

TestSetError ParseSerialNumber(std::string_view reply, std::string* serial) {
  // The serial is the third comma field, up to the fourth comma or the end. For example,
  // "A,B,1234,X" gives "1234". Fewer than two commas is an error.
  reply = TrimLineEnd(reply);
  const size_t first = reply.find(',');
  const size_t second = first == std::string_view::npos ? first : reply.find(',', first + 1);
  if (second == std::string_view::npos) return TS_ERR_INCORRECT_RESPONSE;
  const size_t third = reply.find(',', second + 1);
  *serial = std::string(reply.substr(second + 1, third == std::string_view::npos
                                                      ? std::string_view::npos
                                                      : third - second - 1));
  return TS_OK;
}

// The search for the third comma starts two characters after the second, so a comma right after
// the second is not taken. The text after the third comma loses its leading spaces and is cut at a
// comma or colon, then stored whole. Its first word is split at the dot, so "4.10 B" gives the
// major from "4" and the minor from "10".
TestSetError ParseFirmware(std::string_view reply, FirmwareText* firmware) {
  reply = TrimLineEnd(reply);
  const size_t first = reply.find(',');
  const size_t second = first == std::string_view::npos ? first : reply.find(',', first + 1);
  if (second == std::string_view::npos || second + 2 > reply.size()) {
    return TS_ERR_INCORRECT_RESPONSE;
  }
  const size_t third = reply.find(',', second + 2);
  if (third == std::string_view::npos) return TS_ERR_INCORRECT_RESPONSE;
  std::string_view text = SkipBlanks(reply.substr(third + 1));
  text = text.substr(0, text.find_first_of(",:"));
  firmware->text = std::string(text);
  text = text.substr(0, text.find(' '));
  const size_t dot = text.find('.');
  firmware->major = FieldInt(text.substr(0, dot));
  firmware->minor = dot == std::string_view::npos ? 0 : FieldInt(text.substr(dot + 1));
  return TS_OK;
}

// Field k begins after comma k-1, which is commas[k-2]. For example, field 21 starts at commas[19]
// + 1. At least 24 commas are needed so that field 24 exists. A band is enabled only when its
// field starts with '1'.
TestSetError ParseOptions(std::string_view reply, BandOptions* options) {
  std::vector<size_t> commas;
  for (size_t i = 0; i < reply.size(); ++i) {
    if (reply[i] == ',') commas.push_back(i);
  }
  if (commas.size() < 24) return TS_ERR_INCORRECT_RESPONSE;
  // Field k (from 1) follows comma k - 1.
  const auto first_char_is_1 = [&](size_t field) {
    const size_t at = commas[field - 2] + 1;
    return at < reply.size() && reply[at] == '1' ? 1 : 0;
  };
  options->gsm900 = first_char_is_1(21);
  options->dcs1800 = first_char_is_1(23);
  options->pcs1900 = first_char_is_1(24);
  return TS_OK;
}

TestSetError ParseFirstNumber(std::string_view reply, int* value) {
  // A '-' just before the first digit is kept. For example, "X -12" passes "-12" to FieldInt.
  const size_t digit = reply.find_first_of("0123456789");
  if (digit == std::string_view::npos) return TS_ERR_INCORRECT_RESPONSE;
  const size_t start = digit > 0 && reply[digit - 1] == '-' ? digit - 1 : digit;
  *value = FieldInt(reply.substr(start));
  return TS_OK;
}

// Takes the first word after the header and leading spaces, stopping at a space, CR or LF. An
// empty word is an error.
TestSetError ParseWord(std::string_view reply, std::string* word) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  std::string_view text = SkipBlanks(*rest);
  size_t end = 0;
  while (end < text.size() && !IsLineEndOrBlank(text[end])) ++end;
  if (end == 0) return TS_ERR_INCORRECT_RESPONSE;
  *word = std::string(text.substr(0, end));
  return TS_OK;
}

// Collects the characters between the quotes and drops dashes. For example, "\"001-01-123\"" gives
// "00101123". A blank or line end before the closing quote is an error.
TestSetError ParseQuotedImsi(std::string_view reply, std::string* imsi) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  const std::string_view text = SkipBlanks(*rest);
  if (text.empty() || text.front() != '"') return TS_ERR_INCORRECT_RESPONSE;
  std::string digits;
  for (size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      *imsi = std::move(digits);
      return TS_OK;
    }
    if (IsLineEndOrBlank(c)) break;
    if (c != '-') digits += c;
  }
  return TS_ERR_INCORRECT_RESPONSE;
}

TestSetError ParseRfPort(std::string_view reply, LevelRange* range) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  struct PortMaximum {
    std::string_view word;
    int highest;
  };
  static constexpr std::array<PortMaximum, 4> kPorts{{{"N_DUPLEX", -450},
                                                      {"N_OUT_TNC_IN_DUPLEX", -350},
                                                      {"TNC_DUPLEX", -250},
                                                      {"TNC_OUT_N_IN_DUPLEX", -150}}};
  // The lowest value is fixed. The highest stays -400 unless the whole remainder equals one port
  // word exactly.
  range->lowest = -1350;
  range->highest = -400;
  for (const PortMaximum& port : kPorts) {
    if (*rest == port.word) range->highest = port.highest;
  }
  return TS_OK;
}

TestSetError ParseIntAfterBlank(std::string_view reply, int* value) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  *value = FieldInt(*rest);
  return TS_OK;
}

// The whole part is scaled by ten, and only the first decimal digit is added, with no rounding.
// The sign comes from the text because LeadingInt gives 0 for "-0.5", which then becomes -5. For
// example, "-85.37" gives -850 - 3 = -853.
TestSetError ParseLevel(std::string_view reply, int* tenths_dbm) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  size_t used = 0;
  const int64_t whole = kplatform::LeadingInt(*rest, &used);
  int64_t tenths = whole * 10;
  const std::string_view after = rest->substr(used);
  if (after.size() >= 2 && after[0] == '.' && std::isdigit(static_cast<unsigned char>(after[1]))) {
    const int d = after[1] - '0';
    const bool negative = SkipBlanks(*rest).substr(0, 1) == "-";
    tenths += negative ? -d : d;
  }
  *tenths_dbm = static_cast<int>(tenths);
  return TS_OK;
}

// The remainder is kept as it is, including any line end.
TestSetError ParseMode(std::string_view reply, std::string* mode) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  *mode = std::string(*rest);
  return TS_OK;
}

// The five fields are taken in reply order and fill ProtocolStatus in its member order.
TestSetError ParseProtocolStatus(std::string_view reply, ProtocolStatus* status) {
  std::vector<std::string_view> f;
  if (const TestSetError e = Fields(reply, 5, &f); e != TS_OK) return e;
  *status = {FieldInt(f[0]), FieldInt(f[1]), FieldInt(f[2]), FieldInt(f[3]), FieldInt(f[4])};
  return TS_OK;
}

// Gives 1 only when the remainder, after leading spaces, starts with NO_BURSTS.
TestSetError ParseCallStatus(std::string_view reply, int* no_bursts) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  *no_bursts = SkipBlanks(*rest).substr(0, 9) == "NO_BURSTS" ? 1 : 0;
  return TS_OK;
}

// Skips two characters before the hex digits, as in the "#H" form that ResponseLine sends, and
// reads hex digits up to the first other character. For example, "#H00ab12CD" gives 0x00AB12CD.
// Beyond eight digits only the low 32 bits remain.
TestSetError ParseAuthResponse(std::string_view reply, bool* present, uint32_t* response) {
  std::vector<std::string_view> f;
  if (const TestSetError e = Fields(reply, 2, &f); e != TS_OK) return e;
  *present = FieldFlag(f[0]);
  uint32_t value = 0;
  const std::string_view hex = f[1].size() > 2 ? f[1].substr(2) : std::string_view();
  for (const char c : hex) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                      : std::isxdigit(static_cast<unsigned char>(c))
                          ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                          : -1;
    if (digit < 0) break;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  *response = value;
  return TS_OK;
}

// Takes the second field up to white space and drops dashes. The result must fit max_chars and, if
// asked, contain only digits; otherwise it is an error and nothing is written.
TestSetError ParseIdentity(std::string_view reply, size_t max_chars, bool digits_only,
                           bool* valid, std::string* identity) {
  std::vector<std::string_view> f;
  if (const TestSetError e = Fields(reply, 2, &f); e != TS_OK) return e;
  std::string text;
  for (const char c : UpToWhiteSpace(f[1])) {
    if (c != '-') text += c;
  }
  if (text.size() > max_chars) return TS_ERR_INCORRECT_RESPONSE;
  if (digits_only) {
    for (const char c : text) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return TS_ERR_INCORRECT_RESPONSE;
    }
  }
  *valid = FieldFlag(f[0]);
  *identity = std::move(text);
  return TS_OK;
}

// The digits stop at white space and are cut to 49 characters.
TestSetError ParseDialled(std::string_view reply, bool* valid, std::string* digits) {
  std::vector<std::string_view> f;
  if (const TestSetError e = Fields(reply, 2, &f); e != TS_OK) return e;
  *valid = FieldFlag(f[0]);
  *digits = std::string(UpToWhiteSpace(f[1]).substr(0, 49));
  return TS_OK;
}

// The message stops at the first white space and is cut to max_chars.
TestSetError ParseMessage(std::string_view reply, size_t max_chars, std::string* message) {
  const auto rest = AfterFirstBlank(reply);
  if (!rest) return TS_ERR_INCORRECT_RESPONSE;
  *message = std::string(UpToWhiteSpace(*rest).substr(0, max_chars));
  return TS_OK;
}

TestSetError ParseClassmark(std::string_view reply, Classmark* out) {
  std::vector<std::string_view> f;
  if (const TestSetError e = Fields(reply, 7, &f); e != TS_OK) return e;
  // The fourth field must start with PHASE, and the revision is read from the text after it.
  if (f[3].substr(0, 5) != "PHASE") return TS_ERR_INCORRECT_RESPONSE;
  struct BandWord {
    std::string_view word;
    int bits;
    int multiband;
  };
  static constexpr std::array<BandWord, 13> kBands{{{"P-GSM900", 1, 0},
                                                    {"E-GSM900", 2, 0},
                                                    {"R-GSM900", 32, 0},
                                                    {"DCS1800", 4, 0},
                                                    {"PCS1900", 8, 0},
                                                    {"GSM850", 16, 0},
                                                    {"P900/1800", 5, 1},
                                                    {"E900/1800", 6, 1},
                                                    {"R900/1800", 36, 1},
                                                    {"P900/1900", 9, 1},
                                                    {"E900/1900", 10, 1},
                                                    {"R900/1900", 40, 1},
                                                    {"G850/1900", 24, 1}}};
  Classmark c;
  c.valid = FieldFlag(f[0]) ? 1 : 0;
  c.class_low = FieldInt(f[1]);
  c.class_high = FieldInt(f[2]);
  c.revision = FieldInt(f[3].substr(5));
  // The band word must match exactly, and an unknown word leaves the Classmark defaults. Each dual
  // band is the sum of its single bands; for example, P900/1800 is 1 + 4 = 5.
  for (const BandWord& band : kBands) {
    if (f[4] == band.word) {
      c.bands = band.bits;
      c.multiband = band.multiband;
    }
  }
  // Each digit d after "A5/" sets bit d-1. For example, "A5/1/3" gives 1 | 4 = 5. The &31 keeps
  // the shift within 0 to 31 for any character.
  if (f[5].substr(0, 3) == "A5/") {
    std::string_view ciphers = f[5].substr(3);
    while (!ciphers.empty()) {
      c.a5 |= 1 << ((ciphers[0] - '1') & 31);
      if (ciphers.size() < 2 || ciphers[1] != '/') break;
      ciphers.remove_prefix(2);
    }
  }
  const std::string_view sms = TrimLineEnd(f[6]);
  // YES gives 2, NO gives 1 and anything else gives 0.
  c.sms = sms == "YES" ? 2 : sms == "NO" ? 1 : 0;
  *out = c;
  return TS_OK;
}

TestSetError ParseReports(std::string_view reply, Reports* reports) {
  std::vector<std::string_view> f;
  // Both flags become 0 or 1, and the four middle fields are read as integers.
  if (const TestSetError e = Fields(reply, 6, &f); e != TS_OK) return e;
  *reports = {FieldFlag(f[0]) ? 1 : 0, FieldInt(f[1]), FieldInt(f[2]),
              FieldInt(f[3]),          FieldInt(f[4]), FieldFlag(f[5]) ? 1 : 0};
  return TS_OK;
}

TestSetError ParseBer(std::string_view reply, BerResults* results) {
  std::vector<std::string_view> f;
  if (const TestSetError e = Fields(reply, 5, &f); e != TS_OK) return e;
  *results = {FieldFlag(f[0]) ? 1 : 0, CountedValue(f[1], f[2]), CountedValue(f[3], f[4])};
  return TS_OK;
}

TestSetError ParseRber(std::string_view reply, RberResults* results) {
  std::vector<std::string_view> f;
  if (const TestSetError e = Fields(reply, 7, &f); e != TS_OK) return e;
  *results = {FieldFlag(f[0]) ? 1 : 0, CountedValue(f[1], f[2]), CountedValue(f[3], f[4]),
              CountedValue(f[5], f[6])};
  return TS_OK;
}

TestSetError ParseTx(std::string_view reply, TxResults* r) {
  std::vector<std::string_view> f;
  // Fields come in value and code pairs. The profile passes when its field starts with 'P', and
  // power is graded by PowerStatusFromCode instead of StatusFromCode.
  if (const TestSetError e = Fields(reply, 14, &f); e != TS_OK) return e;
  r->valid = FieldFlag(f[0]) ? 1 : 0;
  r->second = FieldFlag(f[1]) ? 1 : 0;
  r->freq = CodedValue(f[2], f[3]);
  r->peak_phase = CodedValue(f[4], f[5]);
  r->rms_phase = CodedValue(f[6], f[7]);
  r->profile_pass = f[8].substr(0, 1) == "P" ? 1 : 0;
  r->profile_status = StatusFromCode(FieldInt(f[9]));
  r->timing = CodedValue(f[10], f[11]);
  r->power = {FieldDouble(f[12]), PowerStatusFromCode(FieldInt(f[13])), 0};
  return TS_OK;
}

int StatusFromCount(double value, int64_t count) {
  if (value < 0) return 0;
  return count < 100 ? 1 : 2;
}
// Code 0 gives 0, 1 gives 1, and any other code gives 2.
int StatusFromCode(int code) { return code == 0 ? 0 : code == 1 ? 1 : 2; }
// Codes 1, 3 and 4 give 1, 0 gives 0, and every other code gives 2.
int PowerStatusFromCode(int code) {
  if (code == 0) return 0;
  return code == 1 || code == 3 || code == 4 ? 1 : 2;
}

}  // namespace cdlib::text

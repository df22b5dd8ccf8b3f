/*
 * Checks the message catalogue through the dictionary API: the node lists from MessageDictionary,
 * lookups by name and by letter pair, value descriptors with their type slots, and ResetCatalogue.
 * Tests that write values or record fields call ResetCatalogue before and after, because the
 * catalogue's state outlives each test. Each Row table holds expected fields for a sample of
 * entries, and each row is checked under a SCOPED_TRACE naming it, so a failure points at its row.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "codecs.h"
#include "dictionary.h"

namespace headdiag {
namespace {

// EXPECT rather than ASSERT, because a helper returning a pointer cannot use ASSERT; the failure
// is recorded and null is returned.
const DictionaryNode* Message(const char* name) {
  const DictionaryNode* node = FindMessage(name);
  EXPECT_NE(node, nullptr) << name;
  return node;
}

// An unknown message fails in Message first; FindValue then gets null and returns null, as the
// lookup test checks.
const ValueDescriptor* Value(const char* message, const char* value) {
  const DictionaryNode* node = FindValue(Message(message), value);
  EXPECT_NE(node, nullptr) << message << "." << value;
  return node ? node->value : nullptr;
}

TEST(Catalogue, HasTheListedCounts) {
  int messages = 0, values = 0, receivers = 0;
  std::set<std::string> names;
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next) {
    ++messages;
    names.insert(m->name);
    ASSERT_NE(m->message, nullptr) << m->name;
    std::set<std::string> value_names;
    for (const DictionaryNode* v = m->children; v != nullptr; v = v->next) {
      ++values;
      ASSERT_NE(v->value, nullptr) << v->name;
      EXPECT_EQ(v->value->message, m->message) << m->name << "." << v->name;
      // insert(...).second is false on a repeated name, so this catches duplicate value names
      // within one message.
      EXPECT_TRUE(value_names.insert(v->name).second) << m->name << "." << v->name;
    }
  }
  // Every pair from AA to ZZ (26 × 26 = 676) is tried, and the non-null ones are counted as
  // receivers.
  for (int a = 'A'; a <= 'Z'; ++a)
    for (int b = 'A'; b <= 'Z'; ++b)
      if (LookupLetters(a, b) != nullptr) ++receivers;
  EXPECT_EQ(messages, 205);
  EXPECT_EQ(names.size(), 205u) << "message names are unique";
  EXPECT_EQ(values, 409);
  EXPECT_EQ(messages + values, 614);
  // 614 nodes at 16 bytes each is 9824, plus 4 gives 9828.
  EXPECT_EQ(16 * (messages + values) + 4, 9828) << "the program file's dictionary block";
  EXPECT_EQ(NameTables().size(), 59u);
  EXPECT_EQ(receivers, 143);
}

// A position or length mistyped in the data shows as a value outside its
// message's buffer.
TEST(Catalogue, EveryValueLiesInItsBody) {
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next) {
    for (const DictionaryNode* v = m->children; v != nullptr; v = v->next) {
      SCOPED_TRACE(std::string(m->name) + "." + v->name);
      const ValueDescriptor& d = *v->value;
      // A bit-field value stores a mask in count rather than a byte length, so it spans only the
      // one byte at position.
      bool flag = d.type->get == GetBitField;
      // For example, Stat7 has position 1 and mask 0x80, so its end is 2; TsIMin has position 53
      // and count 2, so its end is 55. Either end must not pass the message's storage.
      int32_t end = d.position + (flag ? 1 : d.count);
      EXPECT_GE(d.position, 0);
      EXPECT_LE(end, m->message->storage);
      if (flag) {
        EXPECT_TRUE(d.count > 0 && d.count <= 0xFF) << "a mask within one byte";
      }
    }
  }
}

TEST(Catalogue, KeepsTheListOrder) {
  std::vector<std::string> first, last;
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next) {
    // Only the first three names are kept here, while every name goes to last so that its final
    // three can be sliced off.
    if (first.size() < 3) first.push_back(m->name);
    last.push_back(m->name);
  }
  EXPECT_EQ(first, (std::vector<std::string>{"AccessCntrl", "CellBarAccess", "IMSIAtDeAllowed"}));
  EXPECT_EQ(std::vector<std::string>(last.end() - 3, last.end()),
            (std::vector<std::string>{"UserMessageB", "Settings", "ModemLines"}));
  std::vector<std::string> trace;
  for (const DictionaryNode* v = Message("TraceIn")->children; v; v = v->next)
    trace.push_back(v->name);
  EXPECT_EQ(trace, (std::vector<std::string>{"Tag", "FSH", "FSL", "Length", "Offset", "DataL",
                                             "RawData"}));
  EXPECT_STREQ(NameTables().front().name, "A51Enum");
  EXPECT_STREQ(NameTables().back().name, "YesNoEnum");
}

// Name lookups ignore case, but letter-pair lookups accept only 'A' to 'Z'.
TEST(Catalogue, LookupsIgnoreCaseAndLettersAreUpperCaseOnly) {
  EXPECT_STREQ(FindMessage("accesscntrl")->name, "AccessCntrl");
  EXPECT_EQ(FindMessage("NoSuchMessage"), nullptr);
  EXPECT_STREQ(FindValue(Message("Settings"), "baudrate")->name, "BaudRate");
  EXPECT_EQ(FindValue(Message("Settings"), "value"), nullptr);
  EXPECT_EQ(FindValue(nullptr, "value"), nullptr);
  EXPECT_EQ(LookupLetters('A', 'A'), Message("AccessCntrl")->message);
  EXPECT_EQ(LookupLetters('a', 'A'), nullptr);
  // '[' follows 'Z' and '@' precedes 'A' in ASCII, so these probe just outside each end of the
  // letter range.
  EXPECT_EQ(LookupLetters('A', '['), nullptr);
  EXPECT_EQ(LookupLetters('@', 'A'), nullptr);
  EXPECT_EQ(LookupLetters('Z', 'X'), nullptr) << "no message receives ZX";
}

// Where a sender and a receiver share a letter pair, LookupLetters gives the receiver, and the
// sender's first and second fields hold those same letters.
TEST(Catalogue, SharedLetterPairsNameTheReceiver) {
  struct Row {
    const char* letters;
    const char* receiver;
    const char* sender;
  };
  const Row kRows[] = {
      {"WK", "AA1RdMeas", "AA1RdMeasQ"},   {"DG", "MAPAGCErrIn", "MAPAGCErrOut"},
      {"DR", "TxMeasIn", "TxMeasOut"},     {"DY", "TraceIn", "TraceOut"},
      {"WS", "AA0WrEEPS", "AA0WrEEP"},     {"VO", "BcastSysIDIn", "BcastSysIDOut"},
      {"VM", "AppAutoRunIn", "AppAutoOutRun"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.letters);
    MessageRecord* sender = Message(r.sender)->message;
    EXPECT_EQ(LookupLetters(r.letters[0], r.letters[1]), Message(r.receiver)->message);
    EXPECT_EQ(sender->first, r.letters[0]);
    EXPECT_EQ(sender->second, r.letters[1]);
  }
}

TEST(Catalogue, SampleLayouts) {
  struct Row {
    const char* message;
    const char* value;
    int32_t position, count, minimum, maximum, offset;
    int radix, width, point;
    const char* prefix;
    const char* suffix;
    WriteAction action;
    SetMethod set;
    ClampMethod clamp;
  };
  // Short names keep the rows below readable; the rarer actions are spelled out in full.
  const WriteAction kNone = WriteAction::kNone, kSend = WriteAction::kSendHeadMessage;
  // Field order follows Row: position, count, minimum, maximum, offset, radix, width, point,
  // prefix, suffix, write action, set and clamp methods. A null set or clamp marks a value that is
  // only acted on, such as RunScript.
  const Row kRows[] = {
      {"AccessCntrl", "value", 0, 2, 0, 65535, 0, 16, 4, 0, "$", nullptr, kSend, SetPacked,
       ClampInt},
      {"BCCHTxFreq", "value", 0, 4, 0, static_cast<int32_t>(2300000000u), 0, 10, 10, 4, nullptr,
       " MHz", kSend, SetPacked, ClampUnsigned},
      {"TxMeasIn", "TsIMin", 53, 2, -9999, 9999, 0, 10, 5, 3, nullptr, " dBm", kNone, SetPacked,
       ClampShort},
      {"TxMeasIn", "Stat7", 1, 0x80, 0, 1, 0, 10, 0, 0, nullptr, nullptr, kNone, SetBitField,
       ClampInt},
      {"TxMeasIn", "Tag", 67, 1, 0, 255, 0, 10, 3, 0, nullptr, nullptr, kNone, SetPacked,
       ClampInt},
      {"MobInitSysCon", "Min", 0, 1, -111, -48, 111, 10, 3, 0, nullptr, " dBm", kSend, SetPacked,
       ClampChar},
      {"TxCorData", "ReqL", 6, 1, 0, 255, 0, 10, 3, 2, "-", " dBm", kNone, SetPacked,
       ClampUnsigned},
      {"AA3Level", "value", 0, 2, 0, 4095, 0, 16, 3, 0, "$", nullptr, WriteAction::kSendAndWait,
       SetPackedAndAct, ClampInt},
      {"AA0WrEEP", "Count", 2, 1, 1, 200, 0, 10, 3, 0, nullptr, nullptr,
       WriteAction::kSetWriteLength, SetPacked, ClampInt},
      {"Settings", "BaudRate", 19, 4, 2400, 38400, 0, 10, 0, 0, nullptr, nullptr,
       WriteAction::kOpenLink, SetPacked, ClampSparseEnum},
      {"MobClassmark", "SS", 5, 1, -1, 1, 0, 10, 0, 0, nullptr, nullptr, kNone, SetPacked,
       ClampChar},
      {"MobSACCH", "Pwr", 0, 1, 0, 31, 0, 10, 0, 0, nullptr, nullptr, kNone, SetPacked,
       ClampMobilePower},
      {"ScriptExecute", "RunScript", 0, 80, 0, 0, 0, 10, 0, 0, nullptr, nullptr,
       WriteAction::kRunMessageScript, nullptr, nullptr},
      {"UserMessage", "value", 0, 768, 0, 0, 0, 10, 0, 0, nullptr, nullptr,
       WriteAction::kSendUserMessage, nullptr, nullptr},
      // Kept as listed: these describe the head. Offset's low byte is DataL.
      {"TraceIn", "Offset", 7, 2, 0, 4096, 0, 10, 4, 0, nullptr, nullptr, kNone, SetPacked,
       ClampInt},
      {"TraceIn", "DataL", 8, 1, 0, 255, 0, 10, 3, 0, nullptr, nullptr, kNone, SetPacked,
       ClampInt},
      // One byte, although its range and display are 16-bit.
      {"AdvR740Atten", "value", 0, 1, 0, 65535, 0, 16, 4, 0, "$", nullptr, kSend, SetPacked,
       ClampInt},
  };
  // ASSERT_NE leaves only the current row's iteration, so one missing value does not hide the
  // checks on the later rows.
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::string(r.message) + "." + r.value);
    const ValueDescriptor* d = Value(r.message, r.value);
    ASSERT_NE(d, nullptr);
    const ValueType& t = *d->type;
    EXPECT_EQ(d->position, r.position);
    EXPECT_EQ(d->count, r.count);
    EXPECT_EQ(t.minimum, r.minimum);
    EXPECT_EQ(t.maximum, r.maximum);
    EXPECT_EQ(t.offset, r.offset);
    EXPECT_EQ(t.display_radix, r.radix);
    EXPECT_EQ(t.display_width, r.width);
    EXPECT_EQ(t.point, r.point);
    // Null maps to "-none-", so a null prefix and an empty one compare as different.
    EXPECT_EQ(std::string(t.prefix ? t.prefix : "-none-"), r.prefix ? r.prefix : "-none-");
    EXPECT_EQ(std::string(t.suffix ? t.suffix : "-none-"), r.suffix ? r.suffix : "-none-");
    EXPECT_EQ(d->action, r.action);
    EXPECT_EQ(t.set, r.set);
    EXPECT_EQ(t.clamp, r.clamp);
    // Every sampled type's spare slots return 0.
    EXPECT_EQ(t.spare1(*d), 0);
    EXPECT_EQ(t.spare2(*d), 0);
  }
}

// Value kinds differ in which slots they fill: digit strings, raw data and text have no get
// method, and only the types that read text back have a parse method.
TEST(Catalogue, TypeSlotsByKind) {
  struct Row {
    const char* message;
    const char* value;
    GetMethod get;
    FormatMethod format;
    ParseMethod parse;
    uint8_t raw_radix, digits_per_byte;
  };
  const Row kRows[] = {
      {"BSMCC", "value", GetPacked, FormatUnsigned, ParseNumber, 10, 1},
      {"BCCHTSC", "value", GetPacked, FormatUnsigned, ParseNumber, 8, 1},
      {"TxMeasIn", "DSPpwr", GetPacked, FormatSigned, ParseNumber, 16, 2},
      {"IMSI", "N", nullptr, FormatDigits, ParseDigits, 10, 1},
      {"AuthRandom", "value", nullptr, FormatDigits, ParseDigits, 16, 2},
      {"TraceIn", "RawData", nullptr, NoText, nullptr, 16, 2},
      {"PodSerNo", "value", nullptr, FormatText, TextLength, 16, 2},
      {"PodBoards", "AA3", GetBitField, FormatEnum, ParseEnum, 16, 2},
      {"MobClassmark", "Pwr", GetPacked, FormatPowerClass, ParsePowerClass, 16, 2},
      {"MobMaxRACHPwr", "value", GetPacked, FormatMobilePower, ParseMobilePower, 16, 2},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(std::string(r.message) + "." + r.value);
    const ValueType& t = *Value(r.message, r.value)->type;
    EXPECT_EQ(t.get, r.get);
    EXPECT_EQ(t.format, r.format);
    EXPECT_EQ(t.parse, r.parse);
    EXPECT_EQ(t.raw_radix, r.raw_radix);
    EXPECT_EQ(t.digits_per_byte, r.digits_per_byte);
  }
  // Of the two digit-string samples, AuthRandom has separator 1 and IMSI has 0.
  EXPECT_EQ(Value("AuthRandom", "value")->type->separator, 1);
  EXPECT_EQ(Value("IMSI", "N")->type->separator, 0);
}

TEST(Catalogue, StartingContents) {
  // Reset first, so that values written by earlier tests cannot change the formatted text.
  ResetCatalogue();
  struct Row {
    const char* value;
    const char* text;
  };
  const Row kSettings[] = {
      {"PauseOnError", "OFF"},   {"PauseOnSend", "OFF"},   {"ShowMessID", "ON"},
      {"BeepOnError", "OFF"},    {"TrackingMode", "OFF"},  {"HardHandMode", "Auto"},
      {"SendReplyTimeOut", "001.000 s"}, {"NewCommsProtocol", "YES"},
      {"CommsRxDataTimeOut", "000.100 s"}, {"ErrorDisplayTime", "005.000 s"},
      {"BaudRate", "2400"},      {"SerialPort", "COM1:"},
  };
  for (const Row& r : kSettings) {
    SCOPED_TRACE(r.value);
    const ValueDescriptor& d = *Value("Settings", r.value);
    std::string text(d.type->format(d));
    // Trailing spaces are trimmed before comparing, so "OFF   " matches "OFF". Text made only of
    // spaces gives npos, and npos + 1 wraps to 0, so it becomes empty.
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), r.text);
  }
  // body_length is 0, yet the buffer's first two bytes are 0x01 and 0x03, and these are what DTR
  // and CTS read.
  MessageRecord& modem = *Message("ModemLines")->message;
  EXPECT_EQ(modem.body_length, 0);
  EXPECT_EQ(modem.body[0], 0x01);
  EXPECT_EQ(modem.body[1], 0x03);
  const ValueDescriptor& dtr = *Value("ModemLines", "DTR");
  const ValueDescriptor& cts = *Value("ModemLines", "CTS");
  EXPECT_EQ(dtr.type->get(dtr), 1);
  EXPECT_EQ(cts.type->get(cts), 0);
  const ValueDescriptor& update = *Value("UpdateRxTime", "value");
  EXPECT_EQ(update.type->get(update), 0);
  // Each of these messages' first value formats as empty text at start.
  for (const char* name : {"ScriptExecute", "UserMessage", "UserMessageB", "BcastSysIDOut"}) {
    SCOPED_TRACE(name);
    const DictionaryNode* value = Message(name)->children;
    EXPECT_EQ(value->value->type->format(*value->value), "");
  }
}

TEST(Catalogue, ResetRestoresWhatRunsChanged) {
  ResetCatalogue();
  const ValueDescriptor& baud = *Value("Settings", "BaudRate");
  // A set through the type, plus two record fields written directly, show that ResetCatalogue
  // restores both kinds of change.
  baud.type->set(baud, 9600);
  MessageRecord& eep = *Message("AA0WrEEP")->message;
  eep.body_length = 50;
  eep.received_length = -1;
  ResetCatalogue();
  // 9600 goes back to 2400, body_length 50 goes back to 4, and received_length -1 goes back to 0.
  EXPECT_EQ(baud.type->get(baud), 2400);
  EXPECT_EQ(eep.body_length, 4);
  EXPECT_EQ(eep.received_length, 0);
}

TEST(Catalogue, BuffersAsListed) {
  MessageRecord& first = *Message("PONErrLogF")->message;
  MessageRecord& next = *Message("PONErrLogN")->message;
  // Both records point at one body buffer, so writing either one changes what the other reads.
  EXPECT_EQ(first.body, next.body) << "one shared buffer";
  EXPECT_EQ(first.capacity, 250);
  EXPECT_EQ(Message("AA0RdEEP")->message->capacity, 204);
  EXPECT_EQ(Message("UpdateSysInfo")->message->body, nullptr);
  EXPECT_EQ(Message("AA4RdMeas")->message->capacity, 2) << "its flags sit in byte 1";
  ResetCatalogue();
  // Setting byte 1 to 0x20 makes the v10MHz bit field read 1; the resets around this keep the
  // change from reaching other tests.
  Message("AA4RdMeas")->message->body[1] = 0x20;
  const ValueDescriptor& active = *Value("AA4RdMeas", "v10MHz");
  EXPECT_EQ(active.type->get(active), 1);
  ResetCatalogue();
}

// Running the reply handler of the receiver for DG puts the sender's value back to 0.
TEST(Catalogue, MapErrorReplyResetsTheLocalRequest) {
  ResetCatalogue();
  const ValueDescriptor& out = *Value("MAPAGCErrOut", "value");
  out.type->set(out, 1);
  MessageRecord* in = LookupLetters('D', 'G');
  ASSERT_EQ(in, Message("MAPAGCErrIn")->message);
  ASSERT_NE(in->reply_handler, nullptr);
  in->reply_handler(*in);
  EXPECT_EQ(out.type->get(out), 0) << "Disabled";
  ResetCatalogue();
}

// AA0WrEEPS is sent with four body bytes but receives one: its storage must
// hold the four, zero-filled, so a send never reads past it.
TEST(Catalogue, Issue41_EveryBodyHoldsItsSendLength) {
  ResetCatalogue();
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next) {
    SCOPED_TRACE(m->name);
    // Storage must cover both the send length and the receive capacity, whichever is larger.
    EXPECT_GE(m->message->storage, m->message->body_length);
    EXPECT_GE(m->message->storage, m->message->capacity);
  }
  MessageRecord& status = *Message("AA0WrEEPS")->message;
  EXPECT_EQ(status.capacity, 1) << "the receive capacity stays as listed";
  status.body[0] = 0x5A;
  uint8_t wire[256];
  // The buffer is pre-filled with 0xEE, so any byte CopySendBody does not write stays visible.
  std::fill(std::begin(wire), std::end(wire), 0xEE);
  ASSERT_EQ(CopySendBody(status, wire, sizeof wire), 4);
  // With body_length 4, the copy gives 0x5A and three zero bytes, and wire[4] keeps its 0xEE.
  EXPECT_EQ(std::vector<uint8_t>(wire, wire + 5), (std::vector<uint8_t>{0x5A, 0, 0, 0, 0xEE}));
  // A body length raised past the storage at run time sends zeros.
  status.body_length = 6;
  // Raised to 6, past the four bytes of storage, the copy still returns 6 and sends zeros for
  // bytes 4 and 5.
  ASSERT_EQ(CopySendBody(status, wire, sizeof wire), 6);
  EXPECT_EQ(std::vector<uint8_t>(wire, wire + 6), (std::vector<uint8_t>{0x5A, 0, 0, 0, 0, 0}));
  // The final reset puts body_length back to 4 and clears the 0x5A for later tests.
  ResetCatalogue();
}

}  // namespace
}  // namespace headdiag

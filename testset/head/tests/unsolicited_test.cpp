// The head's unsolicited frames: what each handler keeps, and what a frame
// that does not fit its record or its own length leaves behind (run under
// the sanitizers too: a bad frame must never write past a record).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kplatform/clock.h"
#include "state_fixture.h"
#include "temperature.h"

namespace cdlib::head {
namespace {

// Builds count bytes that step by one and wrap at 10, starting from first. For example, Digits(15)
// gives 1..9, 0..5, which reads back as "123456789012345", and Digits(15, 0) gives
// "012345678901234".
std::vector<uint8_t> Digits(size_t count, uint8_t first = 1) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k < count; ++k) out.push_back(static_cast<uint8_t>((first + k) % 10));
  return out;
}

// Takes a by value so that nested Joins can build one parameter list in place. The list is a
// followed by b.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The case lambdas get an Unsolicited& and run inside the TEST_F subclass. Through a base
// reference they cannot reach the protected state_ and follow_, so these public accessors hand
// those members out. The Read* helpers return fresh copies of the records.
class Unsolicited : public HeadStateFixture {
 public:
  HeadState& st() { return state_; }
  RecordingFollowUps& fu() { return follow_; }
  std::string Dialled() {
    DialledRecord d;
    state_.ReadDialled(&d);
    return d.digits;
  }
  RegistrationRecord Registration() {
    RegistrationRecord r;
    state_.ReadRegistration(&r);
    return r;
  }
  MoSmsRecord Sms() {
    MoSmsRecord r;
    state_.ReadMoSms(&r);
    return r;
  }
};

// One table row. why labels the failure through SCOPED_TRACE, pair and params build the frame, and
// check inspects the state afterwards.
struct HandlerCase {
  const char* why;
  const char* pair;
  std::vector<uint8_t> params;
  std::function<void(Unsolicited&)> check;
};

// All rows run in one test body, and each row calls SetUp() again. That call clears the store,
// every event, the state and the recorder, so one row's report cannot satisfy a later row's
// checks.
TEST_F(Unsolicited, EachHandlerKeepsItsReport) {
  const HandlerCase kCases[] = {
      {"CS applies the report",
       "CS",
       {3, 1, 0},
       [](Unsolicited& t) {
         ProtocolStateRecord r;
         t.st().TakeReport(&r);
         EXPECT_EQ(r.event, 1);
       }},
      {"CT with bursts absent",
       "CT",
       {7},
       [](Unsolicited& t) {
         EXPECT_EQ(t.st().CallTraffic(), 1);
         ProtocolStateRecord r;
         t.st().TakeReport(&r);
         EXPECT_EQ(r.no_bursts, 1);
       }},
      {"IA big-endian",
       "IA",
       {0xDE, 0xAD, 0xBE, 0xEF},
       [](Unsolicited& t) {
         // The four bytes are packed first-to-highest: 0xDE<<24 | 0xAD<<16 | 0xBE<<8 | 0xEF.
         EXPECT_EQ(t.Registration().auth_response, 0xDEADBEEFu);
         EXPECT_TRUE(IsSet(FrameEvent::kAuthResponse));
       }},
      {"ID with a plus, star and hash",
       "ID",
       {1, 0, 3, 0, 10, 11},
       [](Unsolicited& t) {
         DialledRecord d;
         t.st().ReadDialled(&d);
         // Type 1 is followed by plan 0 and count 3, so the three digit bytes 0, 10 and 11 follow.
         // The test expects a leading '+' from the type, and 10 and 11 to read as '*' and '#'.
         EXPECT_EQ(d.digits, "+0*#");
         EXPECT_TRUE(IsSet(FrameEvent::kDialledDigits));
       }},
      {"IE", "IE", Digits(15),
       [](Unsolicited& t) {
         EXPECT_EQ(t.Registration().imei, "123456789012345");
         EXPECT_TRUE(IsSet(FrameEvent::kImei));
       }},
      {"IS stores the IMSI and pages with it", "IS", Digits(15, 0),
       [](Unsolicited& t) {
         EXPECT_EQ(t.Registration().imsi, "012345678901234");
         EXPECT_EQ(std::string(ReadStore().imsi.data()), "012345678901234");
         // Fifteen digits is exactly the paging length, so one "IP" goes out. Each digit is sent
         // as its own byte, which the recorder prints as " %02X".
         EXPECT_EQ(t.fu().sent,
                   std::vector<std::string>{"IP 00 01 02 03 04 05 06 07 08 09 00 01 02 03 04"});
         EXPECT_TRUE(IsSet(FrameEvent::kImsi));
       }},
      {"IU is ignored",
       "IU",
       {1, 2, 3, 4},
       [](Unsolicited& t) { EXPECT_TRUE(t.fu().sent.empty()); }},
      {"MF acknowledges EFR",
       "MF",
       {1},
       [](Unsolicited& t) {
         EXPECT_EQ(t.st().CodecInUse(), 1);
         EXPECT_EQ(ReadStore().efr_codec_active, 1);
         EXPECT_TRUE(IsSet(FrameEvent::kCodecAck));
       }},
      {"MM with a valid measurement",
       "MM",
       {5, 12, 0, 0, 40, 3, 9, 9},
       [](Unsolicited& t) {
         RxReportRecord r;
         t.st().ReadRxReport(&r);
         EXPECT_EQ(r.reported_power_level, 5);
         EXPECT_EQ(r.reported_timing_advance, 12);
         // Byte 3 is 0 here, and 0 means valid. The next row sends 1 and expects valid 0.
         EXPECT_EQ(r.valid, 1);
         EXPECT_EQ(r.rx_lev, 40);
         EXPECT_EQ(r.rx_qual, 3);
         EXPECT_TRUE(IsSet(FrameEvent::kReport));
       }},
      {"MM not valid",
       "MM",
       {5, 12, 0, 1, 40, 3},
       [](Unsolicited& t) {
         RxReportRecord r;
         t.st().ReadRxReport(&r);
         EXPECT_EQ(r.valid, 0);
       }},
      {"PS",
       "PS",
       {33, 2},
       [](Unsolicited& t) {
         GprsRxReportRecord r;
         t.st().ReadGprsRxReport(&r);
         EXPECT_EQ(r.rx_lev, 33);
         EXPECT_EQ(r.rx_qual, 2);
         EXPECT_EQ(r.received, 1);
         EXPECT_TRUE(IsSet(FrameEvent::kGprsReport));
       }},
      {"PT with two records", "PT",
       Join(Join({3, 7, 8, 9}, Digits(15)), {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
       [](Unsolicited& t) {
         GprsAttachRecord r;
         t.st().ReadGprsAttach(&r);
         // The layout is GEA 3, values 7,8,9, then fifteen identity bytes, all 9 or below, then
         // count 2 at byte 19. That leaves room = (31-20)/5 = 2 records. Record 1 is the bytes
         // 6..10, so octets[4] is 10.
         EXPECT_EQ(r.gea, 3);
         EXPECT_EQ(r.report_values, (std::array<int, 3>{7, 8, 9}));
         EXPECT_EQ(r.identity, "123456789012345");
         EXPECT_EQ(r.count, 2);
         EXPECT_EQ(r.records[1].octets[4], 10);
         EXPECT_TRUE(IsSet(FrameEvent::kGprsAttachReport));
       }},
      {"SR 2 ends the MO SMS",
       "SR",
       {2},
       [](Unsolicited&) { EXPECT_TRUE(IsSet(FrameEvent::kMoSmsReceived)); }},
      {"SR 3 block",
       "SR",
       {3, 0x11, 0x22, 3, 7, 8, 9},
       [](Unsolicited& t) {
         MoSmsBlock b;
         t.st().ReadMoSmsBlock(&b);
         // The data after sub-code 3 is a, b, a length 3 and then 7,8,9. The test expects data[0]
         // to hold that length, and the unused bytes up to data[22] to read 0xFF.
         EXPECT_EQ(b.a, 0x11);
         EXPECT_EQ(b.b, 0x22);
         EXPECT_EQ(b.data[0], 3);
         EXPECT_EQ(b.data[3], 9);
         EXPECT_EQ(b.data[4], 0xFF);
         EXPECT_EQ(b.data[22], 0xFF);
       }},
  };
  for (const HandlerCase& c : kCases) {
    SCOPED_TRACE(c.why);
    SetUp();
    Report(c.pair, c.params);
    c.check(*this);
  }
}

TEST_F(Unsolicited, SmsHeaderAndChunksMakeTheText) {
  // Header: two empty blocks, first octet with a relative period (bits 3-4
  // = 2), reference, destination length 4 (type + 3 digits), PID, coding 0,
  // period 167 (one day).
  Report("SR", {0, 0, 0, 0x10, 0x00, 4, 0x81, 5, 5, 1, 0, 0, 167});
  // A text chunk is count, position, then the bytes. Here 5 bytes go at position 0, and the next
  // chunk puts 3 bytes at position 5, which gives "Hello yo" with length 8.
  Report("SR", {1, 5, 0, 'H', 'e', 'l', 'l', 'o'});
  Report("SR", {1, 3, 5, ' ', 'y', 'o'});
  const MoSmsRecord sms = Sms();
  EXPECT_EQ(sms.destination, "551");
  EXPECT_EQ(sms.text, "Hello yo");
  EXPECT_EQ(sms.length, 8);
  EXPECT_EQ(sms.validity_format, 1);
  EXPECT_EQ(sms.validity[3], 1);  // days
  EXPECT_EQ(sms.validity[4], 0);  // hours
  // A new header clears the text.
  Report("SR", {0, 0, 0, 0x00, 0x00, 0, 0, 2});
  EXPECT_EQ(Sms().length, 0);
  EXPECT_EQ(Sms().coding, 2);
}

// Only chunks whose request byte equals the value set here are taken in.
TEST_F(Unsolicited, TraceChunksOfTheCurrentRequestFillTheBlock) {
  state_.SetTraceRequest(4);
  // Top 10.5 dB, bottom -60.0 dB, total 4, offset 0, two samples.
  Report("DY", {4, 0x00, 0x69, 0xFD, 0xA8, 0, 4, 0, 0, 2, 10, 20});
  EXPECT_FALSE(IsSet(FrameEvent::kTraceDone));
  // Request 3 does not match the current request 4. It returns before the counter or the block is
  // touched, so its 99s never land.
  Report("DY", {3, 0x00, 0x69, 0xFD, 0xA8, 0, 4, 0, 2, 2, 99, 99});  // an old request
  EXPECT_FALSE(IsSet(FrameEvent::kTraceDone));
  Report("DY", {4, 0x00, 0x69, 0xFD, 0xA8, 0, 4, 0, 2, 2, 30, 40});
  // Offset 2 and two samples bring the received count to 4, which equals total.
  EXPECT_TRUE(IsSet(FrameEvent::kTraceDone));
  const TraceBlockBytes block = state_.ReadTraceBlock();
  // bottom/10 = -60 is written as 32-bit little-endian from byte 1. The high byte at block[4] is
  // the sign fill 0xFF. The top value 105/10 truncates to 10.
  EXPECT_EQ(static_cast<int8_t>(block[1]),
            -60);  // bottom, little-endian whole dB
  EXPECT_EQ(block[4], 0xFF);
  EXPECT_EQ(block[5], 10);  // top
  EXPECT_EQ(block[9], 4);   // total
  // The test expects the samples from byte 21 on, each chunk placed at 21 plus its offset.
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 21, block.begin() + 25),
            (std::vector<uint8_t>{10, 20, 30, 40}));
}

// The 26 classmark bytes with the single-band defaults (255 where absent).
std::vector<uint8_t> Classmark(std::vector<std::pair<int, uint8_t>> set) {
  // All bytes start at zero, with 7, 11, 24 and 25 set to 255. Each pair in set then overwrites
  // one index.
  std::vector<uint8_t> p(26, 0);
  p[7] = p[11] = p[24] = p[25] = 255;
  for (auto [i, v] : set) p[static_cast<size_t>(i)] = v;
  return p;
}

TEST_F(Unsolicited, ClassmarkRulesBySystemType) {
  struct Case {
    const char* why;
    int system_type;
    int bcch;
    std::vector<uint8_t> params;
    int bands, power_class, low, high, revision, a5, sms;
  };
  const Case kCases[] = {
      {"GSM 900 single band, phase 1", 0, 62, Classmark({{0, 3}}), 1, 4, 0, 0, 1, 1, 1},
      {"GSM 900 E-band, phase 2, SMS, A5 bits", 0, 62,
       Classmark({{1, 1}, {3, 1}, {4, 1}, {7, 3}, {11, 2}}), 32, 1, 0, 0, 2, 7, 2},
      {"900/1800 on a DCS BCCH", 3, 600, Classmark({{0, 0}, {4, 1}}), 4, 1, 0, 0, 1, 1, 1},
      {"850/1900 on a GSM 850 BCCH", 6, 150, Classmark({{4, 1}}), 16, 1, 0, 0, 1, 1, 1},
      {"no band", 0, 62, Classmark({{4, 255}, {3, 255}}), 0, 1, 0, 0, 1, 1, 0},
      {"multiband 900/1800", 3, 62, Classmark({{8, 5}, {9, 4}, {10, 1}}), 5, 1, 4, 1, 1, 1, 1},
      {"multiband 850/1900", 6, 150, Classmark({{8, 1}, {24, 4}, {25, 1}}), 24, 1, 4, 1, 1, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    SetUp();
    // OnClassmark reads system_type and bcch_arfcn from the store before decoding, so they must be
    // set before the "MC" report. The same bytes decode differently under another system type.
    UpdateStore([&](Store& st) {
      st.system_type = c.system_type;
      st.working.bcch_arfcn = c.bcch;
    });
    Report("MC", c.params);
    const RegistrationRecord r = Registration();
    EXPECT_EQ(r.bands, c.bands);
    EXPECT_EQ(r.power_class, c.power_class);
    EXPECT_EQ(r.power_class_low, c.low);
    EXPECT_EQ(r.power_class_high, c.high);
    EXPECT_EQ(r.revision, c.revision);
    EXPECT_EQ(r.a5, c.a5);
    EXPECT_EQ(r.sms, c.sms);
    EXPECT_TRUE(IsSet(FrameEvent::kClassmark));
  }
}

// Issue 54: frames from a faulty head, too short for what they announce or
// more than their record holds, were copied without bounds. Each is now cut
// to its record or dropped whole (the sanitizer build runs this table too).
TEST_F(Unsolicited, Issue54_BadFramesNeverPassTheirRecords) {
  // SetTraceRequest(1) runs before each row so that the DY rows, all with request 1, pass the
  // request check and reach the bounds handling. The parameter lists stay at or under 250 bytes,
  // because the frame's length byte holds params plus 5.
  const HandlerCase kCases[] =
      {
          {"CS short", "CS", {3, 1}, [](Unsolicited& t) { EXPECT_EQ(t.st().QueuedReports(), 0u); }},
          {"CS unknown state",
           "CS",
           {42, 0, 0},
           [](Unsolicited& t) { EXPECT_EQ(t.st().QueuedReports(), 0u); }},
          {"CT empty", "CT", {}, [](Unsolicited& t) { EXPECT_EQ(t.st().CallTraffic(), 0); }},
          {"IA short",
           "IA",
           {1, 2, 3},
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kAuthResponse)); }},
          {"ID count past the frame",
           "ID",
           {0, 0, 9, 1, 2},
           [](Unsolicited& t) {
             // Count 9 with only two digit bytes makes the decoder fail, so nothing is stored and
             // no event is set.
             EXPECT_EQ(t.Dialled(), "");
             EXPECT_FALSE(IsSet(FrameEvent::kDialledDigits));
           }},
          {"ID longer than 49 is cut", "ID", Join({1, 0, 120}, Digits(120)),
           [](Unsolicited& t) {
             // There are 120 digits after type 1. The '+' and the first 48 digits make 49
             // characters.
             EXPECT_EQ(t.Dialled().size(), 49u);
             EXPECT_EQ(t.Dialled().substr(0, 4), "+123");
           }},
          {"IE longer than 20 is cut", "IE", Digits(190),
           [](Unsolicited& t) { EXPECT_EQ(t.Registration().imei, "12345678901234567890"); }},
          {"IE empty", "IE", {}, [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kImei)); }},
          {"IS empty",
           "IS",
           {},
           [](Unsolicited& t) {
             // Too short for need(1), so the handler never runs. There is no store write and no
             // "IP".
             EXPECT_FALSE(IsSet(FrameEvent::kImsi));
             EXPECT_TRUE(t.fu().sent.empty());
           }},
          {"IE not digits",
           "IE",
           {1, 2, 0x3A},
           [](Unsolicited& t) {
             // 0x3A is above 9, so the whole report is dropped rather than cut at the last digit.
             EXPECT_EQ(t.Registration().imei, "");
             EXPECT_FALSE(IsSet(FrameEvent::kImei));
           }},
          {"IS longer than 19 is cut, also in the store", "IS", Digits(180),
           [](Unsolicited& t) {
             EXPECT_EQ(t.Registration().imsi, "1234567890123456789");
             EXPECT_EQ(std::string(ReadStore().imsi.data()), "1234567890123456789");
             // Nineteen digits are stored, but that is not the paging length of 15, so no "IP" is
             // sent.
             EXPECT_TRUE(t.fu().sent.empty()) << "the head pages only with 15 digits";
           }},
          {"MC short", "MC", std::vector<uint8_t>(25, 0),
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kClassmark)); }},
          {"MF empty", "MF", {}, [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kCodecAck)); }},
          {"MM short",
           "MM",
           {1, 2, 3, 0, 5},
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kReport)); }},
          {"PS short",
           "PS",
           {1},
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kGprsReport)); }},
          {"PT records past the frame", "PT",
           Join(Join({0, 0, 0, 0}, Digits(15)), {3, 1, 2, 3, 4, 5}),
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kGprsAttachReport)); }},
          {"PT with 30 records keeps 9", "PT",
           Join(Join({0, 0, 0, 0}, Digits(15)), Join({30}, std::vector<uint8_t>(150, 7))),
           [](Unsolicited& t) {
             GprsAttachRecord r;
             t.st().ReadGprsAttach(&r);
             // room = (170-20)/5 = 30, so all 30 are present. The count is then capped at
             // kAccessRecordsMax, which is 9.
             EXPECT_EQ(r.count, 9);
           }},
          {"PT short", "PT", Digits(19),
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kGprsAttachReport)); }},
          {"SR empty", "SR", {}, [](Unsolicited& t) { EXPECT_EQ(t.Sms().length, 0); }},
          {"SR unknown sub-code",
           "SR",
           {9, 1, 2},
           [](Unsolicited& t) { EXPECT_EQ(t.Sms().length, 0); }},
          {"SR 0 block past the frame",
           "SR",
           {0, 40, 1, 2},
           [](Unsolicited& t) { EXPECT_EQ(t.Sms().destination, ""); }},
          {"SR 0 destination past the frame",
           "SR",
           {0, 0, 0, 0, 0, 30, 0x81, 1, 2},
           [](Unsolicited& t) { EXPECT_EQ(t.Sms().destination, ""); }},
          {"SR 0 destination over 50 is cut", "SR",
           Join(Join({0, 0, 0, 0, 0, 71, 0x81}, Digits(70)), {0, 0}),
           [](Unsolicited& t) { EXPECT_EQ(t.Sms().destination.size(), 50u); }},
          {"SR 0 absolute period past the frame",
           "SR",
           {0, 0, 0, 0x18, 0, 0, 0, 0, 0x42, 0x21},
           [](Unsolicited& t) { EXPECT_EQ(t.Sms().validity_format, 0); }},
          {"SR 1 chunk past the frame",
           "SR",
           {1, 10, 0, 'a', 'b'},
           [](Unsolicited& t) { EXPECT_EQ(t.Sms().length, 0); }},
          {"SR 1 past position 160 leaves exactly 160", "SR",
           Join({1, 100, 150}, std::vector<uint8_t>(100, 'x')),
           [](Unsolicited& t) {
             const MoSmsRecord sms = t.Sms();
             // 100 bytes at position 150: only 10 fit before 160, and the length ends at 160.
             EXPECT_EQ(sms.length, 160);
             EXPECT_EQ(sms.text.size(), 160u);
             EXPECT_EQ(sms.text[159], 'x');
           }},
          {"SR 3 longer than 22 bytes is cut", "SR",
           Join({3, 1, 2, 40}, std::vector<uint8_t>(40, 5)),
           [](Unsolicited& t) {
             MoSmsBlock b;
             t.st().ReadMoSmsBlock(&b);
             // The length byte 40 is replaced by the 22 bytes kept.
             EXPECT_EQ(b.data[0], 22);
             EXPECT_EQ(b.data[22], 5);
           }},
          {"SR 3 past the frame",
           "SR",
           {3, 1, 2, 9, 1},
           [](Unsolicited& t) {
             MoSmsBlock b;
             t.st().ReadMoSmsBlock(&b);
             // Length 9 with one byte is dropped, and a keeps the value it had after SetUp.
             EXPECT_EQ(b.a, 0);
           }},
          {"DY short",
           "DY",
           {1, 0, 0, 0, 0, 0, 1, 0, 0},
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kTraceDone)); }},
          {"DY samples past the frame",
           "DY",
           {1, 0, 0, 0, 0, 0, 5, 0, 0, 5, 1, 2},
           [](Unsolicited&) { EXPECT_FALSE(IsSet(FrameEvent::kTraceDone)); }},
          {"DY beyond the sample area is cut", "DY",
           Join({1, 0, 0, 0, 0, 0, 20, 0, 240, 20}, std::vector<uint8_t>(20, 9)),
           [](Unsolicited& t) {
             const TraceBlockBytes b = t.st().ReadTraceBlock();
             EXPECT_EQ(b[271], 9);
             EXPECT_EQ(b[260], 0);
             EXPECT_TRUE(IsSet(FrameEvent::kTraceDone));
           }},
          {"DY at an offset past the area copies nothing", "DY",
           Join({1, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xF0, 100}, std::vector<uint8_t>(100, 9)),
           [](Unsolicited& t) {
             // Offset 0xFFF0 is past the area, so fit is 0 and nothing is copied. The total of
             // 0xFFFF is never reached.
             const TraceBlockBytes b = t.st().ReadTraceBlock();
             EXPECT_EQ(b[271], 0);
           }},
          {"XE empty", "XE", {}, [](Unsolicited& t) { EXPECT_TRUE(t.fu().sent.empty()); }},
          {"unknown pair",
           "ZZ",
           {1, 2, 3},
           [](Unsolicited& t) { EXPECT_TRUE(t.fu().sent.empty()); }},
      };
  for (const HandlerCase& c : kCases) {
    SCOPED_TRACE(c.why);
    SetUp();
    state_.SetTraceRequest(1);
    Report(c.pair, c.params);
    c.check(*this);
  }
}

// "IS" with a byte above 9 is not an IMSI: the one stored stays and the
// head is not told to page with it.
TEST_F(Unsolicited, ImsiWithANonDigitLeavesTheStoredImsi) {
  // "246" is stored, but with three digits no "IP" goes out. The recorder and the event are
  // cleared so that only the second report's effects show.
  Report("IS", {2, 4, 6});
  follow_.sent.clear();
  GetEvent(FrameEvent::kImsi).Reset();
  // The byte 10 is above 9, so the decoder rejects the whole report and the IMSI and store keep
  // "246".
  Report("IS", {1, 2, 10, 4});
  EXPECT_EQ(std::string(ReadStore().imsi.data()), "246");
  EXPECT_EQ(Registration().imsi, "246");
  EXPECT_TRUE(follow_.sent.empty());
  EXPECT_FALSE(IsSet(FrameEvent::kImsi));
}

TEST_F(Unsolicited, OverTemperatureCallsTheHookWithTheText) {
  // A plain function with a void* context is what the hook takes. Hook casts the context back to
  // the Seen that was passed in.
  struct Seen {
    std::vector<std::string> texts;
    static void Hook(void* context, const char* text) {
      static_cast<Seen*>(context)->texts.push_back(text);
    }
  } seen;
  // The hook and its context are set together. The hook is cleared before the third report, so
  // that report must not add a third text.
  SetHeadTemperatureHook(&Seen::Hook, &seen);
  Report("XE", {0});
  Report("XE", {1});
  SetHeadTemperatureHook(nullptr, nullptr);
  Report("XE", {1});  // to the trace and stderr, not the hook
  ASSERT_EQ(seen.texts.size(), 2u);
  // Parameter 0 selects the 70-degree text, and any other value selects the 105-degree one. Both
  // come from CurrentText.
  EXPECT_EQ(seen.texts[0],
            "Temperature in Test Head exceeds 70 degrees. "
            "Remove power source immediately.");
  EXPECT_EQ(seen.texts[1],
            "Temperature exceeds 105 degrees. Serious damage is "
            "likely. Remove power source "
            "immediately.");
}

}  // namespace
}  // namespace cdlib::head

// The command set: every builder's bytes, its form, and the values it refuses.
#include "commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "fake_head.h"
#include "head_codes.h"

namespace cdlib::head {
namespace {

// Parameter bytes of the one frame a call wrote, after its letters.
struct Sent {
  // The two command letters, taken from bytes 2 and 3 of the frame.
  std::string letters;
  Bytes params;
};

// Runs `call` on a fresh exchange with a fake head, stores the builder's result in *result and
// returns what the first frame carried.
Sent SentBy(const std::function<int(HeadCommandSet&)>& call, int* result) {
  HeadExchange exchange;
  FakeHead head(exchange);
  HeadCommandSet commands(exchange);
  *result = call(commands);
  // If no frame arrives, the empty Sent fails the caller's letter comparison instead of indexing
  // an empty frame list.
  if (!head.WaitFrames(1)) return {};
  const Bytes f = head.frames()[0];
  // Parameters run from index 5 up to, but not including, the last byte, so byte 4 and the final
  // byte are never compared.
  return {std::string{char(f[2]), char(f[3])}, Bytes(f.begin() + 5, f.end() - 1)};
}

using Call = std::function<int(HeadCommandSet&)>;
// One expected frame: the builder call, its two letters and its exact parameter bytes.
struct Row {
  Call call;
  const char* letters;
  Bytes params;
};

// Holds the values 1 to 32, so a dropped or misplaced byte in a 16-, 31- or 32-byte field shows up
// as a mismatch.
const std::array<uint8_t, 32> kThirtyTwo = [] {
  std::array<uint8_t, 32> a{};
  for (size_t k = 0; k < a.size(); ++k) a[k] = static_cast<uint8_t>(k + 1);
  return a;
}();
// A 7-byte timestamp shared by the ST and SP rows; the rows expect its bytes to pass through
// unchanged.
const std::array<uint8_t, 7> kStamp = {0x40, 0x21, 0x30, 0x12, 0x00, 0x59, 0x08};

// Every pair, in the form that waits (or the only form it has).
const Row kEveryPair[] = {
    {[](auto& c) { return c.AccessCntrl(0x1234); }, "AA", {0x12, 0x34}},
    {[](auto& c) { return c.CellBarAccess(1); }, "AC", {1}},
    {[](auto& c) { return c.IMSIAtDeAllowed(1); }, "AI", {1}},
    {[](auto& c) { return c.BCCHARFCN(975); }, "BB", {0x03, 0xCF}},
    {[](auto& c) { return c.BCCHTSC(5); }, "BD", {5}},
    {[](auto& c) { return c.TCHARFCN(62); }, "BH", {0x00, 0x3E}},
    {[](auto& c) { return c.TCHTN(3); }, "BI", {3}},
    {[](auto& c) { return c.TCHTSC(7); }, "BL", {7}},
    {[](auto& c) { return c.BCCHTxFreq(935200000); }, "BM", {0x37, 0xBE, 0x05, 0x00}},
    {[](auto& c) { return c.BCCHRxFreq(890200000); }, "BN", {0x35, 0x0F, 0x5F, 0xC0}},
    {[](auto& c) { return c.TCHTxFreq(1); }, "BO", {0, 0, 0, 1}},
    {[](auto& c) { return c.TCHRxFreq(0x01020304); }, "BP", {1, 2, 3, 4}},
    {[](auto& c) { return c.TCHAltTxFreq(0xA0B0C0D0); }, "BQ", {0xA0, 0xB0, 0xC0, 0xD0}},
    {[](auto& c) { return c.TCHAltRxFreq(256); }, "BR", {0, 0, 1, 0}},
    {[](auto& c) { return c.ConverseMode(2); }, "BT", {2}},
    {[](auto& c) { return c.UpdateSysInfo(); }, "BU", {}},
    {[](auto& c) { return c.UpdateGenInfo(); }, "BV", {}},
    {[](auto& c) { return c.SwitchBCCHTCH(1); }, "BW", {1}},
    {[](auto& c) { return c.ClearDownCall(); }, "CC", {}},
    {[](auto& c) { return c.InitHandOff(); }, "CH", {}},
    {[](auto& c) { return c.PageMobile(); }, "CP", {}},
    {[](auto& c) { return c.RecHandOff(); }, "CR", {}},
    {[](auto& c) { return c.SystemType(2); }, "DA", {2}},
    {[](auto& c) { return c.AutonomousMessage(1); }, "DB", {1}},
    {[](auto& c) { return c.MAPAutoTrig(1); }, "DC", {1}},
    {[](auto& c) { return c.InitialiseDSPs(); }, "DD", {}},
    {[](auto& c) { return c.FragControl(0); }, "DI", {0}},
    {[](auto& c) { return c.JumpToAddress(0x00021030); }, "DJ", {0x00, 0x02, 0x10, 0x30}},
    {[](auto& c) { return c.ModOnOff(1, 0); }, "DK", {1, 0, 0}},
    {[](auto& c) { return c.MAPRxMode(2); }, "DM", {2}},
    {[](auto& c) { return c.RxMeasQ(); }, "DS", {}},
    {[](auto& c) { return c.TxR740Q(18); }, "DV", {18}},
    {[](auto& c) { return c.AGCWinLim(192); }, "DW", {192}},
    {[](auto& c) { return c.TraceOut(1, 2, 1); }, "DY", {1, 2, 1}},
    {[](auto& c) { return c.PODBaudRate(9600); }, "DZ", {0x25, 0x80}},
    {[](auto& c) {
       // Each of the five counts goes out as four bytes, most significant first: 0x10000 becomes
       // 0, 1, 0, 0 and 0xFFFFFFFF becomes four 0xFF, 20 bytes in all.
       return c.NoOfSamplesBERR({1, 2, 3, 0x10000, 0xFFFFFFFF});
     },
     "EN",
     {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
    {[](auto& c) { return c.ErrMeasMode(3); }, "ER", {3}},
    {[](auto& c) { return c.AA2GenLev(-805); }, "FC", {0xFC, 0xDB}},
    {[](auto& c) { return c.AA1SetRecLev(-150); }, "FG", {0xFF, 0x6A}},
    {[](auto& c) { return c.InputOffset(25); }, "FO", {0x00, 0x19}},
    {[](auto& c) { return c.AutoInpAttenAdj(1); }, "GA", {1}},
    {[](auto& c) { return c.RrcMode(0); }, "GB", {0}},
    {[](auto& c) {
       // The first byte is the length, 3, so only '1', '2' and '3' follow it; the 'x' and the zero
       // fill of the 23-byte array are not sent.
       const uint8_t cli[23] = {3, '1', '2', '3', 'x'};
       return c.CliData(cli);
     },
     "GC",
     {3, '1', '2', '3'}},
    {[](auto& c) { return c.ClearFromLandCauseData(kThirtyTwo); }, "GD",
     Bytes(kThirtyTwo.begin(), kThirtyTwo.end())},
    {[](auto& c) { return c.EnquiryMode(0); }, "GE", {0}},
    {[](auto& c) { return c.UseClearFromLandCause(1); }, "GL", {1}},
    {[](auto& c) { return c.NeighbourCellUserDefined(1); }, "GN", {1}},
    {[](auto& c) { return c.RejectRachMode(0); }, "GR", {0}},
    {[](auto& c) { return c.Sio(0); }, "GS", {0}},
    {[](auto& c) { return c.MoCallAlert(1); }, "GT", {1}},
    {[](auto& c) { return c.ResumeProtocol(28, 1, {}); }, "GU", {28, 1}},
    {[](auto& c) { return c.RejectRachWait(4); }, "GW", {4}},
    {[](auto& c) { return c.EnableExtensions(0); }, "GX", {0}},
    {[](auto& c) { return c.BSBCC(5); }, "IB", {5}},
    {[](auto& c) { return c.BSMCC(234); }, "IC", {2, 3, 4}},
    {[](auto& c) { return c.BSCI(1); }, "II", {0, 1}},
    {[](auto& c) { return c.BSNCC(3); }, "IK", {3}},
    {[](auto& c) { return c.BSLAC(0xBEEF); }, "IL", {0xBE, 0xEF}},
    {[](auto& c) { return c.BSMNC(5, false); }, "IN", {0, 5, 15}},
    {[](auto& c) { return c.PageIDType(1); }, "IO", {1}},
    {[](auto& c) { return c.PagingImsi("001010123456789"); },
     "IP",
     {0, 0, 1, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {[](auto& c) { return c.CiphKeySeq(0); }, "IQ", {0}},
    {[](auto& c) {
       // Four 32-bit words, each sent most significant byte first, give the 16 bytes 1 to 16 in
       // order.
       return c.AuthRandom({0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10});
     },
     "IR",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    {[](auto& c) { return c.BaseAllTMSI(1); }, "IT", {0, 0, 0, 1}},
    {[](auto& c) { return c.RadioLinkTimeout(15); }, "MB", {15}},
    {[](auto& c) { return c.SpeechCodec(1); }, "ME", {1, 1}},
    {[](auto& c) { return c.InitSDCCHAdv(5); }, "MG", {5}},
    {[](auto& c) { return c.MobInitTCHPwr(10); }, "MH", {10}},
    {[](auto& c) { return c.MobLoopback(1, 1); }, "ML", {1, 1}},
    {[](auto& c) { return c.NeighbourCellData(std::span(kThirtyTwo).first(16)); }, "MN",
     Bytes(kThirtyTwo.begin(), kThirtyTwo.begin() + 16)},
    {[](auto& c) { return c.MobOrderedPwr(7); }, "MP", {7}},
    {[](auto& c) { return c.MobMaxRACHPwr(5); }, "MR", {5}},
    {[](auto& c) { return c.MobInitSysCon(0, 0, 7); }, "MS", {0, 0, 7}},
    {[](auto& c) { return c.OrderedAdv(3); }, "MT", {3}},
    {[](auto& c) { return c.CellHyster(6); }, "MY", {6}},
    {[](auto& c) { return c.GprsRaCode(9); }, "PA", {9}},
    {[](auto& c) { return c.GprsRaColour(2); }, "PB", {2}},
    {[](auto& c) { return c.GprsNetwork(1); }, "PE", {1}},
    {[](auto& c) { return c.GprsHandoff(); }, "PH", {}},
    {[](auto& c) { return c.GprsCodingScheme(4); }, "PN", {4}},
    {[](auto& c) { return c.GprsTestMode(1); }, "PQ", {1}},
    {[](auto& c) { return c.GprsSampleCounts(1000, 0x12345678); },
     "PR",
     {0, 0, 0x03, 0xE8, 0x12, 0x34, 0x56, 0x78}},
    {[](auto& c) { return c.GprsRxBerQ(); }, "PV", {}},
    {[](auto& c) { return c.GprsRxBlerQ(); }, "PW", {}},
    {[](auto& c) { return c.GprsTestModeSetting(1, 0xF3A5); }, "PZ", {1, 0x03, 0xA5}},
    {[](auto& c) { return c.RACHAttempts(1); }, "RN", {1}},
    {[](auto& c) { return c.SmsStatusReport(); }, "SD", {}},
    {[](auto& c) {
       // An address is its own length byte followed by its digits; SI puts the 0 flag in front of
       // it.
       const uint8_t address[] = {2, '4', '4'};
       return c.SmsAddress(0, address);
     },
     "SI",
     {0, 2, '4', '4'}},
    {[](auto& c) {
       // SP carries its two leading values, then the recipient with its length byte, then both
       // stamps: 2 + 2 + 7 + 7 = 18 bytes.
       const uint8_t recipient[] = {1, '9'};
       return c.SmsStatusReportData(5, 0, recipient, kStamp, kStamp);
     },
     "SP",
     {5, 0, 1, '9', 0x40, 0x21, 0x30, 0x12, 0x00, 0x59, 0x08, 0x40, 0x21, 0x30, 0x12, 0x00, 0x59,
      0x08}},
    {[](auto& c) {
       // SS writes the text's length, 2, ahead of the characters.
       const uint8_t text[] = {'H', 'i'};
       return c.SmsText(text);
     },
     "SS",
     {2, 'H', 'i'}},
    {[](auto& c) { return c.SmsTimestamp(0, kStamp); },
     "ST",
     {0, 0x40, 0x21, 0x30, 0x12, 0x00, 0x59, 0x08}},
    {[](auto& c) { return c.NoofResWCR(10, 20, 30); }, "TN", {10, 20, 30}},
    {[](auto& c) { return c.TxMeasMode(2); }, "TR", {2}},
    {[](auto& c) { return c.MeasProc(1); }, "TT", {1}},
    {[](auto& c) { return c.FftMode(128); }, "TY", {128}},
    {[](auto& c) { return c.PONErrLogFQ(); }, "VK", {}},
    {[](auto& c) { return c.PONErrLogNQ(); }, "VL", {}},
    {[](auto& c) { return c.PodSerNoQ(); }, "VQ", {}},
    {[](auto& c) { return c.MarkerValQ(0x0102, 0x0FFF); }, "VU", {1, 2, 0x0F, 0xFF}},
    {[](auto& c) { return c.ReadAppHdrQ(); }, "VW", {}},
    {[](auto& c) { return c.ProcExecQ(); }, "ZI", {}},
};

// Checks each row's result, letters and bytes, then checks that no letter pair repeats and that
// the table covers 101 pairs.
TEST(HeadCommandSet, EveryPairsBytes) {
  std::set<std::string> pairs;
  for (const Row& row : kEveryPair) {
    SCOPED_TRACE(row.letters);
    int result = -1;
    // Multi-byte integers in the rows go most significant first. BCCHARFCN(975) gives 0x03, 0xCF
    // (3*256 + 207). AA2GenLev(-805) gives 0xFC, 0xDB, the 16-bit two's complement 65536 - 805 =
    // 0xFCDB. PODBaudRate(9600) gives 0x25, 0x80.
    const Sent sent = SentBy(row.call, &result);
    EXPECT_EQ(result, kOk);
    EXPECT_EQ(sent.letters, row.letters);
    EXPECT_EQ(sent.params, row.params);
    pairs.insert(row.letters);
  }
  // A repeated letter pair in the table would leave the set smaller than the table.
  EXPECT_EQ(pairs.size(), std::size(kEveryPair)) << "one row a pair";
  EXPECT_EQ(pairs.size(), 101u) << "every pair of the command set";
}

// The fire-and-forget twins send exactly the bytes of their waiting form.
TEST(HeadCommandSet, AsyncTwinsSendTheSameBytes) {
  // The SmsText twins capture this array by reference; it lives until the end of the test.
  const std::array<uint8_t, 3> text = {'a', 'b', 'c'};
  // Each pair is the waiting call and its async twin, with the same arguments.
  const std::pair<Call, Call> kTwins[] = {
      {[](auto& c) { return c.TCHARFCN(62); }, [](auto& c) { return c.TCHARFCNAsync(62); }},
      {[](auto& c) { return c.TCHTN(3); }, [](auto& c) { return c.TCHTNAsync(3); }},
      {[](auto& c) { return c.TCHAltTxFreq(9); }, [](auto& c) { return c.TCHAltTxFreqAsync(9); }},
      {[](auto& c) { return c.TCHAltRxFreq(9); }, [](auto& c) { return c.TCHAltRxFreqAsync(9); }},
      {[](auto& c) { return c.UpdateSysInfo(); }, [](auto& c) { return c.UpdateSysInfoAsync(); }},
      {[](auto& c) { return c.SwitchBCCHTCH(0); }, [](auto& c) { return c.SwitchBCCHTCHAsync(0); }},
      {[](auto& c) { return c.PageMobile(); }, [](auto& c) { return c.PageMobileAsync(); }},
      {[](auto& c) { return c.RecHandOff(); }, [](auto& c) { return c.RecHandOffAsync(); }},
      {[](auto& c) { return c.FragControl(1); }, [](auto& c) { return c.FragControlAsync(1); }},
      {[](auto& c) { return c.ErrMeasMode(3); }, [](auto& c) { return c.ErrMeasModeAsync(3); }},
      {[](auto& c) { return c.AA2GenLev(-1); }, [](auto& c) { return c.AA2GenLevAsync(-1); }},
      {[](auto& c) { return c.AA1SetRecLev(-150); },
       [](auto& c) { return c.AA1SetRecLevAsync(-150); }},
      {[](auto& c) { return c.InputOffset(-7); }, [](auto& c) { return c.InputOffsetAsync(-7); }},
      {[](auto& c) { return c.AutoInpAttenAdj(0); },
       [](auto& c) { return c.AutoInpAttenAdjAsync(0); }},
      {[](auto& c) { return c.PagingImsi("234150999999999"); },
       [](auto& c) { return c.PagingImsiAsync("234150999999999"); }},
      {[](auto& c) { return c.SpeechCodec(0); }, [](auto& c) { return c.SpeechCodecAsync(0); }},
      {[](auto& c) { return c.MobLoopback(1, 0); },
       [](auto& c) { return c.MobLoopbackAsync(1, 0); }},
      {[](auto& c) { return c.GprsTestMode(0); }, [](auto& c) { return c.GprsTestModeAsync(0); }},
      {[](auto& c) { return c.GprsSampleCounts(5, 6); },
       [](auto& c) { return c.GprsSampleCountsAsync(5, 6); }},
      {[](auto& c) { return c.RACHAttempts(0); }, [](auto& c) { return c.RACHAttemptsAsync(0); }},
      {[&](auto& c) { return c.SmsText(text); }, [&](auto& c) { return c.SmsTextAsync(text); }},
      {[](auto& c) { return c.TxMeasMode(1); }, [](auto& c) { return c.TxMeasModeAsync(1); }},
  };
  // Each twin's frame is compared with its partner's frame, not with a fixed table; the fixed
  // bytes are covered by EveryPairsBytes.
  for (const auto& [wait, async] : kTwins) {
    int r1 = -1, r2 = -1;
    // Each call gets its own exchange and fake head, so the two frames cannot mix.
    const Sent a = SentBy(wait, &r1);
    const Sent b = SentBy(async, &r2);
    SCOPED_TRACE(a.letters);
    EXPECT_EQ(r1, kOk);
    EXPECT_EQ(r2, kOk);
    EXPECT_EQ(a.letters, b.letters);
    EXPECT_EQ(a.params, b.params);
  }
}

// Cases whose bytes follow from a rule rather than from a plain copy of the argument.
TEST(HeadCommandSet, StructuredParameterRules) {
  // A length byte with its top bit set: the SI row below sends only its flag for it, and the '1',
  // '2' behind it are dropped.
  const uint8_t long_address[] = {0x85, '1', '2'};
  // 0x80 with nothing after it is treated the same way: SI sends only the flag, and SP sends only
  // its two values and the two stamps.
  const uint8_t bare[] = {0x80};
  // BSMNC's flag chooses the form: true sends three digits (5 as 0, 0, 5), false sends two digits
  // and 15 (99 as 9, 9, 15). BSMCC always sends three digits, so 1 becomes 0, 0, 1.
  const Row kRows[] = {
      {[](auto& c) { return c.BSMNC(5, true); }, "IN", {0, 0, 5}},
      {[](auto& c) { return c.BSMNC(99, false); }, "IN", {9, 9, 15}},
      {[](auto& c) { return c.BSMCC(1); }, "IC", {0, 0, 1}},
      {[](auto& c) { return c.ResumeProtocol(30, 0, kThirtyTwo); }, "GU",
       [] {
         // GU with a = 0 carries the event, a zero byte and the 32 data bytes, 34 in all;
         // Bytes(34) zero-fills b[1].
         Bytes b(34);
         b[0] = 30;
         std::copy(kThirtyTwo.begin(), kThirtyTwo.end(), b.begin() + 2);
         return b;
       }()},
      {[&](auto& c) { return c.SmsAddress(1, long_address); }, "SI", {1}},
      {[&](auto& c) { return c.SmsAddress(0, bare); }, "SI", {0}},
      {[&](auto& c) { return c.SmsStatusReportData(1, 2, bare, kStamp, kStamp); },
       "SP",
       {1, 2, 0x40, 0x21, 0x30, 0x12, 0x00, 0x59, 0x08, 0x40, 0x21, 0x30, 0x12, 0x00, 0x59, 0x08}},
      {[](auto& c) { return c.AccessCntrl(static_cast<uint16_t>(0x12345)); }, "AA", {0x23, 0x45}},
  };
  // In the last row the cast truncates 0x12345 to 16 bits, so AccessCntrl receives 0x2345 and
  // sends 0x23, 0x45.
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.letters);
    int result = -1;
    const Sent sent = SentBy(row.call, &result);
    EXPECT_EQ(result, kOk);
    EXPECT_EQ(sent.letters, row.letters);
    EXPECT_EQ(sent.params, row.params);
  }
}

// Every refused value returns kErrOutOfRange and the head sees no frame, so the range checks
// happen before anything is written.
TEST(HeadCommandSet, RefusedValuesSendNothing) {
  // The length byte says 23, one more than the 22 that CLI takes.
  const uint8_t cli_too_long[24] = {23};
  // Length 5 with only one character behind it; used for both CLI and SI.
  const uint8_t short_text[] = {5, 'a'};
  // 250 bytes of text, refused because a frame cannot hold them.
  const std::vector<uint8_t> sms(250, 'x');
  const struct {
    const char* why;
    Call call;
  } kCases[] = {
      {"TY 129", [](auto& c) { return c.FftMode(129); }},
      {"TY -1", [](auto& c) { return c.FftMode(-1); }},
      {"MCC 1000", [](auto& c) { return c.BSMCC(1000); }},
      {"MCC -1", [](auto& c) { return c.BSMCC(-1); }},
      {"two-digit MNC 100", [](auto& c) { return c.BSMNC(100, false); }},
      {"IMSI of 14 digits", [](auto& c) { return c.PagingImsi("00101012345678"); }},
      {"IMSI with a letter", [](auto& c) { return c.PagingImsi("00101012345678A"); }},
      {"empty IMSI (nothing stored yet)", [](auto& c) { return c.PagingImsiAsync(""); }},
      {"CLI over 22 bytes", [&](auto& c) { return c.CliData(cli_too_long); }},
      {"CLI shorter than its length byte", [&](auto& c) { return c.CliData(short_text); }},
      {"GD of 31 bytes",
       [](auto& c) { return c.ClearFromLandCauseData(std::span(kThirtyTwo).first(31)); }},
      {"GU a = 0 without data", [](auto& c) { return c.ResumeProtocol(28, 0, {}); }},
      {"MN of 15 bytes",
       [](auto& c) { return c.NeighbourCellData(std::span(kThirtyTwo).first(15)); }},
      {"SI address shorter than its length", [&](auto& c) { return c.SmsAddress(0, short_text); }},
      {"ST stamp of 6 bytes",
       [](auto& c) { return c.SmsTimestamp(0, std::span(kStamp).first(6)); }},
      {"SMS text of 250 bytes does not fit a frame", [&](auto& c) { return c.SmsText(sms); }},
  };
  // Fixed-size fields must match their size exactly: GD 32 bytes, MN 16 and the ST stamp 7, and
  // one byte short is refused. The IMSI must be 15 digits. The cases bound TY between 0 and 128
  // and MCC between 0 and 999, and a two-digit MNC to at most 99.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.why);
    // A fresh exchange for each case, so frames() holds only what that case sent.
    HeadExchange exchange;
    FakeHead head(exchange);
    HeadCommandSet commands(exchange);
    EXPECT_EQ(c.call(commands), kErrOutOfRange);
    EXPECT_TRUE(head.frames().empty());
  }
}

// A builder given a HeadMessage pointer gets the head's reply in it; here the responder answers ZI
// with the byte 3.
TEST(HeadCommandSet, ReplyBufferReceivesTheReply) {
  HeadExchange exchange;
  FakeHead head(exchange);
  head.set_responder([](std::span<const uint8_t>) { return HeadMessage("ZI").Byte(3); });
  HeadCommandSet commands(exchange);
  HeadMessage reply;
  ASSERT_EQ(commands.ProcExecQ(&reply), kOk);
  EXPECT_EQ(reply.ParamByte(0), 3);
}

// A head whose "VK"/"VL" replies come from a list of lines (empty: no more).
void ServeLog(FakeHead& head, std::vector<std::string> lines) {
  // Starts again at the first line on each VK and serves the next line on each later query. Each
  // line follows a 7 byte; once the lines run out, the reply is a lone 0. `next` is captured as
  // mutable, so it persists between replies.
  head.set_responder([lines, next = size_t{0}](std::span<const uint8_t> f) mutable {
    HeadMessage reply(std::string{char(f[2]), char(f[3])});
    if (f[2] == 'V' && f[3] == 'K') next = 0;
    if (next < lines.size()) {
      reply.Byte(7).Bytes(
          {reinterpret_cast<const uint8_t*>(lines[next].data()), lines[next].size()});
      ++next;
    } else {
      reply.Byte(0);
    }
    return reply;
  });
}

// `count` copies of `line`, then `last`, so the length of the last line decides whether the limit
// is crossed.
std::vector<std::string> Lines(int count, const std::string& line, const std::string& last) {
  std::vector<std::string> lines(count, line);
  lines.push_back(last);
  return lines;
}

TEST(ReadStartupLog, LinesWithCrLfUpTo1018Characters) {
  struct Case {
    const char* why;
    std::vector<std::string> lines;
    std::string want;
  };
  // Each 100-character line takes 102 bytes with its CR LF, so nine of them take 918 bytes,
  // leaving 100 below the 1018 limit.
  const std::string line100(100, 'x');
  std::string ten_lines;
  for (int k = 0; k < 10; ++k) ten_lines += line100 + "\r\n";  // 1020 would be too many
  // A last line of 98 characters plus CR LF ends at exactly 1018 and is kept. One of 99 characters
  // would end at 1019, so "..." and CR LF take its place. With twelve full lines, the tenth would
  // end at 1020 and gives the same result.
  const Case kCases[] = {
      {"no errors", {}, ""},
      {"two lines", {"PLL unlocked", "Fan"}, "PLL unlocked\r\nFan\r\n"},
      {"the tenth line would pass 1018", std::vector<std::string>(12, line100),
       ten_lines.substr(0, 9 * 102) + "...\r\n"},
      {"exactly 1018", Lines(9, line100, std::string(98, 'y')),
       ten_lines.substr(0, 9 * 102) + std::string(98, 'y') + "\r\n"},
      {"one past 1018", Lines(9, line100, std::string(99, 'y')),
       ten_lines.substr(0, 9 * 102) + "...\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    HeadExchange exchange;
    FakeHead head(exchange);
    ServeLog(head, c.lines);
    HeadCommandSet commands(exchange);
    // Starting from "stale" shows that the log is replaced, not appended to, even when the head
    // has no lines.
    std::string log = "stale";
    EXPECT_EQ(ReadStartupLog(commands, &log), kOk);
    EXPECT_EQ(log, c.want);
    // The longest expected result, 9 * 102 + 5 = 923 bytes, stays within 1023.
    EXPECT_LE(log.size(), 1023u);
  }
}

TEST(FormatHeadSerialNumber, LeadingZeros) {
  // In each case, leading zeros go until the part before '/' has at most six characters and the
  // part after it at most three: 00012345 becomes 012345, and 0678 becomes 678. A text without '/'
  // is left as it is.
  const std::pair<const char*, const char*> kCases[] = {
      {"00012345/0678", "012345/678"}, {"0001234/0067", "001234/067"}, {"123/4", "123/4"},
      {"00000000/0000", "000000/000"}, {"12345678", "12345678"},       {"/", "/"},
      {"0000000/", "000000/"},
  };
  for (const auto& [in, want] : kCases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(FormatHeadSerialNumber(in), want);
  }
}

TEST(ReadSerialNumber, TextEndsAtNul) {
  HeadExchange exchange;
  FakeHead head(exchange);
  head.set_responder([](std::span<const uint8_t>) {
    // The text stops at the NUL, so the 'z' after it is never read. 00123456 loses two zeros to
    // become 123456, and 009 already has three characters.
    const uint8_t text[] = {'0', '0', '1', '2', '3', '4', '5', '6', '/', '0', '0', '9', 0, 'z'};
    return HeadMessage("VQ").Bytes(text);
  });
  HeadCommandSet commands(exchange);
  std::string serial;
  ASSERT_EQ(ReadSerialNumber(commands, &serial), kOk);
  EXPECT_EQ(serial, "123456/009");
}

// The minor is printed with at least two digits; 255.255 shows that wider values are not cut.
TEST(FormatHeadVersion, TwoDigitMinor) {
  EXPECT_EQ(FormatHeadVersion(2, 5), "2.05");
  EXPECT_EQ(FormatHeadVersion(8, 10), "8.10");
  EXPECT_EQ(FormatHeadVersion(0, 0), "0.00");
  EXPECT_EQ(FormatHeadVersion(255, 255), "255.255");
}

}  // namespace
}  // namespace cdlib::head

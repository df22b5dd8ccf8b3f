// Every settings operation on the emulated head: the exported call, its
// result and the frames that reach the head, in order.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "cdlib.h"
#include "frame.h"
#include "head.h"
#include "head_backend.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "level_settle.h"
#include "store.h"

namespace cdlib {
namespace {

// Renders a frame as its letters followed by each parameter as " %02X". For example, letters "BB"
// with params {0, 10} give "BB 00 0A". A 4-byte buffer holds the space, two hex digits and the
// NUL.
std::string Line(const r740::Frame& frame) {
  std::string line = frame.Letters();
  for (uint8_t b : frame.params) {
    char hex[4];
    std::snprintf(hex, sizeof hex, " %02X", b);
    line += hex;
  }
  return line;
}

// Same set-up as the reports fixture except that frame events are not reset. The cases here
// compare frames, not events.
class HeadSettingsTest : public ::testing::Test {
 protected:
  virtual const char* Scenario() const { return ""; }
  void SetUp() override {
    ResetStore();
    head::ResetHeadBackendForTesting();
    std::string error;
    ASSERT_TRUE(r740::StartOnPty(Scenario(), &pty_, &emulator_, &error)) << error;
    OpenRequest request;
    request.port = pty_.device;
    ASSERT_EQ(HeadBackend().OpenComms(request), TS_OK);
  }
  void TearDown() override {
    if (HeadBackend().IsLinkOpen()) (void)HeadBackend().CloseComms(false);
    head::ResetHeadBackendForTesting();
    ResetStore();
  }

  // The frames the head received from `from` on (waiting, in real time,
  // for `count` of them: a command sent without a reply may still travel).
  std::vector<std::string> FramesSince(size_t from, size_t count) {
    (void)emulator_->WaitForFrames(from + count, std::chrono::milliseconds(2000));
    // WaitForFrames' result is ignored. After at most 2 s every frame from `from` on is returned,
    // so too many or too few frames both show up as a mismatch with the expected list.
    std::vector<std::string> out;
    const std::vector<r740::ReceivedFrame> all = emulator_->Received();
    for (size_t k = from; k < all.size(); ++k) out.push_back(Line(all[k].frame));
    return out;
  }

  // Until the head's report has moved the library's state (real time,
  // bounded).
  bool WaitForState(int state) {
    // Polls every 2 ms for up to 5 s of real time, until the state field equals `state`.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < limit) {
      int s = 0;
      int e = 0;
      int d = 0;
      int n = 0;
      int r = 0;
      if (GetProtocolState(&s, &e, &d, &n, &r) == TS_OK && s == state) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }

  // Polls GetCallStatus until it reports `no_bursts` or 5 s pass, and returns whether the last
  // value read matched.
  bool WaitForFramesOrCallTraffic(int no_bursts) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int value = -1;
    while ((GetCallStatus(&value) != TS_OK || value != no_bursts) &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return value == no_bursts;
  }

  // One settings call: a label for SCOPED_TRACE, the call, its expected result code, and the exact
  // frames, in order, that it must send to the head.
  struct Case {
    const char* why;
    std::function<int()> call;
    int result;
    std::vector<std::string> frames;
  };
  // Cases run in list order against one store and one head, so each case sees the settings left by
  // the ones before it. A case that expects no frames waits 0 ms, so a frame arriving late would
  // show up at the start of the next case's list.
  void Run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.why);
      const size_t before = emulator_->Received().size();
      EXPECT_EQ(c.call(), c.result);
      EXPECT_EQ(FramesSince(before, c.frames.size()), c.frames);
    }
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<r740::R740Head> emulator_;
};

// The CLI and SMS address buffers the exports read whole (23 bytes).
const char kCli[CDLIB_CLI_DATA_BYTES] = {3, '1', '2', '3'};
// A length byte of 2 followed by two bytes. The SP frame carries exactly these, "02 12 34", and
// not the 20 trailing zeros.
const char kRecipient[23] = {2, 0x12, 0x34};

// These seven bytes appear verbatim in both the "ST" and "SP" frames.
const SmsTimestamp kSmsStamp = {{0x42, 0x21, 0x13, 0x32, 0x95, 0x00, 0x22}};
const NeighbourCellData kCells = {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}};

// On the control channel, from the values at load (GSM 900, BCCH 62, TCH 1
// timeslot 1, RACH level 0 = 43 dBm, generator -80.0 dBm, no offsets).
TEST_F(HeadSettingsTest, ControlChannelSettingsAsFrames) {
  // The GU and GD frames carry 28 zero bytes after their data. Their expected text is the leading
  // fields plus this string, for example "GU 1C 00 01 02 03 04" plus zeros, where 0x1C is mode 28
  // and the data 0x01020304 is big-endian.
  const std::string zeros28 =
      " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
  // Values are big-endian: ARFCN 10 gives "00 0A", and level -700 gives FD 44 (65536 - 700 =
  // 0xFD44). Order matters here. The modulation case re-sends that -700. After the -10 offset the
  // level is FD 4E, which is -690. AddTchFreqOffset(1000) raises 7C 40 to 80 28, a rise of 0x3E8.
  // The second neighbour-cell case adds RN/BU/RN only because the case before it set user-defined
  // cells.
  Run({
      {"BCCH",
       [] { return SetBcchArfcn(10); },
       0,
       {"RN 00", "BB 00 0A", "BM 37 D9 7C 40", "BN 35 2A D7 00", "BW 00", "BU", "BV", "RN 01"}},
      {"TCH",
       [] { return SetTchArfcn(10, 3); },
       0,
       {"RN 00", "BO 37 D9 7C 40", "BP 35 2A D7 00", "BH 00 0A", "BI 03", "BV", "RN 01"}},
      {"MS power", [] { return SetMsPower(5); }, 0, {"FG 01 AE", "MH 05", "MP 05", "BU", "TR 02"}},
      {"RACH power 2 (39 dBm)",
       [] { return SetMsRachPower(2); },
       0,
       {"FG 01 86", "MR 02", "BU", "TR 02"}},
      {"timing advance", [] { return SetMsTiming(3); }, 0, {"MG 03", "MT 03", "BU"}},
      {"generator level", [] { return SetRfgenLevel(-700); }, 0, {"FC FD 44"}},
      {"modulation off re-sends the level",
       [] { return SetModulation(0); },
       0,
       {"DK 01 00 00", "FC FD 44"}},
      {"band offsets: the BCCH's band changes the level and the expected level",
       [] { return SetRfOffset(-10, -20); },
       0,
       {"FC FD 4E", "FG 01 7C", "FO FF F6", "FG 01 7C", "FO FF F6"}},
      {"TCH frequency offset", [] { return AddTchFreqOffset(1000); }, 0, {"BO 37 D9 80 28"}},
      {"LAC", [] { return SetLac(0x1234); }, 0, {"RN 00", "IL 12 34", "BU", "RN 01"}},
      {"BCC", [] { return SetBcc(5); }, 0, {"BD 05", "IB 05", "BU", "BV"}},
      {"NCC", [] { return SetNcc(3); }, 0, {"IK 03", "BU"}},
      {"MNC of two digits", [] { return SetMnc(12); }, 0, {"RN 00", "IN 01 02 0F", "BU", "RN 01"}},
      {"MCC", [] { return SetMcc(262); }, 0, {"RN 00", "IC 02 06 02", "BU", "RN 01"}},
      {"TCH TSC", [] { return SetTchTsc(4); }, 0, {"BL 04", "BU", "BV"}},
      {"cell barred", [] { return SetCellBarAccess(1); }, 0, {"AC 01", "BU"}},
      {"IMSI attach", [] { return SetImsiAttach(0); }, 0, {"AI 00", "BU"}},
      {"minimum access level -100.0 dBm",
       [] { return SetMinLevelForAccess(-1000); },
       0,
       {"MS 0A 03 00", "BU"}},
      {"IMSI",
       [] { return SetImsi("001010123456789"); },
       0,
       {"IP 00 00 01 00 01 00 01 02 03 04 05 06 07 08 09"}},
      {"challenge",
       [] { return SetAuthentChallenge(1, 2, 3, 0xA0B0C0D0); },
       0,
       {"IR 00 00 00 01 00 00 00 02 00 00 00 03 A0 B0 C0 D0"}},
      {"enquiry mode", [] { return SetEnquiryMode(1); }, 0, {"GE 01"}},
      {"resume outside 28-30", [] { return ResumeProtocol(27, 0, 0); }, 1, {}},
      {"resume with data",
       [] { return ResumeProtocol(28, 0, 0x01020304); },
       0,
       {"GU 1C 00 01 02 03 04" + zeros28}},
      {"resume without data", [] { return ResumeProtocol(30, 1, 5); }, 0, {"GU 1E 01"}},
      {"Tx measurement mode", [] { return SetTxMeasMode(1); }, 0, {"TT 01", "TR 01"}},
      {"frequency bursts", [] { return SetTxFreqBursts(30); }, 0, {"TN 14 14 1E", "TR 01"}},
      {"Rxber1 samples: all five go out",
       [] { return SetRxber1Samples(1000); },
       0,
       {"EN 00 00 03 E8 00 00 20 08 00 00 80 E8 00 00 20 08 00 00 01 F4"}},
      {"FFT mode", [] { return SetFFTMode(5); }, 0, {"TY 05"}},
      {"FFT mode above 128", [] { return SetFFTMode(129); }, 27, {}},
      {"TchMode on the control channel is only stored", [] { return SetTchMode(1); }, 0, {}},
      {"EFR outside a talkback call is only stored", [] { return SetEnableEFRCodec(1); }, 0, {}},
      {"extensions", [] { return SetEnableExtensions(1); }, 0, {"GX 01"}},
      {"SIO", [] { return SetSIO(1); }, 0, {"GS 01"}},
      {"MO call alert", [] { return SetMOCallAlert(0); }, 0, {"GT 00"}},
      {"RRC mode", [] { return SetRrcMode(1); }, 0, {"GB 01"}},
      {"BCCH AGC open", [] { return SetBcchAgcOpen(1); }, 0, {"FG FF 6A"}},
      {"cell id", [] { return SetCellId(0x0203); }, 0, {"RN 00", "II 02 03", "BU", "RN 01"}},
      {"reject RACH mode", [] { return SetRejectRachMode(1); }, 0, {"GR 01"}},
      {"reject RACH wait", [] { return SetRejectRachWait(7); }, 0, {"GW 07"}},
      {"clear-from-land cause",
       [] { return SetClearFromLandCauseData(0x11223344); },
       0,
       {"GD 11 22 33 44" + zeros28}},
      {"CLI", [] { return SetCliData(kCli); }, 0, {"GC 03 31 32 33"}},
      {"service centre address",
       [] { return SetMtSmsServiceCentreAddress("\x02\x91\x21"); },
       0,
       {"SI 00 02 91 21"}},
      {"originating address left out",
       [] { return SetMtSmsOriginatingAddress("\x80"); },
       0,
       {"SI 01"}},
      {"service centre time stamp",
       [] { return SetMtSmsServiceCentreTimestamp(&kSmsStamp); },
       0,
       {"ST 00 42 21 13 32 95 00 22"}},
      {"neighbour cells",
       [] { return SetNeighbourCellData(&kCells); },
       0,
       {"MN 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10"}},
      {"user-defined neighbour cells",
       [] { return SetNeighbourCellUserDefined(1); },
       0,
       {"RN 00", "GN 01", "BU", "RN 01"}},
      {"neighbour cells, now user-defined",
       [] { return SetNeighbourCellData(&kCells); },
       0,
       {"MN 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10", "RN 00", "BU", "RN 01"}},
      {"status report data",
       [] { return SetMtSmsStatusInfo(5, 0, kRecipient, &kSmsStamp, &kSmsStamp); },
       0,
       {"SP 05 00 02 12 34 42 21 13 32 95 00 22 42 21 13 32 95 00 22"}},
      {"MT SMS", [] { return StartMtSms("Hi"); }, 0, {"SS 02 48 69"}},
      {"MT SMS status", [] { return StartMtSmsStatus(); }, 0, {"SD"}},
      {"GPRS network",
       [] { return GPRS_SetEnableGprsNetwork(0); },
       0,
       {"RN 00", "PE 00", "BU", "RN 01"}},
      {"GPRS coding scheme 2 sends 3",
       [] { return GPRS_SetCcs(2); },
       0,
       {"RN 00", "PN 03", "BV", "RN 01", "PR 00 00 4E 20 00 00 01 90"}},
      {"routing area code", [] { return GPRS_SetRacode(7); }, 0, {"RN 00", "PA 07", "BU", "RN 01"}},
      {"routing area colour",
       [] { return GPRS_SetRacolour(3); },
       0,
       {"RN 00", "PB 03", "BU", "RN 01"}},
      {"GPRS test mode setting", [] { return GPRS_SetTestMode(1); }, 0, {"PZ 01 0F FF"}},
      {"GPRS BER samples",
       [] { return GPRS_SetRxberSamples(1000); },
       0,
       {"PR 00 00 03 E8 00 00 01 90"}},
  });
}

TEST_F(HeadSettingsTest, ProtocolModesOnTheControlChannel) {
  // Registration raises the stored LAC by one each time, 0 to 1 to 2, and GPRS registration makes
  // it 3. Handover and cleardown give 36 without a call. GPRS handover gives 71 outside GPRS test
  // mode. Mode 15 returns 0 and sends nothing.
  Run({
      {"registration bumps the LAC",
       [] { return SetProtocolMode(0); },
       0,
       {"RN 00", "IL 00 01", "BU", "RN 01"}},
      {"and again", [] { return SetProtocolMode(0); }, 0, {"RN 00", "IL 00 02", "BU", "RN 01"}},
      {"page", [] { return SetProtocolMode(1); }, 0, {"CP"}},
      {"handover needs a call", [] { return SetProtocolMode(2); }, 36, {}},
      {"cleardown needs a call", [] { return SetProtocolMode(3); }, 36, {}},
      {"TCH test mode", [] { return SetProtocolMode(4); }, 0, {"DM 02", "BW 01"}},
      {"back to the BCCH", [] { return SetProtocolMode(5); }, 0, {"DM 01", "BW 00"}},
      {"talkback", [] { return SetProtocolMode(6); }, 0, {"BT 01"}},
      {"silence", [] { return SetProtocolMode(9); }, 0, {"BT 00"}},
      {"BER is only a TchMode here", [] { return SetProtocolMode(7); }, 0, {}},
      {"GPRS registration skips the state test",
       [] { return SetProtocolMode(11); },
       0,
       {"RN 00", "IL 00 03", "BU", "RN 01"}},
      {"routing area update",
       [] { return SetProtocolMode(12); },
       0,
       {"RN 00", "PA 01", "BU", "RN 01"}},
      {"GPRS test mode", [] { return SetProtocolMode(13); }, 0, {"PQ 01"}},
      {"GPRS handover outside GPRS test mode", [] { return SetProtocolMode(14); }, 71, {}},
      {"a mode beyond 14", [] { return SetProtocolMode(15); }, 0, {}},
  });
  EXPECT_EQ(ReadStore().lac, 3);
}

TEST_F(HeadSettingsTest, LacWrapsAfter65535) {
  // The LAC is a 16-bit value here, so the next registration sends "IL 00 00".
  UpdateStore([](Store& s) { s.lac = 0xFFFF; });
  Run({{"65535 goes to 0",
        [] { return SetProtocolMode(0); },
        0,
        {"RN 00", "IL 00 00", "BU", "RN 01"}}});
}

// Off the control channel the control-channel settings send nothing.
TEST_F(HeadSettingsTest, SpeechCallRefusesControlChannelSettings) {
  // The extensions setting is stored as enabled beforehand; the refusal below must still return 35
  // and send no "GX".
  UpdateStore([](Store& s) { s.extensions_enabled = 1; });  // enabled on the control channel
  const size_t before = emulator_->Received().size();
  // Report state 4 to put the library in a call, so the control-channel settings below are
  // refused.
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {4, 0, 0}));
  ASSERT_TRUE(WaitForState(4));
  // The report's own follow-up goes out first.
  EXPECT_EQ(FramesSince(before, 1), std::vector<std::string>{"DI 01"});
  Run({
      {"SIO", [] { return SetSIO(1); }, 35, {}},
      {"RACH power: nothing reaches the head, nothing is stored",
       [] { return SetMsRachPower(3); },
       35,
       {}},
      {"extensions", [] { return SetEnableExtensions(1); }, 35, {}},
      {"registration", [] { return SetProtocolMode(0); }, 35, {}},
      {"TCH test mode", [] { return SetProtocolMode(4); }, 35, {}},
      {"the TCH of a call changes only by handover", [] { return SetTchArfcn(20, 2); }, 0, {}},
      {"cleardown while the mobile sends bursts", [] { return SetProtocolMode(3); }, 0, {"CC"}},
  });
  // The refused RACH power of 3 is not stored either; the load value 0 remains.
  EXPECT_EQ(ReadStore().working.ms_rach_power_level, 0);
}

// The head answers "FC" only after 300 ms, so that a report arrives while a
// caller waits for it with LevelMutex held.
class SlowLevelTest : public HeadSettingsTest {
 protected:
  const char* Scenario() const override { return "slow FC 300\n"; }
};

// Issue 54: a report that moves the offsets to the other band re-sends the
// generator level. Taken on the reader thread, LevelMutex would stop the
// reader until the waiting "FC" timed out (4), since only the reader
// delivers its reply. The re-send goes out after the caller's "FC", with the
// newest level and the new band's offset.
TEST_F(SlowLevelTest, Issue54_BandMoveWhileTheLevelWaitsEndsWithoutTimeout) {
  UpdateStore([](Store& s) {
    s.working.tch_arfcn = 600;
    s.offsets(RfBand::kHigh) = {15, -20};
  });
  const size_t before = emulator_->Received().size();
  // The level call runs on its own thread so that the band-moving report can arrive while it is
  // still waiting 300 ms for "FC".
  std::future<int> level = std::async(std::launch::async, [] { return SetRfgenLevel(-700); });
  ASSERT_TRUE(emulator_->WaitForFrames(before + 1));
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {9, 0, 0}));  // TCH test mode on ARFCN 600
  ASSERT_EQ(level.wait_for(std::chrono::seconds(5)), std::future_status::ready)
      << "the reader stopped delivering replies";
  EXPECT_EQ(level.get(), TS_OK);
  // The caller's "FC FD 44" (-700) goes first. The re-send follows with FD 58, which is -680: -700
  // less the high band's -20. Then "FO 00 0F" carries the band's other value, 15.
  EXPECT_EQ(FramesSince(before, 3), (std::vector<std::string>{"FC FD 44", "FC FD 58", "FO 00 0F"}));
  EXPECT_EQ(ReadStore().offsets_in_use.output, -20);
}

// -60.0 to -70.0 dBm: measurements wait 1 s, then the error measurements
// restart ("ER" 3 and "PR" with the GPRS sample counts).
TEST_F(HeadSettingsTest, GeneratorLevelSettlesAndRestartsTheMeasurements) {
  ASSERT_EQ(StartLevelSettleThread(), TS_OK);
  kplatform::Event& settled = GetEvent(FrameEvent::kLevelSettled);
  // Setting -600 first and letting it settle means the move to -700 starts from -60.0 dBm and
  // stays inside the range that triggers the restart.
  ASSERT_EQ(SetRfgenLevel(-600), TS_OK);
  ASSERT_EQ(WaitLevelSettled(nullptr), TS_OK);
  const size_t before = emulator_->Received().size();
  const auto start = clock_.Now();
  ASSERT_EQ(SetRfgenLevel(-700), TS_OK);
  ASSERT_EQ(WaitLevelSettled(nullptr), TS_OK);
  EXPECT_TRUE(settled.IsSet());
  // The settle pause runs on the fake clock, which moves on by exactly the 1 s pause and nothing
  // more.
  EXPECT_EQ(clock_.Now() - start, kplatform::Millis(1000));
  EXPECT_EQ(FramesSince(before, 3),
            (std::vector<std::string>{"FC FD 44", "ER 03", "PR 00 00 4E 20 00 00 01 90"}));
  QuitLevelSettleThread();
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // Waits in real time for the settle thread to end after the quit request, giving up after 5 s.
  while (LevelSettleThreadAlive() && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(LevelSettleThreadAlive());
}

// A DCS 1800 set-up: the head's band, then the record's channels and power
// levels as their own settings send them, then the BCCH.
TEST_F(HeadSettingsTest, SystemTypeSendsTheBandThenTheRecordsChannels) {
  const size_t before = emulator_->Received().size();
  ASSERT_EQ(SetSystemType(1), TS_OK);
  // Exactly 28 frames are expected; the list below fixes their order by letters only, since the
  // values depend on the stored DCS record.
  const std::vector<std::string> frames = FramesSince(before, 28);
  std::vector<std::string> letters;
  for (const std::string& f : frames) letters.push_back(f.substr(0, 2));
  EXPECT_EQ(letters,
            (std::vector<std::string>{"DA", "BU", "RN", "BB", "BM", "BN", "BW", "BU", "BV", "RN",
                                      "RN", "BO", "BP", "BH", "BI", "BV", "RN", "FG", "MR", "BU",
                                      "TR", "FG", "MH", "MP", "BU", "TR", "DM", "BW"}));
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0], "DA 01");
  const CellSettings dcs = ReadStore().cells[1];
  char bb[16];
  // The frame expected fourth is built from the stored DCS record's BCCH ARFCN, written high byte
  // then low. For example, 512 gives "BB 02 00".
  std::snprintf(bb, sizeof bb, "BB %02X %02X", dcs.bcch_arfcn >> 8, dcs.bcch_arfcn & 0xFF);
  ASSERT_GT(frames.size(), 3u);
  EXPECT_EQ(frames[3], bb);
}

TEST_F(HeadSettingsTest, ProtocolModesInACall) {
  // The handover below sends this stored TCH: "BH 00 1E" is ARFCN 30 and "BI 02" is timeslot 2.
  UpdateStore([](Store& s) {
    s.working.tch_arfcn = 30;
    s.working.tch_timeslot = 2;
  });
  size_t before = emulator_->Received().size();
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {4, 0, 0}));
  ASSERT_TRUE(WaitForState(4));
  (void)FramesSince(before, 1);                        // the report's own "DI" 1
  ASSERT_TRUE(emulator_->SendUnsolicited("CT", {1}));  // no bursts
  ASSERT_TRUE(WaitForFramesOrCallTraffic(1));
  Run({
      {"handover to the stored TCH",
       [] { return SetProtocolMode(2); },
       0,
       {"DI 00", "RN 00", "BH 00 1E", "BI 02", "BQ 38 16 85 40", "BR 35 67 E0 00", "RN 01", "GA 00",
        "CH"}},
      {"cleardown without bursts switches back", [] { return SetProtocolMode(3); }, 0, {"BW 00"}},
      {"BER from speech starts the loop", [] { return SetProtocolMode(7); }, 0, {"ML 01 00"}},
      {"GPRS test mode needs the control channel", [] { return SetProtocolMode(13); }, 35, {}},
      {"back to the BCCH needs the control channel", [] { return SetProtocolMode(5); }, 35, {}},
  });
  before = emulator_->Received().size();
  // The two reports put the library in state 10 before the GPRS handover; FramesSince then takes
  // up the four follow-up frames they trigger.
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {10, 34, 0}));
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {10, 0, 0}));
  ASSERT_TRUE(WaitForState(10));
  (void)FramesSince(before, 4);  // the reports' "TR", "PR", "GA" and "DI"
  Run({
      {"GPRS handover",
       [] { return SetProtocolMode(14); },
       0,
       {"DI 00", "RN 00", "BH 00 1E", "BI 02", "BQ 38 16 85 40", "BR 35 67 E0 00", "RN 01", "GA 00",
        "PH"}},
      {"test mode setting refused in GPRS test mode", [] { return GPRS_SetTestMode(1); }, 72, {}},
      {"leaving GPRS test mode", [] { return SetProtocolMode(5); }, 0, {"PQ 00", "DI 00"}},
  });
}

// In TCH test mode a new TCH on the other band takes that band's offsets at
// once: the generator level first, then the input offset.
TEST_F(HeadSettingsTest, TchInTestModeFollowsTheBandOffsets) {
  UpdateStore([](Store& s) {
    s.system_type = 3;  // GSM 900/1800
    s.offsets(RfBand::kHigh) = {15, -20};
  });
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {9, 0, 0}));  // no follow-up on the low band
  ASSERT_TRUE(WaitForState(9));
  // 600 is "BH 02 58". The level at load, -800, less the high band's -20 output offset gives FC
  // F4, which is -780. "FO 00 0F" carries the band's 15.
  Run({{"ARFCN 600: 1822.8 MHz down, 1727.8 MHz up",
        [] { return SetTchArfcn(600, 2); },
        0,
        {"RN 00", "BO 6C A5 B8 80", "BP 66 FC 22 C0", "BH 02 58", "BI 02", "BV", "RN 01",
         "FC FC F4", "FO 00 0F"}}});
  EXPECT_EQ(ReadStore().offsets_in_use.output, -20);
}

// In a talkback call the EFR setting goes to the head at once; the head
// acknowledges the codec with "MF".
class CodecAckTest : public HeadSettingsTest {
 protected:
  const char* Scenario() const override { return "on ME send MF 01\n"; }
};

// In state 4 the EFR setting sends "ME 01 01". The scripted head answers with "MF" 01, which makes
// `active` read 1.
TEST_F(CodecAckTest, EfrInATalkbackCallIsAcknowledged) {
  const size_t before = emulator_->Received().size();
  ASSERT_TRUE(emulator_->SendUnsolicited("CS", {4, 0, 0}));
  ASSERT_TRUE(WaitForState(4));
  (void)FramesSince(before, 1);
  Run({{"EFR on", [] { return SetEnableEFRCodec(1); }, 0, {"ME 01 01"}}});
  int requested = 0;
  int active = 0;
  GetEnableEFRCodec(&requested, &active);
  EXPECT_EQ(requested, 1);
  EXPECT_EQ(active, 1);
}

}  // namespace
}  // namespace cdlib

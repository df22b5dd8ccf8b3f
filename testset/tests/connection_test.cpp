// Connection and identity exports: the dispatch rule, the test-set type,
// opening and closing, and the identity texts of each back end.
#include <cstring>
#include <string>

#include "cdlib.h"
#include "fake_backend.h"
#include "frame.h"
#include "gtest/gtest.h"
#include "sim/identity.h"

namespace cdlib {
namespace {

#ifdef CDLIB_ENGINEERING_BUILD
// Engineering builds report all-zero versions for the library and for the simulated firmware. The
// tests compare against whichever pair the build selects.
constexpr const char* kOwnVersion = "0.0";
constexpr const char* kSimulatedFirmware = "0.00";
#else
constexpr const char* kOwnVersion = "2.0";
constexpr const char* kSimulatedFirmware = "2.00";
#endif

// Leaves the frame as loaded: simulation off, head type, nothing open.
class ConnectionTest : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // Simulation is switched on before CloseComms so that a simulated link a test left open is
  // closed, then switched off again. The test-set type goes back to head. The last check fails the
  // test if the level-settle thread has not gone.
  static void Reset() {
    SetSimulationMode(1);
    CloseComms();
    SetSimulationMode(0);
    SetTestSetType(kTestSetHead);
    EXPECT_TRUE(LevelSettleThreadGone());
  }

  // The buffer is filled with 'x' and its last byte terminated, so a getter that writes nothing
  // yields 63 'x' characters and never an unterminated read. The getter's return code goes to
  // *result, and only texts shorter than 64 bytes are seen whole.
  static std::string Text(int (*get)(char*), int* result) {
    char buffer[64];
    std::memset(buffer, 'x', sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    *result = get(buffer);
    return buffer;
  }
  // The buffer is not pre-filled, so this relies on the getter always writing a terminated text of
  // at most CDLIB_VERSION_BYTES.
  static std::string Version(void (*get)(char*)) {
    char buffer[CDLIB_VERSION_BYTES];
    get(buffer);
    return buffer;
  }
};

TEST_F(ConnectionTest, TestSetTypeAcceptsOnlyHeadAndText) {
  struct Case {
    int type;
    int result;
    int stored;
  };
  // Rows run in order, and a refused type never changes the stored one. After 2 is refused the
  // type is still 1 from the row before. After -1 and 7 it is still 0.
  const Case kCases[] = {{1, TS_OK, 1}, {2, TS_ERR_INVALID_HARDWARE, 1}, {0, TS_OK, 0},
                         {-1, TS_ERR_INVALID_HARDWARE, 0}, {7, TS_ERR_INVALID_HARDWARE, 0}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(SetTestSetType(c.type), c.result);
    int type = -9;
    GetTestSetType(&type);
    EXPECT_EQ(type, c.stored);
  }
}

// On a real open link the range check comes first: 1 is refused as the port being open, 2 as
// invalid hardware. The stored type stays 0 until the link is closed.
TEST_F(ConnectionTest, TestSetTypeIsRefusedWhileALinkIsOpen) {
  FakeBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  ASSERT_EQ(OpenComms("COM1", 0), TS_OK);
  EXPECT_EQ(SetTestSetType(1), TS_ERR_PORT_ALREADY_OPEN);
  EXPECT_EQ(SetTestSetType(2), TS_ERR_INVALID_HARDWARE);  // the range comes first
  int type = -1;
  GetTestSetType(&type);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(CloseComms(), TS_OK);
  EXPECT_EQ(SetTestSetType(1), TS_OK);
}

// With a simulated link the order is the other way round: the open link is reported even for the
// out-of-range 2.
TEST_F(ConnectionTest, SimulatedLinkBlocksTypeChangesBeforeTheRangeCheck) {
  SetSimulationMode(1);
  ASSERT_EQ(OpenComms("COM1", 0), TS_OK);
  EXPECT_EQ(SetTestSetType(2), TS_ERR_PORT_ALREADY_OPEN);
  EXPECT_EQ(SetTestSetType(1), TS_ERR_PORT_ALREADY_OPEN);
  EXPECT_EQ(CloseComms(), TS_OK);
  EXPECT_EQ(SetTestSetType(1), TS_OK);
}

// Closing with nothing open gives TS_ERR_PORT_NOT_SET_UP. Opens do not count up: after two opens
// one close ends the link.
TEST_F(ConnectionTest, SimulatedOpenAndClose) {
  SetSimulationMode(1);
  EXPECT_EQ(CloseComms(), TS_ERR_PORT_NOT_SET_UP);
  EXPECT_EQ(OpenComms("COM1", 0), TS_OK);
  EXPECT_EQ(OpenComms("COM1", 0), TS_OK);  // a second open keeps the link
  EXPECT_EQ(CloseComms(), TS_OK);
  EXPECT_EQ(CloseComms(), TS_ERR_PORT_NOT_SET_UP);
}

TEST_F(ConnectionTest, OpenHandsThePortToTheBackEnd) {
  FakeBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  struct Case {
    const char* port;
    int use_visa;
    const char* want_port;
    bool check_version;
  };
  // A leading "-+" is stripped from the port and the back end is then asked not to check the
  // firmware version. "+-" is not that prefix and passes through unchanged with checking on. A
  // nonzero use_visa arrives as true.
  const Case kCases[] = {
      {"COM2", 0, "COM2", true},
      {"-+COM2", 0, "COM2", false},
      {"-+ASRL1::INSTR", 1, "ASRL1::INSTR", false},
      {"+-COM2", 0, "+-COM2", true},
      {"/dev/ttyUSB0", 0, "/dev/ttyUSB0", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.port);
    ASSERT_EQ(OpenComms(c.port, c.use_visa), TS_OK);
    EXPECT_EQ(head.last_open_.port, c.want_port);
    EXPECT_EQ(head.last_open_.use_visa, c.use_visa != 0);
    EXPECT_EQ(head.last_open_.check_version, c.check_version);
    ASSERT_EQ(CloseComms(), TS_OK);
  }
}

TEST_F(ConnectionTest, FailedOpenIsReturnedUnchanged) {
  FakeBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  // Each failure of the back end's open comes back as the same code, and the level-settled event
  // stays unset. It is reset before each try so that a set from an earlier row cannot hide this.
  for (TestSetError code : {TS_ERR_NOT_WARMED_UP, TS_ERR_INCOMPATIBLE_VERSION, TS_ERR_PORT_OPEN}) {
    SCOPED_TRACE(code);
    head.open_result_ = code;
    GetEvent(FrameEvent::kLevelSettled).Reset();
    EXPECT_EQ(OpenComms("COM1", 0), code);
    EXPECT_FALSE(GetEvent(FrameEvent::kLevelSettled).IsSet());
  }
  // With the event already set, a null port still fails with TS_ERR_PORT_OPEN.
  GetEvent(FrameEvent::kLevelSettled).Set();
  EXPECT_EQ(OpenComms(nullptr, 0), TS_ERR_PORT_OPEN);
}

TEST_F(ConnectionTest, SetUpCommsGoesToTheBackEndInUse) {
  FakeBackend text(BackendKind::kText);
  ScopedBackendOverride use(BackendKind::kText, &text);
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  // The arguments reach the text back end field by field; a data-bits argument of 0 arrives as
  // data_bits8 false.
  EXPECT_EQ(SetUpComms(4, 2, 0, 1), TS_OK);
  EXPECT_EQ(text.line_.rate_index, 4);
  EXPECT_EQ(text.line_.parity, 2);
  EXPECT_FALSE(text.line_.data_bits8);
  EXPECT_EQ(text.line_.stop_bits, 1);
  // With the simulation on nothing reaches the set.
  SetSimulationMode(1);
  // With simulation on the call still returns TS_OK, but the back end keeps rate index 4 from the
  // earlier call.
  EXPECT_EQ(SetUpComms(1, 0, 1, 0), TS_OK);
  EXPECT_EQ(text.line_.rate_index, 4);
}

TEST_F(ConnectionTest, SimulatedIdentity) {
  SetSimulationMode(1);
  int result = -1;
  char serial[CDLIB_SERIAL_BYTES];
  std::memset(serial, 'x', sizeof serial);
  // The serial is written as 16 bytes: 13 characters, then zeros up to index 15. Index 16 keeps
  // its 'x'.
  EXPECT_EQ(GetSerialNumber(serial), TS_OK);
  EXPECT_STREQ(serial, "SimulatedR7XX");
  for (int i = 13; i < 16; ++i) EXPECT_EQ(serial[i], '\0') << i;  // padded to 16 bytes
  EXPECT_EQ(serial[16], 'x');
  EXPECT_EQ(Text(&GetSoftwareVersion, &result), "1.0");
  EXPECT_EQ(result, TS_OK);
  EXPECT_EQ(Version(&GetOpenCommsFwVer), kSimulatedFirmware);
  // The minimum firmware reads "2.00" in both builds, unlike the opened firmware, which follows
  // kSimulatedFirmware.
  EXPECT_EQ(Version(&GetMinReqFwVer), "2.00");
  EXPECT_EQ(Text(&GetStartupLog, &result), "");
  EXPECT_EQ(result, TS_OK);
  int g900 = 0, d1800 = 0, p1900 = 0, g850 = -1;
  EXPECT_EQ(GetEnabledOptions(&g900, &d1800, &p1900), TS_OK);
  // All three options read as enabled, so their sum is 3.
  EXPECT_EQ(g900 + d1800 + p1900, 3);
  EXPECT_EQ(GetEnabledOptionsExt(&g850), TS_OK);
  EXPECT_EQ(g850, 1);
  // The extended option follows the stored test-set type: 1 for head, 0 once the type is text.
  SetSimulationMode(0);
  ASSERT_EQ(SetTestSetType(kTestSetText), TS_OK);
  SetSimulationMode(1);
  EXPECT_EQ(GetEnabledOptionsExt(&g850), TS_OK);
  EXPECT_EQ(g850, 0);
}

// Head and text sets with no link open: what talks to the set fails with 14;
// what the library knows by itself answers.
TEST_F(ConnectionTest, RealSetsWithoutALink) {
  struct Case {
    int type;
    const char* minimum;
    int startup_log;
    int ext_result;
    int ext;
  };
  // Without a link, a head set needs 2.00 and a text set 8.10. The startup log fails with 14 on a
  // head set but reads empty with TS_OK on a text set. The extended option is 1 for head and 0 for
  // text. The opened firmware reads "0.00" either way.
  const Case kCases[] = {
      {kTestSetHead, "2.00", TS_ERR_PORT_NOT_SET_UP, TS_OK, 1},
      {kTestSetText, "8.10", TS_OK, TS_OK, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    ASSERT_EQ(SetTestSetType(c.type), TS_OK);
    int result = -1;
    EXPECT_EQ(CloseComms(), TS_ERR_PORT_NOT_SET_UP);
    Text(&GetSerialNumber, &result);
    EXPECT_EQ(result, TS_ERR_PORT_NOT_SET_UP);
    Text(&GetSoftwareVersion, &result);
    EXPECT_EQ(result, TS_ERR_PORT_NOT_SET_UP);
    EXPECT_EQ(Version(&GetMinReqFwVer), c.minimum);
    EXPECT_EQ(Version(&GetOpenCommsFwVer), "0.00");
    EXPECT_EQ(Text(&GetStartupLog, &result), "");
    EXPECT_EQ(result, c.startup_log);
    int ext = -1;
    EXPECT_EQ(GetEnabledOptionsExt(&ext), c.ext_result);
    EXPECT_EQ(ext, c.ext);
  }
}

TEST_F(ConnectionTest, VersionTexts) {
  FakeBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  struct Case {
    FirmwareVersion version;
    const char* text;
  };
  // The major number is printed plainly and the minor with at least two digits: {2,5} gives
  // "2.05", {12,3} gives "12.03", {1,100} gives "1.100".
  const Case kCases[] = {{{2, 5}, "2.05"},  {{8, 10}, "8.10"},  {{0, 0}, "0.00"},
                         {{12, 3}, "12.03"}, {{1, 100}, "1.100"}, {{255, 255}, "255.255"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    head.opened_ = c.version;
    head.minimum_ = c.version;
    EXPECT_EQ(Version(&GetOpenCommsFwVer), c.text);
    EXPECT_EQ(Version(&GetMinReqFwVer), c.text);
  }
  char own[CDLIB_LIBRARY_VERSION_BYTES];
  EXPECT_EQ(GetCeldrinVersion(own), TS_OK);
  EXPECT_STREQ(own, kOwnVersion);
}

TEST_F(ConnectionTest, TextsAreCutToTheCallersBuffers) {
  FakeBackend head(BackendKind::kHead);
  ScopedBackendOverride use(BackendKind::kHead, &head);
  // An 80-character serial is cut to CDLIB_SERIAL_BYTES-1 characters plus a terminator, and the
  // byte at CDLIB_SERIAL_BYTES keeps its 'x', so nothing is written past the documented size. The
  // 2000-byte log is held to CDLIB_STARTUP_LOG_BYTES the same way.
  head.serial_ = std::string(80, 'S');
  head.startup_log_ = std::string(2000, 'L');
  char serial[CDLIB_SERIAL_BYTES + 8];
  std::memset(serial, 'x', sizeof serial);
  EXPECT_EQ(GetSerialNumber(serial), TS_OK);
  EXPECT_EQ(std::strlen(serial), CDLIB_SERIAL_BYTES - 1u);
  EXPECT_EQ(serial[CDLIB_SERIAL_BYTES], 'x');
  // Static storage keeps this buffer outside the stack frame.
  static char log[CDLIB_STARTUP_LOG_BYTES + 8];
  std::memset(log, 'x', sizeof log);
  EXPECT_EQ(GetStartupLog(log), TS_OK);
  EXPECT_EQ(std::strlen(log), CDLIB_STARTUP_LOG_BYTES - 1u);
  EXPECT_EQ(log[CDLIB_STARTUP_LOG_BYTES], 'x');
}

TEST_F(ConnectionTest, NullOutputsAreRefused) {
  EXPECT_EQ(GetSerialNumber(nullptr), TS_ERR_INVALID_REQUEST);
  EXPECT_EQ(GetStartupLog(nullptr), TS_ERR_INVALID_REQUEST);
  int a = 0;
  // One null among several output pointers is enough for TS_ERR_INVALID_REQUEST.
  EXPECT_EQ(GetEnabledOptions(&a, nullptr, &a), TS_ERR_INVALID_REQUEST);
  EXPECT_EQ(GetEnabledOptionsExt(nullptr), TS_ERR_INVALID_REQUEST);
  // These two return nothing, so the test only requires that they return.
  GetTestSetType(nullptr);
  GetLanguage(nullptr);
}

TEST(SimulatedIdentity, FromTacAndSerial) {
  struct Case {
    const char* why;
    const char* tac;
    int tac_only;
    const char* serial;
    const char* want;
  };
  // SetSimulationTAC returns the length of the identity it builds: 15 characters, or 16 with TAC
  // only. A short TAC "4901" is zero-padded to "004901" and serial "1234" to "000001234". A
  // 10-character serial is kept whole, and an 11-character one drops its 9th. With TAC only, ten
  // zeros follow the TAC.
  const Case kCases[] = {
      {"6-digit TAC and 9-digit serial", "490154", 0, "203237518", "490154203237518"},
      {"TAC only", "490154", 1, "203237518", "4901540000000000"},
      {"10-character serial", "490154", 0, "2032375189", "4901542032375189"},
      {"11-character serial loses its 9th", "490154", 0, "20323751X89", "4901542032375189"},
      {"short TAC and serial are zero-padded", "4901", 0, "1234", "004901000001234"},
      {"long TAC and serial keep their first characters", "49015499", 0, "123456789012",
       "490154123456789"},
      {"null texts", nullptr, 0, nullptr, "000000000000000"},
      {"null TAC only", nullptr, 1, nullptr, "0000000000000000"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SetSimulationTAC(c.tac, c.tac_only, c.serial), static_cast<int>(strlen(c.want)));
    EXPECT_EQ(sim::SimulatedIdentity(), c.want);
    EXPECT_EQ(sim::SimulatedIdentityTacOnly(), c.tac_only != 0);
  }
}

// Without language modules beside the program only English exists: an
// absent module keeps the current texts, and any other value is stored.
TEST(Language, WithoutModulesEverythingReadsEnglish) {
  int language = -1;
  // Language 0 hands back a non-null handle, and 7 later returns that same handle. 2 returns null
  // yet is still stored and read back by GetLanguage.
  void* own = SetLanguage(0);
  EXPECT_NE(own, nullptr);
  EXPECT_EQ(SetLanguage(2), nullptr);
  GetLanguage(&language);
  EXPECT_EQ(language, 2);
  char text[CDLIB_ERROR_TEXT_BYTES];
  GetErrorString(2, text);
  EXPECT_STREQ(text, "Transmission Error");
  EXPECT_EQ(SetLanguage(7), own);
  GetLanguage(&language);
  EXPECT_EQ(language, 7);
  // Asking for language 1 explicitly still reads English.
  GetErrorStringLang(2, text, 1);
  EXPECT_STREQ(text, "Transmission Error");
  // Language 0 is put back so later tests start from it.
  SetLanguage(0);
}

}  // namespace
}  // namespace cdlib

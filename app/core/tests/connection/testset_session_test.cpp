// The test-set connection against the simulated test set: the order of the
// settings download, what an open link does on the next open, the warm-up
// wait, the version rule, the port settings and the failures that close the
// link. A recording observer sees every library call the connection makes
// and can make one of them fail.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cdlib.h"
#include "core/bridge/test_seams.h"
#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "core/bridge/test_window.h"
#include "core/connection/testset_session.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_requests.h"
#include "core/bridge/ui_view_registry.h"
#include "core/config/config.h"
#include "core/testkit/sim_test_set.h"
#include "kplatform/clock.h"
#include "kplatform/registry.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

// One library call as the observer saw it: its name and its arguments written as text.
struct Call {
  std::string name;
  std::string args;
};

// Every call the connection makes passes through BeforeCall. Returning a value gives that result
// in place of the call, and nullopt lets it run. fail queues results per name, used front first.
// So {"OpenComms", {56, 56}} fails the first two OpenComms calls and lets the third through.
class Recorder final : public TestSetCallObserver {
 public:
  std::optional<int> BeforeCall(std::string_view name, std::string_view args) override {
    calls.push_back({std::string(name), std::string(args)});
    auto it = fail.find(std::string(name));
    // A name with an empty queue runs normally; its entry stays in the map.
    if (it == fail.end() || it->second.empty()) return std::nullopt;
    int result = it->second.front();
    it->second.erase(it->second.begin());
    return result;
  }
  // The names in order, repeated GetProtocolState reads as one.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const Call& c : calls) {
      // However often GetProtocolState is polled in a row, it shows once, so the expected
      // sequences do not depend on the poll count.
      if (!names.empty() && names.back() == c.name && c.name == "GetProtocolState") continue;
      names.push_back(c.name);
    }
    return names;
  }
  // nth counts from 0 among calls of that name. A missing call returns "<not called>", so it shows
  // in the failure text rather than matching an empty argument list.
  std::string ArgsOf(const std::string& name, int nth = 0) const {
    for (const Call& c : calls) {
      // nth is decremented only for calls of that name, because && stops at the first false
      // operand.
      if (c.name == name && nth-- == 0) return c.args;
    }
    return "<not called>";
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const Call& c : calls) n += c.name == name;
    return n;
  }
  std::vector<Call> calls;
  std::map<std::string, std::vector<int>> fail;  // results given instead of the call, in turn
};

// Each test runs in simulation mode with the recorder installed as the call observer. The recorder
// is a member, so it is built before the constructor body hands it over. The destructor resets the
// test seams.
class TestSetSessionTest : public testing::CoreTest {
 protected:
  TestSetSessionTest() {
    SetSimulationMode(1);
    SetTestSetCallObserver(&recorder_);
  }
  ~TestSetSessionTest() override { TestSeams().Reset(); }

  testing::SimulatedTestSet sim_;
  Recorder recorder_;
};

// The download's order, the GPRS calls last.
const std::vector<std::string> kFullDownloadNames = {
    "SetAuthentCheck", "SetImsiAttach", "SetBcchArfcn", "SetTchArfcn", "SetMsPower",
    "SetMsRachPower", "SetMsTiming", "SetRfOffset", "SetRfgenLevel", "SetLoBandRfOffset",
    "SetHiBandRfOffset", "SetModulation", "SetRegistrationTimeOut", "SetProtocolTimeOut",
    "SetTxMeasMode", "SetMinLevelForAccess", "SetTxFreqBursts", "SetTxPeakPhaseBursts",
    "SetTxRmsPhaseBursts", "SetTxFreqLimits", "SetTxTimingLimit", "SetPeakPhaseLimits",
    "SetRmsPhaseLimits", "SetTxPowerLimits", "SetTxPowerLimits", "SetTxPowerLimits",
    "SetTxPowerLimits", "SetRxLevLimits", "SetRxQualLimits", "SetRxber1Limits",
    "SetRxber2Limits", "SetRxferLimits", "SetRxrber1bLimits", "SetRxrber2Limits",
    "SetRxber1Samples", "SetRxber2Samples", "SetRxferSamples", "SetRxrber1bSamples",
    "SetRxrber2Samples", "SetBcc", "SetLac", "SetMcc", "SetBroadcastMNC3", "SetMnc", "SetNcc",
    "SetTchTsc", "SetAuthentChallenge", "SetAuthentResponse", "SetCellBarAccess", "SetImsi",
    "GPRS_SetEnableGprsNetwork", "GPRS_SetCcs", "GPRS_SetAttachTimeOut", "GPRS_SetTestMode",
    "GPRS_SetRxblerLimits", "GPRS_SetRxblerSamples", "GPRS_SetRxberLimits",
    "GPRS_SetRxberSamples", "GPRS_SetRacode", "GPRS_SetRacolour"};

// Builds the expected call names of a first open: the link set-up calls, then the download. head
// adds SetCliData and keeps SetMsRachPower and the GPRS calls. Without head those are left out, as
// tester type 1 expects below.
std::vector<std::string> OpenSequence(bool head) {
  std::vector<std::string> names = {"SetSimulationMode", "SetTestSetType", "SetUpComms",
                                    "OpenComms",         "GetStartupLog",  "GetSerialNumber",
                                    "SetSystemType",     "GetProtocolState", "SetProtocolMode",
                                    "SetTchMode",        "SetFFTMode"};
  if (head) names.push_back("SetCliData");
  for (const std::string& n : kFullDownloadNames) {
    if (!head && (n == "SetMsRachPower" || n.starts_with("GPRS_"))) continue;
    names.push_back(n);
  }
  return names;
}

// Tester type 0 gets the full head sequence, and no box is shown.
TEST_F(TestSetSessionTest, OpenDownloadsEverySettingInOrder) {
  cfg::TesterType = 0;
  cfg::GPRS_TestMode = 2;
  ASSERT_EQ(OpenTestSet(1, 1), 1) << (boxes_.count() ? boxes_.last().text : "");
  EXPECT_EQ(recorder_.Names(), OpenSequence(true));
  EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  EXPECT_EQ(IsTestSetOpen(), 1);
  EXPECT_FALSE(TestSetSerialNumber().empty());

  // Arguments whose order is easy to get wrong.
  EXPECT_EQ(recorder_.ArgsOf("OpenComms"), "\"COM1\",0");
  // The second ArgsOf argument picks the first and fourth of the four SetTxPowerLimits calls;
  // their first argument is the index, 0 and 3.
  EXPECT_EQ(recorder_.ArgsOf("SetTxPowerLimits", 0), "0,2,-2");
  EXPECT_EQ(recorder_.ArgsOf("SetTxPowerLimits", 3), "3,5,-5");
  EXPECT_EQ(recorder_.ArgsOf("SetRxLevLimits"), "4,6");
  EXPECT_EQ(recorder_.ArgsOf("SetRxrber2Limits"), "2.439");
  EXPECT_EQ(recorder_.ArgsOf("SetImsi"), "\"001010123456789\"");
  EXPECT_EQ(recorder_.ArgsOf("SetRfOffset"), "0,0");
  EXPECT_EQ(recorder_.ArgsOf("SetCellBarAccess"), "0");
  // Auto is sent as the reference file's default mode (B with no file);
  // the mode in effect stays Auto.
  EXPECT_EQ(recorder_.ArgsOf("GPRS_SetTestMode"), "1");
  EXPECT_EQ(cfg::CurrentGprsTestMode, 2);

  // The library holds what was sent.
  int lac = -1;
  // Reading the LAC back from the simulated library shows the value reached it, not just that the
  // call was made.
  GetLac(&lac);
  EXPECT_EQ(lac, cfg::LAC);
}

// With tester type 1, the head-only calls are left out and SetTestSetType is sent 1. The mode in
// effect follows the configured GPRS mode 0, although it was 1 before.
TEST_F(TestSetSessionTest, TextCommandSetGetsNoHeadOnlySettings) {
  cfg::TesterType = 1;
  cfg::GPRS_TestMode = 0;
  cfg::CurrentGprsTestMode = 1;
  ASSERT_EQ(OpenTestSet(1, 1), 1) << (boxes_.count() ? boxes_.last().text : "");
  EXPECT_EQ(recorder_.Names(), OpenSequence(false));
  EXPECT_EQ(recorder_.ArgsOf("SetTestSetType"), "1");
  EXPECT_EQ(cfg::CurrentGprsTestMode, 0);
}

// A first argument of 0 on an open link makes the open only reread the serial number, which stays
// the same.
TEST_F(TestSetSessionTest, OpenLinkIsOnlyAskedForItsSerialNumber) {
  ASSERT_EQ(OpenTestSet(1, 1), 1);
  const std::string serial = TestSetSerialNumber();
  recorder_.calls.clear();
  ASSERT_EQ(OpenTestSet(0, 1), 1);
  EXPECT_EQ(recorder_.Names(), std::vector<std::string>{"GetSerialNumber"});
  EXPECT_EQ(TestSetSerialNumber(), serial);

  // Forced: closed, opened and downloaded again.
  recorder_.calls.clear();
  // A first argument of 1 closes the open link first, which puts CloseComms ahead of the whole
  // open sequence.
  ASSERT_EQ(OpenTestSet(1, 0), 1);
  std::vector<std::string> want = OpenSequence(true);
  want.insert(want.begin(), "CloseComms");
  EXPECT_EQ(recorder_.Names(), want);

  // A changed tester type reopens without being forced.
  recorder_.calls.clear();
  // A changed cfg::TesterType alone makes a non-forced open close the link and download again,
  // once each.
  cfg::TesterType = 1;
  ASSERT_EQ(OpenTestSet(0, 1), 1);
  EXPECT_EQ(recorder_.Count("CloseComms"), 1);
  EXPECT_EQ(recorder_.Count("SetAuthentCheck"), 1);
}

// Each row fails one library call with the given error. The open must then return 0, leave the
// link closed and clear the serial number. Failures before the link is open (SetUpComms,
// OpenComms) need no CloseComms; later ones close it once. With report 0 those early failures show
// nothing, but a refused system type shows its box even then.
TEST_F(TestSetSessionTest, FailuresLeaveTheLinkClosed) {
  struct Case {
    const char* why;
    const char* call;
    int error;
    int report;
    int boxes;              // boxes shown
    const char* text;       // start of the last box
    int close_comms;        // CloseComms calls
  };
  const Case kCases[] = {
      {"port settings refused", "SetUpComms", 27, 1, 1, "Error setting comms port parameters: ", 0},
      {"port settings refused, quiet", "SetUpComms", 27, 0, 0, "", 0},
      {"open refused", "OpenComms", 6, 1, 1, "Error opening testset communications channel: ", 0},
      {"open refused, quiet", "OpenComms", 6, 0, 0, "", 0},
      {"power-up log unreadable", "GetStartupLog", 4, 1, 1,
       "Error retrieving power-up error log: ", 1},
      {"serial number unreadable", "GetSerialNumber", 4, 1, 1,
       "Error retrieving serial number : ", 1},
      {"system type refused", "SetSystemType", 27, 0, 1, "Error setting system type - ", 1},
      {"a setting refused", "SetLac", 27, 1, 1, "Error setting Location Area Code - ", 1},
      {"cell barring refused", "SetCellBarAccess", 27, 1, 1, "Error setting cell barred status - ",
       1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    recorder_.calls.clear();
    // One queued result fails only the first such call, so the reopen below runs normally.
    recorder_.fail = {{c.call, {c.error}}};
    boxes_.Clear();
    EXPECT_EQ(OpenTestSet(1, c.report), 0);
    EXPECT_EQ(IsTestSetOpen(), 0);
    EXPECT_EQ(Session().serial_number, "");
    EXPECT_EQ(recorder_.Count("CloseComms"), c.close_comms);
    ASSERT_EQ(boxes_.count(), static_cast<size_t>(c.boxes));
    if (c.boxes) {
      // Only the start of the text is fixed; the library's error text follows it.
      EXPECT_TRUE(boxes_.last().text.starts_with(c.text)) << boxes_.last().text;
    }
    // The library's link is really closed: the next open starts afresh.
    recorder_.fail.clear();
    // A non-forced reopen that succeeds shows nothing of the failed link was left open.
    // CloseTestSet then gives the next case a closed link.
    ASSERT_EQ(OpenTestSet(0, 1), 1);
    CloseTestSet();
  }
}

// TestSetHelpContext maps a library error to a help id, with 0 for an error that has none, such as
// 3. The box of a failed OpenComms carries the id of its error: 12 gives 902.
TEST_F(TestSetSessionTest, ErrorTextsCarryTheirHelpContext) {
  recorder_.fail = {{"OpenComms", {12}}};
  EXPECT_EQ(OpenTestSet(1, 1), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().help_id, 902);
  const int kHelp[][2] = {{4, 903}, {5, 904}, {6, 901}, {12, 902}, {42, 905}, {43, 906}, {3, 0}};
  for (const auto& row : kHelp) EXPECT_EQ(TestSetHelpContext(row[0]), row[1]);
}

TEST_F(TestSetSessionTest, ALevelChangeOfTheRfOffsetDoesNotStopTheDownload) {
  // SetRfOffset returning 61 does not end the download: the open succeeds and no box is shown.
  recorder_.fail = {{"SetRfOffset", {61}}};
  EXPECT_EQ(OpenTestSet(1, 1), 1);
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(TestSetSessionTest, VersionRuleOfEngineeringBuilds) {
  // Our build is an engineering one, the library is not: refused, even
  // without reporting.
  SetTestSetProgramInfo("0.0", 0);
  // The build version given here is 0.0, and an empty library version text is not. The open is
  // refused before OpenComms with error 43's library text plus the rule and help id 906, and the
  // box is shown even with report 0.
  recorder_.fail = {{"GetCeldrinVersion", {0}}};  // leaves the version text empty
  EXPECT_EQ(OpenTestSet(1, 0), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  char library_text[CDLIB_ERROR_TEXT_BYTES] = {};
  // The expected text is built from the library's own text for 43, so the check does not depend on
  // its wording.
  GetErrorString(43, library_text);
  EXPECT_EQ(boxes_.last().text, std::string("Error opening testset communications channel: ") +
                                    library_text + " ** ENGINEERING VERSIONS MUST ALL BE 0.0 **");
  EXPECT_EQ(boxes_.last().help_id, 906);
  EXPECT_EQ(recorder_.Count("OpenComms"), 0);

  // Firmware too old outside the rule: the versions are named.
  SetTestSetProgramInfo("2.5", 0);
  boxes_.Clear();
  // With build version 2.5, OpenComms answering 43 gives a message that names both versions in the
  // " (" and " < " form.
  recorder_.fail = {{"OpenComms", {43}}};
  EXPECT_EQ(OpenTestSet(1, 1), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_NE(boxes_.last().text.find(" ("), std::string::npos) << boxes_.last().text;
  EXPECT_NE(boxes_.last().text.find(" < "), std::string::npos) << boxes_.last().text;
}

TEST_F(TestSetSessionTest, PortNameAndLineSettings) {
  SetTestSetProgramInfo("2.5", 1);
  // cfg::ComPort counts from 0, so 2 opens COM3. With this program info the name goes out with
  // "-+" ahead of it.
  cfg::ComPort = 2;
  ASSERT_EQ(OpenTestSet(1, 0), 1);
  EXPECT_EQ(recorder_.ArgsOf("OpenComms"), "\"-+COM3\",0");

  struct Case {
    int baud, parity, eight, stop;
    const char* want;
  };
  // The stored codes are not always passed through unchanged. Baud code 6 goes out as 0, and
  // stop-bit codes 1 and 2 go out as 2 and 1, while 0 stays 0.
  const Case kCases[] = {
      {1, 0, 1, 0, "1,0,1,0"}, {5, 4, 0, 0, "5,4,0,0"}, {6, 0, 1, 0, "0,0,1,0"},
      {0, 0, 1, 1, "0,0,1,2"}, {2, 2, 1, 2, "2,2,1,1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    cfg::BaudRate = c.baud;
    cfg::Parity = c.parity;
    cfg::EightBits = c.eight;
    cfg::StopBits = c.stop;
    recorder_.calls.clear();
    EXPECT_EQ(SetUpTestSetPort(1), 1);
    EXPECT_EQ(recorder_.ArgsOf("SetUpComms"), c.want);
  }
}

// Changing only the baud rate resends SetUpComms on the open link. A changed port closes the link
// first and leaves it closed after setting the new port up.
TEST_F(TestSetSessionTest, ReconfigureClosesOnlyForANewTypeOrPort) {
  ASSERT_EQ(OpenTestSet(1, 1), 1);
  recorder_.calls.clear();
  cfg::BaudRate = 4;
  EXPECT_EQ(ReconfigureTestSetPort(), 1);
  EXPECT_EQ(recorder_.Names(), std::vector<std::string>{"SetUpComms"});
  EXPECT_EQ(IsTestSetOpen(), 1);
  cfg::ComPort = 1;
  recorder_.calls.clear();
  EXPECT_EQ(ReconfigureTestSetPort(), 1);
  EXPECT_EQ(recorder_.Names(), (std::vector<std::string>{"CloseComms", "SetUpComms"}));
  EXPECT_EQ(IsTestSetOpen(), 0);
}

TEST_F(TestSetSessionTest, NoSerialNumberIsAWarningOnly) {
  recorder_.fail = {{"GetSerialNumber", {0}}};  // succeeds with an empty text
  // An empty serial number still leaves the open successful, but one warning box is shown even
  // with report 0.
  EXPECT_EQ(OpenTestSet(1, 0), 1);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Warning: No serial number returned by Test Set");
}

// Issue 53: a registry holding a NaN or infinite limit started without a
// word and handed it to the library, after which that quantity was judged
// by no limit at all. The library refuses it, and the download reports it as
// any refused setting: its message with the library's text, the link
// closed, no setting after it sent, the library's limit as it was.
TEST_F(TestSetSessionTest, Issue53_NonFiniteLimitInTheRegistryIsARefusedSetting) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  // Each row names a registry value, the non-finite number written to it and the message the
  // refused download must show. It also holds a reader of the library's matching limit, called
  // before and after.
  struct Case {
    const char* value;  // in the registry
    double stored;
    const char* message;
    double (*library)();  // the limit the library holds
  };
  const Case kCases[] = {
      {"FreqLimit", kNaN, "Error setting limits for Frequency Error Test",
       [] {
         double v = 0;
         GetTxFreqLimits(&v);
         return v;
       }},
      {"TimingLimit", kInf, "Error setting limits for Timing Test",
       [] {
         double v = 0;
         GetTxTimingLimit(&v);
         return v;
       }},
      {"PeakLimit", -kInf, "Error setting limits for Peak Phase Error Test",
       [] {
         double v = 0;
         GetPeakPhaseLimits(&v);
         return v;
       }},
      {"RMSLimit", kNaN, "Error setting limits for Rms Phase Error Test",
       [] {
         double v = 0;
         GetRmsPhaseLimits(&v);
         return v;
       }},
      {"TopPowerHi", kInf, "Error setting limits for Mobile Power Test",
       [] {
         double v = 0;
         GetTxPowerLimits(0, &v, nullptr);
         return v;
       }},
      {"LowPowerLo", kNaN, "Error setting limits for Mobile Power Test",
       [] {
         double v = 0;
         GetTxPowerLimits(3, nullptr, &v);
         return v;
       }},
  };
  char refused[CDLIB_ERROR_TEXT_BYTES] = {};
  GetErrorString(TS_ERR_OUT_OF_RANGE, refused);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.value);
    const ConfigValue* row = FindConfigValue(TestSettingsTable(), c.value);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->real, nullptr);
    const double saved = *row->real;
    {
      kplatform::RegKey key;
      ASSERT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key),
                0);
      // The double is written as its eight bytes, low byte first, in a REG_BINARY value, which
      // ReadConfigTable reads back into the row's double.
      const uint64_t bits = std::bit_cast<uint64_t>(c.stored);
      uint8_t data[8];
      for (int i = 0; i < 8; ++i) data[i] = static_cast<uint8_t>(bits >> (8 * i));
      ASSERT_EQ(key.SetValue(c.value, kplatform::kRegBinary, data, sizeof data), 0);
    }
    ReadConfigTable(TestSettingsTable(), 0);
    // Without this check, a load that dropped the value would let the rest of the case pass for
    // the wrong reason.
    ASSERT_FALSE(std::isfinite(*row->real)) << "the test needs the value loaded";
    const double library_before = c.library();
    recorder_.calls.clear();
    boxes_.Clear();

    EXPECT_EQ(OpenTestSet(1, 1), 0);
    EXPECT_EQ(IsTestSetOpen(), 0);
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, std::string(c.message) + " - " + refused);
    // SetRxLevLimits comes after all the transmit limits in the download order, so its absence
    // shows the download stopped at the refused limit.
    EXPECT_EQ(recorder_.Count("SetRxLevLimits"), 0) << "the download goes no further";
    // The library keeps the limit it held before, so nothing of the refused value reached it.
    EXPECT_EQ(c.library(), library_before);

    *row->real = saved;
    // Restoring the variable and deleting the registry value keep each case's failure to its own
    // value.
    kplatform::RegKey key;
    ASSERT_EQ(kplatform::RegKey::Open(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
    ASSERT_EQ(key.DeleteValue(c.value), 0);
  }
  // With the values back, the download runs to its end.
  boxes_.Clear();
  EXPECT_EQ(OpenTestSet(1, 1), 1);
  EXPECT_EQ(boxes_.count(), 0u);
}

// Returns the stored OpenState DWORD. It gives 99 when the key cannot be opened and 98 when the
// value cannot be read, so a check can tell these apart from a stored 0 or 1.
uint32_t StoredOpenState() {
  kplatform::RegKey key;
  uint32_t state = 99;
  if (kplatform::RegKey::Open(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key) != 0) {
    return state;
  }
  if (key.QueryDword("OpenState", &state) != 0) return 98;
  return state;
}

// A successful open stores 1, and CloseTestSet stores 0 and clears the serial number. A failed
// open leaves 0 stored.
TEST_F(TestSetSessionTest, OpenStateFollowsTheLink) {
  ASSERT_EQ(OpenTestSet(1, 1), 1);
  EXPECT_EQ(StoredOpenState(), 1u);
  CloseTestSet();
  EXPECT_EQ(StoredOpenState(), 0u);
  EXPECT_EQ(IsTestSetOpen(), 0);
  EXPECT_EQ(TestSetSerialNumber(), "");
  recorder_.fail = {{"SetBcc", {27}}};
  EXPECT_EQ(OpenTestSet(1, 1), 0);
  EXPECT_EQ(StoredOpenState(), 0u);
}

// The prompts and the warm-up wait go through the window thread.
class StabiliseTest : public TestSetSessionTest, public AbsentMainWindowView {
 protected:
  // Each dialog id shown is recorded, and -1 entries mark the prompt being closed.
  void UserAction(int dialog_id) override { prompts_.push_back(dialog_id); }
  // Each command is recorded, and 0 is a poll during the warm-up wait. cancel_after_ is
  // decremented only on polls. With 1, the first poll answers 0 and the second answers 1, which
  // ends the wait as the operator's cancel.
  int StabiliseWait(int command) override {
    commands_.push_back(command);
    return command == 0 && cancel_after_ >= 0 && --cancel_after_ < 0 ? 1 : 0;
  }

  std::vector<int> commands_;  // only touched on the window thread while the test waits
  std::vector<int> prompts_;
  int cancel_after_ = -1;      // polls before the operator cancels; -1 never
  // Registers the fixture as the main window view for its lifetime, so the session's prompts and
  // waits reach these overrides on the window thread that window_ runs.
  ScopedUiView<MainWindowView> view_{this};
  TestWindowThread window_;
};

TEST_F(StabiliseTest, WarmingUpIsWaitedForOnlyWhenReporting) {
  // When reporting, each 56 leads to a wait and a retry, so OpenComms runs three times and the
  // waits record 0, 0 and the closing -1.
  recorder_.fail = {{"OpenComms", {56, 56}}};
  EXPECT_EQ(OpenTestSet(1, 1), 1);
  EXPECT_EQ(recorder_.Count("OpenComms"), 3);
  EXPECT_EQ(commands_, (std::vector<int>{0, 0, -1}));

  // Start-up (quiet): given up at once.
  CloseTestSet();
  recorder_.calls.clear();
  commands_.clear();
  recorder_.fail = {{"OpenComms", {56}}};
  // Without reporting, the first 56 ends the open with no wait and no box.
  EXPECT_EQ(OpenTestSet(1, 0), 0);
  EXPECT_EQ(recorder_.Count("OpenComms"), 1);
  EXPECT_TRUE(commands_.empty());
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(StabiliseTest, PromptsAreShownAndClosedInTurn) {
  ASSERT_EQ(OpenTestSet(1, 1), 1);
  // Simulated (shown for a second), Starting Communications, Initialising.
  EXPECT_EQ(prompts_, (std::vector<int>{248, -1, 238, -1, 239, -1}));
  prompts_.clear();
  ASSERT_EQ(OpenTestSet(0, 1), 1);  // already open: the simulated note only
  EXPECT_EQ(prompts_, (std::vector<int>{248, -1, -1}));
}

TEST_F(StabiliseTest, CancelledWaitEndsTheOpen) {
  cancel_after_ = 1;
  // The first poll passes and the second cancels, so only two of the four queued failures are
  // used. A cancelled open ends with the link closed and no box.
  recorder_.fail = {{"OpenComms", {56, 56, 56, 56}}};
  EXPECT_EQ(OpenTestSet(1, 1), 0);
  EXPECT_EQ(recorder_.Count("OpenComms"), 2);
  EXPECT_EQ(commands_.back(), -1);
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(IsTestSetOpen(), 0);
}

TEST_F(TestSetSessionTest, RunBodiesOpenThroughTheSession) {
  // After InstallTestSetSession, the run hooks open and read the serial through this session.
  // Resetting RunHooks to a default RunServices keeps the hooks from outliving the test.
  InstallTestSetSession();
  ASSERT_TRUE(RunHooks().open_test_set());
  EXPECT_EQ(RunHooks().test_set_serial(), TestSetSerialNumber());
  EXPECT_FALSE(RunHooks().test_set_serial().empty());
  RunHooks() = RunServices{};
}

}  // namespace
}  // namespace kestrova

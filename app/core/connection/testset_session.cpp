// The test-set connection: open, close, port set-up, the settings download
// and the serial number of the run records.
#include "core/connection/testset_session.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "cdlib.h"
#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/results/helpers.h"
#include "core/bridge/message_box.h"
#include "core/config/run_services.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/bridge/test_seams.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/clock.h"
#include "core/connection/testset_calls.h"

namespace kestrova {

namespace testset_calls {
// Reads the same TestSeams() field that SetTestSetCallObserver writes, so the two stay in step
// without any state of their own here.
TestSetCallObserver* Observer() { return TestSeams().testset_call_observer; }
}  // namespace testset_calls

using testset_calls::Call;

namespace {

// Prompts of the connection (UiUserAction templates).
inline constexpr int kPromptStarting = 238;     // "Starting Communications ..."
inline constexpr int kPromptSimulated = 248;     // "Using Simulated Test Set ..."
// The value ClosePrompt hands to UiUserAction to end the prompt that is up.
inline constexpr int kPromptClose = -1;

// Ids in the string table, loaded with LoadStr; most go through Fill, which puts the library's
// error text in place of %1.
inline constexpr int kStrSerialError = 27408;
inline constexpr int kStrPowerUpErrors = 27471;
inline constexpr int kStrOpenError = 27850;
inline constexpr int kStrStartupLogError = 27851;
inline constexpr int kStrPortError = 27852;
inline constexpr int kStrNoSerial = 27853;
// Passed as the %2 detail when the version rule refuses. It starts with a space so that it follows
// the error text directly.
inline constexpr const char* kEngineeringVersions = " ** ENGINEERING VERSIONS MUST ALL BE 0.0 **";

// Library error values that OpenLink handles on their own: the incompatible version gets a detail
// text, and not-warmed-up is retried.
inline constexpr int kErrIncompatibleVersion = 43;
inline constexpr int kErrNotWarmedUp = 56;
// The pause between OpenComms tries while the test set answers kErrNotWarmedUp.
inline constexpr uint32_t kWarmUpRetryMs = 200;

// The buffer is zeroed and one byte longer than CDLIB_ERROR_TEXT_BYTES, so the text keeps its
// closing NUL when the library fills the whole declared size.
std::string ErrorText(int error) {
  char text[CDLIB_ERROR_TEXT_BYTES + 1] = {};
  GetErrorString(error, text);
  return text;
}

// The string's "%1" and "%2" replaced (each once, as FormatMessage does).
std::string Fill(int text_id, const std::string& first, const std::string& second = {}) {
  std::string text = LoadStr(text_id);
  // Only the first %1 and the first %2 are replaced. A text without a marker stays as it is, and
  // that argument is dropped; for example, "Error %1%2" with "E" and "" gives "Error E".
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, first);
  if (size_t at = text.find("%2"); at != std::string::npos) text.replace(at, 2, second);
  return text;
}

// An OK box with an exclamation icon, captioned with the program title. The Help button appears
// only for a nonzero help_id, so a 0 from TestSetHelpContext means no Help.
void Show(const std::string& text, int help_id) {
  int flags = kMbOk | kMbIconExclamation;
  if (help_id != 0) flags |= kMbHelp;
  ShowMessageText(text.c_str(), kStrKestrova, flags, help_id);
}

void ClosePrompt() { UiUserAction(kPromptClose); }

// Resets only the session fields. CloseComms and SaveOpenState are left to the callers.
void MarkClosed() {
  Session().open = 0;
  Session().serial_number.clear();
}

// Steps 5 to 10: the link was closed; open it and read the power-up log.
// Returns false with the link closed.
bool OpenLink(int report) {
  UiUserAction(kPromptStarting);
  // The stored state says closed until OpenTestSet reaches SaveOpenState(1), so a failed open
  // never leaves it saying open.
  SaveOpenState(0);
  // The library is told the simulation setting the link is opened with, so
  // a changed SoftMode never meets a library still set the other way.
  Call("SetSimulationMode", ::SetSimulationMode, cfg::SoftMode != 0 ? 1 : 0);
  Call("SetTestSetType", ::SetTestSetType, cfg::TesterType != 0 ? 1 : 0);
  // Recorded so that a later OpenTestSet reopens the link when either setting has changed since
  // this open.
  Session().opened_tester_type = cfg::TesterType;
  Session().opened_soft_mode = cfg::SoftMode;
  // The line settings go to the library before OpenComms. A failure is reported inside
  // SetUpTestSetPort only when report is set.
  if (SetUpTestSetPort(report) == 0) {
    ClosePrompt();
    return false;
  }
  bool version_rule = false;
  // The version rule: a program whose version begins "0.0" needs a library whose version also
  // begins "0.0". A refusal is shown even when report is 0.
  if (TheTestSet().product_version.starts_with("0.0")) {
    char version[CDLIB_LIBRARY_VERSION_BYTES + 1] = {};
    Call("GetCeldrinVersion", ::GetCeldrinVersion, version);
    if (std::strncmp(version, "0.0", 3) != 0) {
      ClosePrompt();
      Show(Fill(kStrOpenError, ErrorText(kErrIncompatibleVersion), kEngineeringVersions),
           TestSetHelpContext(kErrIncompatibleVersion));
      return false;
    }
    version_rule = true;
  }
  // ComPort is 0-based, so ComPort 2 gives "COM3", or "-+COM3" when no_version_check is set.
  std::string name =
      (TheTestSet().no_version_check ? "-+COM" : "COM") + std::to_string(cfg::ComPort + 1);
  // Kept for ReconfigureTestSetPort, which closes the link when the port no longer matches.
  Session().opened_port = cfg::ComPort;
  int error = Call("OpenComms", ::OpenComms, name.c_str(), 0);
  bool waiting = false;
  while (error != 0) {
    ClosePrompt();
    // With report 0, every error ends the open at once and quietly, kErrNotWarmedUp included, so
    // there is no warm-up wait.
    if (report == 0) return false;
    if (error == kErrNotWarmedUp) {
      waiting = true;
      // A result of 1 from UiStabiliseWait(0) gives up the open. Once waiting has begun, each exit
      // calls UiStabiliseWait(-1): here, before the error report below, and after success.
      if (UiStabiliseWait(0) == 1) {
        UiStabiliseWait(-1);
        return false;
      }
      // A short pause between tries, so that a test set that answers "not
      // warmed up" at once is not asked in a tight loop for minutes.
      kplatform::SleepMs(kWarmUpRetryMs);
      error = Call("OpenComms", ::OpenComms, name.c_str(), 0);
      continue;
    }
    if (waiting) UiStabiliseWait(-1);
    std::string detail;
    // With the version rule in force, the detail is the engineering note. Otherwise it compares
    // the firmware found with the minimum required, as " (found < wanted)".
    if (error == kErrIncompatibleVersion) {
      if (version_rule) {
        detail = kEngineeringVersions;
      } else {
        char found[CDLIB_VERSION_BYTES + 1] = {};
        char wanted[CDLIB_VERSION_BYTES + 1] = {};
        Call("GetOpenCommsFwVer", ::GetOpenCommsFwVer, found);
        Call("GetMinReqFwVer", ::GetMinReqFwVer, wanted);
        detail = std::string(" (") + found + " < " + wanted + ")";
      }
    }
    Show(Fill(kStrOpenError, ErrorText(error), detail), TestSetHelpContext(error));
    return false;
  }
  if (waiting) UiStabiliseWait(-1);

  char log[CDLIB_STARTUP_LOG_BYTES + 1] = {};
  // OpenComms has succeeded by this point, so a failed log read must close the link before
  // returning false.
  if (int g = Call("GetStartupLog", ::GetStartupLog, log); g != 0) {
    ClosePrompt();
    if (report) Show(Fill(kStrStartupLogError, ErrorText(g)), 0);
    Call("CloseComms", ::CloseComms);
    return false;
  }
  // A non-empty power-up log is shown whatever report is, and the open still succeeds.
  if (log[0] != '\0') {
    ClosePrompt();
    Show(Fill(kStrPowerUpErrors, log), 0);
  }
  return true;
}

}  // namespace

// A function-local static: one state for the program, built on first use.
TestSetState& TheTestSet() {
  static TestSetState state;
  return state;
}

TestSetSession& Session() { return TheTestSet().session; }

void SetTestSetProgramInfo(std::string_view product_version, int no_version_check) {
  TheTestSet().product_version = product_version;
  TheTestSet().no_version_check = no_version_check;
}

void SetTestSetCallObserver(TestSetCallObserver* observer) {
  TestSeams().testset_call_observer = observer;
}

int TestSetHelpContext(int error) {
  switch (error) {
    case 4: return 903;
    case 5: return 904;
    case 6: return 901;
    case 12: return 902;
    case 42: return 905;
    case 43: return 906;
    default: return 0;
  }
}

int OpenTestSet(int force, int report) {
  // Reopens when forced, or when the type or simulation setting differs from the one the link was
  // opened with.
  if (Session().open != 0 && (force != 0 || cfg::TesterType != Session().opened_tester_type ||
                              cfg::SoftMode != Session().opened_soft_mode)) {
    Call("CloseComms", ::CloseComms);
    Session().open = 0;
  }
  // The simulated-set notice stays up for one second on every call while SoftMode is on, even when
  // the link is already open.
  if (cfg::SoftMode != 0) {
    UiUserAction(kPromptSimulated);
    kplatform::SleepMs(1000);
    ClosePrompt();
  }
  Session().serial_number.clear();
  // An open link is kept: its serial number is read again, but the settings are not downloaded
  // again.
  const bool was_open = Session().open != 0;
  if (!was_open && !OpenLink(report)) {
    MarkClosed();
    return 0;
  }

  ClosePrompt();
  char serial[CDLIB_SERIAL_BYTES + 1] = {};
  // A failed serial read closes the link; the error box appears only with report set.
  if (int s = Call("GetSerialNumber", ::GetSerialNumber, serial); s != 0) {
    if (report) Show(Fill(kStrSerialError, ErrorText(s)), TestSetHelpContext(s));
    Call("CloseComms", ::CloseComms);
    MarkClosed();
    return 0;
  }
  // An empty serial is shown whatever report is, and the open goes on with serial_number "".
  if (serial[0] == '\0') Show(LoadStr(kStrNoSerial), 0);
  Session().serial_number = FormatSerialNumber(serial);

  // Only a freshly opened link downloads the settings. A failed download closes it again.
  if (was_open || DownloadTestSettings(1) == 1) {
    Session().open = 1;
    SaveOpenState(1);
    return 1;
  }
  Call("CloseComms", ::CloseComms);
  MarkClosed();
  return 0;
}

void CloseTestSet() {
  // CloseComms runs only for an open link, but the session is cleared and the closed state saved
  // every time.
  if (Session().open != 0) Call("CloseComms", ::CloseComms);
  MarkClosed();
  SaveOpenState(0);
}

int IsTestSetOpen() { return Session().open; }

std::string TestSetSerialNumber() { return Session().open != 0 ? Session().serial_number : ""; }

int SetUpTestSetPort(int report) {
  // Values 1 to 5 pass through, and anything else becomes 0; for example, BaudRate 7 goes to the
  // library as 0.
  const int rate = cfg::BaudRate >= 1 && cfg::BaudRate <= 5 ? cfg::BaudRate : 0;
  // The settings number stop bits 0 one, 1 two, 2 one and a half; the
  // library 0 one, 1 one and a half, 2 two.
  int stop_bits = cfg::StopBits;
  // Swaps 1 and 2 and leaves every other value as it is; for example, a setting of 1 (two stop
  // bits) becomes the library's 2.
  if (stop_bits == 1) {
    stop_bits = 2;
  } else if (stop_bits == 2) {
    stop_bits = 1;
  }
  int error = Call("SetUpComms", ::SetUpComms, rate, static_cast<int>(cfg::Parity),
                   static_cast<int>(cfg::EightBits), stop_bits);
  if (error == 0) return 1;
  if (report) Show(Fill(kStrPortError, ErrorText(error)), 0);
  return 0;
}

int ReconfigureTestSetPort() {
  // A changed SoftMode is not checked here; OpenTestSet reopens for it. Port set-up always runs,
  // with its error reported.
  if (Session().open != 0 && (cfg::TesterType != Session().opened_tester_type ||
                              cfg::ComPort != Session().opened_port)) {
    CloseTestSet();
  }
  return SetUpTestSetPort(1);
}

void InstallTestSetSession() {
  // The run hooks open without force and with reporting, and count only a result of 1 as open.
  RunHooks().open_test_set = [] { return OpenTestSet(0, 1) == 1; };
  RunHooks().test_set_serial = [] { return TestSetSerialNumber(); };
}

}  // namespace kestrova

// The main program's one connection to the test set: opening it (with the
// prompts, the version rule, the warm-up wait and the download of every
// stored test setting), closing it, re-applying the port settings, and the
// serial number that each new run record takes.
//
// Every operation may run on the window thread or on the run thread: all
// prompts and boxes go through the request bridge. The session is plain
// state without a lock; the program has one caller at a time (the window
// thread outside runs, the run thread during one), as for the library.
//
//   Closed ──OpenTestSet──> Open (settings downloaded)
//   Open ──OpenTestSet(force) or a changed TesterType/SoftMode──> reopened
//   Open ──CloseTestSet, ReconfigureTestSetPort with a new type or port,
//          a failed serial-number read──> Closed
//
// The program does not close the link at exit.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrova {

struct TestSetSession {
  int open = 0;                 // 1 while open and downloaded
  int opened_tester_type = -1;  // TesterType when opened
  int opened_soft_mode = -1;    // SoftMode when opened
  int opened_port = -1;         // ComPort (0-based) when opened
  std::string serial_number;    // FormatSerialNumber layout; "" while closed
};

// The session and what the program told it at start-up: its own product
// version text (the version rule applies when it begins "0.0") and the
// NOVCHK flag (the port name then starts with "-+"). One per program; Reset
// gives what a fresh program has (the test fixtures call it between tests).
struct TestSetState {
  TestSetSession session;
  std::string product_version;
  int no_version_check = 0;

  void Reset() { *this = TestSetState(); }
};
TestSetState& TheTestSet();
// TheTestSet().session.
TestSetSession& Session();

// Sets the program's part of TheTestSet() at start-up.
void SetTestSetProgramInfo(std::string_view product_version, int no_version_check);

// OpenTestSet(force, report): 1 open, 0 not. report 0 keeps quiet but for
// the version rule, the power-up log and the missing serial number.
int OpenTestSet(int force, int report);
void CloseTestSet();
int IsTestSetOpen();
// The stored line settings to SetUpComms: 1 ok, 0 failed (reported with
// report set).
int SetUpTestSetPort(int report);
// Closes the link when TesterType or ComPort changed, then SetUpTestSetPort(1).
int ReconfigureTestSetPort();
// The download of the stored settings; full 0 does only its first part (the
// step that re-initialises the test set). 1 ok, 0 failed (reported).
int DownloadTestSettings(int full);
// The help context of a library error: 4 903, 5 904, 6 901, 12 902, 42 905,
// 43 906, any other 0.
int TestSetHelpContext(int error);
// The serial number of the open connection ("" when closed).
std::string TestSetSerialNumber();

// The default caller-identity record handed to the test head: the count of
// the bytes that follow, 0x80, 0x00, then ten digit values.
inline constexpr unsigned char kDefaultCliData[13] = {12, 0x80, 0x00, 7, 7, 0, 0, 9, 0, 0, 1, 2, 3};

// Makes the run bodies open the test set through OpenTestSet(0, 1) and give
// the new run record this session's serial number (RunHooks()).
void InstallTestSetSession();

// A seam of the library calls this module makes, for tests: before each
// call the observer is told its name and its arguments as text; a result it
// returns replaces the call (the library is then not called and out
// parameters keep their initial values). Install only while no call runs.
class TestSetCallObserver {
 public:
  virtual ~TestSetCallObserver() = default;
  virtual std::optional<int> BeforeCall(std::string_view name, std::string_view args) = 0;
};
void SetTestSetCallObserver(TestSetCallObserver* observer);

}  // namespace kestrova

// kmorv's driver in this process with a stand-in for the main window: what
// the window is told at the start-up failures and when a run ends.
#include "driver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/krecdb.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "language/pump.h"
#include "language/runtime.h"
#include "language/script_windows.h"

namespace kmorv {
namespace {

// Counts the resets that the driver asks for; shows nothing.
class FakeScriptWindows final : public ScriptWindows {
 public:
  // Every dialog, menu, file and print call returns kFailed. This is how "bad" fails at its
  // WINMENU without ending the program.
  int Dialog(Runtime& /*rt*/, ValueNode* /*args*/) override { return kFailed; }
  int SetDialogItem(Runtime& /*rt*/, ValueNode* /*args*/, int /*op*/) override { return kFailed; }
  int GetDialogItem(Runtime& /*rt*/, ValueNode* /*args*/) override { return kFailed; }
  int SetDialogState(Runtime& /*rt*/, ValueNode* /*args*/) override { return kFailed; }
  int CheckDialog(Runtime& /*rt*/, ValueNode* /*args*/) override { return kFailed; }
  int WinMenu(Runtime& /*rt*/, ValueNode* /*args*/) override { return kFailed; }
  int ShowMessageBox(const std::string& /*caption*/, const std::string& /*text*/, unsigned /*flags*/) override {
    return 0;
  }
  void Beep(int /*sound*/) override {}
  int FileDialog(Runtime& /*rt*/, ValueNode* /*args*/, int /*op*/) override { return kFailed; }
  int PrintFile(Runtime& /*rt*/, ValueNode* /*args*/) override { return kFailed; }
  void ServeEvents(Runtime& /*rt*/) override {}
  // Runs the handler that the window named as the idle choice.
  void ServeIdleEvent(Runtime& rt) override {
    log += "H";
    rt.CallByName(handler.c_str(), nullptr);
  }
  // The letters C and D are what the log strings in the idle cases are built from.
  void CloseAllDialogs() override { log += "C"; }
  void DeleteAllMenuItems() override { log += "D"; }

  std::string log;
  std::string handler;
};

class FakeWindow final : public DriverWindow {
 public:
  Pump* pump() override { return &pump_; }
  // The lambda captures nothing and reaches the window through the context pointer it is handed.
  ConsoleDriver console() override {
    ConsoleDriver d;
    d.context = this;
    d.put_text = [](void* self, const char* text) {
      auto* w = static_cast<FakeWindow*>(self);
      w->printed += text;
      // The person presses Interrupt just as the function ends.
      if (std::string(text) == "arm" && w->running != nullptr) w->running->RequestInterrupt();
      return 0;
    };
    return d;
  }
  // Remembers the runtime so put_text can interrupt it, and logs R with the title the run is shown
  // under.
  void EnterRunning(Runtime& rt, const std::string& name) override {
    running = &rt;
    windows.log += "R(" + name + ")";
  }
  void EnterIdle() override {
    // Records whether an interrupt request is still pending when the window goes idle, then
    // forgets the runtime so a later put_text interrupts nothing.
    pending_at_idle = running != nullptr && running->interrupt_requested();
    running = nullptr;
    windows.log += "I";
  }
  // Choices are taken front to back. An empty list stands for the person quitting and ends the
  // idle loop.
  std::optional<ChosenFunction> WaitForChoice() override {
    if (choices.empty()) return std::nullopt;
    ChosenFunction next = choices.front();
    choices.erase(choices.begin());
    // A dialog event names its handler here, and ServeIdleEvent runs that handler.
    if (next.dialog_event) windows.handler = next.name;
    return next;
  }
  ScriptWindows* script_windows() override { return &windows; }
  void ServerTitle(bool /*running*/) override {}
  void WaitForQuit() override {}
  void FatalBox(const std::string& message) override { boxes.push_back(message); }

  HeadlessPump pump_;
  Runtime* running = nullptr;
  std::string printed;
  bool pending_at_idle = false;
  std::vector<std::string> boxes;
  std::vector<ChosenFunction> choices;  // what the person picks, in order
  FakeScriptWindows windows;
};

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    // DbInit comes before the directory is set, and the directory is set explicitly because a
    // KDBASE change made in this process would not be read again.
    krecdb::DbInit();
    // The engine reads KDBASE once per process.
    krecdb::DbDirectory(dir_.path().c_str());
    // Receives the driver's error output and is closed in TearDown.
    err_ = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(err_);
    krecdb::DbClose(nullptr);
  }
  // The same words go through ParseCommandLine and also to RunKmorv unparsed.
  int Run(const std::vector<std::string>& words) {
    DriverIo io;
    io.err = err_;
    io.window = &window_;
    return RunKmorv(ParseCommandLine(words), words, io);
  }

  // One run of "f" from the command line, then the person's choices from
  // the idle window.
  struct IdleCase {
    const char* why;
    std::vector<ChosenFunction> choices;
    int code;
    std::string printed;
    // C close dialogs, D delete menu items, R(title) running, I idle, H a
    // handler served
    std::string log;
    std::vector<std::string> left;  // the choices not taken
    std::string box;
  };
  void RunIdleCases(const std::vector<IdleCase>& cases) {
    // Builds the library kmorvlib once per call, and each case then runs "+kmorvlib f" against it.
    const std::string lib = dir_.Write("lib.kmv", R"k(
(FUNCTION (f) (PRINT "f"))
(FUNCTION (g) (PRINT "g"))
(FUNCTION (h) (PRINT "h"))
(FUNCTION (bad) (PRINT "bad") (WINMENU 1))
(FUNCTION (bye) (PRINT "bye") (EXIT 7))
(FUNCTION (restart) (PRINT "new") (NEW "g"))
(FUNCTION (jump) (PRINT "jump") (IJUMP) (PRINT "never"))
(FUNCTION (fatal) (READ))
)k");
    ASSERT_EQ(std::system((std::string(KMORV_MKLIB_PATH) + " kmorvlib " + lib + " >/dev/null").c_str()), 0);
    for (const IdleCase& c : cases) {
      SCOPED_TRACE(c.why);
      // window_ is shared by all cases, so its output, boxes, log and choices are reset before
      // each run.
      window_.printed.clear();
      window_.boxes.clear();
      window_.windows.log.clear();
      window_.choices = c.choices;
      EXPECT_EQ(Run({"+kmorvlib", "f"}), c.code);
      EXPECT_EQ(window_.printed, c.printed);
      EXPECT_EQ(window_.windows.log, c.log);
      std::vector<std::string> left;
      // The names left in window_.choices are the choices the driver never took after the run
      // ended.
      for (const ChosenFunction& choice : window_.choices) left.push_back(choice.name);
      EXPECT_EQ(left, c.left);
      if (c.box.empty()) {
        // The message is built only when the check fails, which means there is a box to print.
        EXPECT_TRUE(window_.boxes.empty()) << window_.boxes[0];
      } else {
        ASSERT_EQ(window_.boxes.size(), 1u);
        EXPECT_EQ(window_.boxes[0], c.box);
      }
    }
  }

  ktest::TempDir dir_;
  ktest::ScopedEnv kdbase_{"KDBASE", dir_.path().c_str()};
  std::FILE* err_ = nullptr;
  FakeWindow window_;
};

TEST_F(Driver, Issue50_StartUpFailuresShowTheirBox) {
  // A port someone else holds.
  const int blocker = socket(AF_INET, SOCK_STREAM, 0);
  // A zeroed address binds every interface at port 0, so the system picks a free port. getsockname
  // then reads which one it picked.
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  ASSERT_EQ(bind(blocker, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Listening keeps the port taken, so a -serve on the same port cannot open its listener.
  ASSERT_EQ(listen(blocker, 1), 0);
  socklen_t len = sizeof addr;
  getsockname(blocker, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string busy = std::to_string(ntohs(addr.sin_port));

  struct Case {
    const char* why;
    std::vector<std::string> words;
    const char* tmp;
    std::string box;
  };
  const Case kCases[] = {
      {"a script file name", {"report.mrv"}, nullptr, "Script mode not supported"},
      {"no temporary file", {"report"}, "/nonexistent-kmorv-dir", "Cannot create temporary file: /nonexistent-kmorv-dir/xp"},
      {"a listener that cannot open", {"-serve:" + busy}, nullptr, "Cannot start telnet listener"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // A null tmp means TMP points at the test directory. Otherwise TMP is set to the case's path,
    // which cannot hold a temporary file.
    ktest::ScopedEnv tmp("TMP", c.tmp == nullptr ? std::optional<std::string>(dir_.path())
                                                   : std::optional<std::string>(c.tmp));
    window_.boxes.clear();
    // Each start-up failure returns -1 and shows exactly one box.
    EXPECT_EQ(Run(c.words), -1);
    ASSERT_EQ(window_.boxes.size(), 1u);
    // mkstemp may have filled in the name's last letters.
    EXPECT_TRUE(window_.boxes[0].starts_with(c.box)) << window_.boxes[0];
  }
  close(blocker);
}

TEST_F(Driver, Issue50_AnInterruptPressedAsTheFunctionEndsIsDroppedAtIdle) {
  const std::string lib = dir_.Write("lib.kmv", R"k((FUNCTION (f) (PRINT "arm")))k");
  ASSERT_EQ(std::system((std::string(KMORV_MKLIB_PATH) + " kmorvlib " + lib + " >/dev/null").c_str()), 0);
  EXPECT_EQ(Run({"+kmorvlib", "f"}), 0);
  EXPECT_EQ(window_.printed, "arm");
  // put_text requested an interrupt while f was still running. false here means the request was no
  // longer pending once the window went idle.
  EXPECT_FALSE(window_.pending_at_idle);
  EXPECT_TRUE(window_.boxes.empty()) << window_.boxes[0];
}

TEST_F(Driver, Issue51_ChosenMenuItemsRunTheirFunctionsFromTheIdleWindow) {
  RunIdleCases({
      {"no choice: the person quits", {}, 0, "f", "CDR(f)I", {}, ""},
      {"two choices, each under the item's text",
       {{"g", "&Go"}, {"g", "Again"}}, 0, "fgg", "CDR(f)IR(&Go)ICR(Again)IC", {}, ""},
      {"a function that fails or is missing does not end the program",
       {{"bad", "B"}, {"nosuch", "N"}, {"g", "G"}}, 0, "fbadg", "CDR(f)IR(B)ICR(N)ICR(G)IC", {}, ""},
      {"EXIT ends the program and no choice is taken after it",
       {{"bye", "Bye"}, {"g", "G"}}, 7, "fbye", "CDR(f)IR(Bye)IC", {"g"}, ""},
      {"NEW restarts with its function, without the menus and dialogs", {{"restart", "R"}}, 0, "fnewg", "CDR(f)IR(R)DCIC", {}, ""},
      {"IJUMP closes the dialogs at the top level and keeps the menus", {{"jump", "J"}}, 0, "fjump", "CDR(f)IR(J)CIC", {},
       ""},
      {"a fatal error ends the program with its box",
       {{"fatal", "F"}, {"g", "G"}}, -1, "f", "CDR(f)IR(F)IC", {"g"}, "READ UNSUPPORTED"},
  });
}

TEST_F(Driver, Issue51_ModelessDialogEventsRunTheirHandlersFromTheIdleWindow) {
  // A handler logs H inside its run, and no C follows it, so the dialogs stay open. A later menu
  // item closes them as usual.
  RunIdleCases({
      {"each event runs in the running state; the dialogs stay open",
       {{"h", "h", true}, {"h", "h", true}}, 0, "fhh", "CDR(f)IR(h)HIR(h)HI", {}, ""},
      {"a menu item after a handler still closes the dialogs",
       {{"h", "h", true}, {"g", "G"}}, 0, "fhg", "CDR(f)IR(h)HIR(G)IC", {}, ""},
      {"a missing handler does not end the program", {{"nosuch", "nosuch", true}, {"h", "h", true}}, 0, "fh",
       "CDR(f)IR(nosuch)HIR(h)HI", {}, ""},
      {"EXIT in a handler ends the program", {{"bye", "bye", true}, {"h", "h", true}}, 7, "fbye",
       "CDR(f)IR(bye)HI", {"h"}, ""},
      {"NEW in a handler restarts with its function", {{"restart", "restart", true}}, 0, "fnewg",
       "CDR(f)IR(restart)HDCI", {}, ""},
      {"IJUMP in a handler closes the dialogs and goes back to idle", {{"jump", "jump", true}, {"h", "h", true}}, 0, "fjumph",
       "CDR(f)IR(jump)HCIR(h)HI", {}, ""},
      {"a fatal error in a handler ends the program with its box", {{"fatal", "fatal", true}, {"h", "h", true}}, -1,
       "f", "CDR(f)IR(fatal)HI", {"h"}, "READ UNSUPPORTED"},
  });
}

}  // namespace
}  // namespace kmorv

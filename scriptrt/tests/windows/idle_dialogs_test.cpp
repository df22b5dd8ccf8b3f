// Modeless script dialogs left open when kmorv's function returns: the idle
// window runs their handlers as it runs a chosen menu item's function. The
// driver runs in this process with the program's own window; the person at
// it follows a plan (tests/person).
// The engine's header first: Qt's "slots" macro would break its field name.
#include "engine/krecdb.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "tests/person/person.h"
#include "program_window.h"

namespace kmorv {
namespace {

// `show` leaves the dialog "Box" open: Go (301) reads the edit (304) and
// returns 3, Stay (302) returns nothing, Loop (303) waits until interrupted.
const char kLibrary[] = R"k(
(FUNCTION (show)
  (SDIM t 0 66 66 66 69) (SDIM n "" "go" "stay" "loop" "ed")
  (SDIM x 0 5 50 95 5) (SDIM y 0 5 5 5 25) (SDIM w 150 40 40 40 100) (SDIM h 60 14 14 14 12)
  (SDIM o "BC" "" "" "" "") (SDIM c "Box" "Go" "Stay" "Loop" "")
  (SET id (DIALOG 4 "onbox" t n x y w h o c 0 0 0))
  (EPRINT "shown " id)
  (RETURN 0))
(FUNCTION (onbox ev id name idx)
  (EPRINT "[" ev "," name "," idx "]")
  (IF (EQUAL name "go") (THEN (SET v 0) (GETDIALOGITEM id "ed" v) (EPRINT v[0]) (RETURN 3)))
  (IF (EQUAL name "loop") (WHILE 1 (SLEEP -5)))
  (RETURN))
)k";

std::string Contents(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  return text;
}

class IdleDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    krecdb::DbInit();
    krecdb::DbDirectory(dir_.path().c_str());
    const std::string lib = dir_.Write("lib.kmv", kLibrary);
    ASSERT_EQ(std::system((std::string(KMORV_MKLIB_PATH) + " kmorvlib " + lib + " >/dev/null").c_str()), 0);
  }
  void TearDown() override { krecdb::DbClose(nullptr); }

  ktest::TempDir dir_;
  ktest::ScopedEnv kdbase_{"KDBASE", dir_.path().c_str()};
  ktest::ScopedEnv tmp_{"TMP", dir_.path().c_str()};
};

TEST_F(IdleDialogs, Issue51_EventsOfAModelessDialogRunItsHandlerFromTheIdleWindow) {
  struct Case {
    const char* why;
    std::string plan;
    int code;
    std::string err;
    bool dialog_left;
  };
  const Case kCases[] = {
      {"a click runs the handler; the value it returns closes the dialog",
       "type\tBox\t304\tabc\nclick\tBox\tGo\ngone\tBox\nchoose\tkmorv_main\tE&xit\n", 0,
       "[73,,0]shown 1[49,go,1]abc", false},
      {"a handler that returns nothing leaves the dialog open for the next event",
       "click\tBox\tStay\nclick\tBox\tGo\ngone\tBox\nchoose\tkmorv_main\tE&xit\n", 0,
       "[73,,0]shown 1[49,stay,2][49,go,1]", false},
      {"Escape closes the dialog without its handler", "key\tBox\tEsc\ngone\tBox\nchoose\tkmorv_main\tE&xit\n", 0,
       "[73,,0]shown 1", false},
      {"the person quits with the dialog still open", "choose\tkmorv_main\tE&xit\n", 0, "[73,,0]shown 1", true},
      {"the Interrupt button reaches a handler run from idle",
       "click\tBox\tLoop\nclick\tkmorv_main\tinterrupt\n", -1, "[73,,0]shown 1[49,loop,3]ABORTED BY USER\n", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::vector<std::string> words = {"+kmorvlib", "show"};
    const CommandLine cl = ParseCommandLine(words);
    ProgramWindow window(cl);
    std::string failure;
    testing::Person person(c.plan, std::chrono::seconds(10), [&failure](const std::string& why) { failure = why; });
    std::FILE* err = std::tmpfile();
    DriverIo io;
    io.err = err;
    io.window = &window;
    EXPECT_EQ(RunKmorv(cl, words, io), c.code);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(Contents(err), c.err);
    std::fclose(err);
    EXPECT_EQ(!window.windows().dialogs().OpenIds().empty(), c.dialog_left);
    EXPECT_FALSE(window.main_window().running());
    EXPECT_EQ(window.main_window().windowTitle().toStdString(), KmorvMainWindow::kCaption);
  }
}

}  // namespace
}  // namespace kmorv

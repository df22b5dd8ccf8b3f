#include "repair/manager/manager_spool.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/bridge/message_box_recorder.h"
#include "repair/tests/fakes.h"
#include "kplatform/clock.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "repair/manager/manager_record.h"
#include "repair/tests/test_support.h"

namespace kestrova {
namespace {

using testing::FakeLink;
using testing::FakeSpoolUi;
using testing::ScopedTimeZone;
using testing::SmallUnit;
using Send = ManagerLink::SendResult;

std::string Header(int64_t resume) {
  std::string h;
  for (int i = 0; i < 30; ++i) h += "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n";
  const std::string line = std::to_string(resume) + "\n";
  return h.replace(0, line.size(), line);
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string Unit(const std::string& imei) { return EncodeUnit(SmallUnit(imei)); }

class SpoolTest : public ::testing::Test {
 protected:
  SpoolTest() { spool.SetPath(path); }

  // Logs units with the server away, so they wait in the spool.
  void Backlog(std::initializer_list<const char*> imeis) {
    link.reachable = false;
    for (const char* imei : imeis) ASSERT_TRUE(spool.LogUnit(SmallUnit(imei)));
    link.reachable = true;
    link.sent.clear();
  }

  ScopedTimeZone utc{"UTC"};
  ktest::TempDir dir;
  ktest::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path().c_str()};
  const std::string path = dir.Join("Kestrova-Manager.log");
  FakeLink link;
  FakeSpoolUi ui;
  ManagerSpool spool{link, ui};
};

TEST_F(SpoolTest, FirstUnitIsSentWithoutAskingAndTheFileDeleted) {
  ASSERT_TRUE(spool.LogUnit(SmallUnit("111")));
  EXPECT_EQ(link.sent, std::vector<std::string>{Unit("111")});
  EXPECT_TRUE(ui.asked.empty());
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_FALSE(ReadFile(path).has_value());
  EXPECT_EQ(ui.cleared, 1);
}

// With the manager away, completed units wait byte for byte and leave in
// order once the link acknowledges them.
TEST_F(SpoolTest, UnitsWaitWhileTheServerIsAwayAndLeaveInOrder) {
  link.reachable = false;
  ASSERT_TRUE(spool.LogUnit(SmallUnit("111")));
  ASSERT_TRUE(spool.LogUnit(SmallUnit("222")));
  EXPECT_EQ(ReadFile(path), Header(810) + Unit("111") + Unit("222"));
  EXPECT_TRUE(link.sent.empty());
  EXPECT_TRUE(ui.asked.empty());

  link.reachable = true;
  ui.backlog_answers = {kBacklogLogAll};
  EXPECT_TRUE(spool.SendPending());
  EXPECT_EQ(link.sent, (std::vector<std::string>{Unit("111"), Unit("222")}));
  EXPECT_EQ(ui.asked, std::vector<std::string>{"backlog"});
  EXPECT_FALSE(ReadFile(path).has_value());
}

TEST_F(SpoolTest, PendingPassWithoutFileOrServer) {
  EXPECT_TRUE(spool.SendPending());  // no file: nothing to do
  EXPECT_EQ(link.handshakes, 0);
  Backlog({"111"});
  link.reachable = false;
  EXPECT_FALSE(spool.SendPending());
  EXPECT_EQ(ReadFile(path), Header(810) + Unit("111"));
}

TEST_F(SpoolTest, EachAnswerOfTheBacklogAndUnitPrompts) {
  const std::string a = Unit("AAA"), b = Unit("BBB"), c = Unit("CCC");
  struct Case {
    const char* why;
    std::deque<int> backlog;
    std::deque<int> units;
    std::vector<std::string> want_sent;
    std::vector<std::string> want_asked;
    std::optional<int64_t> kept_resume;  // none: the file is deleted
  };
  const int64_t at_b = 810 + static_cast<int64_t>(a.size());
  const Case kCases[] = {
      {"log all", {kBacklogLogAll}, {}, {a, b, c}, {"backlog"}, {}},
      {"skip all", {kBacklogSkipAll}, {}, {}, {"backlog"}, {}},
      {"ignore", {kBacklogIgnore}, {}, {}, {"backlog"}, 810},
      {"an unknown answer asks again", {7, kBacklogLogAll}, {}, {a, b, c},
       {"backlog", "backlog"}, {}},
      {"prompt: log, skip, log",
       {kBacklogPrompt},
       {kUnitLog, kUnitSkip, kUnitLog},
       {a, c},
       {"backlog", "unit AAA", "unit BBB", "unit CCC"},
       {}},
      {"prompt: log, then log all", {kBacklogPrompt}, {kUnitLog, kUnitLogAll}, {a, b, c},
       {"backlog", "unit AAA", "unit BBB"}, {}},
      {"prompt: skip, then skip all", {kBacklogPrompt}, {kUnitSkip, kUnitSkipAll}, {},
       {"backlog", "unit AAA", "unit BBB"}, {}},
      {"prompt: log, then ignore", {kBacklogPrompt}, {kUnitLog, kUnitIgnore}, {a},
       {"backlog", "unit AAA", "unit BBB"}, at_b},
      {"prompt: an unknown answer asks again",
       {kBacklogPrompt},
       {9, kUnitLog, kUnitLog, kUnitLog},
       {a, b, c},
       {"backlog", "unit AAA", "unit AAA", "unit BBB", "unit CCC"},
       {}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.why);
    unlink(path.c_str());
    Backlog({"AAA", "BBB", "CCC"});
    ui.asked.clear();
    ui.backlog_answers = k.backlog;
    ui.unit_answers = k.units;
    EXPECT_TRUE(spool.SendPending());
    EXPECT_EQ(link.sent, k.want_sent);
    EXPECT_EQ(ui.asked, k.want_asked);
    if (k.kept_resume) {
      EXPECT_EQ(ReadFile(path), Header(*k.kept_resume) + a + b + c);
    } else {
      EXPECT_FALSE(ReadFile(path).has_value());
    }
    EXPECT_TRUE(ui.errors.empty());
  }
}

TEST_F(SpoolTest, RejectedOrUnsentUnitStaysFirst) {
  for (Send failure : {Send::kRejected, Send::kFailed}) {
    SCOPED_TRACE(static_cast<int>(failure));
    unlink(path.c_str());
    Backlog({"AAA", "BBB", "CCC"});
    const int64_t at_b = 810 + static_cast<int64_t>(Unit("AAA").size());
    link.replies = {Send::kAcknowledged, failure};
    ui.backlog_answers = {kBacklogLogAll};
    EXPECT_TRUE(spool.SendPending());
    EXPECT_EQ(link.sent, (std::vector<std::string>{Unit("AAA"), Unit("BBB")}));
    EXPECT_EQ(ReadFile(path), Header(at_b) + Unit("AAA") + Unit("BBB") + Unit("CCC"));

    // The next pass starts at the rejected unit; the acknowledged one is
    // not sent again.
    link.sent.clear();
    ui.backlog_answers = {kBacklogLogAll};
    EXPECT_TRUE(spool.SendPending());
    EXPECT_EQ(link.sent, (std::vector<std::string>{Unit("BBB"), Unit("CCC")}));
    EXPECT_FALSE(ReadFile(path).has_value());
  }
}

TEST_F(SpoolTest, NewUnitBehindABacklogAsksFirstAndIgnoreKeepsBoth) {
  Backlog({"OLD"});
  ui.backlog_answers = {kBacklogIgnore};
  ASSERT_TRUE(spool.LogUnit(SmallUnit("NEW")));
  EXPECT_EQ(ui.asked, std::vector<std::string>{"backlog"});
  EXPECT_TRUE(link.sent.empty());
  EXPECT_EQ(ReadFile(path), Header(810) + Unit("OLD") + Unit("NEW"));
}

TEST_F(SpoolTest, EmptyPathIsAnErrorAndLogsNothing) {
  spool.SetPath("");
  EXPECT_FALSE(spool.LogUnit(SmallUnit("111")));
  EXPECT_EQ(ui.errors, std::vector<int>{kStrSpoolCreateFailed});
  EXPECT_TRUE(link.sent.empty());
}

TEST_F(SpoolTest, UncreatableFileIsAnError) {
  spool.SetPath(dir.Join("missing-dir/Kestrova-Manager.log"));
  EXPECT_FALSE(spool.LogUnit(SmallUnit("111")));
  EXPECT_EQ(ui.errors, std::vector<int>{kStrSpoolCreateFailed});
}

// One box for the runs of consecutive corrupt units (27928 for one run,
// 27929 naming their number for more); every readable unit still leaves;
// the file keeps the skipped bytes under a new name.
TEST_F(SpoolTest, Issue30_CorruptUnitsAreSkippedAndTheFileSetAside) {
  const std::string body = Unit("AAA") + "junk one\x04" + "DATALOG no escape\x04" +
                           Unit("BBB") + "more junk\x04" + Unit("CCC");
  dir.Write("Kestrova-Manager.log", Header(810) + body);
  ui.backlog_answers = {kBacklogLogAll};
  EXPECT_TRUE(spool.SendPending());
  EXPECT_EQ(link.sent, (std::vector<std::string>{Unit("AAA"), Unit("BBB"), Unit("CCC")}));
  EXPECT_EQ(ui.errors, std::vector<int>{kStrSpoolCorruptPlaces});
  EXPECT_EQ(ui.corrupt_places, std::vector<int>{2});
  EXPECT_FALSE(ReadFile(path).has_value());
  EXPECT_EQ(ReadFile(path + ".corrupt1"), Header(810 + static_cast<int64_t>(body.size())) + body);
}

// harden-8: a unit whose IMEI held a NUL, a separator of the format, was
// taken for one whose first field runs to the end of the file: skipped as
// corrupt data and set aside, never reaching the manager, which refuses it
// with its reason. It goes as any unit does, and stays first when refused.
TEST_F(SpoolTest, Harden8_AUnitWhoseImeiHoldsANulGoesToTheManager) {
  const std::string imei("35\0" "99", 5);
  link.replies = {Send::kRejected};
  EXPECT_TRUE(spool.LogUnit(SmallUnit(imei)));
  EXPECT_EQ(link.sent, std::vector<std::string>{Unit(imei)});
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(ReadFile(path), Header(810) + Unit(imei));

  ui.backlog_answers = {kBacklogLogAll};
  link.sent.clear();
  EXPECT_TRUE(spool.SendPending());
  EXPECT_EQ(link.sent, std::vector<std::string>{Unit(imei)});
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_FALSE(ReadFile(path).has_value());
}

// Issue harden-2: good and corrupt units alternating 2,000 times gave
// 2,000 modal boxes. Through the message-box test mode: one box a pass,
// naming the places; the good units all leave and the file is set aside.
TEST_F(SpoolTest, Harden2_AlternatingCorruptUnitsShowOneBoxAPass) {
  class BoxSpoolUi final : public FakeSpoolUi {
   public:
    void ShowError(int id) override { BridgeSpoolUi().ShowError(id); }
    void ShowCorruptPlaces(int places) override { BridgeSpoolUi().ShowCorruptPlaces(places); }
  };
  struct Case {
    const char* why;
    int good, places;
    const char* text;
  };
  const Case kCases[] = {
      {"2,000 good units each followed by a corrupt one", 2000, 2000,
       "The intermediate file contains corrupt data in 2000 places, which will be skipped"},
      {"one corrupt unit", 1, 1,
       "The intermediate file contains corrupt data, which will be skipped"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    MessageBoxRecorder boxes;
    BoxSpoolUi box_ui;
    box_ui.backlog_answers = {kBacklogLogAll};
    FakeLink fresh_link;
    ManagerSpool bridged{fresh_link, box_ui};
    bridged.SetPath(path);
    std::string body;
    for (int i = 0; i < c.good; ++i) {
      body += Unit(std::to_string(100000 + i));
      if (i < c.places) body += "junk " + std::to_string(i) + "\x04";
    }
    dir.Write("Kestrova-Manager.log", Header(810) + body);
    EXPECT_TRUE(bridged.SendPending());
    EXPECT_EQ(fresh_link.sent.size(), static_cast<size_t>(c.good));
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, "Kestrova-Manager Connection Error");
    EXPECT_EQ(boxes.last().text, c.text);
    EXPECT_FALSE(ReadFile(path).has_value());
    EXPECT_EQ(ReadFile(path + ".corrupt" + std::to_string(&c - kCases + 1)),
              Header(810 + static_cast<int64_t>(body.size())) + body);
  }
}

// Issue 30: a resume offset that cannot be trusted leaves the file as it is.
TEST_F(SpoolTest, Issue30_DamagedResumeOffsetKeepsTheFile) {
  const std::string units = Unit("AAA") + Unit("BBB");
  const std::string tail = Header(810).substr(4) + units;
  struct Case {
    const char* why;
    std::string bytes;
  };
  const Case kCases[] = {
      {"not a number", "abc\n" + tail},
      {"inside the filler", "100\n" + tail},
      {"negative", "-5\n" + tail},
      {"past the end", "99999\n" + tail.substr(2)},
      {"no line end", std::string(300, '8') + units},
      {"a file that is no spool", "hello world"},
      {"empty file", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    dir.Write("Kestrova-Manager.log", c.bytes);
    ui.errors.clear();
    ui.backlog_answers = {kBacklogLogAll};
    EXPECT_TRUE(spool.SendPending());
    EXPECT_TRUE(link.sent.empty());
    EXPECT_EQ(ui.errors, std::vector<int>{kStrSpoolInvalid});
    EXPECT_EQ(ReadFile(path), c.bytes);
  }
}

// Issue 30: a unit cut by a crash or a full disk is closed before the next
// unit is appended, so the new unit is not glued to it; the cut remains are
// skipped as corrupt.
TEST_F(SpoolTest, Issue30_AppendAfterACutUnitKeepsTheNewUnitWhole) {
  const std::string cut = Unit("AAA").substr(0, 40);
  dir.Write("Kestrova-Manager.log", Header(810) + cut);
  link.reachable = false;
  ASSERT_TRUE(spool.LogUnit(SmallUnit("BBB")));
  EXPECT_EQ(ReadFile(path), Header(810) + cut + "\x04" + Unit("BBB"));

  link.reachable = true;
  ui.backlog_answers = {kBacklogLogAll};
  EXPECT_TRUE(spool.SendPending());
  EXPECT_EQ(link.sent, std::vector<std::string>{Unit("BBB")});
  EXPECT_EQ(ui.errors, std::vector<int>{kStrSpoolCorrupt});
}

TEST_F(SpoolTest, UnitCutByTheEndOfTheFileIsKeptForLater) {
  const std::string cut = Unit("BBB").substr(0, 40);
  const std::string bytes = Header(810) + Unit("AAA") + cut;
  dir.Write("Kestrova-Manager.log", bytes);
  ui.backlog_answers = {kBacklogLogAll};
  EXPECT_TRUE(spool.SendPending());
  EXPECT_EQ(link.sent, std::vector<std::string>{Unit("AAA")});
  EXPECT_EQ(ui.errors, std::vector<int>{kStrSpoolInvalid});
  const int64_t at_cut = 810 + static_cast<int64_t>(Unit("AAA").size());
  EXPECT_EQ(ReadFile(path), Header(at_cut) + Unit("AAA") + cut);
}

// Issue 30: a failed write (a full disk) leaves no half unit: the spool is
// whole after every failure point, and 27902 tells the operator.
TEST_F(SpoolTest, Issue30_FailedWriteLeavesTheSpoolWhole) {
  link.reachable = false;
  for (int n = 1;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_LT(n, 10) << "the countdown never stopped failing";
    unlink(path.c_str());
    ui.errors.clear();
    const bool fresh = n <= 3;  // the first three writes make a new file
    if (!fresh) {
      SetSpoolWriteFailureCountdown(0);
      ASSERT_TRUE(spool.LogUnit(SmallUnit("OLD")));
    }
    SetSpoolWriteFailureCountdown(fresh ? n : 1);
    const bool logged = spool.LogUnit(SmallUnit("NEW"));
    SetSpoolWriteFailureCountdown(0);
    if (logged) {
      EXPECT_EQ(ReadFile(path), Header(810) + Unit("NEW"));
      break;
    }
    EXPECT_EQ(ui.errors, std::vector<int>{kStrSpoolCreateFailed});
    const std::optional<std::string> left = ReadFile(path);
    if (fresh) {
      EXPECT_TRUE(!left || *left == Header(810)) << "a new file is absent or an empty spool";
    } else {
      EXPECT_EQ(left, Header(810) + Unit("OLD"));
      break;
    }
  }
}

TEST_F(SpoolTest, SpoolLockHeldByAnotherCopyAsksAndGivesUp) {
  kplatform::FakeClock clock;
  kplatform::ScopedClock use(&clock);
  std::unique_ptr<kplatform::NamedMutex> other = kplatform::NamedMutex::Open(kSpoolMutexName);
  ASSERT_TRUE(other);
  std::thread holder_thread;
  std::atomic<bool> held{false}, done{false};
  holder_thread = std::thread([&] {
    other->Lock(kplatform::kInfinite);
    held = true;
    while (!done) std::this_thread::yield();
    other->Release();
  });
  while (!held) std::this_thread::yield();
  spool.SetWaitSeconds(2);
  ui.wait_answers = {true};
  // The lock waits run on the fake clock; the ticker thread moves it.
  std::thread ticker([&] {
    while (!done) {
      clock.Advance(kplatform::Millis(500));
      std::this_thread::yield();
    }
  });
  EXPECT_FALSE(spool.LogUnit(SmallUnit("111")));
  done = true;
  ticker.join();
  holder_thread.join();
  EXPECT_EQ(ui.asked, (std::vector<std::string>{"wait", "wait"}));
  EXPECT_FALSE(ReadFile(path).has_value());
}

// Two processes appending at once lose nothing: every unit of both is in
// the spool, each process's units in their order.
TEST_F(SpoolTest, TwoProcessesAppendingAtOnceLoseNothing) {
  constexpr int kUnits = 15;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) {
      FakeLink away;
      away.reachable = false;
      FakeSpoolUi quiet;
      ManagerSpool mine(away, quiet);
      mine.SetPath(path);
      bool ok = true;
      for (int i = 0; i < kUnits; ++i) {
        ok = mine.LogUnit(SmallUnit(std::string(1, static_cast<char>('A' + c)) +
                                    std::to_string(i))) && ok;
      }
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ui.backlog_answers = {kBacklogLogAll};
  ASSERT_TRUE(spool.SendPending());
  ASSERT_EQ(link.sent.size(), 2u * kUnits);
  int next[2] = {0, 0};
  for (const std::string& unit : link.sent) {
    const int c = unit[8] - 'A';
    ASSERT_TRUE(c == 0 || c == 1) << unit.substr(0, 12);
    EXPECT_EQ(unit, Unit(std::string(1, static_cast<char>('A' + c)) + std::to_string(next[c])));
    ++next[c];
  }
  EXPECT_TRUE(ui.errors.empty());
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// Without a window, the spool's messages reach the operator as boxes under
// the manager caption, and the prompts keep the waiting units.
TEST(BridgeSpoolUi, MessagesAndPromptsWithoutAWindow) {
  MessageBoxRecorder boxes;
  SpoolUi& ui = BridgeSpoolUi();
  struct Case {
    int id;
    const char* text;
  };
  const Case kCases[] = {
      {kStrSpoolCreateFailed, "Failed to create intermediate results file"},
      {kStrSpoolInvalid, "Invalid format in intermediate results file"},
      {kStrSpoolCorrupt, "The intermediate file contains corrupt data, which will be skipped"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.id);
    ui.ShowError(c.id);
    EXPECT_EQ(boxes.last().caption, "Kestrova-Manager Connection Error");
    EXPECT_EQ(boxes.last().text, c.text);
    EXPECT_EQ(boxes.last().flags & 0xF, kMbOk);
  }
  boxes.Answer({kIdYes, kIdNo});
  EXPECT_TRUE(ui.AskKeepWaiting());
  EXPECT_FALSE(ui.AskKeepWaiting());
  EXPECT_EQ(boxes.last().flags & 0xF, kMbYesNo);
  EXPECT_EQ(boxes.last().text.rfind("Waiting for another copy of Kestrova to finish logging", 0),
            0u);
  EXPECT_NE(boxes.last().text.find("?\r\n\r\nWarning: Data may be lost if you do not wait."),
            std::string::npos);
  // No window to ask: the units stay in the spool.
  EXPECT_EQ(ui.AskBacklog(), kBacklogIgnore);
}

// Numbers go to the manager with a point whatever the desktop's locale.
TEST(ManagerRecordLocale, DecimalPointUnderACommaLocale) {
  ScopedTimeZone utc("UTC");
  const char* old = setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  if (setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr &&
      setlocale(LC_NUMERIC, "de_DE.utf8") == nullptr) {
    GTEST_SKIP() << "no German locale installed";
  }
  const std::string unit = EncodeUnit(testing::FullUnit());
  setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_NE(unit.find("\x1b" "12.5 \x1b" "-90.0\x1b" "90.0\x1b"), std::string::npos);
  EXPECT_NE(unit.find("\x1b" "0.500 \x1b\x1b" "2.440\x1b"), std::string::npos);
  EXPECT_EQ(unit.find(','), std::string::npos);
}

}  // namespace
}  // namespace kestrova

// The current unit: how an IMEI becomes current, the question that guards
// unsaved results, the identity a registration already found, the history
// hand-over (dropped when it belongs to a unit no longer current) and the
// Notes command, started from an argument vector.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/unit/current_unit.h"
#include "core/results/results_store.h"
#include "core/run/run_control.h"
#include "core/config/run_services.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/bridge/test_window.h"
#include "core/bridge/ui_absent_views.h"
#include "core/bridge/ui_requests.h"
#include "core/bridge/ui_view_registry.h"
#include "kplatform/sync.h"
#include "ktest/eventually.h"
#include "core/tests/test_registry.h"

namespace kestrova::testing {
namespace {

using ktest::Eventually;

// Logs each callback. DiscardLastRun also deletes the last run, so the store changes as the tests
// then check.
class RecordingView final : public CurrentUnitView {
 public:
  void DiscardLastRun() override {
    ++discarded;
    TestRuns().DeleteLastRun();
  }
  void UnitStarted(const std::string& formatted, const std::string&, bool had_unit,
                   bool) override {
    started.push_back(formatted + (had_unit ? " after another" : ""));
  }
  void UnitRewritten(const std::string& formatted) override { rewritten.push_back(formatted); }
  void StartHistory(const std::string& digits) override { histories.push_back(digits); }
  // Accepts every history it is given and records its pointer.
  bool TakeHistory(void* history) override {
    taken.push_back(history);
    return true;
  }
  int discarded = 0;
  std::vector<std::string> started, rewritten, histories;
  std::vector<void*> taken;
};

class CurrentUnitTest : public CoreTest {
 protected:
  CurrentUnitTest() {
    TheCurrentUnit().Reset();
    TheUnitHandOver().Reset();
    TheCurrentUnit().SetView(&view_);
    TestRuns().DeleteAllRuns(nullptr, false);
    RunHooks() = RunServices{};
    // free_history records each history that is freed, which shows which ones the unit dropped.
    RunHooks().free_history = [this](void* history) { freed_.push_back(history); };
  }
  // The view is detached before Reset, and the lookup that a test may have installed is cleared
  // with the other hooks.
  ~CurrentUnitTest() override {
    TheCurrentUnit().SetView(nullptr);
    TheCurrentUnit().Reset();
    TestRuns().DeleteAllRuns(nullptr, false);
    RunHooks() = RunServices{};
    Services().find_imei_ref = nullptr;
    TheUnitHandOver().Reset();
  }
  // One run with one result, which is enough to count as unsaved results for the change-of-IMEI
  // question.
  static void StartRunWithResult() {
    TestRuns().StartRun("a.seq", RunIdentity{});
    ResultRecord r;
    r.kind = 23;
    TestRuns().AddResult(r);
  }

  RecordingView view_;
  std::vector<void*> freed_;
};

TEST_F(CurrentUnitTest, ChangesOfUnit) {
  CurrentUnit& unit = TheCurrentUnit();
  ASSERT_EQ(unit.SetCurrentMobile("490154203237518", -1, 0), 1);
  EXPECT_EQ(unit.CurrentImeiDigits(), "490154203237518");
  EXPECT_EQ(view_.histories, std::vector<std::string>{"490154203237518"});
  EXPECT_EQ(boxes_.count(), 0u) << "no results yet: no question";

  // The same handset with another check digit: no question, texts rewritten.
  StartRunWithResult();
  // Only the last digit differs, so the first 14 digits match and this is taken as the same
  // handset: no box, the view's texts are rewritten, and no second history is started.
  ASSERT_EQ(unit.SetCurrentMobile("490154203237519", 0, 0), 1);
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(view_.rewritten.size(), 1u);
  EXPECT_NE(TestRuns().first_run(), nullptr) << "nothing dropped";
  EXPECT_EQ(view_.histories.size(), 1u);

  // Another handset with results present, answered No: the old unit stays
  // and the registration's run is discarded.
  StartRunWithResult();
  boxes_.Answer({kIdNo});
  // Answered No, the call returns 0, the old unit's first 14 digits stay current, and the view is
  // asked once to discard the last run.
  EXPECT_EQ(unit.SetCurrentMobile("356938035643809", -1, 1), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Changing IMEI will lose all results/repair data - Are you sure ?");
  // The low four bits of the flags hold the button set.
  EXPECT_EQ(boxes_.last().flags & 0xF, kMbYesNo);
  EXPECT_EQ(unit.CurrentImeiDigits().substr(0, 14), "49015420323751");
  EXPECT_EQ(view_.discarded, 1);
  EXPECT_EQ(TestRuns().last_run_index(), 0);

  // Answered Yes: the runs go, the last one kept for the registration.
  StartRunWithResult();
  boxes_.Answer({kIdYes});
  EXPECT_EQ(unit.SetCurrentMobile("356938035643809", -1, 1), 1);
  EXPECT_EQ(unit.CurrentImeiDigits(), "356938035643809");
  EXPECT_EQ(TestRuns().last_run_index(), 0);
  EXPECT_EQ(view_.started.back().find(" after another") != std::string::npos, true);

  // A null IMEI clears the unit and leaves no runs.
  EXPECT_EQ(unit.SetCurrentMobile(nullptr, 0, 0), 1);
  EXPECT_TRUE(unit.imei_text().empty());
  EXPECT_EQ(TestRuns().first_run(), nullptr);
}

TEST_F(CurrentUnitTest, ManufacturerFromTheRegistrationOrTheLookup) {
  // Static because the hook is a lambda with no capture, which cannot refer to a non-static local.
  static int lookups = 0;
  lookups = 0;
  Services().find_imei_ref = [](const std::string& imei, std::string* m, std::string* t) {
    ++lookups;
    if (!imei.starts_with("490154")) return false;
    *m = "Acme";
    *t = "T100";
    return true;
  };
  TheCurrentUnit().SetCurrentMobile("490154203237518", -1, 0);
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Acme");
  EXPECT_EQ(TheCurrentUnit().type(), "T100");
  EXPECT_EQ(lookups, 1);

  // What the registration found is taken without a second lookup, once.
  SetPendingIdentity(ImeiRefMatch{"Zed", "Z1"});
  TheCurrentUnit().SetCurrentMobile("356938035643809", -1, 0);
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "Zed");
  EXPECT_EQ(lookups, 1);
  EXPECT_FALSE(TakePendingIdentity().has_value());

  // A registration that found nothing leaves the new unit unknown.
  SetPendingIdentity(std::nullopt);
  TheCurrentUnit().SetCurrentMobile("490154203237518", -1, 0);
  EXPECT_EQ(TheCurrentUnit().manufacturer(), "");
  EXPECT_EQ(lookups, 1);
}

// Each history is tagged with the IMEI it was fetched for. OnHistoryReceived accepts only one
// tagged with the current unit; A's history and the untagged one return false and go to
// free_history without asking.
TEST_F(CurrentUnitTest, Issue12_HistoryForAnotherUnitIsDropped) {
  int a = 0, b = 0, untagged = 0;
  TheCurrentUnit().SetCurrentMobile("490154203237518", -1, 0);
  TagHistory(&a, "490154203237518");
  TheCurrentUnit().SetCurrentMobile("356938035643809", -1, 0);
  TagHistory(&b, "356938035643809");

  EXPECT_FALSE(TheCurrentUnit().OnHistoryReceived(&a)) << "unit A's history arrives for B";
  EXPECT_FALSE(TheCurrentUnit().OnHistoryReceived(&untagged));
  EXPECT_TRUE(TheCurrentUnit().OnHistoryReceived(&b));
  EXPECT_EQ(view_.taken, std::vector<void*>{&b});
  EXPECT_EQ(freed_, (std::vector<void*>{&a, &untagged}));
  EXPECT_EQ(boxes_.count(), 0u) << "no takeover question for the wrong unit";
}

// The whole road: the history thread of unit A replies after B became
// current; the window drops it.
class NoWindow final : public RunControlWindow {
 public:
  bool AskExitQuestion(bool) override { return true; }
  void SaveWindowPositions() override {}
  void EndDialog() override {}
  void PostClose() override {}
};

// fetch_history blocks on release, so A's history comes back only after B has become current. The
// run on the window thread sets A, starts its history and then sets B.
TEST_F(CurrentUnitTest, Issue12_LateHistoryReplyOfTheHistoryThreadIsDropped) {
  static int history_a = 0;
  kplatform::Event release{true, false};
  RunHooks().fetch_history = [&](const std::string&) -> void* {
    kplatform::WaitForSingle(release, 5000);
    return &history_a;
  };
  // The main window hands each list to the current unit.
  struct HistoryWindow final : AbsentMainWindowView {
    bool HistoryReceived(void* history) override {
      TheCurrentUnit().OnHistoryReceived(history);
      return true;
    }
  } history_window;
  ScopedUiView<MainWindowView> view(&history_window);
  TestWindowThread window;
  NoWindow no_window;
  {
    RunControl control(&no_window);
    window.RunOnWindowThread([&] {
      TheCurrentUnit().SetCurrentMobile("490154203237518", -1, 0);
      control.UnitStarted("490154203237518");
      TheCurrentUnit().SetCurrentMobile("356938035643809", -1, 0);
    });
    release.Set();
    ASSERT_TRUE(Eventually([&] { return control.HistoryBusy() == 0; }));
    // Drains the window queue so that the HistoryReceived request has run before Shutdown and
    // before the checks.
    window.RunOnWindowThread([] {});
    control.Shutdown();
  }
  EXPECT_TRUE(view_.taken.empty());
  EXPECT_EQ(freed_, std::vector<void*>{&history_a});
}

// %s gives the full IMEI, %i its first six digits and %m the manufacturer; %x and a trailing % are
// kept as they are. Placeholders are filled after the line is split, so a manufacturer stays one
// argument, and an empty one leaves nothing in its place.
TEST_F(CurrentUnitTest, NotesCommandLine) {
  struct Case {
    const char* why;
    const char* setting;
    const char* manufacturer;
    std::vector<std::string> argv;
  };
  const Case kCases[] = {
      {"placeholders, an unknown one and a final percent", "notes.sh %s %i %m %x 100%", "Acme",
       {"notes.sh", "490154203237518", "490154", "Acme", "%x", "100%"}},
      {"inside a word", "viewer --unit=%i-%s", "", {"viewer", "--unit=490154-490154203237518"}},
      {"a manufacturer cannot add arguments", "notes %m", "Acme \"X\"; rm -rf ~",
       {"notes", "Acme \"X\"; rm -rf ~"}},
      {"quoted program path", "\"/opt/My Notes/notes\" %s", "",
       {"/opt/My Notes/notes", "490154203237518"}},
      {"unknown manufacturer", "notes -m%m-", "", {"notes", "-m-"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(BuildNotesArgv(c.setting, "490154203237518", c.manufacturer), c.argv);
  }
}

TEST_F(CurrentUnitTest, CommandLineSplitting) {
  struct Case {
    const char* line;
    std::vector<std::string> argv;
  };
  const Case kCases[] = {
      {"", {}},
      {"  a\tb  ", {"a", "b"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\"b", {"a\"b"}},
      {"a\\\\\"b c\"", {"a\\b c"}},
      {"c:\\dir\\x.exe", {"c:\\dir\\x.exe"}},
      {"\"\"", {""}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(SplitCommandLine(c.line), c.argv);
  }
  EXPECT_EQ(JoinCommandLine({"a b", "c"}), "\"a b\" c");
}

TEST_F(CurrentUnitTest, NotesCommandStartsItsProgram) {
  TempDir dir;
  TheCurrentUnit().SetCurrentMobile("490154203237518", -1, 0);
  TheCurrentUnit().SetManufacturerType("Acme; touch x", "T");
  // The file name comes out with the literal manufacturer text, which shows it was passed as one
  // argument and not read as a command.
  cfg::NotesCommand = "touch \"" + dir.Join("%s %m") + "\"";
  EXPECT_EQ(TheCurrentUnit().RunNotesCommand(), 1);
  EXPECT_TRUE(Eventually([&] {
    return std::ifstream(dir.Join("490154203237518 Acme; touch x")).good();
  }));
  EXPECT_EQ(boxes_.count(), 0u);

  cfg::NotesCommand = "/nonexistent/notes %s";
  // A program that cannot start makes the call return 0 and raises one box showing the expanded
  // command line.
  EXPECT_EQ(TheCurrentUnit().RunNotesCommand(), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Error running command line: /nonexistent/notes 490154203237518");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");

  cfg::NotesCommand.clear();
  // An empty setting returns 1 and adds no box.
  EXPECT_EQ(TheCurrentUnit().RunNotesCommand(), 1);
  EXPECT_EQ(boxes_.count(), 1u);
}

}  // namespace
}  // namespace kestrova::testing

// The Go/NoGo rules: outcome of the last run, the view of each state under
// each outcome and print/save setting, the controls, the layout size rule.
#include "gui/gonogo/gonogo_model.h"

#include <gtest/gtest.h>

#include "ktest/comma_locale.h"

namespace kestrova {
namespace {

// A passed run is complete with no failures. Any failure count makes it failed. The aborted count
// wins over failures unless failed_and_aborted is set. No run at all reads as aborted.
TEST(GoNogoModel, OutcomeOfTheLastRun) {
  struct Case { const char* why; int complete, failed, aborted, failed_aborted, want; };
  const Case kCases[] = {
      {"passed", 1, 0, 0, 0, kOutcomePassed},
      {"failed", 1, 2, 0, 0, kOutcomeFailed},
      {"aborted", 1, 0, 1, 0, kOutcomeAborted},
      {"aborted with failures counted", 1, 3, 1, 0, kOutcomeAborted},
      {"failed and aborted", 1, 1, 1, 1, kOutcomeFailedAborted},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    RunRecord run;
    run.complete = c.complete;
    run.failed = c.failed;
    run.aborted = c.aborted;
    run.failed_and_aborted = c.failed_aborted;
    EXPECT_EQ(LastRunOutcome(&run), c.want);
  }
  EXPECT_EQ(LastRunOutcome(nullptr), kOutcomeAborted) << "no run at all";
}

TEST(Issue19_GoNogoModel, ARunNeverClosedIsFailedNotPassed) {
  // Every control script failed: the last trial's run keeps zero counts.
  RunRecord open_run;
  EXPECT_EQ(LastRunOutcome(&open_run), kOutcomeFailed);
  GoNogoModel model;
  model.SetOutcome(LastRunOutcome(&open_run));
  GoNogoDisplay v = model.SetState(kGoNogoResult, GoNogoPrintSave{});
  EXPECT_EQ(v.result_text, 30026);  // "Test Complete - Fail"
  EXPECT_EQ(v.picture, kPictureFail);
}

TEST(GoNogoModel, StateAndOutcomeAndFlagsGiveTextsAndPicture) {
  // The cases show that the first pair of flags governs a pass and the second pair governs a
  // failure.
  const GoNogoPrintSave kBoth{1, 1, 1, 1};
  const GoNogoPrintSave kPrintOnly{1, 0, 1, 0};
  const GoNogoPrintSave kSaveFailOnly{0, 0, 0, 1};
  const GoNogoPrintSave kNone{};
  struct Case {
    const char* why;
    int state, outcome;
    GoNogoPrintSave flags;
    int want_state, picture, action, status, result;
  };
  // State 2 becomes state 3 when the flags give the outcome nothing to print or save. An aborted
  // outcome always goes to state 3. With no outcome yet, state 3 shows the abort picture and text.
  const Case kCases[] = {
      {"ready", 0, kOutcomeNone, kNone, 0, kPictureIdle, 30023, 30020, 0},
      {"testing", 1, kOutcomeNone, kNone, 1, kPictureRun, 30024, 30021, 0},
      {"passed, print and save", 2, kOutcomePassed, kBoth, 2, kPicturePass, 30035, 30038, 30025},
      {"passed, print only", 2, kOutcomePassed, kPrintOnly, 2, kPicturePass, 30033, 30036, 30025},
      {"failed, save only", 2, kOutcomeFailed, kSaveFailOnly, 2, kPictureFail, 30034, 30037, 30026},
      {"passed, fail-only flags: clear", 2, kOutcomePassed, kSaveFailOnly, 3, kPicturePass, 30018,
       30019, 30025},
      {"failed and aborted uses fail flags", 2, kOutcomeFailedAborted, kPrintOnly, 2, kPictureFail,
       30033, 30036, 30028},
      {"aborted never prints", 2, kOutcomeAborted, kBoth, 3, kPictureAbort, 30018, 30019, 30027},
      {"before any run counts as aborted", 3, kOutcomeNone, kBoth, 3, kPictureAbort, 30018, 30019,
       30027},
      {"clear after a failure", 3, kOutcomeFailed, kNone, 3, kPictureFail, 30018, 30019, 30026},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    GoNogoModel model;
    model.SetOutcome(c.outcome);
    GoNogoDisplay v = model.SetState(c.state, c.flags);
    EXPECT_EQ(v.state, c.want_state);
    EXPECT_EQ(v.picture, c.picture);
    EXPECT_EQ(v.action_text, c.action);
    EXPECT_EQ(v.status_text, c.status);
    EXPECT_EQ(v.result_text, c.result);
    EXPECT_TRUE(v.action_enabled);
  }
}

// Busy takes its status text from the flags of the last state 2 call, not from the flags passed
// with the busy state. The action is disabled with no text. A picture of -1 leaves the shown
// picture as it is.
TEST(GoNogoModel, BusyKeepsTheFlagsOfTheLastResult) {
  struct Case { const char* why; GoNogoPrintSave flags; int status; };
  const Case kCases[] = {
      {"print and save", {1, 1, 0, 0}, 30022},
      {"print only", {1, 0, 0, 0}, 30074},
      {"save only", {0, 1, 0, 0}, 30073},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    GoNogoModel model;
    model.SetOutcome(kOutcomePassed);
    model.SetState(kGoNogoResult, c.flags);
    // Settings changed in between do not matter: the last state 2 decides.
    GoNogoDisplay v = model.SetState(kGoNogoBusy, GoNogoPrintSave{});
    EXPECT_EQ(v.status_text, c.status);
    EXPECT_FALSE(v.action_enabled);
    EXPECT_EQ(v.action_text, 0);
    EXPECT_EQ(v.picture, -1) << "picture unchanged";
    EXPECT_EQ(v.result_text, 30025) << "the result line stays";
  }
}

TEST(GoNogoModel, ControlsPerState) {
  struct Case { const char* why; int state; size_t tables; bool notes; GoNogoControls want; };
  // The braces list action_enabled, script_visible, type_visible, result_visible, table_visible,
  // table_enabled and notes_visible, in that order. In ready, one table hides the table combo and
  // two show it. Only ready enables it.
  const Case kCases[] = {
      {"ready, one table", 0, 1, false, {true, false, false, false, false, false, false}},
      {"ready, two tables", 0, 2, true, {true, false, false, false, true, true, true}},
      {"testing", 1, 2, false, {true, true, true, false, true, false, false}},
      {"result", 2, 0, false, {true, true, true, true, false, false, false}},
      {"clear", 3, 0, false, {true, true, true, true, false, false, false}},
      {"busy", 4, 3, true, {false, true, true, true, true, false, true}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    GoNogoControls got = GoNogoControlsFor(c.state, c.tables, c.notes);
    EXPECT_EQ(got.action_enabled, c.want.action_enabled);
    EXPECT_EQ(got.script_visible, c.want.script_visible);
    EXPECT_EQ(got.type_visible, c.want.type_visible);
    EXPECT_EQ(got.result_visible, c.want.result_visible);
    EXPECT_EQ(got.table_visible, c.want.table_visible);
    EXPECT_EQ(got.table_enabled, c.want.table_enabled);
    EXPECT_EQ(got.notes_visible, c.want.notes_visible);
  }
}

TEST(GoNogoModel, CableTableChoiceAfterARefill) {
  using List = std::vector<std::string>;
  struct Case { const char* why; List tables; std::optional<std::string> previous; int want; };
  // The remembered name picks its last exact, case-sensitive match. With nothing remembered, the
  // first entry is picked, or -1 for an empty list. A name no longer present gives -1.
  const Case kCases[] = {
      {"nothing before: the first entry", {"A", "B"}, std::nullopt, 0},
      {"nothing before, empty list", {}, std::nullopt, -1},
      {"the remembered entry again", {"A", "B", "C"}, "B", 1},
      {"the last of equal entries", {"B", "A", "B"}, "B", 2},
      {"compared with case", {"a", "b"}, "B", -1},
      {"gone: none", {"A"}, "Z", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(CableTableSelection(c.tables, c.previous), c.want);
  }
}

TEST(GoNogoModel, SelectedCableTableFallsBackToTheOnlyEntry) {
  using List = std::vector<std::string>;
  struct Case { const char* why; List tables; int selected; std::string want; };
  // An index in range gives its entry. With none selected, a one-entry list still gives that
  // entry. Two entries with none selected, an empty list or an index past the end all give an
  // empty string.
  const Case kCases[] = {
      {"selected", {"A", "B"}, 1, "B"},
      {"one entry, hidden combo, none selected", {"ONLY"}, -1, "ONLY"},
      {"two entries, none selected", {"A", "B"}, -1, ""},
      {"empty", {}, -1, ""},
      {"selection past the end", {"A"}, 3, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(SelectedCableTable(c.tables, c.selected), c.want);
  }
}

TEST(GoNogoModel, ExitQuestionByState) {
  // kWant is indexed by state, so the loop needs kGoNogoReady to be 0 and kGoNogoBusy to be 4.
  // Ready and clear ask no question, shown as 0.
  const int kWant[] = {0, 30070, 30071, 0, 30072};
  for (int state = kGoNogoReady; state <= kGoNogoBusy; ++state) {
    SCOPED_TRACE(state);
    EXPECT_EQ(GoNogoExitQuestion(state), kWant[state]);
  }
}

TEST(GoNogoModel, MenuForwardersAndTheirPasswordGuard) {
  struct Case { const char* why; int id; GoNogoForward want; };
  // Each menu id is either forwarded, forwarded only past the password, or not forwarded. The why
  // strings label the ids.
  const Case kCases[] = {
      {"Run Control Script(s)", 25855, kForwarded},
      {"Abort script", 25779, kForwarded},
      {"Display Test Set Information", 25814, kForwarded},
      {"Print Setup, Reports", 25842, kForwarded},
      {"System Configuration", 25795, kBehindPassword},
      {"Use simulated testset", 25808, kBehindPassword},
      {"Load Settings File", 25849, kBehindPassword},
      {"Printer Fonts, Huge", 25848, kBehindPassword},
      {"Run script: advanced mode only", 25778, kNotForwarded},
      {"Manual Mode: advanced mode only", 25792, kNotForwarded},
      {"Done: advanced mode only", 25839, kNotForwarded},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(GoNogoForwarding(c.id), c.want);
  }
}

TEST(GoNogoModel, WidthAndHeightRule) {
  struct Case { const char* text; int own, want; };
  // The text is a percentage of the own size, rounded to the nearest whole number with halves
  // going up. For example, 50.0 of 37 is 18.5, giving 19, and 33.3 of 10 is 3.33, giving 3. A
  // leading number is read even before junk, so "200x" of 15 gives 30. Empty or unreadable text
  // gives 0. Then 0.5 of 99 is 0.495, giving 0, 1.5 gives 1.485, giving 1, and 1.6 gives 1.584,
  // giving 2.
  const Case kCases[] = {
      {"100.0", 37, 37}, {"100", 37, 37},  {"50.0", 37, 19},  {"50.0", 36, 18},
      {"33.3", 10, 3},   {"200x", 15, 30}, {"", 40, 0},       {"abc", 40, 0},
      {"0.5", 99, 0},    {"1.5", 99, 1},   {"1.6", 99, 2},   {"100.00", 7, 7},
  };
  auto check = [&] {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string("\"") + c.text + "\" of " + std::to_string(c.own));
      EXPECT_EQ(LayoutDrawnSize(c.text, c.own), c.want);
    }
  };
  check();
  // The same cases run again under a locale whose decimal mark is a comma, so that "50.0" must
  // still parse. Without such a locale the test is skipped after the first pass.
  ktest::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "no comma locale installed";
  check();
}

}  // namespace
}  // namespace kestrova

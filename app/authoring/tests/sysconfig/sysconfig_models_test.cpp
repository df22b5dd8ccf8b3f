// The System Configuration pages without windows: what each page copies out
// of the settings, its enabling rules, its checks and questions, and what
// it stores, for pages opened and pages never opened; and the sheet's OK
// order. Boxes are answered by the core's recorder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "authoring/sysconfig/sysconfig_model.h"
#include "authoring/sysconfig/sysconfig_strings.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "ktest/temp_dir.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

// The reference-file directories of English under `dir`, empty, with
// Configdir pointing there.
void MakeConfigDirs(const ktest::TempDir& dir) {
  // Creates empty English Standard and Custom directories under the temp dir and points
  // cfg::Configdir there. Status.Ref and lookup files are then looked for there, and an empty
  // directory means none exist.
  std::filesystem::create_directories(dir.Join("English/Standard"));
  std::filesystem::create_directories(dir.Join("English/Custom"));
  cfg::Configdir = dir.path();
}

// A page's window as the checks see it: reading the controls runs `read`
// (the operator's entries) and may be refused; focus requests are recorded.
struct FakeHost : ConfigPageHost {
  // Stands in for the operator's entries. It runs inside ReadControls before the page checks or
  // stores, so tests set model fields in it.
  std::function<void()> read;
  // Makes ReadControls report failure, after read has still run.
  bool refuse = false;
  // Counts ReadControls calls; a count of 0 shows a page that was never opened read no controls.
  int reads = 0;
  // Counts MakeActive calls; a check that shows a box brings its page forward once.
  int activations = 0;
  int page_focus = 0;
  // The control and the selection range of the last FocusControl call. For example, 8 to 9 selects
  // only the check digit of a nine-character remainder.
  int focus_id = 0, focus_first = 0, focus_last = 0;

  bool ReadControls() override {
    ++reads;
    if (read) read();
    return !refuse;
  }
  void MakeActive() override { ++activations; }
  void FocusControl(int id, int first, int last) override {
    focus_id = id;
    focus_first = first;
    focus_last = last;
  }
  // Counts FocusPage calls, which the Database and Job details checks make when they refuse.
  void FocusPage() override { ++page_focus; }
};

class SysConfigModels : public ::testing::Test {
 protected:
  // Registers the page strings and resets the configuration table before each test. The destructor
  // resets it again, so cfg values one test sets never reach the next.
  SysConfigModels() {
    RegisterSysConfigStrings();
    ApplyTableDefaults(ConfigTable());
  }
  ~SysConfigModels() override { ApplyTableDefaults(ConfigTable()); }

  // Records each box the models show. Answer queues the buttons to return in order, and Clear
  // forgets earlier boxes.
  MessageBoxRecorder boxes_;
  FakeHost host_;
};

// The constructor already registered this block, so registering it again is accepted rather than
// refused as a clash. Each entry then loads by id with its own text.
TEST_F(SysConfigModels, EveryTextIsInTheProgramsTable) {
  // A block with an id another block holds is refused whole.
  EXPECT_TRUE(RegisterSysConfigStrings());
  for (const StringEntry& e : SysConfigStrings()) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(LoadStr(e.id), e.text);
  }
  EXPECT_EQ(LoadStr(kStrWarningCaption), "Warning");
  EXPECT_EQ(LoadStr(kStrSysConfigCaption), "Kestrova System Configuration");
}

// --- Test set ------------------------------------------------------------------

struct ImeiCase {
  // tac and rest go into cfg::SimTAC and cfg::SimRest, and random into cfg::SimRandom. first and
  // last are the expected selection range of the focused control.
  const char* why;
  const char* tac;
  const char* rest;
  int random;
  bool passes;
  const char* message;  // "" when no box
  int focus_id;
  int first, last;
};

// The page is never marked created, yet Validate still checks the values it copied from cfg and
// activates its window for the box. With a six-digit TAC, nine remainder digits need the right
// check digit, 8 for 490154203237518. Ten digits need none, and with random set anything passes.
TEST_F(SysConfigModels, TestsetImeiCheck) {
  const ImeiCase kCases[] = {
      {"valid 15 digits", "490154", "203237518", 0, true, "", 0, 0, 0},
      {"wrong check digit", "490154", "203237519", 0, false,
       "Incorrect IMEI Check-Digit - Expected '8'", kIdcSimRest, 8, 9},
      {"14 digits, short TAC", "1234", "203237518", 0, false, "Invalid Imei", kIdcSimTac, 0, -1},
      {"full TAC, short remainder", "490154", "2032375", 0, false, "Invalid Imei", kIdcSimRest,
       0, -1},
      {"letters in the remainder", "490154", "20323751x", 0, false, "Invalid Imei", kIdcSimRest,
       0, -1},
      {"16 digits need no check digit", "490154", "2032375100", 0, true, "", 0, 0, 0},
      {"random accepts anything", "12", "abc", 1, true, "", 0, 0, 0},
  };
  for (const ImeiCase& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    // Fresh counters for each case, since activations and focus are compared exactly.
    host_ = FakeHost();
    cfg::SimTAC = c.tac;
    cfg::SimRest = c.rest;
    cfg::SimRandom = c.random;
    TestsetPageModel page;
    EXPECT_EQ(page.Validate(host_), c.passes);
    if (*c.message == '\0') {
      EXPECT_EQ(boxes_.count(), 0u);
      continue;
    }
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, c.message);
    EXPECT_EQ(boxes_.last().caption, "Kestrova");
    EXPECT_EQ(boxes_.last().flags, kMbOk | kMbIconExclamation);
    EXPECT_EQ(host_.activations, 1);
    EXPECT_EQ(host_.focus_id, c.focus_id);
    EXPECT_EQ(host_.focus_first, c.first);
    EXPECT_EQ(host_.focus_last, c.last);
  }
}

// On a created page Validate reads the controls first, then checks. The TAC must be a full six
// digits even when the joined digits would pass, because storing pads "4901" to "004901". The
// second Validate runs a new read and passes.
TEST_F(SysConfigModels, Issue22_ShortTacIsRefusedEvenWhenTheDigitsMakeAValidImei) {
  // "4901" + "54203237518" is the valid IMEI 490154203237518, but storing
  // pads the TAC to "004901": the simulation would report another IMEI.
  cfg::SimRandom = 0;
  TestsetPageModel page;
  page.SetCreated();
  host_.read = [&] {
    page.tac = "4901";
    page.rest = "54203237518";
  };
  EXPECT_FALSE(page.Validate(host_));
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Invalid Imei");
  EXPECT_EQ(host_.focus_id, kIdcSimTac);
  host_.read = [&] { page.tac = "490154"; page.rest = "203237518"; };
  EXPECT_TRUE(page.Validate(host_));
}

// Apply reads the controls and stores without checking, so "junk" is kept. The TAC is padded to
// six digits with zeros ("12" becomes "000012") and stored first. Then the simulation hook gets
// the padded TAC, sim_random and the remainder, and the port hook runs last, seeing the new
// TesterType and ComPort.
TEST_F(SysConfigModels, TestsetApplyPadsTheTacThenSetsTheSimulationThenThePort) {
  std::vector<std::string> calls;
  TestSetApplyHooks hooks;
  hooks.set_simulation_tac = [&](const std::string& tac, int tac_only, const std::string& rest) {
    calls.push_back("sim " + tac + " " + std::to_string(tac_only) + " " + rest);
  };
  hooks.reconfigure_port = [&] {
    calls.push_back("port " + std::to_string(cfg::TesterType) + " " + std::to_string(cfg::ComPort));
  };
  TestsetPageModel page(hooks);
  page.SetCreated();
  host_.read = [&] {
    page.tester_type = 1;
    page.com_port = 3;
    page.parity = 2;
    page.sim_random = 1;
    page.tac = "12";
    page.rest = "junk";
  };
  page.Apply(host_);
  EXPECT_EQ(cfg::SimTAC, "000012");
  EXPECT_EQ(cfg::SimRest, "junk");
  EXPECT_EQ(cfg::Parity, 2);
  EXPECT_EQ(calls, (Strings{"sim 000012 1 junk", "port 1 3"}));
}

// Line format is enabled only for tester type 1, and the remainder only while random is 0.
// Disabling a list never changes its value.
TEST_F(SysConfigModels, TestsetEnablingRules) {
  struct Case { int tester; int random; bool line; bool rest; };
  const Case kCases[] = {{0, 0, false, true}, {1, 0, true, true}, {1, 1, true, false},
                         {0, 1, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "tester " << c.tester << " random " << c.random);
    cfg::TesterType = c.tester;
    cfg::SimRandom = c.random;
    cfg::Parity = 4;
    TestsetPageModel page;
    EXPECT_EQ(page.LineFormatEnabled(), c.line);
    EXPECT_EQ(page.RemainderEnabled(), c.rest);
    EXPECT_EQ(page.parity, 4) << "disabled lists keep their values";
  }
}

// On a never-opened page the title's enabling follows the model's field, not cfg, and Apply stores
// the model's values without reading any control.
TEST_F(SysConfigModels, AutotestTitleFollowsItsCheckBoxAndAllValuesAreStored) {
  cfg::UseGoNogoNotes = 0;
  AutotestPageModel page;
  EXPECT_FALSE(page.NotesTitleEnabled());
  page.use_gonogo_notes = 1;
  EXPECT_TRUE(page.NotesTitleEnabled());
  page.script_dir = "/scripts";
  page.default_script = "/scripts/a.scr";
  page.fail_mode = 2;
  page.report_lang = -1;  // a stored value with no entry comes back as -1
  page.notes_title = "&Notes 2";
  page.Apply(host_);
  EXPECT_EQ(host_.reads, 0) << "never opened: no controls to read";
  EXPECT_EQ(cfg::ScriptDir, "/scripts");
  EXPECT_EQ(cfg::DefaultScript, "/scripts/a.scr");
  EXPECT_EQ(cfg::FailMode, 2);
  EXPECT_EQ(cfg::ReportLang, -1);
  EXPECT_EQ(cfg::UseGoNogoNotes, 1);
  EXPECT_EQ(cfg::NotesTitle, "&Notes 2");
}

// --- Control scripts -------------------------------------------------------------

TEST_F(SysConfigModels, ControlScriptsSplitAndJoin) {
  // Split drops empty pieces between bars and at either end but keeps duplicates and inner blanks.
  // Join puts one bar between pieces, so "a.scr||b.scr|" comes back as "a.scr|b.scr".
  struct Case { const char* stored; Strings parts; const char* joined; };
  const Case kCases[] = {
      {"", {}, ""},
      {"a.scr", {"a.scr"}, "a.scr"},
      {"a.scr||b.scr|", {"a.scr", "b.scr"}, "a.scr|b.scr"},
      {"|a b.scr|a b.scr", {"a b.scr", "a b.scr"}, "a b.scr|a b.scr"},
      {"|||", {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(SplitControlScripts(c.stored), c.parts);
    EXPECT_EQ(JoinControlScripts(SplitControlScripts(c.stored)), c.joined);
  }
}

// MoveSelected swaps with the neighbour and moves the selection with it, doing nothing at either
// end. RemoveSelected keeps the selection at the same index, or at the new last entry when it was
// last, and sets -1 once the list is empty. AddScript accepts duplicates.
TEST_F(SysConfigModels, ControlScriptListEditing) {
  cfg::ControlScripts = "a|b|c";
  ControlScriptPageModel page;
  page.Init();
  page.selected = 0;
  page.MoveSelected(-1);
  EXPECT_EQ(page.scripts, (Strings{"a", "b", "c"})) << "the first does not move up";
  page.MoveSelected(+1);
  EXPECT_EQ(page.scripts, (Strings{"b", "a", "c"}));
  EXPECT_EQ(page.selected, 1);
  page.selected = 2;
  page.MoveSelected(+1);
  EXPECT_EQ(page.scripts, (Strings{"b", "a", "c"})) << "the last does not move down";
  page.RemoveSelected();
  EXPECT_EQ(page.scripts, (Strings{"b", "a"}));
  EXPECT_EQ(page.selected, 1) << "the new last entry";
  page.selected = 0;
  page.RemoveSelected();
  EXPECT_EQ(page.scripts, (Strings{"a"}));
  EXPECT_EQ(page.selected, 0) << "the entry now at its place";
  page.RemoveSelected();
  EXPECT_TRUE(page.scripts.empty());
  EXPECT_EQ(page.selected, -1);
  page.RemoveSelected();  // nothing selected: nothing happens
  EXPECT_TRUE(page.AddScript("/x/a.scr"));
  EXPECT_TRUE(page.AddScript("/x/a.scr")) << "the same script may appear twice";
  EXPECT_EQ(page.scripts, (Strings{"/x/a.scr", "/x/a.scr"}));
  EXPECT_EQ(boxes_.count(), 0u);
}

// A path holding '|' would come back as two entries after a split, so AddScript refuses it with a
// box and leaves the list as it was. The stored string then splits back into exactly page.scripts.
TEST_F(SysConfigModels, Issue22_AddRefusesAScriptPathHoldingTheSeparator) {
  ControlScriptPageModel page;
  page.Init();
  page.SetCreated();
  EXPECT_FALSE(page.AddScript("/x/odd|name.scr"));
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, LoadStr(kStrScriptPathHoldsBar));
  page.Apply(host_);
  EXPECT_EQ(SplitControlScripts(cfg::ControlScripts), page.scripts)
      << "what is stored comes back as the same list";
  EXPECT_EQ(cfg::ControlScripts.find("odd"), std::string::npos);
}

// Only the Custom file's entries are listed, so the Standard "Std passed" does not appear, and
// leading blanks are trimmed from the texts. A selection is the index whose code and text both
// match the stored pair: X/Exchanged is 1, and C with its text has no entry, giving -1.
TEST_F(SysConfigModels, ControlScriptStatusesFromTheReferenceFile) {
  ktest::TempDir dir;
  MakeConfigDirs(dir);
  dir.Write("English/Standard/Status.Ref", "P,Std passed\r\n");
  dir.Write("English/Custom/Status.Ref", "P,  Passed\r\nX,Exchanged\r\nU,Unfinished\r\n");
  cfg::PassStatus = "X";
  cfg::PassSubStatus = "Exchanged";
  cfg::FailStatus = "C";
  cfg::FailSubStatus = "Failed (No Repair)";
  ControlScriptPageModel page;
  page.Init();
  EXPECT_EQ(page.status_codes, (Strings{"P", "X", "U"}));
  EXPECT_EQ(page.status_texts, (Strings{"Passed", "Exchanged", "Unfinished"}));
  EXPECT_EQ(page.pass_status, 1);
  EXPECT_EQ(page.fail_status, -1) << "no entry has the stored code and text";
}

struct StatusQuestionCase {
  const char* why;
  int pass, fail;
  std::vector<int> answers;
  bool passes;
  Strings asked;  // texts of the boxes, in order
};

// Without Status.Ref the list is P, S, U. A Yes/No question comes when the pass selection is not P
// or the fail selection is U. A No stops the check, so the fail question is never asked, and a -1
// selection asks nothing.
TEST_F(SysConfigModels, ControlScriptStatusQuestions) {
  const std::string q_pass = LoadStr(kStrPassStatusNotP);
  const std::string q_fail = LoadStr(kStrFailStatusIsU);
  ASSERT_NE(q_pass.find("(passed)  - Are"), std::string::npos) << "two blanks, as always shown";
  // Statuses P, S, U (no Status.Ref).
  const StatusQuestionCase kCases[] = {
      {"pass P, fail S: nothing asked", 0, 1, {}, true, {}},
      {"nothing selected: nothing asked", -1, -1, {}, true, {}},
      {"pass S, Yes", 1, 1, {kIdYes}, true, {q_pass}},
      {"pass S, No", 1, 1, {kIdNo}, false, {q_pass}},
      {"fail U, Yes", 0, 2, {kIdYes}, true, {q_fail}},
      {"fail U, No", 0, 2, {kIdNo}, false, {q_fail}},
      {"both, No to the first", 2, 2, {kIdNo}, false, {q_pass}},
      {"both, Yes to both", 2, 2, {kIdYes, kIdYes}, true, {q_pass, q_fail}},
  };
  ktest::TempDir empty;
  MakeConfigDirs(empty);
  for (const StatusQuestionCase& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    ControlScriptPageModel page;
    page.Init();
    page.SetCreated();
    host_.read = [&] {
      page.pass_status = c.pass;
      page.fail_status = c.fail;
    };
    // Answers are queued before Validate, one per expected box, in the order the boxes appear.
    for (int answer : c.answers) boxes_.Answer({answer});
    EXPECT_EQ(page.Validate(host_), c.passes);
    Strings asked;
    for (const RecordedBox& box : boxes_.boxes()) {
      asked.push_back(box.text);
      EXPECT_EQ(box.caption, "Kestrova");
      EXPECT_EQ(box.flags, kMbYesNo | kMbIconExclamation) << "Yes is the default";
    }
    EXPECT_EQ(asked, c.asked);
  }
}

// A never-opened page neither checks nor reads, so the stored S is not questioned. Apply keeps the
// script list unnormalized and the statuses as stored, but still stores the check boxes from the
// model.
TEST_F(SysConfigModels, ControlScriptPageNeverOpenedChecksNothingAndKeepsTheList) {
  cfg::ControlScripts = "a||b|";
  cfg::PassStatus = "S";  // would be asked about on an opened page
  cfg::PassSubStatus = "Scrapped";
  cfg::PrintResultsPass = 1;
  ControlScriptPageModel page;
  page.print_results_pass = 0;
  EXPECT_TRUE(page.Validate(host_));
  page.Apply(host_);
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(host_.reads, 0);
  EXPECT_EQ(cfg::ControlScripts, "a||b|");
  EXPECT_EQ(cfg::PassStatus, "S");
  EXPECT_EQ(cfg::PrintResultsPass, 0) << "the check boxes are always stored";
}

// An opened page stores the list joined, and the pass selection 0 as code P with the default
// list's text "Repaired/Passed". The fail selection -1 leaves FailStatus as it was.
TEST_F(SysConfigModels, ControlScriptPageOpenedStoresTheListJoinedAndTheStatuses) {
  ktest::TempDir empty;
  MakeConfigDirs(empty);
  cfg::ControlScripts = "/s/one.scr||/s/two.scr|";
  cfg::FailStatus = "C";
  ControlScriptPageModel page;
  page.Init();
  page.SetCreated();
  EXPECT_EQ(page.scripts, (Strings{"/s/one.scr", "/s/two.scr"}));
  host_.read = [&] { page.pass_status = 0; };  // fail list: no selection
  page.Apply(host_);
  EXPECT_EQ(cfg::ControlScripts, "/s/one.scr|/s/two.scr");
  EXPECT_EQ(cfg::PassStatus, "P");
  EXPECT_EQ(cfg::PassSubStatus, "Repaired/Passed");
  EXPECT_EQ(cfg::FailStatus, "C") << "a list without a selection leaves its values";
}

// --- Lookup files ------------------------------------------------------------------

TEST_F(SysConfigModels, LookupCableMethodsAndScriptType) {
  struct Case {
    const char* why;
    int method;
    const char* table;
    int position;
    int stored_method;
    const char* stored_table;
  };
  const Case kCases[] = {
      {"user chooses", 0, "", 0, 0, ""},
      {"a listed table", 1, "Bench B", 2, 1, "Bench B"},
      {"a table no longer listed", 1, "Gone", 0, 0, ""},
      {"no selection", -1, "", -1, -1, ""},
  };
  // Cable position 0 is the user-chooses entry and table i sits at i + 1, so "Bench B", index 1,
  // is position 2. A method naming a table no longer listed falls back to position 0 and is stored
  // as method 0 with an empty table, while -1 stays -1. Of the duplicate "GSM" names the last,
  // index 2, is selected.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cfg::CableLookupMethod1 = c.method;
    cfg::CableTable1 = c.table;
    cfg::CableLookupMethod2 = c.method;
    cfg::CableTable2 = c.table;
    cfg::LookupScriptType = "GSM";
    LookupPageModel page;
    page.Init({"GSM", "GPRS", "GSM"}, {"Bench A", "Bench B"});
    page.SetCreated();
    EXPECT_EQ(page.cable_go_nogo, c.position);
    EXPECT_EQ(page.cable_advanced, c.position);
    EXPECT_EQ(page.script_type, 2) << "the last entry of that name";
    page.Apply(host_);
    EXPECT_EQ(cfg::CableLookupMethod1, c.stored_method);
    EXPECT_EQ(cfg::CableTable1, c.stored_table);
    EXPECT_EQ(cfg::CableLookupMethod2, c.stored_method);
    EXPECT_EQ(cfg::CableTable2, c.stored_table);
    EXPECT_EQ(cfg::LookupScriptType, "GSM");
  }
  // CableEntries puts the fixed user-chooses entry first, then each table name formatted into the
  // given pattern.
  LookupPageModel page;
  page.Init({}, {"T1"});
  EXPECT_EQ(page.CableEntries("Always use values from table \"%s\""),
            (Strings{"User may specify table of values to use",
                     "Always use values from table \"T1\""}));
}

// A never-opened page stores nothing, so values naming a retired type or a missing table survive.
TEST_F(SysConfigModels, LookupPageNeverOpenedStoresNothing) {
  cfg::LookupScriptType = "Retired type";
  cfg::CableLookupMethod1 = 1;
  cfg::CableTable1 = "Gone";
  LookupPageModel page;
  EXPECT_TRUE(page.Validate(host_));
  page.Apply(host_);
  EXPECT_EQ(cfg::LookupScriptType, "Retired type");
  EXPECT_EQ(cfg::CableLookupMethod1, 1);
  EXPECT_EQ(cfg::CableTable1, "Gone");
}

// With no lookup files the script-type list is empty and disabled, and the cable list holds only
// the fixed entry. Apply stores an empty script type, with no box.
TEST_F(SysConfigModels, LookupWithoutFilesHasEmptyListsAndNoType) {
  ktest::TempDir empty;
  MakeConfigDirs(empty);
  cfg::LookupScriptType = "GSM";
  LookupPageModel page;
  page.InitFromLookupFiles();
  page.SetCreated();
  EXPECT_FALSE(page.ScriptTypesEnabled());
  EXPECT_EQ(page.CableEntries("%s").size(), 1u);
  page.Apply(host_);
  EXPECT_EQ(cfg::LookupScriptType, "");
  EXPECT_EQ(boxes_.count(), 0u);
}

// --- Repair, General ------------------------------------------------------------------

TEST_F(SysConfigModels, RepairEnablingRules) {
  // The other repair controls follow UseRepair, and the minutes need both repair and alarm. A
  // disabled AlarmTime is still kept and stored.
  struct Case { int repair, alarm; bool others, minutes; };
  const Case kCases[] = {{1, 1, true, true}, {1, 0, true, false}, {0, 1, false, false},
                         {0, 0, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "repair " << c.repair << " alarm " << c.alarm);
    cfg::UseRepair = c.repair;
    cfg::UseAlarm = c.alarm;
    cfg::AlarmTime = 45;
    RepairConfigPageModel page;
    EXPECT_EQ(page.RepairControlsEnabled(), c.others);
    EXPECT_EQ(page.MinutesEnabled(), c.minutes);
    page.Apply(host_);
    EXPECT_EQ(cfg::AlarmTime, 45) << "disabled values are kept and stored";
  }
}

// For editing each CR LF becomes LF, and storing turns each LF back into CR LF. An existing CR LF
// is left single rather than becoming CR CR LF.
TEST_F(SysConfigModels, AddressLineBreaks) {
  struct Case { const char* stored; const char* edit; };
  const Case kCases[] = {
      {"", ""},
      {"1 High St\r\nTown", "1 High St\nTown"},
      {"a\r\n\r\nb\r\n", "a\n\nb\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.edit);
    EXPECT_EQ(AddressForEdit(c.stored), c.edit);
    EXPECT_EQ(AddressFromEdit(c.edit), c.stored);
  }
  EXPECT_EQ(AddressFromEdit("a\r\nb"), "a\r\nb") << "a CR LF is not doubled";
}

// --- Database ---------------------------------------------------------------------------

TEST_F(SysConfigModels, DatabaseListsAndStoredKinds) {
  // The custom kind is listed only when its library loaded. The job list lacks kind 1, so kinds 0,
  // 2 and 3 sit at positions 0, 1 and 2, while history positions equal the kinds. A kind with no
  // position selects -1, and Apply then stores -1.
  struct Case {
    const char* why;
    bool custom_loaded;
    int stored_job, stored_history;
    int job_position, history_position;
    int saved_job, saved_history;
  };
  const Case kCases[] = {
      {"none", false, 0, 0, 0, 0, 0, 0},
      {"exchange", false, 2, 2, 1, 2, 2, 2},
      {"custom with the library", true, 3, 3, 2, 3, 3, 3},
      {"custom without the library", false, 3, 3, -1, -1, -1, -1},
      {"manager never for job details", true, 1, 1, -1, 1, -1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    cfg::DbJob = c.stored_job;
    cfg::DbHistory = c.stored_history;
    cfg::ODBCfile = "/no/such/file";
    DatabasePageModel page;
    page.InitLists(c.custom_loaded);
    page.SetCreated();
    EXPECT_EQ(page.custom_interface_shown, c.custom_loaded);
    EXPECT_EQ(page.job, c.job_position);
    EXPECT_EQ(page.history, c.history_position);
    page.Apply(host_);
    EXPECT_EQ(cfg::DbJob, c.saved_job);
    EXPECT_EQ(cfg::DbHistory, c.saved_history);
  }
}

struct DatabaseCheckCase {
  const char* why;
  int job, history, log_odbc;
  const char* odbc_file;  // "<file>": an existing file
  bool created;
  bool passes;
  const char* message;
};

// A file is needed when logging to the exchange, when job position 1 is chosen, or when history
// position 2 is chosen. An empty name gives "must be specified" and an unreadable one "Cannot
// open". On a never-opened page, job 2 is read as stored kind 2, the exchange. Each refusal shows
// one box and focuses the page once.
TEST_F(SysConfigModels, DatabaseExchangeFileChecks) {
  ktest::TempDir dir;
  const std::string file = dir.Write("exchange.cfg", "[x]\n");
  const DatabaseCheckCase kCases[] = {
      {"exchange unused, empty file", 0, 1, 0, "", true, true, ""},
      {"logging to the exchange", 0, 0, 1, "", true, false,
       "Kestrova-Exchange configuration file must be specified"},
      {"history only, empty file", 0, 2, 0, "", true, false,
       "Kestrova-Exchange configuration file must be specified"},
      {"job details position 1 is the exchange", 1, 0, 0, "/no/such", true, false,
       "Cannot open Kestrova-Exchange Configuration file"},
      {"never opened: stored kind 2", 2, 0, 0, "/no/such", false, false,
       "Cannot open Kestrova-Exchange Configuration file"},
      {"readable file", 1, 2, 1, "<file>", true, true, ""},
  };
  for (const DatabaseCheckCase& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    host_ = FakeHost();
    cfg::DbJob = 0;
    cfg::DbHistory = 0;
    DatabasePageModel page;
    if (c.created) {
      page.InitLists(false);
      page.SetCreated();
    }
    page.job = c.job;
    page.history = c.history;
    page.log_odbc = c.log_odbc;
    page.odbc_file = std::string(c.odbc_file) == "<file>" ? file : c.odbc_file;
    EXPECT_EQ(page.Validate(host_), c.passes);
    if (*c.message == '\0') {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text, c.message);
      EXPECT_EQ(boxes_.last().flags, kMbOk | kMbIconExclamation);
      EXPECT_EQ(host_.page_focus, 1);
    }
  }
}

// The question appears only when the stored name is an existing file and the page's name differs.
// It defaults to No, and No refuses and focuses the page. The static helper returns true with no
// box for an empty or missing name.
TEST_F(SysConfigModels, DatabaseIntermediateFileQuestion) {
  ktest::TempDir dir;
  const std::string existing = dir.Write("manager.dat", "data");
  const std::string warning = LoadStr(kStrIntermediateFileExists);
  struct Case {
    const char* why;
    std::string stored, page;
    int answer;  // 0: no box expected
    bool passes;
  };
  const Case kCases[] = {
      {"unchanged name", existing, existing, 0, true},
      {"changed from an existing file, Yes", existing, dir.Join("new.dat"), kIdYes, true},
      {"changed from an existing file, No", existing, dir.Join("new.dat"), kIdNo, false},
      {"changed from a missing file", dir.Join("gone.dat"), existing, 0, true},
      {"nothing stored", "", existing, 0, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    host_ = FakeHost();
    cfg::VDfile = c.stored;
    DatabasePageModel page;
    page.vd_file = c.page;
    if (c.answer != 0) boxes_.Answer({c.answer});
    EXPECT_EQ(page.Validate(host_), c.passes);
    ASSERT_EQ(boxes_.count(), c.answer != 0 ? 1u : 0u);
    if (c.answer != 0) {
      EXPECT_EQ(boxes_.last().text, warning);
      EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconExclamation | kMbDefButton2);
    }
    EXPECT_EQ(host_.page_focus, c.passes ? 0 : 1);
  }
  boxes_.Clear();
  EXPECT_TRUE(DatabasePageModel::ConfirmLeavingIntermediateFile(""));
  EXPECT_TRUE(DatabasePageModel::ConfirmLeavingIntermediateFile(dir.Join("gone.dat")));
  boxes_.Answer({kIdNo});
  EXPECT_FALSE(DatabasePageModel::ConfirmLeavingIntermediateFile(existing));
  EXPECT_EQ(boxes_.count(), 1u);
}

// The address field's enabling follows the model's vd_remote, not cfg::VDremote.
TEST_F(SysConfigModels, DatabaseRemoteHostEnablesTheAddress) {
  cfg::VDremote = 0;
  DatabasePageModel page;
  EXPECT_FALSE(page.IpAddressEnabled());
  page.vd_remote = 1;
  EXPECT_TRUE(page.IpAddressEnabled());
}

// --- Job details -------------------------------------------------------------------------

TEST_F(SysConfigModels, DetailsEnablingRules) {
  // The IMEI note follows UseImei and the key-field list follows UseField. The user key needs
  // UseField and also Field 4, so Field 3 or 0 leaves it disabled.
  struct Case { int imei, use_field, field; bool note, list, key; };
  const Case kCases[] = {
      {1, 0, 4, true, false, false},
      {0, 1, 4, false, true, true},
      {0, 1, 3, false, true, false},
      {1, 1, 0, true, true, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.imei << c.use_field << c.field);
    cfg::UseImei = c.imei;
    cfg::UseField = c.use_field;
    cfg::Field = c.field;
    DetailsPageModel page;
    EXPECT_EQ(page.ImeiNoteShown(), c.note);
    EXPECT_EQ(page.KeyFieldEnabled(), c.list);
    EXPECT_EQ(page.UserKeyEnabled(), c.key);
  }
}

// With neither IMEI nor a key field in use, Validate asks with caption "Warning", defaulting to
// No. An opened page asks about what read set; a never-opened page asks about the stored values.
// Yes lets Apply store both as 0, and No refuses and focuses the page.
TEST_F(SysConfigModels, DetailsNoAutoImportIsAsked) {
  struct Case { const char* why; bool created; int answer; bool passes; };
  const Case kCases[] = {
      {"opened, Yes", true, kIdYes, true},
      {"opened, No", true, kIdNo, false},
      {"never opened: the stored values are asked about", false, kIdNo, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    host_ = FakeHost();
    cfg::UseImei = c.created ? 1 : 0;
    cfg::UseField = 0;
    DetailsPageModel page;
    if (c.created) page.SetCreated();
    host_.read = [&] { page.use_imei = 0; };
    boxes_.Answer({c.answer});
    EXPECT_EQ(page.Validate(host_), c.passes);
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, "Warning - No Auto-Import selected. Are you sure?");
    EXPECT_EQ(boxes_.last().caption, "Warning");
    EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconExclamation | kMbDefButton2);
    EXPECT_EQ(host_.page_focus, c.passes ? 0 : 1);
    if (c.passes) {
      page.Apply(host_);
      EXPECT_EQ(cfg::UseImei, 0);
      EXPECT_EQ(cfg::UseField, 0);
    }
  }
}

// --- The sheet's OK ------------------------------------------------------------------------

class SysConfigAccept : public SysConfigModels {
 protected:
  // Counts saves and gives each ConfigPage its own FakeHost in hosts_, created on first use by map
  // operator[]. refused receives the page whose check failed.
  bool Accept(SystemConfigModel& model, ConfigPage* refused = nullptr) {
    model.save = [this] { ++saves_; };
    return model.Accept([this](ConfigPage page) -> ConfigPageHost& {
      return hosts_[static_cast<int>(page)];
    }, refused);
  }
  std::map<int, FakeHost> hosts_;
  int saves_ = 0;
  int port_setups_ = 0;
  // The simulation hook does nothing and the port hook only counts, showing whether the Testset
  // page's Apply ran.
  TestSetApplyHooks Hooks() {
    TestSetApplyHooks hooks;
    hooks.set_simulation_tac = [](const std::string&, int, const std::string&) {};
    hooks.reconfigure_port = [this] { ++port_setups_; };
    return hooks;
  }
};

// The Database page is checked before the Testset page, whose bad IMEI is never read or asked
// about. A refusal applies no page at all: Name stays "Before", with no save and no port setup.
TEST_F(SysConfigAccept, FailingDatabaseCheckStopsBeforeTheTestSetPageAndStoresNothing) {
  cfg::LogODBC = 1;  // the exchange in use with no configuration file
  cfg::SimTAC = "1234";  // a bad IMEI as well: never asked about
  cfg::SimRest = "5";
  cfg::Name = "Before";
  SystemConfigModel model(Hooks());
  model.testset.SetCreated();
  model.general.name = "After";
  // Started at kTestset so the test can see Accept overwrite it.
  ConfigPage refused = ConfigPage::kTestset;
  EXPECT_FALSE(Accept(model, &refused));
  EXPECT_EQ(refused, ConfigPage::kDatabase);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Kestrova-Exchange configuration file must be specified");
  EXPECT_EQ(hosts_[static_cast<int>(ConfigPage::kTestset)].reads, 0);
  EXPECT_EQ(cfg::Name, "Before");
  EXPECT_EQ(saves_, 0);
  EXPECT_EQ(port_setups_, 0);
}

// Checks that passed on earlier pages do not apply them when a later page refuses: TesterType
// keeps 0 and nothing is saved.
TEST_F(SysConfigAccept, LaterRefusalAppliesNoEarlierPage) {
  cfg::SimTAC = "490154";
  cfg::SimRest = "203237518";
  cfg::UseImei = 0;
  cfg::UseField = 0;  // the Job details page asks; No
  SystemConfigModel model(Hooks());
  model.testset.tester_type = 1;
  boxes_.Answer({kIdNo});
  ConfigPage refused = ConfigPage::kTestset;
  EXPECT_FALSE(Accept(model, &refused));
  EXPECT_EQ(refused, ConfigPage::kDetails);
  EXPECT_EQ(cfg::TesterType, 0);
  EXPECT_EQ(port_setups_, 0);
  EXPECT_EQ(saves_, 0);
}

// When every check passes, the opened Testset page stores the value read from its controls. The
// values of pages never opened come back unchanged, even the unnormalized list and a missing type.
// DbJob 2 passes because ODBCfile is readable, and save and port setup each run once.
TEST_F(SysConfigAccept, OkWithOnlyTheFirstPageOpenedStoresItAndRewritesTheRest) {
  cfg::SimTAC = "490154";
  cfg::SimRest = "203237518";
  cfg::ControlScripts = "a||b|";
  cfg::LookupScriptType = "Gone";
  cfg::DbJob = 2;  // exchange, with a readable file
  ktest::TempDir dir;
  cfg::ODBCfile = dir.Write("x.cfg", "");
  SystemConfigModel model(Hooks());
  model.testset.SetCreated();
  hosts_[static_cast<int>(ConfigPage::kTestset)].read = [&] { model.testset.com_port = 5; };
  EXPECT_TRUE(Accept(model));
  EXPECT_EQ(cfg::ComPort, 5);
  EXPECT_EQ(cfg::ControlScripts, "a||b|");
  EXPECT_EQ(cfg::LookupScriptType, "Gone");
  EXPECT_EQ(cfg::DbJob, 2);
  EXPECT_EQ(saves_, 1);
  EXPECT_EQ(port_setups_, 1);
  EXPECT_EQ(boxes_.count(), 0u);
}

}  // namespace
}  // namespace kestrova

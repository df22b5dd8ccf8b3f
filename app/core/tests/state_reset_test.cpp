// Each state object's Reset gives the state a freshly started program has,
// whatever a test or a run left in it: a field that Reset forgot would leak
// from one test into the next.
#include <gtest/gtest.h>

#include "core/bridge/test_seams.h"
#include "core/config/language.h"
#include "core/config/registry_values.h"
#include "core/config/station.h"
#include "core/connection/testset_session.h"
#include "core/unit/current_unit.h"
#include "core/unit/gprs_mode.h"
#include "core/unit/lookup_state.h"
#include "core/run/current_script.h"
#include "core/run/script_engine.h"
#include "authoring/steps/step_id.h"
#include "kplatform/sync.h"

namespace kestrova {
namespace {

// The script is filled with one "Reset" step, a path and both flags set to 1. Reset must empty the
// step list, so both empty() and size() are checked, and it must put the path and both flags back
// to empty and 0.
TEST(StateReset, CurrentScriptForgetsStepsFileAndFlags) {
  CurrentScriptState& script = TheScript();
  script.steps.Append(*FindScriptStepDef("Reset"), {});
  script.path = "left.seq";
  script.modified = 1;
  script.chosen_by_dialog = 1;
  script.Reset();
  EXPECT_TRUE(script.steps.empty());
  EXPECT_EQ(script.steps.size(), 0u);
  EXPECT_EQ(script.path, "");
  EXPECT_EQ(script.modified, 0);
  EXPECT_EQ(script.chosen_by_dialog, 0);
}

// Every RunState field is moved off its start value before Reset. record_results comes back as 1,
// not 0, so a fresh run records results. The stop event and cursor point at locals of this test,
// so they must come back null or they would dangle once the test returns.
TEST(StateReset, RunStartsWithNoStopEventAndRecordsResults) {
  RunState& run = TheRun();
  kplatform::Event stop(true, false);
  ScriptStep step;
  run.stop_event = &stop;
  run.cursor = &step;
  run.record_results = 0;
  run.restart_count = 3;
  run.control_script_mode = 1;
  run.disable_register = 1;
  run.disable_header = 1;
  run.auto_cable_gain = 1;
  run.auto_cable_gain_text = "gain";
  run.mt_sms_text = "sms";
  run.page_alerted = 1;
  run.call_depth = 4;
  run.control_script_list = {"a.seq", "b.seq"};
  run.control_script_order = {1, 0};
  run.control_script_index = 1;
  run.control_script_steps.Append(*FindScriptStepDef("Reset"), {});
  run.last_good_control_script = "a.seq";
  run.Reset();
  EXPECT_EQ(run.stop_event, nullptr);
  EXPECT_EQ(run.cursor, nullptr);
  EXPECT_EQ(run.record_results, 1);
  EXPECT_EQ(run.restart_count, 0);
  EXPECT_EQ(run.control_script_mode, 0);
  EXPECT_EQ(run.disable_register, 0);
  EXPECT_EQ(run.disable_header, 0);
  EXPECT_EQ(run.auto_cable_gain, 0);
  EXPECT_EQ(run.auto_cable_gain_text, "");
  EXPECT_EQ(run.mt_sms_text, "");
  EXPECT_EQ(run.page_alerted, 0);
  EXPECT_EQ(run.call_depth, 0);
  EXPECT_TRUE(run.control_script_list.empty());
  EXPECT_TRUE(run.control_script_order.empty());
  EXPECT_EQ(run.control_script_index, 0);
  EXPECT_TRUE(run.control_script_steps.empty());
  EXPECT_EQ(run.last_good_control_script, "");
}

// German and sub 2 differ from the start values, so the checks show that Reset wrote English and
// sub 1 itself.
TEST(StateReset, LanguageIsEnglishAsAtStart) {
  TheLanguage().primary = kLangGerman;
  TheLanguage().sub = 2;
  TheLanguage().Reset();
  EXPECT_EQ(TheLanguage().primary, kLangEnglish);
  EXPECT_EQ(TheLanguage().sub, 1);
}

// A plain function whose address can go into tester_type_source; its return value is never read
// here, it only makes the source non-null.
int SevenForTests() { return 7; }

TEST(StateReset, StationForgetsOperatorProfileAndDirectories) {
  StationState& station = TheStation();
  station.operator_name = "Ann";
  station.profile_name = "Bench2";
  station.install_dir = "/opt/elsewhere";
  station.standard_dir_warned = true;
  station.custom_dir_warned = true;
  station.tester_type_source = SevenForTests;
  station.Reset();
  EXPECT_EQ(station.operator_name, "");
  EXPECT_EQ(station.profile_name, "");
  EXPECT_EQ(station.install_dir, "");
  EXPECT_FALSE(station.standard_dir_warned);
  EXPECT_FALSE(station.custom_dir_warned);
  // tester_type_source is read through load(), and after Reset it holds no function.
  EXPECT_EQ(station.tester_type_source.load(), nullptr);
}

// After Reset the opened type, soft mode and port read -1, not 0, because 0 is itself a real value
// here (OpenTestSet(1, 0), cfg::ComPort = 0). IsTestSetOpen and TestSetSerialNumber read the same
// session, so they must also see a closed set.
TEST(StateReset, TestSetIsClosedWithNoProgramInfo) {
  TestSetState& test_set = TheTestSet();
  test_set.session = {1, 0, 1, 2, "12345"};
  test_set.product_version = "0.0";
  test_set.no_version_check = 1;
  test_set.Reset();
  EXPECT_EQ(test_set.session.open, 0);
  EXPECT_EQ(test_set.session.opened_tester_type, -1);
  EXPECT_EQ(test_set.session.opened_soft_mode, -1);
  EXPECT_EQ(test_set.session.opened_port, -1);
  EXPECT_EQ(test_set.session.serial_number, "");
  EXPECT_EQ(IsTestSetOpen(), 0);
  EXPECT_EQ(TestSetSerialNumber(), "");
  EXPECT_EQ(test_set.product_version, "");
  EXPECT_EQ(test_set.no_version_check, 0);
}

// The identity and the tag are read back through the Take functions, which give an empty optional
// once Reset has dropped what was stored. The tag is keyed by the address of a local int.
TEST(StateReset, UnitHandOverHoldsNoIdentityAndNoTags) {
  int history = 0;
  SetPendingIdentity(ImeiRefMatch{"Zed", "Z1"});
  TagHistory(&history, "490154203237518");
  TheUnitHandOver().Reset();
  EXPECT_FALSE(TakePendingIdentity().has_value());
  EXPECT_FALSE(TakeHistoryTag(&history).has_value());
}

// After Reset the tables count as unloaded, so neither lookup finds the TAC or the manufacturer
// that was just pushed, and the default mode reads 1 again after being set to 0.
TEST(StateReset, GprsModesAreUnloadedWithModeB) {
  GprsModeTables& tables = TheGprsModes();
  tables.standard.push_back({"490154", "", 0});
  tables.custom.push_back({"", "Zed", 0});
  tables.loaded = true;
  tables.default_mode = 0;
  tables.Reset();
  EXPECT_FALSE(GprsModeRefLoaded());
  EXPECT_EQ(GetDefaultGprsMode(), 1);
  EXPECT_EQ(FindGprsModeByTac("490154203237518"), nullptr);
  EXPECT_EQ(FindGprsModeByManufacturer("Zed"), nullptr);
}

// Only registered, never called: it exists so that the override table is non-empty before Reset.
StepResult StandInStep(ScriptStep&) { return kStepAbort; }

TEST(StateReset, StepStandInsAreNone) {
  const StepExecutorEntry stand_in[] = {{kPrompt, StandInStep}};
  // by_id is filled from the array, and the ASSERT proves the override is in force before Reset is
  // tested.
  SetStepExecutorOverrides(stand_in);
  ASSERT_FALSE(TheStepStandIns().by_id.empty());
  TheStepStandIns().Reset();
  EXPECT_TRUE(TheStepStandIns().by_id.empty());
}

// Answers 0 to every call; it is installed only so the test can see Reset drop the observer
// pointer.
class SilentObserver final : public TestSetCallObserver {
 public:
  std::optional<int> BeforeCall(std::string_view, std::string_view) override { return 0; }
};

TEST(StateReset, TestSeamsAreAllOff) {
  SilentObserver observer;
  TestSeamState& seams = TestSeams();
  // The registry countdown is set through FailNthRegistryWrite and the other countdowns are
  // written directly; all of them must read 0 after Reset.
  FailNthRegistryWrite(2);
  seams.spool_write_countdown = 3;
  seams.tch_store_fault_countdown = 4;
  SetTestSetCallObserver(&observer);
  seams.code_walk_steps = 99;
  seams.Reset();
  EXPECT_EQ(seams.registry_write_countdown, 0);
  EXPECT_EQ(seams.spool_write_countdown, 0);
  EXPECT_EQ(seams.tch_store_fault_countdown, 0);
  EXPECT_EQ(seams.testset_call_observer, nullptr);
  EXPECT_EQ(seams.code_walk_steps, 0u);
}

TEST(StateReset, LookupsForgetVariablesAndTheRememberedTable) {
  LookupState& lookup = Lookup();
  lookup.tac = "490154";
  lookup.words = {"a", "b"};
  lookup.arfcn = 62;
  lookup.lookup_dir = "/cfg/Custom";
  lookup.work.index_reads = 9;
  lookup.channels.push_back({62, 15, true});
  lookup.remembered_tac = "490154";
  lookup.remembered_table = "Cable1";
  lookup.Reset();
  EXPECT_EQ(lookup.tac, "");
  EXPECT_TRUE(lookup.words.empty());
  EXPECT_EQ(lookup.arfcn, 0);
  EXPECT_EQ(lookup.lookup_dir, "");
  EXPECT_EQ(lookup.work.index_reads, 0);
  EXPECT_TRUE(lookup.channels.empty());
  // The remembered TAC comes back as "XXXXXX", not empty, and RememberedCableTable then reads
  // empty, so the remembered table is forgotten along with it.
  EXPECT_EQ(lookup.remembered_tac, "XXXXXX");
  EXPECT_EQ(RememberedCableTable(), "");
}

}  // namespace
}  // namespace kestrova

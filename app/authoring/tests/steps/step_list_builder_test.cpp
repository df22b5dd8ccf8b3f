/*
 * Tests the builder that turns step ids and values into a linked list of script steps. The tests
 * cover linking new steps at the tail, appends that drop a value equal to the one set last, the
 * band flag that picks the cable-gain step, refused texts that show a box and append nothing, and
 * handing the list out. Appended steps are checked through their printed lines, with values given
 * in tenths: -800 prints as -80.0.
 */
#include "authoring/steps/step_list_builder.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "authoring/tests/script_check.h"
#include "authoring/tests/test_support.h"

namespace kestrova::testing {
namespace {

using Strings = std::vector<std::string>;

class StepListBuilderTest : public ParserTest {
 protected:
  // gtest builds a new fixture for each TEST_F, so every test starts with an empty builder and no
  // steps carried over.
  StepListBuilder b_;
};

TEST_F(StepListBuilderTest, NewStepIsPresetAndLinkedAtTheTail) {
  ScriptStep* first = b_.NewScriptStep(kReset);
  ScriptStep* second = b_.NewScriptStep(kSetMcc);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(b_.steps().head(), first);
  EXPECT_EQ(b_.steps().tail(), second);
  EXPECT_EQ(first->next, second);
  EXPECT_EQ(second->previous, first);
  EXPECT_STREQ(second->def->keyword, "Set_MCC");
  EXPECT_EQ(second->params, ScriptStepParams{});
  // An id of kStepIdCount yields no step, and the size check after it shows that nothing was
  // linked on that call.
  EXPECT_EQ(b_.NewScriptStep(kStepIdCount), nullptr);
  EXPECT_EQ(b_.steps().size(), 2u);
}

// Trace: the first -800 is kept and the second is dropped as equal to the last level. The by-class
// step breaks the run, so the third -800 is kept. The second -300 is dropped, but the plain append
// adds it anyway. AppendTchMode(0) sets the last mode, so the dedup 0 after it is dropped.
TEST_F(StepListBuilderTest, DeduplicatingAppendsDropTheValueSetLast) {
  b_.PresetLastValues();
  b_.AppendGenLevelDedup(-800);
  b_.AppendGenLevelDedup(-800);
  b_.AppendGenLevelByClass(-1040, -1020);
  b_.AppendGenLevelDedup(-800);  // never dropped after a level by class
  b_.AppendMsPowerDedup(-300);
  b_.AppendMsPowerDedup(-300);
  b_.AppendMsPower(-300);  // the plain append always appends
  b_.AppendTchMode(0);
  b_.AppendTchModeDedup(0);
  b_.AppendTchModeDedup(2);
  b_.AppendCodingSchemeDedup(0);
  b_.AppendCodingSchemeDedup(0);
  b_.AppendCodingSchemeDedup(1);
  EXPECT_EQ(Lines(b_.steps()),
            (Strings{"Set_RF_Gen_Level -80.0", "Set_RF_Gen_Level_By_Class -104.0 -102.0",
                     "Set_RF_Gen_Level -80.0", "Set_MS_Power Highest", "Set_MS_Power Highest",
                     "Set_TCH_Mode TalkBack", "Set_TCH_Mode RBER", "GPRS_Channel_Coding CS1",
                     "GPRS_Channel_Coding CS4"}));
}

// false selects the low-band step and true the high-band one; both values are tenths, so -15 and
// -20 print as -1.5 and -2.0.
TEST_F(StepListBuilderTest, CableGainBandFlagPicksTheStep) {
  b_.AppendCableGain(false, -15, -20);
  b_.AppendCableGain(true, 5, 0);
  EXPECT_EQ(Lines(b_.steps()),
            (Strings{"Set_Loband_Cable_Gain -1.5 -2.0", "Set_Hiband_Cable_Gain 0.5 0.0"}));
}

// Each row holds one refused text. A null box means the row checks only the false result and the
// empty list, not the message.
TEST_F(StepListBuilderTest, RefusedTextShowsItsBoxAndAppendsNothing) {
  const struct {
    const char* name;
    std::function<bool(StepListBuilder&)> append;
    const char* box;
  } rows[] = {
      {"level", [](StepListBuilder& b) { return b.AppendGenLevelTextDedup("-20.0"); },
       "Invalid Rf level :- -20.0"},
      {"power", [](StepListBuilder& b) { return b.AppendMsPowerTextDedup("Loud"); },
       "Invalid MS Power :- Loud"},
      {"two-digit MNC", [](StepListBuilder& b) { return b.AppendMncText("310", false); },
       "Invalid Mobile Network Code:- 310"},
      {"BCCH of the system type",
       [](StepListBuilder& b) { return b.AppendBcchText("512", 0); }, nullptr},
      {"SMS text with a line end",
       [](StepListBuilder& b) { return b.AppendTextChecked(kSetMtSmsMessage, "a\nb"); },
       "Text holds a line break :- a"},  // the box shows the text up to the break
  };
  // Both the boxes and the step list are cleared per row, so a box or step left by one row cannot
  // pass or fail the next.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ClearBoxes();
    b_.ClearStepList();
    EXPECT_FALSE(row.append(b_));
    EXPECT_TRUE(b_.steps().empty());
    // The box text is read on every row but compared only when the row gives an expected text.
    const std::string box = OnlyBoxText();
    if (row.box != nullptr) {
      EXPECT_EQ(box, row.box);
    }
  }
}

// After TakeSteps the builder keeps working: a later append starts a fresh list instead of adding
// to the taken one.
TEST_F(StepListBuilderTest, TakeStepsLeavesTheBuilderEmpty) {
  b_.AppendPlain(kReset);
  ScriptStepList taken = b_.TakeSteps();
  EXPECT_EQ(taken.size(), 1u);
  EXPECT_TRUE(b_.steps().empty());
  b_.AppendPlain(kPrintSummary);
  EXPECT_EQ(Lines(b_.steps()), Strings{"Print_Summary"});
}

}  // namespace
}  // namespace kestrova::testing

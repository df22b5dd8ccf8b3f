// The wizard pages' logic without windows: page 1's Next, page 2's lists,
// defaults and questions, page 2a's defaults and checks, the Add dialogs'
// rules.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "authoring/steps/validators.h"
#include "authoring/wizard/wizard_add_dialogs_model.h"
#include "authoring/wizard/wizard_page1_model.h"
#include "authoring/wizard/wizard_page2_model.h"
#include "authoring/wizard/wizard_page2a_model.h"
#include "authoring/wizard/wizard_shared.h"
#include "core/bridge/message_box_recorder.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"
#include "authoring/tests/recorded_reads.h"

namespace kestrova {
namespace {

using Lines = std::vector<std::string>;

// The question page 2 asks before a system type change would drop edited channel lists; it must
// match the model's text exactly, trailing space before the question mark included.
constexpr const char* kTypeChangeText =
    "Changes to Control and Traffic Channels will be lost. Are you sure you wish to change the "
    "Mobile Type ?";
// Shown by page 1's Next when the defaults source changes after an earlier Next, and by page 2's
// Next when the system type changes after an earlier Next.
constexpr const char* kNotReinitialisedText =
    "Warning: Pages which have already been displayed/modified will not be re-initialised using "
    "new default values.";

// Shared fixture for the page models: each test starts and ends with the shared wizard defaults
// reset, and a recorder stands in for message boxes.
class WizardModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The wizard defaults are shared between pages and tests; page 1's Next writes the source and
    // page 2's Next writes the system type, so each test must start from a reset.
    TheWizardDefaults().Reset();
    SetTesterTypeSource(nullptr);
  }
  // Resetting again on the way out keeps a test's writes from reaching tests of other fixtures
  // that do not reset.
  void TearDown() override {
    TheWizardDefaults().Reset();
  }
  // Texts of every recorded box, in the order the boxes were shown.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const RecordedBox& box : boxes_.boxes()) texts.push_back(box.text);
    return texts;
  }
  // Page 2 as its first showing leaves it with the built-in defaults, then
  // switched to `type`.
  WizardPage2Model Page2On(int type) {
    WizardPage2Model page;
    page.FirstShowing(kWizardSourceDefault);
    // Switching is skipped when the type already matches; otherwise the switch must succeed
    // without a question, because a fresh first showing leaves the lists unchanged.
    if (type != page.system_type) {
      EXPECT_TRUE(page.ChooseSystemType(type, kWizardSourceDefault));
    }
    return page;
  }

  // Records each box a model shows and answers them in turn with whatever was queued by Answer.
  MessageBoxRecorder boxes_;
};

// --- page 1 ------------------------------------------------------------------

using WizardPage1 = WizardModelTest;

TEST_F(WizardPage1, TakesTheSourceAndWarnsOnlyWhenItChangesAfterANext) {
  WizardPage1Model page;  // empty texts are accepted
  page.defaults_source = 2;
  // The first Next has no earlier source to differ from, so source 2 is taken silently.
  ASSERT_TRUE(page.Next());
  EXPECT_EQ(TheWizardDefaults().source, 2);
  EXPECT_EQ(boxes_.count(), 0u);

  ASSERT_TRUE(page.Next());  // the same source again: no warning
  EXPECT_EQ(boxes_.count(), 0u);

  // A different source after a Next gives one OK-only warning under the program caption, and the
  // new source is still taken.
  page.defaults_source = 1;
  ASSERT_TRUE(page.Next());
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, kNotReinitialisedText);
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  EXPECT_EQ(boxes_.last().flags, kMbOk);
  EXPECT_EQ(TheWizardDefaults().source, 1);
}

// A comment line longer than the reader takes made a script that the
// program's own writer refused to save.
TEST_F(WizardPage1, Issue20_RefusesATextWhoseCommentLineTheScriptCannotHold) {
  // refused is the field Next should report through its out-parameter; named is the word that ends
  // the refusal box text.
  struct Case {
    const char* why;
    std::string title, author, description;
    std::optional<HeaderField> refused;
    const char* named;
  };
  // Of the 254 characters, "` \tAuthor:\t\t" takes 12, "` \tTitle:\t\t" 11,
  // "` \tDescription:\t" 16 and "` \t\t\t" before a further description
  // line 5.
  const Case kCases[] = {
      {"author at the limit", "", std::string(242, 'a'), "", std::nullopt, nullptr},
      {"author one past", "", std::string(243, 'a'), "", kHeaderAuthor, "Author"},
      {"title one past", std::string(244, 't'), "", "", kHeaderTitle, "Title"},
      {"first description line at the limit", "", "", std::string(238, 'd'), std::nullopt,
       nullptr},
      {"a later description line one past", "", "", "short\n" + std::string(250, 'd'),
       kHeaderDescription, "Description"},
      {"the author before the title", std::string(300, 't'), std::string(300, 'a'), "",
       kHeaderAuthor, "Author"},
  };
  // Each length plus its prefix is held against 254: an author of 242 + 12 = 254 passes and 243 +
  // 12 = 255 is refused; a title of 244 + 11 = 255 is refused; a first description line of 238 +
  // 16 = 254 passes; a later line of 250 + 5 = 255 is refused. When both author and title are too
  // long, only the author is reported.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    // Source 0 before and 1 on the page lets the test see whether Next took the page's source.
    TheWizardDefaults().source = 0;
    WizardPage1Model page;
    page.title = c.title;
    page.author = c.author;
    page.description = c.description;
    page.defaults_source = 1;
    // Only compared when a refusal is expected, so the zero start value does not matter otherwise.
    HeaderField refused{};
    const bool went_on = page.Next(&refused);
    EXPECT_EQ(went_on, !c.refused.has_value());
    if (c.refused) {
      EXPECT_EQ(refused, *c.refused);
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text,
                std::string("The text is too long for one line of the script and could not be "
                            "saved:- ") +
                    c.named);
      // A refused Next neither takes the source nor counts the page as visited.
      EXPECT_EQ(TheWizardDefaults().source, 0);  // nothing taken
      EXPECT_EQ(page.visited, 0);
    } else {
      EXPECT_EQ(boxes_.count(), 0u);
      EXPECT_EQ(TheWizardDefaults().source, 1);
    }
  }
}

// --- page 2: lists -------------------------------------------------------------

using WizardPage2Lists = WizardModelTest;

// A default first showing gives type 0 its three channels on timeslot 1, control channel 62, the
// three power words and the built-in SMS text, with no list change counted.
TEST_F(WizardPage2Lists, DefaultFirstShowingOnGsm900) {
  WizardPage2Model page;
  page.FirstShowing(kWizardSourceDefault);
  EXPECT_EQ(page.system_type, 0);
  EXPECT_EQ(page.ChannelLines(), (Lines{"001/1", "063/1", "124/1"}));
  EXPECT_EQ(page.control_channel, "62");
  EXPECT_EQ(page.PowerLines(), (Lines{"Highest", "Middle", "Lowest"}));
  EXPECT_EQ(page.sms_text, "SMS Test Message");
  EXPECT_EQ(page.lists_changed, 0);
}

// Each type resets the channel list and control channel; dual-band types join both bands' lists.
TEST_F(WizardPage2Lists, ResetChannelListByType) {
  struct Case {
    int type;
    Lines channels;
    const char* control;
  };
  const Case kCases[] = {
      {1, {"512/1", "699/1", "885/1"}, "699"},
      {2, {"512/1", "661/1", "810/1"}, "661"},
      {3, {"001/1", "063/1", "124/1", "512/1", "699/1", "885/1"}, "62"},
      {4, {"001/1", "063/1", "124/1", "512/1", "661/1", "810/1"}, "62"},
      {5, {"128/1", "190/1", "251/1"}, "189"},
      {6, {"128/1", "190/1", "251/1", "512/1", "661/1", "810/1"}, "189"},
      {7, {}, "62"},  // no such type: no channels, the control channel stays
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    WizardPage2Model page = Page2On(c.type);
    EXPECT_EQ(page.ChannelLines(), c.channels);
    EXPECT_EQ(page.control_channel, c.control);
    // A reset by type switch is not counted as a list change.
    EXPECT_EQ(page.lists_changed, 0);
  }
  EXPECT_EQ(boxes_.count(), 0u);  // unchanged lists: no question
}

// With the initial source, the configured type 1 and BCCH 700 apply only while type 1 is chosen;
// any other type takes its built-in control channel, and going back to type 1 takes 700 again.
TEST_F(WizardPage2Lists, BackOnTheDefaultTypeTakesTheSourcesControlChannel) {
  cfg::SystemType = 1;
  cfg::BCCH = 700;
  WizardPage2Model page;
  page.FirstShowing(kWizardSourceInitial);
  EXPECT_EQ(page.control_channel, "700");
  ASSERT_TRUE(page.ChooseSystemType(0, kWizardSourceInitial));
  EXPECT_EQ(page.control_channel, "62");
  ASSERT_TRUE(page.ChooseSystemType(1, kWizardSourceInitial));
  EXPECT_EQ(page.control_channel, "700");
  // These settings are globals shared by every test; 0 and 62 are the values the default-source
  // tests above expect.
  cfg::SystemType = 0;
  cfg::BCCH = 62;
}

TEST_F(WizardPage2Lists, ChangingTheTypeAfterEditsAsksAndNoKeepsEverything) {
  WizardPage2Model page = Page2On(0);
  // Any channel added by hand counts as a list change, so a later type switch asks first.
  page.AddChannel(30, 2);
  ASSERT_EQ(page.lists_changed, 1);
  const Lines before = page.ChannelLines();

  // No to the question refuses the switch and leaves type, channels and power levels exactly as
  // they were.
  boxes_.Answer({kIdNo});
  EXPECT_FALSE(page.ChooseSystemType(5, kWizardSourceDefault));
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, kTypeChangeText);
  EXPECT_EQ(boxes_.last().caption, "Warning");
  // Yes/No with the exclamation icon and No as the default button.
  EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconExclamation | kMbDefButton2);
  EXPECT_EQ(page.system_type, 0);
  EXPECT_EQ(page.ChannelLines(), before);
  EXPECT_EQ(page.PowerLines(), (Lines{"Highest", "Middle", "Lowest"}));

  // Yes resets the lists to type 5's and clears the change count.
  boxes_.Answer({kIdYes});
  EXPECT_TRUE(page.ChooseSystemType(5, kWizardSourceDefault));
  EXPECT_EQ(page.ChannelLines(), (Lines{"128/1", "190/1", "251/1"}));
  EXPECT_EQ(page.control_channel, "189");
  EXPECT_EQ(page.lists_changed, 0);

  page.RemoveSelectedChannel();  // a removal counts as a change too
  EXPECT_EQ(page.lists_changed, 1);
}

// Channels stay sorted by ARFCN, equal ARFCNs in the order added, and the selection follows the
// added line: 062/1 lands at index 1 and 063/2 after 063/1 at index 3.
TEST_F(WizardPage2Lists, ChannelsKeepArfcnOrderAndAddOrderForEqualArfcns) {
  WizardPage2Model page = Page2On(0);
  page.AddChannel(62, 1);
  EXPECT_EQ(page.ChannelLines(), (Lines{"001/1", "062/1", "063/1", "124/1"}));
  EXPECT_EQ(page.channel_selection(), 1);
  page.AddChannel(63, 2);
  EXPECT_EQ(page.ChannelLines(), (Lines{"001/1", "062/1", "063/1", "063/2", "124/1"}));
  EXPECT_EQ(page.channel_selection(), 3);
  page.SelectChannel(0);
  // Adding an existing channel and timeslot only moves the selection to it, here from 0 to 4.
  page.AddChannel(124, 1);  // already there: only selected
  EXPECT_EQ(page.ChannelLines().size(), 5u);
  EXPECT_EQ(page.channel_selection(), 4);
}

// In the first case channels 1, 61 and 121 take timeslots 1, 4 and 7; 001/1 already exists and is
// only selected. Timeslots wrap modulo 8, so 7 is followed by 0. On type 3 the range 120, 320, 520
// drops 320, which neither band holds, and the timeslot advances only past kept channels: 120 gets
// 0 and 520 gets 1.
TEST_F(WizardPage2Lists, ExpandsAChannelRangeAdvancingTheTimeslotOnValidChannelsOnly) {
  struct Case {
    const char* why;
    int type;
    AddChannelRequest request;
    Lines want;
  };
  const Case kCases[] = {
      {"1 to 124 by 60, timeslot 1 by 3", 0, {"1", "124", "1", 1, 60, 3},
       {"001/1", "061/4", "063/1", "121/7", "124/1"}},
      {"without auto increment only the first", 0, {"5", "124", "6", 0, 1, 1},
       {"001/1", "005/6", "063/1", "124/1"}},
      {"timeslots wrap at 8", 1, {"600", "603", "6", 1, 1, 1},
       {"512/1", "600/6", "601/7", "602/0", "603/1", "699/1", "885/1"}},
      {"GSM900/1800 skips the gap silently", 3, {"120", "520", "0", 1, 200, 1},
       {"001/1", "063/1", "120/0", "124/1", "512/1", "520/1", "699/1", "885/1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardPage2Model page = Page2On(c.type);
    page.AddChannels(c.request);
    EXPECT_EQ(page.ChannelLines(), c.want);
  }
  EXPECT_EQ(boxes_.count(), 0u);
}

// Power lists keep Highest and Middle first and Lowest last, with numbers between in the type's
// own order; on GSM1800 29 to 31 come before 0, 3 and 5. The range 10 to 30 by 5 gives 10, 15, 20,
// 25 and 30, of which GSM1800 lacks 20 and 25, and 30 sorts first.
TEST_F(WizardPage2Lists, PowerLevelsKeepTheirFamilyOrder) {
  struct Case {
    const char* why;
    int type;
    std::vector<AddPowerLevelRequest> adds;
    Lines want;
  };
  const Case kCases[] = {
      {"level 5", 0, {{"5", "", 0, 1}}, {"Highest", "Middle", "5", "Lowest"}},
      {"5, 30 and 3 on GSM1800", 1, {{"5", "", 0, 1}, {"30", "", 0, 1}, {"3", "", 0, 1}},
       {"Highest", "Middle", "30", "3", "5", "Lowest"}},
      {"10 to 30 by 5 on GSM1800 skips 20 and 25", 1, {{"10", "30", 1, 5}},
       {"Highest", "Middle", "30", "10", "15", "Lowest"}},
      {"Middle again only selects it", 0, {{"Middle", "", 0, 1}},
       {"Highest", "Middle", "Lowest"}},
      {"a level the type lacks is left out", 1, {{"19", "", 0, 1}},
       {"Highest", "Middle", "Lowest"}},
      {"29 to 31 above 25", 1, {{"31", "", 0, 1}, {"29", "", 0, 1}, {"0", "", 0, 1}},
       {"Highest", "Middle", "29", "31", "0", "Lowest"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardPage2Model page = Page2On(c.type);
    // The type is passed separately because it decides which levels exist and their order.
    for (const AddPowerLevelRequest& add : c.adds) page.AddPowerLevels(add, c.type);
    EXPECT_EQ(page.PowerLines(), c.want);
  }
}

TEST_F(WizardPage2Lists, AWordAddedAfterRemovalGoesBackToItsPlace) {
  WizardPage2Model page = Page2On(0);
  page.AddPowerLevels({"5", "", 0, 1}, 0);
  page.SelectPowerLevel(1);
  // After removing Middle at index 1, the selection stays at index 1, which is now 5.
  page.RemoveSelectedPowerLevel();  // Middle
  EXPECT_EQ(page.PowerLines(), (Lines{"Highest", "5", "Lowest"}));
  EXPECT_EQ(page.power_selection(), 1);  // the line now at that place
  // Middle returns to its fixed place between Highest and the numbers, not to the end.
  page.AddPowerLevels({"Middle", "", 0, 1}, 0);
  EXPECT_EQ(page.PowerLines(), (Lines{"Highest", "Middle", "5", "Lowest"}));
  EXPECT_EQ(page.lists_changed, 0);  // levels are no channel change
}

// Removing the last line selects the new last line; an empty list has selection -1, and removing
// with no selection does nothing.
TEST_F(WizardPage2Lists, RemoveAtTheEndSelectsTheNewLastAndNothingWhenEmpty) {
  WizardPage2Model page = Page2On(0);
  page.SelectChannel(2);
  page.RemoveSelectedChannel();
  EXPECT_EQ(page.ChannelLines(), (Lines{"001/1", "063/1"}));
  EXPECT_EQ(page.channel_selection(), 1);
  page.RemoveSelectedChannel();
  page.RemoveSelectedChannel();
  EXPECT_TRUE(page.ChannelLines().empty());
  EXPECT_EQ(page.channel_selection(), -1);
  page.RemoveSelectedChannel();  // no selection: nothing happens
  EXPECT_TRUE(page.ChannelLines().empty());
}

// The three words are -300, -200 and -100; a level within 50 of one of them is written as the word
// and its offset, so -298 is Highest 2 and -250 is Middle -50 (-250 - -200); levels from 0 up are
// plain numbers. ChannelLine pads the ARFCN to three digits.
TEST_F(WizardPage2Lists, PowerLineForms) {
  const WizardPage2Model page;
  struct Case {
    int level;
    const char* line;
  };
  const Case kCases[] = {{0, "0"},         {31, "31"},          {-300, "Highest"},
                         {-298, "Highest 2"}, {-251, "Highest 49"}, {-250, "Middle -50"},
                         {-200, "Middle"},  {-151, "Middle 49"},  {-150, "Lowest -50"},
                         {-100, "Lowest"},  {-98, "Lowest 2"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.level);
    EXPECT_EQ(page.PowerLine(c.level), c.line);
  }
  EXPECT_EQ(WizardPage2Model::ChannelLine(1, 1), "001/1");
  EXPECT_EQ(WizardPage2Model::ChannelLine(512, 3), "512/3");
}

// A default page allows GPRS attach; turning registration off disables and clears it, and turning
// registration back on enables it without ticking it again.
TEST_F(WizardPage2Lists, RegistrationRule) {
  WizardPage2Model page;
  page.gprs_attach = 1;
  EXPECT_TRUE(page.ApplyRegistrationRule());
  EXPECT_EQ(page.gprs_attach, 1);
  page.registration = 0;
  EXPECT_FALSE(page.ApplyRegistrationRule());
  EXPECT_EQ(page.gprs_attach, 0);
  page.registration = 1;
  EXPECT_TRUE(page.ApplyRegistrationRule());
  EXPECT_EQ(page.gprs_attach, 0);  // enabled again, still unticked
}

// RecordedReads records every test-set read by name; the names given here are the reads that fail.
// With the current source, page 2 reads the type, the BCCH and then the EFR codec, and takes the
// SMS text from the run in force.
TEST_F(WizardPage2Lists, CurrentSettingsReadTheTestSetAndTheSmsTextInForce) {
  TheRun().mt_sms_text = "Text in force";
  TheWizardDefaults().system_type = 6;
  RecordedReads reads({"GetSystemType", "GetBcchArfcn"});
  WizardPage2Model page;
  page.FirstShowing(kWizardSourceCurrent);
  EXPECT_EQ(reads.names,
            (std::vector<std::string>{"GetSystemType", "GetBcchArfcn", "GetEnableEFRCodec"}));
  EXPECT_EQ(page.sms_text, "Text in force");
  // The failed reads left the shared type and the page's BCCH as they were.
  EXPECT_EQ(page.system_type, 6);
  // The type stays at the shared 6, so type 6's channel list is used, and the BCCH stays at "0".
  EXPECT_EQ(page.ChannelLines(), (Lines{"128/1", "190/1", "251/1", "512/1", "661/1", "810/1"}));
  EXPECT_EQ(page.control_channel, "0");
  // The run is shared state; its SMS text is cleared for the next tests.
  TheRun().mt_sms_text.clear();
}

// --- page 2: Next ----------------------------------------------------------------

using WizardPage2Next = WizardModelTest;

// DecideProtocolTests takes the page's flags with the channel and level counts and returns the
// no-Tx and no-Rx flags and the question to ask, 0 where Next goes on without one. With both clear
// flags zeroed, the clears column reaches the decision only through speech_quality.
TEST_F(WizardPage2Next, DecisionTable) {
  struct Case {
    const char* why;
    int place_call, page_mobile, gprs, clears, channels, levels;
    ProtocolDecision want;
  };
  const Case kCases[] = {
      {"no call, lists, no GPRS", 0, 0, 0, 1, 3, 3, {1, 1, 27467}},
      {"no call, only levels", 0, 0, 0, 0, 0, 1, {1, 1, 27467}},
      {"no call, GPRS attach, clears", 0, 0, 1, 1, 3, 3, {1, 1, 27466}},
      {"no call, no lists, clears", 0, 0, 0, 1, 0, 0, {1, 1, 27466}},
      {"no call, nothing else", 0, 0, 0, 0, 0, 0, {1, 1, 0}},
      {"call, no channel", 1, 0, 0, 1, 0, 3, {1, 1, 27468}},
      {"page, channels, no level", 0, 1, 0, 1, 3, 0, {1, 0, 27469}},
      {"call with both lists", 1, 1, 0, 1, 3, 3, {0, 0, 0}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    WizardPage2Model page;
    page.place_call = c.place_call;
    page.page_mobile = c.page_mobile;
    page.gprs_attach = c.gprs;
    page.clear_from_mobile = 0;
    page.clear_from_land = 0;
    page.speech_quality = c.clears;
    const ProtocolDecision d = DecideProtocolTests(page, c.channels, c.levels);
    EXPECT_EQ(d.no_tx, c.want.no_tx);
    EXPECT_EQ(d.no_rx, c.want.no_rx);
    EXPECT_EQ(d.question, c.want.question);
  }
}

TEST_F(WizardPage2Next, NoChannelAsksAndYesGoesOnWithBothFlags) {
  WizardPage2Model page = Page2On(0);
  page.place_call = 1;
  // Each removal takes the selected channel, which moves to the new last, so three removals empty
  // the list.
  for (int i = 0; i < 3; ++i) page.RemoveSelectedChannel();
  boxes_.Answer({kIdYes});
  ASSERT_TRUE(page.Next());
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text,
            "You have not selected any traffic channels.\n\nPage Mobile/Place Call cannot be "
            "tested.\n\nContinue ?");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
  // Yes/No with the question icon and No as the default button.
  EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconQuestion | kMbDefButton2);
  EXPECT_EQ(page.no_tx_tests, 1);
  EXPECT_EQ(page.no_rx_tests, 1);
  EXPECT_TRUE(page.channels.empty());
  // The power words are stored as their levels -300, -200 and -100.
  EXPECT_EQ(page.power_levels, (std::vector<int>{-300, -200, -100}));
}

TEST_F(WizardPage2Next, ClearFromLandQuestionComesAfterTheEarlierOne) {
  WizardPage2Model page = Page2On(0);
  page.place_call = 1;
  page.clear_from_land = 0;
  page.clear_from_mobile = 0;
  while (!page.PowerLines().empty()) {
    page.SelectPowerLevel(0);
    page.RemoveSelectedPowerLevel();
  }
  // Yes to the missing power levels question, then No to the clear flags question.
  boxes_.Answer({kIdYes, kIdNo});
  EXPECT_FALSE(page.Next());
  ASSERT_EQ(boxes_.count(), 2u);
  EXPECT_EQ(boxes_.boxes()[0].text,
            "You have not selected any power levels..\n\nNo Tx measurements will be made.\n\n"
            "Continue ?");
  EXPECT_EQ(boxes_.boxes()[1].text,
            "Clear from Mobile/Clear from Land not selected.\n\nClear from Land will be used."
            "\n\nContinue ?");
  // The second question is a plain Yes/No box.
  EXPECT_EQ(boxes_.boxes()[1].flags, kMbYesNo);
  // The decision from before the refusal is kept in the flags, but the page is not counted as
  // visited.
  EXPECT_EQ(page.no_tx_tests, 1);  // the flags keep what was decided
  EXPECT_EQ(page.no_rx_tests, 0);
  EXPECT_EQ(page.visited, 0);
}

// A page with its lists but no Page Mobile asks one question; No keeps the page and leaves the
// arrays unfilled.
TEST_F(WizardPage2Next, NoToTheQuestionStays) {
  WizardPage2Model page = Page2On(0);
  page.page_mobile = 0;
  boxes_.Answer({kIdNo});
  EXPECT_FALSE(page.Next());
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(page.visited, 0);
  EXPECT_TRUE(page.channels.empty());
}

// Control channel 62 belongs to GSM900, so GSM1800 refuses it with a syntax error box before going
// on.
TEST_F(WizardPage2Next, RefusesABadControlChannel) {
  WizardPage2Model page = Page2On(1);
  page.control_channel = "62";  // a GSM900 channel on GSM1800
  EXPECT_FALSE(page.Next());
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
}

// Next copies the lists in their shown order into the arrays, with the power words as their
// levels, and writes the type into the shared defaults.
TEST_F(WizardPage2Next, FillsTheArraysAndTheSharedTypeAndWarnsOnALaterTypeChange) {
  WizardPage2Model page = Page2On(1);
  page.AddPowerLevels({"30", "", 0, 1}, 1);
  ASSERT_TRUE(page.Next());  // Page Mobile with Clear From Land: no question
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(page.channels, (std::vector<int>{512, 699, 885}));
  EXPECT_EQ(page.timeslots, (std::vector<int>{1, 1, 1}));
  EXPECT_EQ(page.power_levels, (std::vector<int>{-300, -200, 30, -100}));
  EXPECT_EQ(page.no_tx_tests, 0);
  EXPECT_EQ(TheWizardDefaults().system_type, 1);

  // Changing the type after a Next and going on again gives the not-reinitialised warning and
  // refills the arrays from the new list.
  ASSERT_TRUE(page.ChooseSystemType(2, kWizardSourceDefault));
  ASSERT_TRUE(page.Next());
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, kNotReinitialisedText);
  EXPECT_EQ(TheWizardDefaults().system_type, 2);
  EXPECT_EQ(page.channels, (std::vector<int>{512, 661, 810}));
}

// --- Add dialogs -------------------------------------------------------------------

TEST(WizardAddDialogs, PowerDialogControlRule) {
  // The rule depends only on the text and the tick: a text that starts with a digit enables auto
  // increment, even with trailing characters as in "0x", while a leading space, a word or an empty
  // text does not. The range is enabled only when auto increment is enabled and ticked, and the
  // increment is reset whenever the range is disabled.
  struct Case {
    const char* text;
    bool ticked;
    bool auto_enabled, range;
  };
  const Case kCases[] = {
      {"5", true, true, true},      {"5", false, true, false},  {"", true, false, false},
      {"Middle", true, false, false}, {" 5", true, false, false}, {"0x", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    const PowerDialogEnabling e = PowerDialogRule(c.text, c.ticked);
    EXPECT_EQ(e.auto_increment, c.auto_enabled);
    EXPECT_EQ(e.range, c.range);
    EXPECT_EQ(e.reset_increment, !c.range);
  }
}

// --- page 2a -----------------------------------------------------------------------

using WizardPage2a = WizardModelTest;

TEST_F(WizardPage2a, DefaultSettingsOnGsm1800) {
  WizardPage2aModel page;
  // set_mcc is ticked beforehand so the zero sum below shows TakeDefaults clears every set tick.
  page.set_mcc = 1;
  page.TakeDefaults(kWizardSourceDefault, 1);
  EXPECT_EQ(page.power_level, "5");
  EXPECT_EQ(page.gen_level, "-80.0");
  EXPECT_EQ(page.min_rx_level, "-110.0");
  EXPECT_EQ(page.mcc, "001");
  EXPECT_EQ(page.mnc, "01");
  EXPECT_EQ(page.ncc, "1");
  EXPECT_EQ(page.bcc, "1");
  EXPECT_EQ(page.registration_timeout, 30);
  EXPECT_EQ(page.protocol_timeout, 20);
  EXPECT_EQ(page.timing_advance, "0");
  // On GSM1800 all four band offsets default to "0.0".
  for (const std::string* gain : {&page.lo_band_tx_offset, &page.lo_band_rx_offset,
                                  &page.hi_band_tx_offset, &page.hi_band_rx_offset}) {
    EXPECT_EQ(*gain, "0.0");
  }
  EXPECT_EQ(page.authentication, 1);
  EXPECT_EQ(page.imsi_attach, 1);
  EXPECT_EQ(page.cable_gain + page.set_bcc + page.set_mcc + page.set_min_rx + page.set_mnc +
                page.set_ncc,
            0);
}

TEST_F(WizardPage2a, PowerLevelByTypeAndSource) {
  struct Case {
    int source, type;
    const char* want;
  };
  // Source 0 uses each type's built-in level and leaves an unknown type such as 9 empty; source 1
  // takes cfg::PL, so 12 makes the initial value visible. The global goes back to 9 afterwards.
  cfg::PL = 12;
  const Case kCases[] = {{0, 0, "9"}, {0, 2, "5"}, {0, 5, "9"}, {0, 9, ""}, {1, 1, "12"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.type);
    WizardPage2aModel page;
    page.TakeDefaults(c.source, c.type);
    EXPECT_EQ(page.power_level, c.want);
  }
  cfg::PL = 9;
}

// Configured levels are held in tenths: -655 becomes "-65.5" and -15 becomes "-1.5"; with
// broadcast MNC3 set, MNC 7 is written with three digits as "007".
TEST_F(WizardPage2a, InitialSettingsWithAThreeDigitMnc) {
  cfg::BcastMNC3 = 1;
  cfg::MNC = 7;
  cfg::GenLevel = -655;
  cfg::HiBandRxOffset = -15;
  WizardPage2aModel page;
  page.TakeDefaults(kWizardSourceInitial, 0);
  EXPECT_EQ(page.mnc, "007");
  EXPECT_EQ(page.broadcast_mnc3, 1);
  EXPECT_EQ(page.gen_level, "-65.5");
  EXPECT_EQ(page.hi_band_rx_offset, "-1.5");
  // These globals are shared with other tests and go back to the values they expect.
  cfg::BcastMNC3 = 0;
  cfg::MNC = 1;
  cfg::GenLevel = -800;
  cfg::HiBandRxOffset = 0;
}

// With the current source, each field is read from the test set in a fixed order; a failed read
// leaves its field unchanged, empty on a new model, while the MNC read succeeds and fills its
// field.
TEST_F(WizardPage2a, CurrentSettingsReadInOrderAndAFailedReadLeavesTheValue) {
  RecordedReads reads({"GetMcc", "GetRfgenLevel"});
  WizardPage2aModel page;
  page.TakeDefaults(kWizardSourceCurrent, 0);
  EXPECT_EQ(reads.names,
            (std::vector<std::string>{"GetAuthentCheck", "GetMcc", "GetBroadcastMNC3", "GetMnc",
                                      "GetNcc", "GetBcc", "GetRfgenLevel", "GetMsPower",
                                      "GetLoBandRfOffset", "GetHiBandRfOffset", "GetImsiAttach",
                                      "GetMinLevelForAccess", "GetProtocolTimeOut",
                                      "GetRegistrationTimeOut", "GetMsTiming"}));
  EXPECT_EQ(page.mcc, "");
  EXPECT_EQ(page.gen_level, "");
  EXPECT_FALSE(page.mnc.empty());
}

TEST_F(WizardPage2a, MncFollowsTheBroadcastBox) {
  WizardPage2aModel page;
  page.mnc = "01";
  // Ticking broadcast MNC3 pads "01" to "001", and unticking drops the padding again.
  EXPECT_TRUE(page.ReformatMnc(true));
  EXPECT_EQ(page.mnc, "001");
  EXPECT_TRUE(page.ReformatMnc(false));
  EXPECT_EQ(page.mnc, "01");
  page.mnc = "123";
  // "123" cannot be written with two digits, so it is kept, a box names it and false is returned.
  EXPECT_FALSE(page.ReformatMnc(false));
  EXPECT_EQ(page.mnc, "123");
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Invalid Mobile Network Code:- 123");
}

TEST_F(WizardPage2a, ChecksInOrderEveryValueEnabledOrNot) {
  // Defaults on type 3 are used because that type has both bands, so both offset groups hold valid
  // values.
  auto valid = [] {
    WizardPage2aModel page;
    page.TakeDefaults(kWizardSourceDefault, 3);
    return page;
  };
  struct Case {
    const char* why;
    int page2_type;
    void (*spoil)(WizardPage2aModel&);
    int failed;
    const char* box;
  };
  // Check returns a number for the field that failed, 0 when all pass, and shows at most one box.
  // Where two fields are spoiled, the one checked first is reported: BCC before MCC, MCC before
  // MNC. Fields are checked even with their set box off, and the band offsets only for the bands
  // the page 2 type uses, so GSM1800 skips the low band and reaches timing advance.
  const Case kCases[] = {
      {"all good", 3, [](WizardPage2aModel&) {}, 0, nullptr},
      {"BCC 9 with its box off", 3, [](WizardPage2aModel& p) { p.bcc = "9", p.mcc = "x"; }, 1,
       "Invalid Base Colour Code:- 9"},
      {"MCC before MNC", 3, [](WizardPage2aModel& p) { p.mcc = "1000", p.mnc = "x"; }, 2,
       "Invalid Mobile Country Code:- 1000"},
      {"two-digit MNC", 3, [](WizardPage2aModel& p) { p.mnc = "123"; }, 3,
       "Invalid Mobile Network Code:- 123"},
      {"NCC", 3, [](WizardPage2aModel& p) { p.ncc = "8"; }, 4,
       "Invalid Network Colour Code:- 8"},
      {"generator level", 3, [](WizardPage2aModel& p) { p.gen_level = "-200"; }, 5,
       "Invalid Rf level :- -200"},
      {"power level", 3, [](WizardPage2aModel& p) { p.power_level = "25"; }, 6,
       "Invalid MS Power :- 25"},
      {"dual band: high band Rx", 3, [](WizardPage2aModel& p) { p.hi_band_rx_offset = "x"; }, 7,
       nullptr},
      {"GSM900 does not read the high band", 0,
       [](WizardPage2aModel& p) { p.hi_band_rx_offset = "x"; }, 0, nullptr},
      {"GSM1800 does not read the low band", 1,
       [](WizardPage2aModel& p) { p.lo_band_tx_offset = "x", p.timing_advance = "64"; }, 11,
       "Invalid MS Timing :- 64"},
      {"registration time-out 0 without detail", 3,
       [](WizardPage2aModel& p) { p.registration_timeout = 0; }, 8,
       "Invalid Registration TimeOut  Value "},
      {"protocol time-out", 3, [](WizardPage2aModel& p) { p.protocol_timeout = 1001; }, 9,
       "Invalid Protocol TimeOut Value "},
      {"minimum Rx level", 3, [](WizardPage2aModel& p) { p.min_rx_level = "-111.0"; }, 10,
       nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    // The shared type is set to the same value as the argument, so both sources of the type agree.
    TheWizardDefaults().system_type = c.page2_type;
    WizardPage2aModel page = valid();
    c.spoil(page);
    EXPECT_EQ(page.Check(c.page2_type), c.failed);
    EXPECT_EQ(boxes_.count(), c.failed ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes_.last().text, c.box);
    }
  }
}

// With registration, GPRS attach, Page Mobile and Clear From Land all off, both time-outs are
// disabled; with GPRS attach and Clear From Mobile on, both are enabled. The bands follow the
// type, type 0 low only and type 3 both, and a second argument of 0 disables both bands.
TEST_F(WizardPage2a, EnablingFollowsPage2) {
  WizardPage2Model p2;
  p2.system_type = 0;
  p2.registration = 0;
  p2.gprs_attach = 0;
  p2.page_mobile = 0;
  p2.clear_from_land = 0;
  WizardPage2aEnabling e = Page2aEnabling(p2, 1);
  EXPECT_FALSE(e.registration_timeout);
  EXPECT_FALSE(e.protocol_timeout);
  EXPECT_TRUE(e.lo_band);
  EXPECT_FALSE(e.hi_band);
  p2.gprs_attach = 1;
  p2.clear_from_mobile = 1;
  p2.system_type = 3;
  e = Page2aEnabling(p2, 1);
  EXPECT_TRUE(e.registration_timeout);
  EXPECT_TRUE(e.protocol_timeout);
  EXPECT_TRUE(e.lo_band && e.hi_band);
  e = Page2aEnabling(p2, 0);
  EXPECT_FALSE(e.lo_band || e.hi_band);
}

}  // namespace
}  // namespace kestrova

// The Test Settings page of the settings sheets without its window: what
// each twin shows, the checks in order, what the Initial page stores (the
// offsets of a band not in use included), the band defaults of Reset, and
// what the Current page sends to the simulated test set.
#include "authoring/settings/test_settings_page_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/validators.h"
#include "authoring/steps/value_parsers.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "authoring/tests/settings_page_fakes.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;

// Stored settings are reset to the table defaults and all four offsets to zero both before and
// after each test. The tester is set to type 0 so each case starts from the same state.
class TestSettingsPage : public ::testing::Test {
 protected:
  TestSettingsPage() {
    ApplyTableDefaults(TestSettingsTable());
    cfg::LoBandTxOffset = cfg::LoBandRxOffset = 0;
    cfg::HiBandTxOffset = cfg::HiBandRxOffset = 0;
    SetTester(0);
  }
  ~TestSettingsPage() override {
    ApplyTableDefaults(TestSettingsTable());
    SetTester(0);
    SetTesterTypeSource(nullptr);
  }
  // The source reads cfg::TesterType on each call, so a later change to the global is seen at
  // once.
  static void SetTester(int type) {
    cfg::TesterType = type;
    // As the program reads it.
    SetTesterTypeSource([] { return static_cast<int>(cfg::TesterType); });
  }
  Strings BoxTexts() const {
    Strings out;
    for (const RecordedBox& b : boxes_.boxes()) out.push_back(b.text);
    return out;
  }

  MessageBoxRecorder boxes_;
  FakeHost host_;
};

TEST_F(TestSettingsPage, InitialShowsTheStoredValuesAndPowerWords) {
  // Each stored value is shown as the page's text. Power code -300 shows as "Highest" and -100 as
  // "Lowest". Tenths become one decimal: -855 shows as "-85.5" and -15 as "-1.5".
  cfg::PL = -300;
  cfg::RACHPL = -100;
  cfg::GenLevel = -855;
  cfg::HiBandRxOffset = -15;
  InitialTestSettingsPage page;
  EXPECT_EQ(page.values.ms_power, "Highest") << "a power code shows as its word";
  EXPECT_EQ(page.values.rach_power, "Lowest");
  EXPECT_EQ(page.values.gen_level, "-85.5");
  EXPECT_EQ(page.values.hi_rx, "-1.5");
  EXPECT_EQ(page.values.bcch, "62");
  EXPECT_EQ(page.values.min_rx, "-110.0");

  // On tester type 1 the RACH text stays empty.
  SetTester(1);
  InitialTestSettingsPage text_set;
  EXPECT_EQ(text_set.values.rach_power, "") << "no RACH field without the test head";
}

// Each row starts a fresh page from the stored settings, edits it and validates it. A row passes
// with no box, or fails with exactly one box that begins with the row's message. Rows that spoil
// two fields show which check runs first.
TEST_F(TestSettingsPage, ChecksRefuseInOrderAndTheFirstWins) {
  struct Case {
    const char* why;
    int tester_type;
    std::function<void(TestSettingsValues&)> edit;
    int message;  // 0: passes
  };
  const Case kCases[] = {
      {"stored defaults pass", 0, [](TestSettingsValues&) {}, 0},
      {"power words pass", 0, [](TestSettingsValues& v) { v.ms_power = "Highest"; }, 0},
      {"TCH of another band", 0, [](TestSettingsValues& v) { v.tch = "512"; },
       kMsgInvalidTchForSystem},
      {"BCCH before TCH", 0,
       [](TestSettingsValues& v) {
         // The TCH text is unreadable too, yet the BCCH message is expected, so BCCH is checked
         // before TCH.
         v.tch = "x";
         v.bcch = "700";
       },
       kMsgInvalidBcchForSystem},
      {"timeslot 8", 0, [](TestSettingsValues& v) { v.timeslot = "8"; }, kMsgInvalidTimeslot},
      {"RACH on the test head", 0, [](TestSettingsValues& v) { v.rach_power = "40"; },
       kMsgInvalidMsPower},
      {"no RACH check without the test head", 1,
       [](TestSettingsValues& v) { v.rach_power = "40"; }, 0},
      {"timing before level", 0,
       [](TestSettingsValues& v) {
         // The level is also out of range, but the timing message wins, so timing is checked
         // before level.
         v.gen_level = "-20.0";
         v.timing = "64";
       },
       kMsgInvalidMsTiming},
      {"level -20", 0, [](TestSettingsValues& v) { v.gen_level = "-20.0"; }, kMsgInvalidRfLevel},
      {"low Rx before low Tx", 0,
       [](TestSettingsValues& v) {
         v.lo_tx = "x";
         v.lo_rx = "30.0";
       },
       kMsgInvalidRfOffset},
      {"high offsets not checked on GSM900", 0,
       [](TestSettingsValues& v) { v.hi_rx = "junk"; }, 0},
      {"high offsets checked on GSM1800", 0,
       [](TestSettingsValues& v) {
         // Channels and powers are set to suit type 1, so only the high-band offset can fail.
         v.system_type = 1;
         v.bcch = "699";
         v.tch = "512";
         v.ms_power = "5";
         v.rach_power = "0";
         v.hi_rx = "30.0";
       },
       kMsgInvalidRfOffset},
      {"registration time-out 0", 0, [](TestSettingsValues& v) { v.reg_timeout = 0; },
       kMsgInvalidRegistrationTimeout},
      {"min level -46.0", 0, [](TestSettingsValues& v) { v.min_rx = "-46.0"; },
       kMsgInvalidMinAccessLevel},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    SetTester(c.tester_type);
    InitialTestSettingsPage page;
    c.edit(page.values);
    // Validate returns true only for the rows expected to pass.
    EXPECT_EQ(page.Validate(host_), c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      // Position 0 means the box text starts with the message; any value shown after it is not
      // compared.
      EXPECT_EQ(boxes_.last().text.find(LoadStr(c.message)), 0u) << boxes_.last().text;
    }
  }
}

TEST_F(TestSettingsPage, Gsm850OnTheTextCommandSetGivesTwoBoxes) {
  SetTester(1);
  InitialTestSettingsPage page;
  // Type 5 on the type-1 tester gives two boxes: the invalid-type message, then the system-type
  // error ending in " - Option Not Available".
  page.values.system_type = 5;
  EXPECT_FALSE(page.Validate(host_));
  const Strings texts = BoxTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].find(LoadStr(kMsgInvalidSystemType)), 0u) << texts[0];
  EXPECT_EQ(texts[1], LoadStr(kStrSystemTypeError) + " - Option Not Available");
}

TEST_F(TestSettingsPage, InitialStoresParsedValuesAndPowerCodes) {
  InitialTestSettingsPage page;
  page.values.ms_power = "Middle";
  page.values.gen_level = "-70.5";
  page.values.lo_rx = "-2.5";
  page.values.timeslot = "3";
  ASSERT_TRUE(page.Validate(host_));
  // Apply stores tenths and power codes: "Middle" becomes -200, "-70.5" becomes -705 and "-2.5"
  // becomes -25.
  page.Apply(host_);
  EXPECT_EQ(cfg::PL, -200);
  EXPECT_EQ(cfg::GenLevel, -705);
  EXPECT_EQ(cfg::LoBandRxOffset, -25);
  EXPECT_EQ(cfg::TN, 3);
  EXPECT_EQ(boxes_.count(), 0u);
}

// On GSM900 the high band is idle, so Validate passes whatever its offset text holds. Apply stores
// the offset only if it parses and lies in the current tester's range; otherwise the stored value
// stays and no box appears. For example, -45.0 is kept as -450 on tester 0 but refused on tester
// 1.
TEST_F(TestSettingsPage, Issue61_AnIdleBandsOffsetThatIsRefusedKeepsItsStoredValue) {
  struct Case {
    const char* why;
    int tester_type;
    const char* hi_tx;
    int stored;
  };
  const Case kCases[] = {
      {"a number in range is stored", 0, "1.5", 15},
      {"unreadable text keeps the stored value", 0, "junk", -7},
      {"out of the test head's range", 0, "-50.1", -7},
      {"out of the text-command set's range", 1, "-45.0", -7},
      {"in the test head's range", 0, "-45.0", -450},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    SetTester(c.tester_type);
    // A sentinel that no row's text parses to, so a kept value can be told from a written one.
    cfg::HiBandTxOffset = -7;
    InitialTestSettingsPage page;  // GSM900: the high band is not in use
    page.values.hi_tx = c.hi_tx;
    ASSERT_TRUE(page.Validate(host_));
    page.Apply(host_);
    EXPECT_EQ(cfg::HiBandTxOffset, c.stored);
    EXPECT_EQ(boxes_.count(), 0u) << "OK shows no box midway";
  }
}

TEST_F(TestSettingsPage, ResetTakesTheBandRowAndKeepsTheSystemType) {
  struct Case {
    int system_type;
    int tester_type;
    TestSettingsValues want;
  };
  // Builds every field in the struct's member order, so the arguments fill only the type, channels
  // and powers.
  auto with = [](int type, const char* bcch, const char* tch, const char* pl, const char* rach) {
    return TestSettingsValues{type, bcch, tch, "1", pl, rach, "0", "-80.0", "0.0", "0.0",
                              "0.0", "0.0", 30, 20, 1, 1, "-110.0"};
  };
  // Reset takes the channel and power row for the kept type: type 6 gives 189 and 128, type 2
  // gives 661, 512, 5 and 0. On tester 1 the RACH text is left as it was.
  const Case kCases[] = {
      {4, 0, with(4, "62", "1", "9", "2")},
      {6, 0, with(6, "189", "128", "9", "2")},
      {2, 0, with(2, "661", "512", "5", "0")},
      {1, 1, with(1, "699", "512", "5", "kept")},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.system_type);
    SetTester(c.tester_type);
    InitialTestSettingsPage page;
    page.values = with(c.system_type, "x", "x", "x", "kept");
    page.values.timing = "5";
    page.values.reg_timeout = 99;
    page.values.auth = 0;
    // Timing, time-out, authentication and offsets are spoiled here as well, so the comparison
    // shows that Reset restores them too.
    page.values.hi_rx = "3.0";
    page.ResetToDefaults(host_);
    EXPECT_EQ(page.values, c.want);
  }
}

class CurrentTestSettings : public TestSettingsPage {
 protected:
  // The base constructor has already reset the stored settings, and sim_ is built before this body
  // runs.
  CurrentTestSettings() { EXPECT_EQ(OpenTestSet(0, 1), 1); }
  testing::SimulatedTestSet sim_;
};

TEST_F(CurrentTestSettings, SendsTheChangedValuesAndWhatAChangeForces) {
  struct Case {
    const char* why;
    std::function<void(TestSettingsValues&)> edit;
    Strings sends;
  };
  // Only changed fields are sent. The timeslot goes with the TCH in one call: "3" sends
  // SetTchArfcn(1,3). A level of "-70.0" is sent as -700, and "Lowest" as -100. A type change also
  // resends the RACH power although it was not edited, but not the timing.
  const Case kCases[] = {
      {"no changes", [](TestSettingsValues&) {}, {}},
      {"the timeslot alone", [](TestSettingsValues& v) { v.timeslot = "3"; },
       {"SetTchArfcn(1,3)"}},
      {"the level alone", [](TestSettingsValues& v) { v.gen_level = "-70.0"; },
       {"SetRfgenLevel(-700)"}},
      {"a power word goes as its code", [](TestSettingsValues& v) { v.ms_power = "Lowest"; },
       {"SetMsPower(-100)"}},
      {"an idle band's offset is not sent", [](TestSettingsValues& v) { v.hi_tx = "2.0"; }, {}},
      {"a type change forces channels and powers, not timing",
       [](TestSettingsValues& v) {
         v.system_type = 1;
         v.bcch = "699";
         v.tch = "512";
         v.ms_power = "5";
       },
       {"SetSystemType(1)", "SetBcchArfcn(699)", "SetTchArfcn(512,1)", "SetMsPower(5)",
        "SetMsRachPower(2)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each row's Apply changes the simulated set, so it is reopened to give every row the same
    // starting values.
    ASSERT_EQ(OpenTestSet(1, 1), 1);  // the stored settings again, as each row expects
    CurrentTestSettingsPage page;
    EXPECT_EQ(page.values.tch, "1");
    c.edit(page.values);
    RecordedSends calls;
    ASSERT_TRUE(page.Validate(host_));
    page.Apply(host_);
    EXPECT_EQ(calls.sends, c.sends);
    EXPECT_EQ(boxes_.count(), 0u);
  }
}

TEST_F(CurrentTestSettings, Issue61_LevelWithRxOffsetGivesTheIdleBandItsReadingBack) {
  // -20 shows as "-2.0", the first argument in tenths.
  ASSERT_EQ(SetHiBandRfOffset(-20, -30), 0);  // the idle band's cable, as set before
  CurrentTestSettingsPage page;
  EXPECT_EQ(page.values.hi_tx, "-2.0");
  page.values.gen_level = "-70.0";
  page.values.lo_rx = "1.5";
  RecordedSends calls;
  ASSERT_TRUE(page.Validate(host_));
  page.Apply(host_);
  // Changing the level or a low-band offset sends a zero offset first, then the level and the low
  // band ("1.5" becomes 15). The idle high band is then sent its stored -20,-30 unchanged, which
  // the read-back below confirms.
  EXPECT_EQ(calls.sends, (Strings{"SetRfOffset(0,0)", "SetRfgenLevel(-700)",
                                  "SetLoBandRfOffset(0,15)", "SetHiBandRfOffset(-20,-30)"}));
  int input = 0, output = 0;
  GetHiBandRfOffset(&input, &output);
  EXPECT_EQ(input, -20);
  EXPECT_EQ(output, -30);
}

TEST_F(CurrentTestSettings, EachRefusalIsOneBoxAndTheRestIsStillSent) {
  CurrentTestSettingsPage page;
  page.values.auth = 0;
  page.values.timing = "5";
  page.values.min_rx = "-100.0";
  // Registers itself when constructed and unregisters when destroyed, so its scope bounds the
  // interception. It records every call and fails two of them with 1.
  struct Failing final : TestSetCallObserver {
    Failing() { SetTestSetCallObserver(this); }
    ~Failing() override { SetTestSetCallObserver(nullptr); }
    std::optional<int> BeforeCall(std::string_view name, std::string_view) override {
      names.emplace_back(name);
      if (name == "SetAuthentCheck" || name == "SetMinLevelForAccess") return 1;
      return std::nullopt;
    }
    Strings names;
  } failing;
  page.Apply(host_);
  // SetMsTiming still follows the failed SetAuthentCheck, so one refusal does not stop the
  // remaining sends.
  EXPECT_EQ(failing.names, (Strings{"SetAuthentCheck", "SetMsTiming", "SetMinLevelForAccess"}));
  const Strings texts = BoxTexts();
  ASSERT_EQ(texts.size(), 2u);
  // Each refusal gives its own box: the setting's error text followed by " - ".
  EXPECT_EQ(texts[0].find(LoadStr(kStrAuthentCheckError) + " - "), 0u) << texts[0];
  EXPECT_EQ(texts[1].find(LoadStr(kStrMinLevelForAccessError) + " - "), 0u) << texts[1];
}

}  // namespace
}  // namespace kestrova

namespace kestrova {
namespace {

// The page's window while the operator picks another Mobile Type.
struct TypeListHost : SettingsPageHost {
  TestSettingsValues* values = nullptr;
  int picked = 0;
  int writes = 0;
  bool ReadControls() override {
    values->system_type = picked;
    return true;
  }
  void WriteControls() override { ++writes; }
};

TEST_F(TestSettingsPage, ATypeChangeAsksFirstAndTakesTheChangeTable) {
  // Stored type 0 with channels 70 and 100, so going back to type 0 can be told apart from the
  // type-3 row.
  cfg::SystemType = 0;
  cfg::BCCH = 70;
  cfg::TCH = 100;
  InitialTestSettingsPage page;
  page.values.timeslot = "4";
  TypeListHost host;
  host.values = &page.values;

  host.picked = 3;
  // Queues the reply for the next box, so this answer is used by the warning raised in
  // SystemTypeChanged.
  boxes_.Answer({kIdNo});
  const TestSettingsValues before = page.values;
  EXPECT_FALSE(page.SystemTypeChanged(host));
  // No restores the type that ReadControls had already changed, so the whole set of values equals
  // the copy.
  EXPECT_EQ(page.values, before) << "No leaves every field, the type included";
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, LoadStr(27426));
  EXPECT_EQ(boxes_.last().caption, "Warning");

  boxes_.Answer({kIdYes});
  // Yes takes the type-3 row: channels 62 and 1, power 9, RACH 0. The timeslot is not in the row
  // and keeps "4".
  EXPECT_TRUE(page.SystemTypeChanged(host));
  EXPECT_EQ(page.values.system_type, 3);
  EXPECT_EQ(page.values.bcch, "62");
  EXPECT_EQ(page.values.tch, "1");
  EXPECT_EQ(page.values.ms_power, "9");
  EXPECT_EQ(page.values.rach_power, "0") << "the dual-band RACH level";
  EXPECT_EQ(page.values.timeslot, "4");

  // Returning to the stored type brings back the stored channels and RACH power rather than a
  // table row.
  host.picked = 0;
  boxes_.Answer({kIdYes});
  EXPECT_TRUE(page.SystemTypeChanged(host));
  EXPECT_EQ(page.values.bcch, "70") << "back to the stored type: the stored channels";
  EXPECT_EQ(page.values.tch, "100");
  EXPECT_EQ(page.values.rach_power, "2");

  boxes_.Clear();
  // The picked type now equals the current one, so no question is asked and false is returned.
  EXPECT_FALSE(page.SystemTypeChanged(host)) << "the same type asks nothing";
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(CurrentTestSettings, ATypeChangeShowsWhatTheTestSetHoldsForIt) {
  CurrentTestSettingsPage page;
  // Reads what the simulated set holds for type 1, so the page's new texts can be compared with
  // it.
  int bcch = 0, tch = 0;
  GetBcchArfcn(1, &bcch);
  GetTchArfcn(1, &tch);
  TypeListHost host;
  host.values = &page.values;
  host.picked = 1;
  boxes_.Answer({kIdYes});
  EXPECT_TRUE(page.SystemTypeChanged(host));
  EXPECT_EQ(page.values.bcch, std::to_string(bcch));
  EXPECT_EQ(page.values.tch, std::to_string(tch));
  // The changed values are written back to the window once.
  EXPECT_EQ(host.writes, 1);
}

TEST_F(TestSettingsPage, ListsAndOffsetEditsFollowTheSystemType) {
  struct Case {
    int system_type;
    int tester_type;
    Strings tch, ms_power, rach_power;
    bool low, high;
  };
  // TCH and power lists per type follow the bands in use. The dual-band types 3, 4 and 6 join both
  // bands' channels. Tester 1 has no RACH list.
  const Case kCases[] = {
      {0, 0, {"1", "63", "124"}, {"2", "5", "10", "15", "19"}, {"2", "3", "5", "7"}, true, false},
      {1, 0, {"512", "699", "885"}, {"0", "5", "10", "15"}, {"0", "2", "3", "5", "7"}, false,
       true},
      {2, 0, {"512", "661", "810"}, {"0", "5", "10", "15"}, {"0", "2", "3", "5", "7"}, false,
       true},
      {3, 0, {"1", "63", "124", "512", "699", "885"}, {"0", "5", "10", "15", "19"},
       {"0", "2", "3", "5", "7"}, true, true},
      {4, 0, {"1", "63", "124", "512", "661", "810"}, {"0", "5", "10", "15", "19"},
       {"0", "2", "3", "5", "7"}, true, true},
      {5, 0, {"128", "190", "251"}, {"2", "5", "10", "15", "19"}, {"2", "3", "5", "7"}, true,
       false},
      {6, 0, {"128", "190", "251", "512", "661", "810"}, {"0", "5", "10", "15", "19"},
       {"0", "2", "3", "5", "7"}, true, true},
      {6, 1, {"128", "190", "251", "512", "661", "810"}, {"0", "5", "10", "15", "19"}, {}, true,
       true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.system_type << " tester " << c.tester_type);
    SetTester(c.tester_type);
    const TestSettingsLists lists = ListsFor(c.system_type);
    EXPECT_EQ(lists.tch, c.tch);
    EXPECT_EQ(lists.ms_power, c.ms_power);
    EXPECT_EQ(lists.rach_power, c.rach_power);
    // The timing and level lists are the same for every type and tester.
    EXPECT_EQ(lists.timing, (Strings{"0", "63"}));
    EXPECT_EQ(lists.gen_level, (Strings{"-45", "-80", "-100", "-102", "-104", "-120"}));
    EXPECT_EQ(lists.low_band, c.low);
    EXPECT_EQ(lists.high_band, c.high);
  }
}

// Records every test-set call by name, the reads included.
struct RecordedCalls final : TestSetCallObserver {
  RecordedCalls() { SetTestSetCallObserver(this); }
  ~RecordedCalls() override { SetTestSetCallObserver(nullptr); }
  std::optional<int> BeforeCall(std::string_view name, std::string_view) override {
    names.emplace_back(name);
    return std::nullopt;
  }
  Strings names;
};

TEST_F(CurrentTestSettings, RefillRepairsTextsThatDoNotSuitTheSystemType) {
  // Read before any observer exists, so these reads do not appear in the calls recorded below.
  int tch1800 = 0, power1800 = 0, rach1800 = 0;
  GetTchArfcn(1, &tch1800);
  GetMsPower(1, &power1800);
  GetMsRachPower(1, &rach1800);
  struct Case {
    const char* why;
    const char* tch;
    const char* ms_power;
    const char* rach_power;
    bool run_active;
    TestSettingsValues want;  // tch, ms_power and rach_power are compared
    Strings boxes;
    Strings calls;
  };
  // Only the three compared fields are set; the rest keep their defaults.
  auto want = [](std::string tch, std::string pl, std::string rach) {
    TestSettingsValues v;
    v.tch = std::move(tch);
    v.ms_power = std::move(pl);
    v.rach_power = std::move(rach);
    return v;
  };
  const std::string t = std::to_string(tch1800), p = std::to_string(power1800),
                    r = std::to_string(rach1800);
  // For type 1, texts from the list are kept with no reads. Another band's channel "1" and power
  // "19" are replaced by the set's type-1 values, while RACH "7" stays. An unreadable channel
  // gives a box and then a read. During a run the band row 512, 5, 0 is used with no reads, and
  // junk RACH power gives a box.
  const Case kCases[] = {
      {"texts that suit stay", "699", "10", "0", false, want("699", "10", "0"), {}, {}},
      {"another band's channel and level, no box", "1", "19", "7", false, want(t, p, "7"), {},
       {"GetTchArfcn", "GetMsPower"}},
      {"an unreadable channel: the box, then the library's", "abc", "5", "5", false,
       want(t, "5", "5"), {LoadStr(kMsgInvalidArfcn) + ":- abc"}, {"GetTchArfcn"}},
      {"during a run the band row, not the library", "1", "19", "junk", true,
       want("512", "5", "0"), {LoadStr(kMsgInvalidMsPower) + ":- junk"}, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    InitialTestSettingsPage page;
    page.SetRunActive(c.run_active);
    page.values.system_type = 1;
    page.values.tch = c.tch;
    page.values.ms_power = c.ms_power;
    page.values.rach_power = c.rach_power;
    RecordedCalls calls;
    // Refilling may rewrite the texts in place and returns the lists for the page's type.
    const TestSettingsLists lists = page.RefillLists();
    EXPECT_EQ(page.values.tch, c.want.tch);
    EXPECT_EQ(page.values.ms_power, c.want.ms_power);
    EXPECT_EQ(page.values.rach_power, c.want.rach_power);
    EXPECT_EQ(BoxTexts(), c.boxes);
    EXPECT_EQ(calls.names, c.calls);
    EXPECT_TRUE(lists.high_band);
  }
}

TEST_F(CurrentTestSettings, Issue61_RefillKeepsAPowerWord) {
  cfg::SystemType = 0;
  // Stored power words must survive a refill: no box and no replacement read from the set.
  cfg::PL = kMsPowerHighest;
  cfg::RACHPL = kMsPowerMiddle;
  InitialTestSettingsPage page;
  RecordedCalls calls;
  (void)page.RefillLists();
  EXPECT_EQ(page.values.ms_power, "Highest");
  EXPECT_EQ(page.values.rach_power, "Middle");
  EXPECT_EQ(boxes_.count(), 0u) << "no Invalid MS Power box";
  EXPECT_TRUE(calls.names.empty()) << "the operator's choice is not replaced";
}

}  // namespace
}  // namespace kestrova

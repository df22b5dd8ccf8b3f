// The Mobile Parameters page of the settings sheets without its window: the
// words as hexadecimal texts, the IMSI laid out and stored as digits, the
// checks, and the Current twin's sends and the program's own two values.
#include "authoring/settings/mobile_page_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/default_test_settings.h"
#include "cdlib.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "authoring/tests/settings_page_fakes.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;



// Drives the Mobile Parameters page model through a FakeHost and a MessageBoxRecorder instead of a
// window. The fixture loads the settings table's defaults before and after each test, so every
// page starts from the stored defaults and no cfg value a test writes reaches the next test. The
// Current rows also write the program's own IMSI layout and SMS text, so the destructor puts those
// two back by hand. The Initial tests check what is shown, the order of Validate's refusals and
// what Apply stores. CurrentMobile opens the simulated test set and compares the commands Apply
// sends.
class MobilePage : public ::testing::Test {
 protected:
  MobilePage() { ApplyTableDefaults(TestSettingsTable()); }
  ~MobilePage() override {
    ApplyTableDefaults(TestSettingsTable());
    cfg::CurrentImsiMNC3 = 0;
    cfg::CurrentSmsText = cfg::DefaultSMS;
  }

  MessageBoxRecorder boxes_;
  FakeHost host_;
};

TEST_F(MobilePage, BuiltInWordsAreTheStoredDefaults) {
  const MobilePageValues d = DefaultMobilePage();
  InitialMobilePage page;  // from the table's defaults
  EXPECT_EQ(page.values, d);
  EXPECT_EQ(d.challenge[0], "1234567");
  EXPECT_EQ(d.challenge[1], "89abcdef");
  // The IMSI is shown in three dash-separated groups, with a two-digit middle group while the
  // layout box is clear.
  EXPECT_EQ(d.imsi, "001-01-0123456789");
  EXPECT_EQ(d.sms_text, "SMS Test Message");
}

TEST_F(MobilePage, InitialStoresWordsAndTheImsiAsDigits) {
  InitialMobilePage page;
  page.values.challenge[2] = "ffffffff";
  page.values.response = "0";
  page.values.imsi = "001-01-0123456789";
  page.values.sms_text = "Hello";
  page.values.use_efr = 1;
  ASSERT_TRUE(page.Validate(host_));
  page.Apply(host_);
  // "ffffffff" is stored as the signed 32-bit pattern, so it reads back as -1.
  EXPECT_EQ(cfg::Auth3, -1);
  EXPECT_EQ(cfg::AuthResponse, 0);
  // Apply drops the dashes and stores only the 15 digits.
  EXPECT_EQ(cfg::IMSIdefault, "001010123456789");
  EXPECT_EQ(cfg::DefaultSMS, "Hello");
  EXPECT_EQ(cfg::UseEFRCodec, 1);
}

TEST_F(MobilePage, WordsAreCheckedInOrder) {
  struct Case {
    const char* why;
    std::function<void(MobilePageValues&)> edit;
    int message;
  };
  // Each row edits a fresh page. A non-zero message is the one box Validate must raise, and the
  // box text must start with that message.
  const Case kCases[] = {
      {"eight digits of any value", [](MobilePageValues& v) { v.challenge[3] = "FFFFFFFF"; }, 0},
      {"nine digits", [](MobilePageValues& v) { v.challenge[0] = "123456789"; },
       kMsgInvalidAuthChallenge},
      {"empty word", [](MobilePageValues& v) { v.challenge[2] = ""; }, kMsgInvalidAuthChallenge},
      {"challenge before response",
       [](MobilePageValues& v) {
         // Both fields are bad here and the challenge box wins, which shows that challenges are
         // checked before the response.
         v.response = "";
         v.challenge[3] = "xyz";
       },
       kMsgInvalidAuthChallenge},
      {"empty response", [](MobilePageValues& v) { v.response = ""; }, kMsgInvalidAuthResponse},
      {"IMSI and SMS not checked",
       [](MobilePageValues& v) {
         // Validate does not check the IMSI or the SMS text, so non-digits and an empty message
         // both pass.
         v.imsi = "abc";
         v.sms_text = "";
       },
       0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    InitialMobilePage page;
    c.edit(page.values);
    EXPECT_EQ(page.Validate(host_), c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      // Only the start of the text is compared, so text after the message is allowed.
      EXPECT_EQ(boxes_.last().text.find(LoadStr(c.message)), 0u) << boxes_.last().text;
    }
  }
}

TEST_F(MobilePage, TogglingTheLayoutBoxLaysTheImsiOutAgain) {
  InitialMobilePage page;
  page.SetCreated();
  FakeHost host;
  int box = 1;
  // Each click reads the controls first, and this read sets the layout box from box as a user's
  // tick would.
  host.read = [&] { page.values.imsi_mnc3 = box; };
  page.ImsiMnc3Clicked(host);
  // With the box ticked, the same 15 digits regroup as 3-3-9. Clearing the box goes back to
  // 3-2-10.
  EXPECT_EQ(page.values.imsi, "001-010-123456789");
  box = 0;
  page.ImsiMnc3Clicked(host);
  EXPECT_EQ(page.values.imsi, "001-01-0123456789");
  // Each click writes the controls once, which puts the new layout back into the edit.
  EXPECT_EQ(host.writes, 2);
}

class CurrentMobile : public MobilePage {
 protected:
  CurrentMobile() { EXPECT_EQ(OpenTestSet(0, 1), 1); }
  testing::SimulatedTestSet sim_;
};

TEST_F(CurrentMobile, SendsOnlyTheChangedValuesAndSetsTheProgramsOwnTwoAlways) {
  struct Case {
    const char* why;
    std::function<void(MobilePageValues&)> edit;
    Strings sends;
  };
  // Challenge words are sent as decimal. Changing word 1 to "1" sends all four words, with word 0
  // "1234567" going out as 0x1234567 = 19088743. In the last row, response "abc" becomes 2748 and
  // word 1's default "89abcdef" becomes 2309737967.
  const Case kCases[] = {
      {"no changes", [](MobilePageValues&) {}, {}},
      {"one word sends all four",
       [](MobilePageValues& v) { v.challenge[1] = "1"; },
       {"SetAuthentChallenge(19088743,1,4275878552,1985229328)"}},
      {"the same digits with other dashes are sent again",
       [](MobilePageValues& v) { v.imsi = "00101-0123456789"; },
       {"SetImsi(\"001010123456789\")"}},
      {"the layout box alone sends nothing",
       [](MobilePageValues& v) { v.imsi_mnc3 = 1; }, {}},
      {"everything, in the page's send order",
       [](MobilePageValues& v) {
         // The edit order does not matter: the sends follow the page's own order of challenge,
         // response, EFR codec and IMSI.
         v.imsi = "234-15-1234567890";
         v.use_efr = 1;
         v.response = "abc";
         v.challenge[0] = "0";
       },
       {"SetAuthentChallenge(0,2309737967,4275878552,1985229328)", "SetAuthentResponse(2748)",
        "SetEnableEFRCodec(1)", "SetImsi(\"234151234567890\")"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(OpenTestSet(1, 1), 1);  // the stored settings again, as each row expects
    cfg::CurrentImsiMNC3 = 0;
    // This is set before the page loads, so the page must show it rather than the stored default
    // SMS.
    cfg::CurrentSmsText = "before";
    CurrentMobilePage page;
    EXPECT_EQ(page.values.imsi, "001-01-0123456789");
    EXPECT_EQ(page.values.sms_text, "before");
    c.edit(page.values);
    // Recording starts after the page has loaded, so only what Validate and Apply send is
    // compared.
    RecordedSends calls;
    ASSERT_TRUE(page.Validate(host_));
    // A step that changes the SMS text while the sheet is open is overwritten, because Apply
    // writes the page's text back even when the text is unchanged.
    cfg::CurrentSmsText = "changed by a step meanwhile";
    page.Apply(host_);
    EXPECT_EQ(calls.sends, c.sends);
    EXPECT_EQ(cfg::CurrentSmsText, "before") << "set again at every OK";
    // The layout box's value goes to the program's own state even in rows where no IMSI is sent.
    EXPECT_EQ(cfg::CurrentImsiMNC3, page.values.imsi_mnc3);
    EXPECT_EQ(boxes_.count(), 0u);
  }
}

}  // namespace
}  // namespace kestrova

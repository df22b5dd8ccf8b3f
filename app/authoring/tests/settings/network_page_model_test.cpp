// The Network Settings page of the settings sheets without its window: the
// codes laid out with their zeros, the MNC re-laid when the broadcast box
// is toggled, the checks in order, what is stored, and the Current twin's
// sends to the simulated test set.
#include "authoring/settings/network_page_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/validators.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/testkit/sim_test_set.h"
#include "core/connection/testset_session.h"
#include "authoring/tests/settings_page_fakes.h"

namespace kestrova {
namespace {

using Strings = std::vector<std::string>;



// Runs the Network Settings page model with a FakeHost and a recorded message box instead of a
// window. The fixture reloads the settings table and clears the tester-type source around each
// test, so rows that install a source or write cfg codes start fresh. The Initial tests cover how
// codes are padded for display and parsed back into numbers, which check refuses first when
// several fields are bad, and how toggling the broadcast box re-pads the MNC. CurrentNetwork opens
// the simulated test set and compares the commands Apply sends.
class NetworkPage : public ::testing::Test {
 protected:
  NetworkPage() {
    ApplyTableDefaults(TestSettingsTable());
    SetTesterTypeSource(nullptr);
  }
  ~NetworkPage() override {
    ApplyTableDefaults(TestSettingsTable());
    SetTesterTypeSource(nullptr);
  }

  MessageBoxRecorder boxes_;
  FakeHost host_;
};

TEST_F(NetworkPage, CodesShowWithTheirZerosAndStoreAsNumbers) {
  cfg::MCC = 44;
  cfg::MNC = 7;
  cfg::LAC = 321;
  cfg::TCHtrain = 3;
  {
    InitialNetworkPage page;
    // Codes are zero-padded to fixed widths: the MCC to 3 digits, the MNC to 2 and the LAC to 5.
    // So 44, 7 and 321 show as "044", "07" and "00321".
    EXPECT_EQ(page.values, (NetworkPageValues{"044", "07", 0, "00321", "1", "1", 3}));
  }
  cfg::BcastMNC3 = 1;
  InitialNetworkPage page;
  // With the broadcast 3-digit box set, the same MNC 7 is padded to three digits.
  EXPECT_EQ(page.values.mnc, "007");
  page.values.mnc = "123";
  page.values.lac = "65535";
  page.values.bcc = "6";
  ASSERT_TRUE(page.Validate(host_));
  page.Apply(host_);
  // The padded texts are parsed back into numbers, and the fields that were not edited keep their
  // stored values.
  EXPECT_EQ(cfg::MNC, 123);
  EXPECT_EQ(cfg::LAC, 65535);
  EXPECT_EQ(cfg::BCC, 6);
  EXPECT_EQ(cfg::MCC, 44);
  EXPECT_EQ(cfg::BcastMNC3, 1);
  EXPECT_EQ(DefaultNetworkPage(), (NetworkPageValues{"001", "01", 0, "00001", "1", "1", 5}));
}

TEST_F(NetworkPage, ChecksRefuseInOrderAndTheFirstWins) {
  struct Case {
    const char* why;
    int tester_type;
    std::function<void(NetworkPageValues&)> edit;
    int message;  // 0: passes
  };
  // Each row installs its tester type and edits a fresh page. It then expects either no box or
  // exactly one box whose text starts with the row's message.
  const Case kCases[] = {
      {"defaults pass", 0, [](NetworkPageValues&) {}, 0},
      {"3-digit MNC on the test head", 0,
       [](NetworkPageValues& v) {
         // Three MNC digits pass on tester type 0, but the same edit is refused on type 1.
         v.broadcast_mnc3 = 1;
         v.mnc = "123";
       },
       0},
      {"3-digit MNC on the text-command set", 1,
       [](NetworkPageValues& v) {
         v.broadcast_mnc3 = 1;
         v.mnc = "123";
       },
       kMsgInvalidMnc},
      {"2-digit MNC 100", 0, [](NetworkPageValues& v) { v.mnc = "100"; }, kMsgInvalidMnc},
      {"BCC before LAC", 0,
       [](NetworkPageValues& v) {
         // BCC 8 and LAC 65536 are both out of range. The BCC message shows, so BCC is checked
         // before LAC.
         v.lac = "65536";
         v.bcc = "8";
       },
       kMsgInvalidBcc},
      {"LAC before MCC", 0,
       [](NetworkPageValues& v) {
         v.mcc = "x";
         v.lac = "65536";
       },
       kMsgInvalidLac},
      {"MCC before MNC", 0,
       [](NetworkPageValues& v) {
         v.mnc = "";
         v.mcc = "1000";
       },
       kMsgInvalidMcc},
      {"NCC before TSC", 0,
       [](NetworkPageValues& v) {
         // NCC 9 wins over TSC 8 here. The next row shows that TSC 8 is refused on its own.
         v.tch_tsc = 8;
         v.ncc = "9";
       },
       kMsgInvalidNcc},
      {"TSC 8", 0, [](NetworkPageValues& v) { v.tch_tsc = 8; }, kMsgInvalidTchTsc},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    // A lambda without captures can only read a static, so the row's type is copied into s_type
    // before the source is installed.
    static int s_type;
    s_type = c.tester_type;
    SetTesterTypeSource([] { return s_type; });
    InitialNetworkPage page;
    c.edit(page.values);
    EXPECT_EQ(page.Validate(host_), c.message == 0);
    if (c.message == 0) {
      EXPECT_EQ(boxes_.count(), 0u);
    } else {
      ASSERT_EQ(boxes_.count(), 1u);
      EXPECT_EQ(boxes_.last().text.find(LoadStr(c.message)), 0u) << boxes_.last().text;
    }
  }
}

TEST_F(NetworkPage, TogglingTheBroadcastBoxLaysTheMncOutAgain) {
  struct Case {
    const char* mnc;
    int box_now;
    const char* shown;
    bool box;  // the MNC box was shown
  };
  // In each row, the read sets the MNC text and the box's new state. Ticking the box pads a
  // 2-digit MNC to 3 digits, and clearing it strips one zero. A 3-digit value with the box
  // cleared, an empty MNC, or "7x" raises the invalid-MNC box, and "7x" is still shown as "007".
  const Case kCases[] = {
      {"01", 1, "001", false}, {"001", 0, "01", false}, {"123", 0, "123", true},
      {"", 1, "", true},       {"7x", 1, "007", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.mnc);
    boxes_.Clear();
    InitialNetworkPage page;
    page.SetCreated();
    FakeHost host;
    host.read = [&] {
      page.values.mnc = c.mnc;
      page.values.broadcast_mnc3 = c.box_now;
    };
    page.BroadcastMnc3Clicked(host);
    EXPECT_EQ(page.values.mnc, c.shown);
    // Each click writes the controls once, including clicks that raise a box.
    EXPECT_EQ(host.writes, 1);
    EXPECT_EQ(boxes_.count(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes_.last().text.find(LoadStr(kMsgInvalidMnc)), 0u);
    }
  }
}

class CurrentNetwork : public NetworkPage {
 protected:
  CurrentNetwork() { EXPECT_EQ(OpenTestSet(0, 1), 1); }
  testing::SimulatedTestSet sim_;
};

TEST_F(CurrentNetwork, SendsOnlyTheChangedValuesInOrder) {
  struct Case {
    const char* why;
    std::function<void(NetworkPageValues&)> edit;
    Strings sends;
  };
  // Each row lists the exact commands in order. Codes are compared as numbers, not as texts.
  const Case kCases[] = {
      {"no changes", [](NetworkPageValues&) {}, {}},
      {"the box alone sends the unchanged MNC after it",
       [](NetworkPageValues& v) {
         // MNC 1 has not changed, yet it is sent right after the box's command.
         v.broadcast_mnc3 = 1;
         v.mnc = "001";
       },
       {"SetBroadcastMNC3(1)", "SetMnc(1)"}},
      {"a code typed with other zeros is no change", [](NetworkPageValues& v) { v.lac = "1"; },
       {}},
      {"everything, in the page's send order",
       [](NetworkPageValues& v) {
         // All six codes change, and the sends follow the page's fixed order: BCC, LAC, MCC, MNC,
         // NCC, TSC.
         v = NetworkPageValues{"234", "15", 0, "00099", "3", "4", 6};
       },
       {"SetBcc(4)", "SetLac(99)", "SetMcc(234)", "SetMnc(15)", "SetNcc(3)", "SetTchTsc(6)"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(OpenTestSet(1, 1), 1);  // the stored settings again, as each row expects
    CurrentNetworkPage page;
    // The Current page loads from the set's stored settings, which equal the page defaults here.
    EXPECT_EQ(page.values, DefaultNetworkPage());
    c.edit(page.values);
    // Only the commands sent from here on are compared.
    RecordedSends calls;
    ASSERT_TRUE(page.Validate(host_));
    page.Apply(host_);
    EXPECT_EQ(calls.sends, c.sends);
    EXPECT_EQ(boxes_.count(), 0u);
  }
}

}  // namespace
}  // namespace kestrova

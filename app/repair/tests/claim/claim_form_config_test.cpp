// The templates offered for a Forms list and rewriting the list.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/bridge/message_box_recorder.h"
#include "ktest/temp_dir.h"
#include "repair/claim/claim_form_config.h"

namespace kestrova {
namespace {

class FormsConfig : public ::testing::Test {
 protected:
  FormsConfig() {
    dir_.Write("claim.wcf", "<head><title name=\"Claim\"></head><body>x</body>");
    dir_.Write("Notitle.wcf", "<body>y</body>");
    dir_.Write("readme.txt", "not a template");
    list_ = dir_.Write("Forms", "CLAIM.WCF\r\n");
  }
  ktest::TempDir dir_;
  std::string list_;
  MessageBoxRecorder boxes_;
};

TEST_F(FormsConfig, TemplatesWithTitlesAndWhatTheListNames) {
  std::vector<FormChoice> choices = ListFormChoices(list_);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].line, "Claim (claim.wcf)");
  EXPECT_TRUE(choices[0].listed) << "CLAIM.WCF names claim.wcf";
  EXPECT_EQ(choices[1].line, " (Notitle.wcf)");
  EXPECT_FALSE(choices[1].listed);
  EXPECT_EQ(FormFileOfLine(choices[1].line), "Notitle.wcf");
  EXPECT_EQ(FormFileOfLine("A (b) title (c.wcf)"), "c.wcf");
  EXPECT_TRUE(ListFormChoices(dir_.path() + "/missing/Forms").empty());
}

TEST_F(FormsConfig, ConfirmingWritesTheListOrStays) {
  struct Case {
    const char* why;
    std::vector<bool> selected;
    std::vector<int> answers;
    bool closes;
    std::string written;  // the list afterwards
    std::string box;
  };
  const Case kCases[] = {
      {"one selected", {false, true}, {}, true, "Notitle.wcf\r\n", ""},
      {"both selected", {true, true}, {}, true, "claim.wcf\r\nNotitle.wcf\r\n", ""},
      {"none selected, No", {false, false}, {kIdNo}, false, "CLAIM.WCF\r\n",
       "No forms have been selected. Are you sure ?"},
      {"none selected, Yes empties the list", {false, false}, {kIdYes}, true, "",
       "No forms have been selected. Are you sure ?"},
  };
  const std::vector<FormChoice> choices = ListFormChoices(list_);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    dir_.Write("Forms", "CLAIM.WCF\r\n");
    boxes_.Clear();
    for (int answer : c.answers) boxes_.Answer({answer});
    EXPECT_EQ(ConfirmFormSelection(choices, c.selected, list_), c.closes);
    EXPECT_EQ(ktest::ReadFile(list_), c.written);
    EXPECT_EQ(boxes_.count() ? boxes_.last().text : "", c.box);
    if (!c.box.empty()) {
      EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbDefButton2);
    }
  }
}

TEST_F(FormsConfig, EmptyDirectoryWritesAnEmptyListWithoutAsking) {
  ktest::TempDir empty;
  std::string list = empty.Write("Forms", "old.wcf\r\n");
  EXPECT_TRUE(ListFormChoices(list).empty());
  EXPECT_TRUE(ConfirmFormSelection({}, {}, list));
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(ktest::ReadFile(list), "");
}

TEST_F(FormsConfig, UnwritableListIsReported) {
  std::string list = dir_.path() + "/no such dir/Forms";
  EXPECT_FALSE(ConfirmFormSelection(ListFormChoices(list_), {true, false}, list));
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Failed to open " + list + " for Write");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
}

TEST(FormsListRows, SharedPaths) {
  std::vector<FormsListRow> rows = {{"350000", "/s/A/Forms"}, {"Nokter", "/s/A/Forms"},
                                    {"Other", "/s/B/Forms"}};
  EXPECT_TRUE(SharesFormsList(rows, 0));
  EXPECT_TRUE(SharesFormsList(rows, 1));
  EXPECT_FALSE(SharesFormsList(rows, 2));
}

}  // namespace
}  // namespace kestrova

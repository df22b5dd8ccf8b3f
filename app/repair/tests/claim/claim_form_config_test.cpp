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
  // The list spells the titled template as CLAIM.WCF, so every test built on this fixture checks
  // that a list entry matches a template file name without regard to case.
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
  // One choice comes from each .wcf file and readme.txt is skipped; a line reads "title (file)",
  // and a template without a title element gives an empty title, hence " (Notitle.wcf)".
  std::vector<FormChoice> choices = ListFormChoices(list_);
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].line, "Claim (claim.wcf)");
  EXPECT_TRUE(choices[0].listed) << "CLAIM.WCF names claim.wcf";
  EXPECT_EQ(choices[1].line, " (Notitle.wcf)");
  EXPECT_FALSE(choices[1].listed);
  EXPECT_EQ(FormFileOfLine(choices[1].line), "Notitle.wcf");
  // The file is taken from the last parenthesised part, so a title that holds its own parentheses
  // still yields c.wcf.
  EXPECT_EQ(FormFileOfLine("A (b) title (c.wcf)"), "c.wcf");
  // A list in a directory that does not exist gives no choices rather than an error.
  EXPECT_TRUE(ListFormChoices(dir_.path() + "/missing/Forms").empty());
}

TEST_F(FormsConfig, ConfirmingWritesTheListOrStays) {
  // answers are queued for the boxes the call may show, closes is what ConfirmFormSelection
  // returns, and box is the text of the last box shown or "" when none was.
  struct Case {
    const char* why;
    std::vector<bool> selected;
    std::vector<int> answers;
    bool closes;
    std::string written;  // the list afterwards
    std::string box;
  };
  // A selected form is written under its template's own file name, so CLAIM.WCF comes back as
  // claim.wcf; with nothing selected a Yes/No box asks first, No leaves the list as it was and
  // returns false, and Yes writes an empty list.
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
    // Each case rewrites the list because the one before may have emptied it; the choices read
    // once above stay valid since the templates never change.
    dir_.Write("Forms", "CLAIM.WCF\r\n");
    boxes_.Clear();
    // Answers must be queued before the call, because the box is answered from the queue while
    // ConfirmFormSelection runs.
    for (int answer : c.answers) boxes_.Answer({answer});
    EXPECT_EQ(ConfirmFormSelection(choices, c.selected, list_), c.closes);
    EXPECT_EQ(ktest::ReadFile(list_), c.written);
    // The count check keeps last() from being read on a recorder that holds no box.
    EXPECT_EQ(boxes_.count() ? boxes_.last().text : "", c.box);
    if (!c.box.empty()) {
      // kMbDefButton2 makes No the default, so a bare Enter keeps the list.
      EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbDefButton2);
    }
  }
}

TEST_F(FormsConfig, EmptyDirectoryWritesAnEmptyListWithoutAsking) {
  ktest::TempDir empty;
  std::string list = empty.Write("Forms", "\r\n");
  EXPECT_TRUE(ListFormChoices(list).empty());
  // With no templates there is nothing to select, so an empty selection asks nothing and the blank
  // line "\r\n" is rewritten as an empty file.
  EXPECT_TRUE(ConfirmFormSelection({}, {}, list));
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(ktest::ReadFile(list), "");
}

// ux-4: the bundled General/Forms names ../AllUnits/WarrantyClaimFile.wcf.
// Select Forms listed only the templates beside the list, so it opened
// empty and OK wrote the list empty: the set's units lost their claim form.
// Every form the list names is listed, selected, and written back as the
// list named it until the operator deselects it.
TEST_F(FormsConfig, UX4_AFormTheListNamesElsewhereIsListedAndKept) {
  ktest::TempDir root;
  // The list and claim.wcf sit in Set, while Other.wcf is reached from the list only through
  // ../AllUnits, outside the list's directory.
  std::filesystem::create_directories(root.Join("AllUnits"));
  std::filesystem::create_directories(root.Join("Set"));
  root.Write("AllUnits/Other.wcf", "<head><title name=\"Other\"></head><body>x</body>");
  root.Write("Set/claim.wcf", "<head><title name=\"Claim\"></head><body>x</body>");
  struct Case {
    const char* why;
    std::string list;
    std::vector<std::string> lines;  // every line is selected but "Claim (claim.wcf)"
    std::vector<bool> selected;
    std::string written;  // by OK with the lines as they opened
  };
  // Entries the list names are kept as written, backslashes included, and a missing template shows
  // with an empty title; in the last case the directory's own template comes first, then the
  // remaining entries in list order, with the blank line dropped and SUB/X.WCF dropped as a
  // case-blind repeat of sub/x.wcf.
  const Case kCases[] = {
      {"a form in another directory",
       "../AllUnits/Other.wcf\r\n",
       {"Claim (claim.wcf)", "Other (../AllUnits/Other.wcf)"},
       {false, true},
       "../AllUnits/Other.wcf\r\n"},
      {"written with backslashes",
       "..\\AllUnits\\Other.wcf\r\n",
       {"Claim (claim.wcf)", "Other (..\\AllUnits\\Other.wcf)"},
       {false, true},
       "..\\AllUnits\\Other.wcf\r\n"},
      {"a template that is missing", "gone.wcf\r\n", {"Claim (claim.wcf)", " (gone.wcf)"},
       {false, true}, "gone.wcf\r\n"},
      {"beside the directory's own, in the list's order, each once",
       "sub/x.wcf\r\nCLAIM.WCF\r\n\r\n../AllUnits/Other.wcf\r\nSUB/X.WCF\r\n",
       {"Claim (claim.wcf)", " (sub/x.wcf)", "Other (../AllUnits/Other.wcf)"},
       {true, true, true},
       "claim.wcf\r\nsub/x.wcf\r\n../AllUnits/Other.wcf\r\n"},
  };
  // The selection used here is each choice's listed flag, so OK with the dialog as it opened must
  // write the same entries back and show no box.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string list = root.Write("Set/Forms", c.list);
    const std::vector<FormChoice> choices = ListFormChoices(list);
    std::vector<std::string> lines;
    std::vector<bool> selected;
    for (const FormChoice& choice : choices) {
      lines.push_back(choice.line);
      selected.push_back(choice.listed);
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(selected, c.selected);
    EXPECT_TRUE(ConfirmFormSelection(choices, selected, list));
    EXPECT_EQ(ktest::ReadFile(list), c.written);
    EXPECT_EQ(boxes_.count(), 0u);
  }

  // Deselected, it goes: with nothing selected, after 27456.
  const std::string list = root.Write("Set/Forms", "../AllUnits/Other.wcf\r\n");
  const std::vector<FormChoice> choices = ListFormChoices(list);
  // Only the deselected entry from outside the directory is dropped; the selected claim.wcf is
  // written back.
  EXPECT_TRUE(ConfirmFormSelection(choices, {true, false}, list));
  EXPECT_EQ(ktest::ReadFile(list), "claim.wcf\r\n");
  root.Write("Set/Forms", "../AllUnits/Other.wcf\r\n");
  boxes_.Answer({kIdYes});
  EXPECT_TRUE(ConfirmFormSelection(choices, {false, false}, list));
  EXPECT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(ktest::ReadFile(list), "");
}

// Choices come from the real list, but the write targets a path in a directory that does not
// exist, so the call returns false after one error box.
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
  // A row shares its list when another row names the same path, so rows 0 and 1 both report true,
  // while /s/B/Forms appears once.
  EXPECT_TRUE(SharesFormsList(rows, 0));
  EXPECT_TRUE(SharesFormsList(rows, 1));
  EXPECT_FALSE(SharesFormsList(rows, 2));
}

}  // namespace
}  // namespace kestrova

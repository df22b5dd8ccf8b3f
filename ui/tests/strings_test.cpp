// Texts by id through the lookup the program installs.
#include "kui/strings.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <map>
#include <string>

#include "kui/dialog.h"

namespace kui {
namespace {

// Gives the text stored for an id, or an empty string for any id not in the table.
std::string SampleTable(int id) {
  static const std::map<int, std::string> kTable = {
      {27422, "Kestrova"},
      {30010, "Please enter theAdvanced Mode Password, or press CANCEL to use Go/NoGo Mode."},
      {27100, "Pr\xC3\xBC" "fung"},
  };
  const auto it = kTable.find(id);
  return it == kTable.end() ? std::string() : it->second;
}

class StringLookupTest : public ::testing::Test {
 protected:
  // Clears the installed lookup after each test, so the next test starts with no lookup.
  void TearDown() override { SetStringLookup(nullptr); }
};

TEST_F(StringLookupTest, TextsByIdExactlyAsStored) {
  SetStringLookup(&SampleTable);
  EXPECT_EQ(LoadString(27422), "Kestrova");
  // Kept as stored, the missing blank included.
  EXPECT_EQ(LoadString(30010),
            "Please enter theAdvanced Mode Password, or press CANCEL to use Go/NoGo Mode.");
  // The stored bytes must come back read as UTF-8, equal to this literal.
  EXPECT_EQ(LoadString(27100), QString::fromUtf8("Prüfung"));
  // Id 1 is not in the table, so its empty result must reach the caller as an empty text.
  EXPECT_TRUE(LoadString(1).isEmpty());
}

TEST_F(StringLookupTest, NoLookupGivesEmptyTexts) {
  // No lookup is installed here, so every id loads as empty.
  EXPECT_TRUE(LoadString(27422).isEmpty());
}

TEST_F(StringLookupTest, ControlTextById) {
  SetStringLookup(&SampleTable);
  Dialog dialog(101);
  auto* label = new QLabel(&dialog);
  dialog.RegisterControl(1200, label);
  // Setting a text by id must give the control registered under 1200 the same text that LoadString
  // gives.
  dialog.SetDlgItemTextId(1200, 30010);
  EXPECT_EQ(label->text(), LoadString(30010));
}

}  // namespace
}  // namespace kui

#include "repair/repair_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

RepairEntry Code(const char* code) {
  RepairEntry e;
  RepairPathElement el;
  el.code = code;
  el.code_text = std::string("text of ") + code;
  e.path.push_back(el);
  return e;
}

// level 0 A, level 1 B, level 1 B, level 0 A: one top section A with two
// entries, whose first entry holds one child section B with two entries.
TEST(AddRepairSection, RebuildsNestingFromLevelledRecords) {
  std::vector<RepairSection> sections;
  EXPECT_TRUE(AddRepairSection(sections, Code("a1"), "Section A", "A", 0));
  EXPECT_TRUE(AddRepairSection(sections, Code("b1"), "Section B", "B", 1));
  EXPECT_FALSE(AddRepairSection(sections, Code("b2"), "Section B", "B", 1));
  EXPECT_FALSE(AddRepairSection(sections, Code("a2"), "Section A", "A", 0));

  ASSERT_EQ(sections.size(), 1u);
  const RepairSection& a = sections[0];
  EXPECT_EQ(a.key, "A");
  EXPECT_EQ(a.name, "Section A");
  ASSERT_EQ(a.entries.size(), 2u);
  EXPECT_EQ(a.entries[0].path[0].code, "a1");
  EXPECT_EQ(a.entries[1].path[0].code, "a2");
  EXPECT_TRUE(a.entries[1].children.empty());
  ASSERT_EQ(a.entries[0].children.size(), 1u);
  const RepairSection& b = a.entries[0].children[0];
  EXPECT_EQ(b.key, "B");
  EXPECT_EQ(b.level, 1);
  ASSERT_EQ(b.entries.size(), 2u);
  EXPECT_EQ(b.entries[1].path[0].code, "b2");
}

TEST(AddRepairSection, PlacesEachRecordByLevelAndKey) {
  struct Row {
    const char* code;
    const char* key;
    int level;
    bool new_section;
  };
  // Two tops; a deeper record after a shallower one goes under the last
  // entry; an equal level with another key opens a sibling; a jump back to
  // level 0 with a new key opens a new top section.
  const Row kRows[] = {
      {"a1", "A", 0, true},  {"b1", "B", 1, true},  {"c1", "C", 2, true},
      {"d1", "D", 1, true},  {"a2", "A", 0, false}, {"e1", "E", 1, true},
      {"f1", "F", 0, true},
  };
  std::vector<RepairSection> sections;
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(AddRepairSection(sections, Code(r.code), r.key, r.key, r.level), r.new_section);
  }
  ASSERT_EQ(sections.size(), 2u);
  const RepairSection& a = sections[0];
  ASSERT_EQ(a.entries.size(), 2u);
  // a1 holds B (with C under b1) and D as siblings; a2 holds E.
  ASSERT_EQ(a.entries[0].children.size(), 2u);
  EXPECT_EQ(a.entries[0].children[0].key, "B");
  ASSERT_EQ(a.entries[0].children[0].entries[0].children.size(), 1u);
  EXPECT_EQ(a.entries[0].children[0].entries[0].children[0].key, "C");
  EXPECT_EQ(a.entries[0].children[1].key, "D");
  ASSERT_EQ(a.entries[1].children.size(), 1u);
  EXPECT_EQ(a.entries[1].children[0].key, "E");
  EXPECT_EQ(sections[1].key, "F");
}

}  // namespace
}  // namespace kestrova

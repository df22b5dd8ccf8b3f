// The Repair Hints window's model: hint order, statistics rows under the
// per-section limit, repair path texts and the failure list.
#include "gui/results/hints_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrova {
namespace {

// Sets both fields of a path element: the code text is the given text and the code is that text
// with "c-" in front. The expected texts show the code text, so the test can tell which field was
// printed.
RepairPathElement Code(const std::string& text) {
  RepairPathElement e;
  e.code_text = text;
  e.code = "c-" + text;
  return e;
}

// A hint for failure `failure` in section `key` whose path is one code.
HintRecord Hint(int failure, const std::string& key, int count, const std::string& code = "x") {
  HintRecord hint;
  hint.failure_number = failure;
  hint.unit_count = count;
  // The percentage is count × 2.5, so each count gives its own value. For example, count 6 gives
  // 15.0, which the statistics cases expect written with one decimal as "15.0".
  hint.unit_percentage = count * 2.5;
  RepairSection section;
  section.key = key;
  section.name = "Section " + key;
  // One section with one entry whose path is a single code, so the repair path text of this hint
  // is just that code's text.
  section.entries.push_back(RepairEntry{{Code(code)}, {}});
  hint.sections.push_back(std::move(section));
  return hint;
}

// Builds a code set from section keys only; the sort reads nothing else from these sections.
std::vector<RepairSection> Set(std::initializer_list<const char*> keys) {
  std::vector<RepairSection> set;
  for (const char* key : keys) set.push_back(RepairSection{"name", {}, key, 0});
  return set;
}

// Reduces each hint to its key plus its unit count, so section C with count 1 becomes "C1". A
// whole order can then be compared in one vector.
std::vector<std::string> Order(const HintList& hints) {
  std::vector<std::string> order;
  for (const HintRecord& h : hints) order.push_back(h.sections[0].key + std::to_string(h.unit_count));
  return order;
}

TEST(HintsModel, SortsByWarrantySetThenNonWarrantyThenFirstAppearance) {
  struct Case {
    const char* why;
    std::vector<RepairSection> warranty, non_warranty;
    std::vector<std::string> want;
  };
  // Server order: C1 A2 B3 A4 D5 C6.
  const Case kCases[] = {
      {"no sets: grouped by first appearance", {}, {}, {"C1", "C6", "A2", "A4", "B3", "D5"}},
      {"warranty set first, in its order", Set({"B", "A"}), {}, {"B3", "A2", "A4", "C1", "C6", "D5"}},
      {"then the non-warranty set", Set({"D"}), Set({"A"}), {"D5", "A2", "A4", "C1", "C6", "B3"}},
      {"a set key with no hints changes nothing", Set({"Z"}), {}, {"C1", "C6", "A2", "A4", "B3", "D5"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    HintList hints;
    for (auto [key, n] : std::vector<std::pair<const char*, int>>{
             {"C", 1}, {"A", 2}, {"B", 3}, {"A", 4}, {"D", 5}, {"C", 6}}) {
      hints.push_back(Hint(0, key, n));
    }
    // Traced for the third case: D5 comes first from the warranty set, then both A hints from the
    // non-warranty set in server order. The rest stay grouped by first appearance, so C (first
    // seen at position 1) comes before B (position 3).
    EXPECT_EQ(Order(SortHints(std::move(hints), c.warranty, c.non_warranty)), c.want);
  }
}

TEST(HintsModel, SortUsesTheUnitsCodeSetsFromTheHooks) {
  std::string asked;
  // Captures the identity string the hook receives, to check that SortHintsForUnit passes the
  // unit's identity through unchanged.
  HintCodeSetHooks().warranty = [&](const std::string& imei) {
    asked = imei;
    return Set({"B"});
  };
  HintList hints;
  hints.push_back(Hint(0, "A", 1));
  hints.push_back(Hint(0, "B", 2));
  EXPECT_EQ(Order(SortHintsForUnit(std::move(hints), "35123456789012")),
            (std::vector<std::string>{"B2", "A1"}));
  EXPECT_EQ(asked, "35123456789012");
  // Resets the global hooks so that later tests do not sort with this warranty set.
  HintCodeSetHooks() = HintCodeSets{};
}

TEST(HintsModel, StatisticsRowsKeepTheLimitPerSection) {
  // Five hints in section A and two in B for failure 1, one A hint for the
  // combined entry.
  HintList sorted;
  // Counts 1 to 5 give percentages 2.5 to 12.5 and paths a1 to a5.
  for (int n = 1; n <= 5; ++n) sorted.push_back(Hint(1, "A", n, "a" + std::to_string(n)));
  sorted.push_back(Hint(1, "B", 6, "b6"));
  sorted.push_back(Hint(1, "B", 7, "b7"));
  // Failure number 0 is the combined entry, which index 0 selects in the cases below.
  sorted.push_back(Hint(0, "A", 8, "all"));

  struct Case {
    const char* why;
    int index, limit;
    std::vector<std::vector<std::string>> want;  // section, count, %, path
  };
  // With limit 2, section A keeps a1 and a2 and drops a3 to a5, yet section B still shows both of
  // its hints, because the limit counts per section. Only the first row of a section carries its
  // name.
  const Case kCases[] = {
      {"limit 2",
       1,
       2,
       {{"Section A", "1", "2.5", "a1"},
        {"", "2", "5.0", "a2"},
        {"Section B", "6", "15.0", "b6"},
        {"", "7", "17.5", "b7"}}},
      {"limit 5 shows the whole section",
       1,
       5,
       {{"Section A", "1", "2.5", "a1"},
        {"", "2", "5.0", "a2"},
        {"", "3", "7.5", "a3"},
        {"", "4", "10.0", "a4"},
        {"", "5", "12.5", "a5"},
        {"Section B", "6", "15.0", "b6"},
        {"", "7", "17.5", "b7"}}},
      {"limit 1", 1, 1, {{"Section A", "1", "2.5", "a1"}, {"Section B", "6", "15.0", "b6"}}},
      {"all results combined", 0, 5, {{"Section A", "8", "20.0", "all"}}},
      {"a failure without hints", 2, 5, {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::vector<std::vector<std::string>> got;
    // Each row's fields are already strings, so the formatting of count and percentage is checked
    // as the window shows it.
    for (const HintRow& r : StatisticsRows(sorted, c.index, c.limit)) {
      got.push_back({r.section, r.count, r.percentage, r.path});
    }
    EXPECT_EQ(got, c.want);
  }
}

TEST(HintsModel, RepairPathTextEndsAtTheFirstPart) {
  RepairPart part{"P17", "MAN-4", "USR-9", "12.50", "LCD", "Display module"};
  RepairPathElement with_part;
  with_part.part = part;
  RepairPathElement no_text;
  no_text.code = "R42";  // a code without its description shows the code

  struct Case { const char* why; std::vector<RepairPathElement> path; std::string want; };
  // Code texts are joined with "/". The text stops after the first part, whose fields are joined
  // with ", ", so the code after with_part never appears.
  const Case kCases[] = {
      {"codes only", {Code("Display"), Code("Replace")}, "Display/Replace"},
      {"a path ending in a part", {Code("Display"), with_part, Code("ignored")},
       "Display/P17, MAN-4, USR-9, 12.50, LCD, Display module"},
      {"a part alone", {with_part}, "P17, MAN-4, USR-9, 12.50, LCD, Display module"},
      {"code without description", {no_text}, "R42"},
      {"empty path", {}, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    HintRecord hint;
    RepairSection section;
    section.entries.push_back(RepairEntry{c.path, {}});
    hint.sections.push_back(section);
    EXPECT_EQ(RepairPathText(hint), c.want);
  }
  // A default hint has no sections, and its path text is then empty.
  EXPECT_EQ(RepairPathText(HintRecord{}), "") << "a hint without a section";
}

TEST(HintsModel, FailureListAndHeading) {
  // An empty failure list yields one placeholder line; otherwise the combined entry comes before
  // the failures.
  EXPECT_EQ(FailureListEntries({}),
            (std::vector<std::string>{"(No results available to generate hints)"}));
  EXPECT_EQ(FailureListEntries({"one", "two"}),
            (std::vector<std::string>{"(All results Combined)", "one", "two"}));
  // The second argument is copied into the parentheses as is, "%1" included, so it is not treated
  // as a format pattern.
  EXPECT_EQ(FailuresHeading("35-123456-789012-3", "Run 2 %1"),
            "Test Failures for 35-123456-789012-3 (Run 2 %1)");
}

}  // namespace
}  // namespace kestrova

// The claim-form engine: the check pass against a unit, field values, loops
// over repair sections, items and prompts, and the entry points' results.
#include <gtest/gtest.h>

#include <string>

#include "repair/tests/claim_test_support.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "repair/claim/claim_fields.h"
#include "repair/claim/claim_form.h"
#include "repair/tests/test_support.h"

namespace kestrova {
namespace {

using testing::ClaimRun;
using testing::ClaimUnit;

// One row of a check table: a template's head and body, and the message box text the check should
// raise; a null `want` means the template must pass.
struct CheckCase {
  const char* why;
  std::string head;  // inside <head>; none when empty
  std::string body;
  const char* want;  // the message without the path; nullptr: the check passes
};

std::string Template(const std::string& head, const std::string& body) {
  std::string text;
  if (!head.empty()) text += "<head>" + head + "</head>";
  return text + "<body>" + body + "</body>";
}

// A passing case wants result 1 and no box. A failing case wants result 0 and exactly one
// exclamation box, whose text is the expected message followed by the template's path in
// parentheses.
void RunCheckTable(const DatalogRecord& unit, const std::vector<CheckCase>& cases) {
  ktest::TempDir dir;
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.why);
    // The path is taken for each case because each expected message ends with it.
    std::string path = testing::WriteTemplate(dir, Template(c.head, c.body));
    ClaimRun run = testing::Validate(path, unit);
    if (c.want == nullptr) {
      EXPECT_EQ(run.result, 1);
      EXPECT_TRUE(run.boxes.empty()) << run.first_text();
      continue;
    }
    EXPECT_EQ(run.result, 0);
    // An ASSERT failure returns from this whole function, so the cases after the failing one are
    // not run.
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_EQ(run.boxes[0].text, std::string(c.want) + " (" + path + ")");
    EXPECT_EQ(run.boxes[0].flags, kMbIconExclamation);
  }
}

// Job (%) and info (#) errors end with a bare reason. Section ($) errors carry the section's title
// in brackets and end with "must have a value specified". Inside loops they add one "In Section"
// line per enclosing loop, giving the entry number and ending in "\r\n". Optional listings match
// without regard to case.
TEST(ValidateClaimForm, ChecksATemplateAgainstTheUnit) {
  const std::vector<CheckCase> kCases = {
      {"job and info fields with values", "", "%NAME% %jobnumber% #IMEI# #REPAIRTIME#", nullptr},
      {"unknown job field", "", "\n\n%FOO%",
       "%FOO% (line 3)\n\ninvalid global field name"},
      {"empty job field", "", "%MSN%", "%MSN% (line 1)\n\nmust have a value"},
      {"unknown info field", "", "#FOO#", "#FOO# (line 1)\n\ninvalid field name"},
      {"empty info field", "", "#FAX#", "#FAX# (line 1)\n\nmust have a value"},
      {"optional fields, compared without case", "<optional fields=%msn%,#Fax#>",
       "%MSN% #FAX#", nullptr},
      {"part field of the first entry", "", "$Parts:DESC$", nullptr},
      {"empty part field in a loop",
       "", "<loop name=\"Parts\">\n$Parts:DESC$</loop>",
       "$PARTS:DESC$ [Parts fitted] (line 2)\n\nmust have a value specified\n\n"
       "In Section: Parts [Parts fitted] #2\r\n"},
      {"whole section optional accepts its empty part fields", "<optional fields=$Parts$>",
       "<loop name=\"Parts\">$Parts:DESC$</loop>", nullptr},
      {"the field optional on its own", "<optional fields=$parts:desc$>",
       "<loop name=\"Parts\">$Parts:DESC$</loop>", nullptr},
      {"unknown section warns and fails", "", "$Nope:desc$",
       "$NOPE:DESC$ (line 1)\n\nis an unrecognised field name\n\n"},
      {"path element beyond the path", "", "$Fault:4$",
       "$FAULT:4$ [Faults] (line 1)\n\nmust have a value specified\n\n"},
      {"path element beyond the path, optional", "<optional fields=$Fault:4$>", "$Fault:4$",
       nullptr},
      {"value text of an element without one", "", "$Fault:t2$",
       "$FAULT:T2$ [Faults] (line 1)\n\nmust have a value specified\n\n"},
      {"value text optional in its t form", "<optional fields=$Fault:t2$>", "$Fault:t2$", nullptr},
      {"a part field of a code entry fails even when optional", "<optional fields=$Fault$>",
       "$Fault:DESC$", "$FAULT:DESC$ [Faults] (line 1)\n\nmust have a value specified\n\n"},
      {"a field of a section without entries fails even when optional",
       "<optional fields=$Empty$>", "$Empty:ID$",
       "$EMPTY:ID$ [No entries] (line 1)\n\nmust have a value specified\n\n"},
      {"a name that is no part field, on a part", "", "$Parts:FOO$", nullptr},
      {"loop over a section without entries", "", "<loop name=\"Empty\"></loop>",
       "Loop section Empty [No entries] must contain data"},
      {"loop over an unknown section", "", "<loop name=\"Nope\"></loop>",
       "Loop section Nope not recognised"},
      {"optional loops are skipped", "<optional fields=$Empty$,$Nope$>",
       "<loop name=\"Empty\">%FOO%</loop><loop name=\"nope\">%FOO%</loop>", nullptr},
      {"cell width 0", "", "<table><tr><td width=0>x</td></tr></table>",
       "Invalid column width (0) on line 1"},
      {"item without definition", "", "<item name=\"zz\">",
       "No definition for item 'zz' on line 1"},
      {"defined item", "<itemconfig><itemdef name=\"Courier\" type=edit></itemconfig>",
       "<item name=\"COURIER\">", nullptr},
      {"two items of one name",
       "<itemconfig><itemdef name=\"a\" type=edit>\n<separator><itemdef type=check\nname=\"A\">"
       "</itemconfig>",
       "", "Cannot have two items with the same name, line 3"},
      {"context lines of nested loops", "",
       "<loop name=\"Fault\"><loop name=\"Sub\">$Sub:DESC$</loop></loop>",
       "$SUB:DESC$ [Sub faults] (line 1)\n\nmust have a value specified\n\n"
       "In Section: Fault [Faults] #1\r\nIn Section: Sub [Sub faults] #1\r\n"},
      {"syntax error", "", "\n<x>", "Parse error:\n\nsyntax error - line 2"},
  };
  // The cases rely on ClaimUnit's Parts, Fault, Sub and Empty sections, with the titles the
  // expected messages show. Nope is reported as unrecognised.
  RunCheckTable(ClaimUnit(), kCases);
}

// With no job record, every job field counts as empty, so %NAME% passes only when it is listed as
// optional.
TEST(ValidateClaimForm, AUnitWithoutJobNeedsEveryJobFieldOptional) {
  DatalogRecord unit = ClaimUnit();
  unit.job.reset();
  RunCheckTable(unit, {
                          {"job field", "", "%NAME%", "%NAME% (line 1)\n\nmust have a value"},
                          {"listed optional", "<optional fields=%NAME%>", "%NAME%", nullptr},
                      });
}

// The first box is only a warning, and the parse goes on to report the second reference, yet the
// result is still 0.
TEST(ValidateClaimForm, UnknownSectionIsAWarning) {
  ktest::TempDir dir;
  std::string path = testing::WriteTemplate(dir, "<body>$Nope:1$ $Nope:2$</body>");
  ClaimRun run = testing::Validate(path, ClaimUnit());
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.boxes.size(), 2u) << "the parse goes on after the warning";
  EXPECT_EQ(run.boxes[0].caption, "Warranty Form Parse Warning");
}

// A missing file gives different answers per entry point. Validation shows one error box naming
// the path. Printing returns 0 and shows nothing. The association query gives 5, the same as for a
// template with no association tag. The title query gives an empty title.
TEST(ValidateClaimForm, OpenFailureIsReportedOnlyThere) {
  ktest::TempDir dir;
  std::string path = dir.Join("missing.wcf");
  ClaimRun run = testing::Validate(path, ClaimUnit());
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text,
            "Failed to open Warranty Claim Form Description file (" + path + ")");
  EXPECT_EQ(run.boxes[0].caption, "Warranty Form Parse Error");

  // Both runs use the same path, so the single box above is the only report of the missing file.
  ClaimRun print = testing::Print(path, ClaimUnit());
  EXPECT_EQ(print.result, 0);
  EXPECT_TRUE(print.boxes.empty());
  EXPECT_EQ(GetClaimFormAssociation(path), 5);
  EXPECT_EQ(GetClaimFormTitle(path), "");
}

// Forms lists were written on Windows, where "FORM.WCF" finds form.wcf.
TEST(ValidateClaimForm, FindsTheTemplateWithoutRegardToCase) {
  // The upper-case name must still resolve to the file WriteTemplate wrote.
  ktest::TempDir dir;
  testing::WriteTemplate(dir, "<body>%NAME%</body>");
  ClaimRun run = testing::Validate(dir.Join("FORM.WCF"), ClaimUnit());
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(run.boxes.empty()) << run.first_text();
}

// Passing false as the third argument silences both a bad field and an open failure while keeping
// result 0. The recorder is created before the calls so that any box at all would be counted.
TEST(ValidateClaimForm, ErrorsStayQuietWithoutReport) {
  ktest::TempDir dir;
  std::string path = testing::WriteTemplate(dir, "<body>%FOO%</body>");
  MessageBoxRecorder recorder;
  EXPECT_EQ(ValidateClaimForm(path, ClaimUnit(), false), 0);
  EXPECT_EQ(ValidateClaimForm(dir.Join("missing.wcf"), ClaimUnit(), false), 0);
  EXPECT_EQ(recorder.count(), 0u);
}

// The last title tag wins, so "Second" replaces "First". The script "faulty" maps to association
// 2.
TEST(ClaimFormQueries, TitleAndAssociation) {
  ktest::TempDir dir;
  std::string path = testing::WriteTemplate(
      dir, "<head><title name=\"First\"><associated script=faulty><title name=\"Second\">"
           "</head><body></body>");
  MessageBoxRecorder recorder;
  EXPECT_EQ(GetClaimFormTitle(path), "Second");
  EXPECT_EQ(GetClaimFormAssociation(path), 2);
  // A template with no associated tag gives the same 5 as a missing file.
  std::string bare = dir.Write("bare.wcf", "<body></body>");
  EXPECT_EQ(GetClaimFormAssociation(bare), 5);
  EXPECT_EQ(recorder.count(), 0u);

  std::string broken = dir.Write("broken.wcf", "<head><title name=\"T\"></head>\n<body>");
  EXPECT_EQ(GetClaimFormAssociation(broken), 5);
  EXPECT_EQ(recorder.count(), 0u) << "the association query shows nothing";
  // Only the title query reports the syntax error. It shows one box with the path appended, while
  // the association query stays silent.
  GetClaimFormTitle(broken);
  ASSERT_EQ(recorder.count(), 1u) << "the title query shows syntax errors";
  EXPECT_EQ(recorder.last().text, "Parse error:\n\nsyntax error - line 2 (" + broken + ")");
}

// The time zone is pinned to UTC so that ClaimUnit's start and end times render the same on every
// machine. Repair time is end minus start: 22:15:25 − 22:13:20 gives "2m 05s". The date and time
// join with two blanks.
TEST(LookupFormField, JobAndInfoValues) {
  testing::ScopedTimeZone utc("UTC");
  DatalogRecord unit = ClaimUnit();
  unit.job->address = "1 High St++++Town";
  // cfg::Address is shared global state, so it is cleared again at the end of this test.
  cfg::Address = "Unit 4++++Leeds";
  struct Case {
    const char* reference;
    const char* want;
  };
  const Case kCases[] = {
      {"%name", "J. Smith"},
      {"%ADDRESS", "1 High St++++Town"},  // only info values turn "++++" into line ends
      {"%USERFIELD4", ""},
      {"#address", "Unit 4\r\nLeeds"},
      {"#NOTES", "a\r\nb"},
      {"#STATUS", "C"},
      {"#SUBSTATUS", "Completed"},
      {"#STARTTIME", "22:13:20"},
      {"#STARTDATE", "14 Nov 2023"},
      {"#STARTDATETIME", "14 Nov 2023  22:13:20"},
      {"#ENDTIME", "22:15:25"},
      {"#REPAIRTIME", "2m 05s"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.reference);
    // A successful lookup overwrites the seed value; the negative cases below check that it
    // survives.
    std::string out = "unchanged";
    EXPECT_TRUE(LookupFormField(unit, c.reference, &out));
    EXPECT_EQ(out, c.want);
  }
  // Unknown fields, section references, names without a % or # prefix, and the empty string all
  // return false and leave the output untouched.
  for (const char* none : {"%WARRANTYSTATUS", "#FOO", "$Parts", "NAME", ""}) {
    SCOPED_TRACE(none);
    std::string out = "unchanged";
    EXPECT_FALSE(LookupFormField(unit, none, &out));
    EXPECT_EQ(out, "unchanged");
  }
  cfg::Address.clear();
}

// The code entry's path is A with text ": 3", B2 with no text, and C with "x". "*" joins the codes
// into "AB2C". Numbers index elements from 1, with 0 giving the same as 1, and 4 lies beyond the
// path and has no value. The t fields give entered texts without their leading ": ", so t1 is "3"
// and t* is "3x".
TEST(SectionField, PathAndPartFields) {
  RepairEntry code = testing::CodeEntry({{"A", ": 3"}, {"B2", ""}, {"C", "x"}});
  RepairEntry part = testing::PartEntry("P1", "Display");
  struct Case {
    const RepairEntry* entry;
    const char* field;
    const char* text;
    bool has_value;
  };
  // Part fields match in any case. An unknown name on a part is empty yet counts as having a
  // value. "*" on a part, DESC on a code entry, and a null entry have none.
  const Case kCases[] = {
      {&code, "*", "AB2C", true},     {&code, "2", "B2", true},
      {&code, "4", "", false},        {&code, "0", "A", true},
      {&code, "1", "A", true},        {&code, "t1", "3", true},
      {&code, "T0", "3", true},       {&code, "t*", "3x", true},
      {&code, "t2", "", false},       {&code, "DESC", "", false},
      {&part, "desc", "Display", true}, {&part, "ID", "P1", true},
      {&part, "MANSTOCKCODE", "M-P1", true}, {&part, "USERSTOCKCODE", "U-P1", true},
      {&part, "COST", "1.50", true},  {&part, "TYPE", "LCD", true},
      {&part, "FOO", "", true},       {&part, "*", "", false},
      {nullptr, "*", "", false},
  };
  // Text and has-value are checked apart because they can disagree, as FOO on a part and 4 on a
  // code show.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(SectionFieldText(c.entry, c.field), c.text);
    EXPECT_EQ(SectionFieldHasValue(c.entry, c.field), c.has_value);
  }
}

}  // namespace
}  // namespace kestrova

// Rendering claim forms into text files: word wrapping, line ends in
// values, framed tables, appending, loops, items and prompts, and the
// failures of the output targets.
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "repair/tests/claim_test_support.h"
#include "kplatform/clock.h"
#include "kplatform/locks.h"
#include "repair/claim/claim_form.h"

namespace kestrova {
namespace {

using testing::ClaimRun;
using testing::ClaimUnit;

// Renders `body` after a "<file" of `width` into out.txt; returns the file's
// bytes ("<missing>" when nothing was written).
class TextForm : public ::testing::Test {
 protected:
  // Wraps the body in a whole template: an optional head, then a body that opens with a file tag
  // naming out_ at the given width, with no closing tag. It prints this against unit_ and keeps
  // the result and message boxes in run_.
  std::string Render(const std::string& body, int width = 80, const std::string& head = "") {
    std::string text = head.empty() ? "" : "<head>" + head + "</head>";
    text += "<body><file name=\"" + out_ + "\" width=" + std::to_string(width) + ">" + body +
            "</body>";
    run_ = testing::Print(testing::WriteTemplate(dir_, text), unit_);
    // The sentinel means no file exists, so tests that render more than once remove out_ first;
    // otherwise a file left by an earlier case would be read back as this one's output.
    if (!std::filesystem::exists(out_)) return "<missing>";
    return ktest::ReadFile(out_);
  }

  ktest::TempDir dir_;
  // Initialised from dir_, so dir_ must stay declared above it, because members are built in
  // declaration order.
  std::string out_ = dir_.Join("out.txt");
  // Each test gets a fresh unit and may change its job fields before rendering.
  DatalogRecord unit_ = ClaimUnit();
  // Overwritten by every Render call; result is 1 when the form was output and 0 when it stopped,
  // and boxes lists the messages shown.
  ClaimRun run_;
};

// Trace of the first case: "The quick brown fox" is 19 columns, and adding " jumps" would make 25,
// past 20, so "jumps" starts the next line. Every line ends in CR LF, the last one included.
TEST_F(TextForm, PlacesWordsWithinTheWidth) {
  struct Case {
    const char* why;
    std::string body;
    int width;
    const char* want;
  };
  const Case kCases[] = {
      {"wrap at width 20", "The quick brown fox jumps over the lazy dog", 20,
       "The quick brown fox\r\njumps over the lazy\r\ndog\r\n"},
      {"a 30-character word cut at 20", "abcdefghijklmnopqrstuvwxyz0123", 20,
       "abcdefghijklmnopqrst\r\nuvwxyz0123\r\n"},
      {"a cut word after text", "ab abcdefghijklmnopqrstuvwxyz", 10,
       "ab\r\nabcdefghij\r\nklmnopqrst\r\nuvwxyz\r\n"},
      {"a value with line ends continues under its first character",
       "Name: %ADDRESS% end", 80, "Name: 1 High St\r\n      Town\r\n      Leeds end\r\n"},
      {"line breaks, paragraphs and rules", "a<br>b<p>c<hr>d", 5,
       "a\r\nb\r\n\r\nc\r\n-----\r\nd\r\n"},
      {"leading blanks dropped at the left edge only", "a<br> b c", 80, "a\r\nb c\r\n"},
      {"styles, fonts and page breaks print nothing", "<b>a</b><font type=large><pagebreak>b",
       80, "ab\r\n"},
      {"an area without room places nothing", "abc<hr>def", 0, "<missing>"},
  };
  // The expected output starts a new line at both the CR LF and the "++++" in this value, each
  // indented 6 columns so it lines up under the "1" that followed "Name: ".
  unit_.job->address = "1 High St\r\nTown++++Leeds";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Render reports "<missing>" only when no file exists, so the previous case's file has to go.
    std::filesystem::remove(out_);
    EXPECT_EQ(Render(c.body, c.width), c.want);
    EXPECT_EQ(run_.result, 1);
    // A box means a warning or error was raised; its first text is printed to explain the failure.
    EXPECT_TRUE(run_.boxes.empty()) << run_.first_text();
  }
}

// First case traced: a width-10 cell has '+' in columns 0 and 9 with 8 dashes between. The gutter
// of 2 gives two blank lines above and below the text and two blank columns before "abcd". With
// border=0 no frame is drawn, but the gutter still adds the empty lines; "cd" starts at column 6,
// after the first cell's 5 columns and its own gutter column.
TEST_F(TextForm, DrawsTableFrames) {
  struct Case {
    const char* why;
    std::string body;
    const char* want;
  };
  const Case kCases[] = {
      {"border 1, gutter 2, one cell of width 10",
       "<table border=1 cellgutter=2><tr><td width=10>abcd</td></tr></table>after",
       "+--------+\r\n"
       "|        |\r\n"
       "|        |\r\n"
       "|  abcd  |\r\n"
       "|        |\r\n"
       "|        |\r\n"
       "+--------+\r\n"
       "after\r\n"},
      {"a row of empty cells encloses no line",
       "<table cellgutter=0><tr><td width=4></td><td width=4></td></tr></table>",
       "+--+--+\r\n+--+--+\r\n"},
      {"no border: cells side by side",
       "<table border=0 cellgutter=1><tr><td width=5>ab</td><td width=5>cd</td></tr></table>x",
       "\r\n ab   cd\r\n\r\nx\r\n"},
      {"text in a cell wraps in the cell",
       "<table cellgutter=0><tr><td width=5>ab cd</td></tr></table>",
       "+---+\r\n|ab |\r\n|cd |\r\n+---+\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(out_);
    // Cases 2 and 4 give no border attribute and still get frames, so a frame is drawn by default.
    EXPECT_EQ(Render(c.body), c.want);
    EXPECT_EQ(run_.result, 1);
  }
}

// Neighbouring cells share a frame column; a wider row below extends the
// frame line above it.
TEST_F(TextForm, RowsOfDifferentWidthsShareFrameColumns) {
  std::string text = Render(
      "<table><tr><td width=30>a</td><td width=40>b</td></tr>"
      "<tr><td width=80>c</td></tr></table>");
  std::vector<std::string> lines;
  // Splits on CR LF and drops any text after the last one, unlike testing::TextLines.
  for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(text.substr(at, end - at));
  }
  ASSERT_GE(lines.size(), 13u);
  // The 30-column cell has '+' at columns 0 and 29, 28 dashes apart; the 40-column cell reuses
  // column 29 and ends at 68, leaving 38 dashes.
  EXPECT_EQ(lines[0], "+" + std::string(28, '-') + "+" + std::string(38, '-') + "+");
  // "|  a" plus 25 blanks reaches column 29, where the second cell's frame and its two gutter
  // columns begin.
  EXPECT_EQ(lines[3].substr(0, 33), "|  a" + std::string(25, ' ') + "|  b");
  // The line between the rows carries the '+' of both: 0, 29 and 68 from the row above and 79 from
  // the 80-column cell below, so 10 dashes run from 68 to 79.
  EXPECT_EQ(lines[6], "+" + std::string(28, '-') + "+" + std::string(38, '-') + "+" +
                          std::string(10, '-') + "+");
  EXPECT_EQ(lines[9].substr(0, 4), "|  c");
  EXPECT_EQ(lines[9].size(), 80u);
  EXPECT_EQ(lines[12], "+" + std::string(78, '-') + "+");
}

// ux-6: the layout counted bytes. A value beyond ASCII moved the frame of
// its line to the left, by a column for each byte past the first of every
// character, and a word longer than its column was cut inside a character,
// so the file was not UTF-8 and the character was lost. Each value goes
// through a framed cell whose text has 6 columns (2 to 7) beside a cell of
// 6; a Chinese character takes two columns and wraps or is cut whole.
TEST_F(TextForm, UX6_ValuesTakeTheColumnsAReaderSees) {
  struct Case {
    const char* why;
    std::string value;
    std::vector<std::string> text_lines;  // the first cell's, between its frame columns
  };
  // Straddling case traced: 'a' takes 1 column and the first two Chinese characters 4 more, 5 of
  // 6. The third would need columns 6 and 7 of a 6-column area, so it goes whole to the next line.
  const Case kCases[] = {
      {"ASCII", "Smith", {" Smith  "}},
      {"accented letters", "Zo\u00eb M\u00fcller", {" Zo\u00eb    ", " M\u00fcller "}},
      {"an accent as a combining mark", "Zoe\u0308 Mu\u0308ller",
       {" Zoe\u0308    ", " Mu\u0308ller "}},
      {"Chinese", "\u5317\u4eac\u5e02\u6d77\u6dc0\u533a",
       {" \u5317\u4eac\u5e02 ", " \u6d77\u6dc0\u533a "}},
      {"Chinese with digits", "15\u53f7\u96623\u53f7\u697c",
       {" 15\u53f7\u9662 ", " 3\u53f7\u697c  "}},
      {"exactly the column's width", "abcdef", {" abcdef "}},
      {"longer than the column", "abcdefghij", {" abcdef ", " ghij   "}},
      {"a wide character that would straddle the edge goes whole to the next line",
       "a\u5317\u4eac\u5e02", {" a\u5317\u4eac  ", " \u5e02     "}},
      {"a word that fits moves whole", "ab \u5317\u4eac\u5e02",
       {" ab     ", " \u5317\u4eac\u5e02 "}},
      {"full-width punctuation", "\uff08\u90ae\u7f16\uff09",
       {" \uff08\u90ae\u7f16 ", " \uff09     "}},
  };
  // The first cell is 10 wide with border and gutter 1: frames at columns 0 and 9 and gutter
  // columns 1 and 8 leave its 6 text columns. The second cell, 6 wide, shares column 9 and ends at
  // 14.
  const std::string body =
      "<table border=1 cellgutter=1><tr><td width=10>%NAME%</td><td width=6>x</td></tr></table>";
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(out_);
    unit_.job->name = c.value;
    const std::string text = Render(body);
    EXPECT_EQ(run_.result, 1);
    EXPECT_TRUE(testing::IsUtf8(text)) << text;
    // Frame and gutter lines of the 15-column table; the first cell's text lines are inserted
    // between them.
    std::vector<std::string> want = {"+--------+----+", "|        |    |"};
    for (size_t i = 0; i < c.text_lines.size(); ++i) {
      // Only the first text line carries the second cell's "x", after its one gutter column and
      // padded to the cell's 4 inner columns.
      want.push_back("|" + c.text_lines[i] + (i == 0 ? "| x  |" : "|    |"));
    }
    want.push_back("|        |    |");
    want.push_back("+--------+----+");
    EXPECT_EQ(testing::TextLines(text), want);
    std::vector<std::string> cells;
    // FrameProblems checks by reader columns, not bytes, that each '|' has a '+' above and below
    // it. It also collects each cell's text with blanks removed, so cells[0] must equal the value
    // without its blanks.
    EXPECT_THAT(testing::FrameProblems(testing::TextLines(text), &cells), ::testing::IsEmpty());
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0], testing::Unblanked(c.value)) << "every character, in order";
  }
}

// The same through the page: a value that wraps keeps every character and
// each line stays within the width, whatever its characters' bytes.
TEST_F(TextForm, UX6_TextWrapsBetweenCharactersAtTheWidth) {
  struct Case {
    const char* why;
    std::string value;
    int width;
    const char* want;
  };
  // Beijing case traced: the first line holds 10 wide characters, 20 columns, and the rest (two
  // wide, "15", two wide) is 10. In the byte cases each byte that does not begin valid UTF-8
  // counts as one column and is written unchanged. In the last case "ab" plus the cut sequence's
  // first byte fill width 3, and its second byte begins the next line.
  const Case kCases[] = {
      {"the issue's Beijing address at width 20",
       "\u5317\u4eac\u5e02\u6d77\u6dc0\u533a\u4e2d\u5173\u6751\u5357\u5927\u8857"
       "15\u53f7\u9662",
       20,
       "\u5317\u4eac\u5e02\u6d77\u6dc0\u533a\u4e2d\u5173\u6751\u5357\r\n"
       "\u5927\u885715\u53f7\u9662\r\n"},
      {"an odd width leaves the last column free", "\u4e2d\u6587\u4e2d", 5,
       "\u4e2d\u6587\r\n\u4e2d\r\n"},
      {"a width of one column drops what it cannot show", "a\u4e2db", 1, "a\r\n"},
      {"accents wrap by letters", "\u00e9\u00e9\u00e9\u00e9\u00e9", 2,
       "\u00e9\u00e9\r\n\u00e9\u00e9\r\n\u00e9\r\n"},
      {"Latin-1 bytes are a column each and kept", "Zo\xeb M\xfcller", 4,
       "Zo\xeb\r\nM\xfcll\r\ner\r\n"},
      {"a cut sequence is kept as its bytes", "ab\xe4\xb8" "cd", 3, "ab\xe4\r\n\xb8" "cd\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(out_);
    unit_.job->name = c.value;
    // The value goes straight onto the page, wrapped at the file's width rather than inside a
    // cell.
    EXPECT_EQ(Render("%NAME%", c.width), c.want);
    EXPECT_EQ(run_.result, 1);
  }
}

// A cell wider than its table (a template error, warned of) lets text run
// under the next cell and the frame: what is written over half of a wide
// character leaves a blank in its other half, so every column to its
// right stays where it was and the line stays UTF-8.
TEST_F(TextForm, UX6_WritingOverHalfAWideCharacterKeepsTheColumns) {
  unit_.job->name = "\u4e2d\u6587\u4e2d\u6587\u4e2d";
  // The outer 6-wide cell has frames at columns 0 and 5, and the inner 10-wide cell writes the
  // five wide characters from column 1 to 10. The frame at 5 covers the first half of the third
  // character, and the second cell's "b" lands in its other half at column 6. The frame at 10
  // covers the last character's second half, leaving column 9 blank.
  const std::string text = Render(
      "<table border=1 cellgutter=0><tr><td width=6>"
      "<table border=0 cellgutter=0><tr><td width=10>%NAME%</td></tr></table>"
      "</td><td width=6>b</td></tr></table>",
      80);
  EXPECT_EQ(run_.result, 1);
  // The over-wide inner cell raises a warning, yet the result stays 1.
  ASSERT_EQ(run_.boxes.size(), 1u) << "the inner cell does not fit";
  EXPECT_TRUE(testing::IsUtf8(text)) << text;
  const std::vector<std::string> lines = testing::TextLines(text);
  ASSERT_EQ(lines.size(), 3u) << text;
  EXPECT_EQ(lines[0], "+----+----+");
  EXPECT_EQ(lines[1], "|\u4e2d\u6587|b\u6587 |") << "frames in columns 0, 5 and 10";
  EXPECT_EQ(lines[2], "+----+----+");
}

TEST_F(TextForm, ColumnBeyondTheAreaWarnsAndGoesOn) {
  std::string text = Render("<table cellgutter=0><tr><td width=8>x</td></tr></table>", 5);
  EXPECT_EQ(run_.result, 1);
  ASSERT_EQ(run_.boxes.size(), 1u);
  // Compares up to the first " (" so the parenthesised suffix is left out; in the printer test
  // below that suffix carries the template path.
  EXPECT_EQ(run_.boxes[0].text.substr(0, run_.boxes[0].text.find(" (")),
            "Column does not fit within current text area on line 1\n\n"
            "Requested width = 8; Width available = 4");
  // The cell is still drawn at its requested 8 columns, with '+' at 0 and 7, though the area is
  // only 5 wide.
  EXPECT_EQ(text, "+------+\r\n|x     |\r\n+------+\r\n");
}

TEST_F(TextForm, LoopsWalkTheirOwnSections) {
  struct Case {
    const char* why;
    std::string head;
    std::string body;
    const char* want;
  };
  // In the nested case "$Fault:*$" gives "AB2C", the codes of the Fault section's single entry in
  // ClaimUnit, and the inner loop walks that entry's child Sub section (s1, s2). Empty has no
  // entries, so nothing between its tags is written, the inner Parts loop included. The later
  // Parts loop still sees P1 and P2.
  const Case kCases[] = {
      {"two loops in sequence", "",
       "<loop name=\"Parts\">[$Parts:ID$]</loop><loop name=\"Parts\">($Parts:ID$)</loop>",
       "[P1][P2](P1)(P2)\r\n"},
      {"nested loops", "",
       "<loop name=\"Fault\">{$Fault:*$<loop name=\"Sub\">($Sub:1$)</loop>}</loop>",
       "{AB2C(s1)(s2)}\r\n"},
      {"a loop inside a skipped loop", "<optional fields=$Empty$>",
       "<loop name=\"Empty\">X<loop name=\"Parts\">Y</loop>Z</loop>"
       "<loop name=\"Parts\">$Parts:ID$</loop>",
       "P1P2\r\n"},
      {"a reference before and after a loop", "",
       "$Parts:ID$<loop name=\"Parts\"></loop>$Parts:ID$", "P1P2\r\n"},
      {"loops over several lines", "",
       "<loop\nname=\"Parts\">\n$Parts:ID$<br>\n</loop>end", "P1\r\nP2\r\nend\r\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(out_);
    // Only the skipped-loop case has a head; Render adds no head tags when the head is empty.
    EXPECT_EQ(Render(c.body, 80, c.head), c.want);
    EXPECT_EQ(run_.result, 1);
    EXPECT_TRUE(run_.boxes.empty()) << run_.first_text();
  }
}

TEST_F(TextForm, TwoFileTagsAppend) {
  // The file already holds a line, and the expected text keeps it: a named file is appended to,
  // and a second tag with the same name continues on a new line.
  ktest::WriteFile(out_, "old\r\n");
  std::string body = "one<file name=\"" + out_ + "\">two";
  EXPECT_EQ(Render(body), "old\r\none\r\ntwo\r\n");
  EXPECT_EQ(run_.result, 1);
}

TEST_F(TextForm, AFailedPassWritesNothing) {
  // The unknown section ends the form with one box, and even the "text" before it is not written,
  // so nothing reaches the file when a pass fails.
  EXPECT_EQ(Render("text $Nope:ID$ more"), "<missing>");
  EXPECT_EQ(run_.result, 0);
  EXPECT_EQ(run_.boxes.size(), 1u);
}

TEST_F(TextForm, ItemsAndPromptsComeFromTheHooks) {
  std::vector<ClaimFormItemDef> seen;
  // The hooks are positional: first the prompt answer, then the item dialog, which records the
  // definitions it was given and answers with names and values; the last three stay null.
  SetClaimFormHooks(ClaimFormHooks{
      [](const std::string& prompt) { return "answer to " + prompt; },
      [&](std::vector<ClaimFormItemDef>& items, std::vector<std::string>* names,
          std::vector<std::string>* values) {
        seen = items;
        *names = {"Courier", "Box"};
        *values = {"UPS", "yes"};
        return true;
      },
      nullptr, nullptr, nullptr});
  std::string head =
      "<itemconfig><itemdef name=\"Courier\" type=combo value=\"A\",\"a\" value=\"B\",\"b\" "
      "initfield=%NAME% disable=1,\"Box\"><separator><itemdef name=\"Box\" type=check mandatory "
      "output=\"Y\",\"N\" lines=2 initindex=1></itemconfig>";
  // Item names match without case ("courier", "BOX"), an unknown item ("none") prints nothing, and
  // a prompt prints the hook's answer, giving "UPS-yes--answer to Q".
  EXPECT_EQ(Render("<item name=\"courier\">-<item name=\"BOX\">-<item name=\"none\">-"
                   "<prompt text=\"Q\">",
                   80, head),
            "UPS-yes--answer to Q\r\n");
  // Resets the global hooks so later tests don't run with these lambdas, which capture `seen` by
  // reference.
  SetClaimFormHooks({});
  EXPECT_EQ(run_.result, 1);
  // Three definitions in template order: the combo, the separator and the check box.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].kind, 2);
  // initfield=%NAME% reads the job name set by ClaimUnit.
  EXPECT_EQ(seen[0].initial_text, "J. Smith");
  ASSERT_EQ(seen[0].choices.size(), 2u);
  EXPECT_EQ(seen[0].choices[1], (std::pair<std::string, std::string>{"B", "b"}));
  EXPECT_EQ(seen[0].disable_rules.at(0), (std::pair<int, std::string>{1, "Box"}));
  EXPECT_EQ(seen[1].kind, 4);
  EXPECT_TRUE(seen[2].mandatory);
  // Of output="Y","N", the first is what a ticked box writes.
  EXPECT_EQ(seen[2].ticked_output, "Y");
  EXPECT_EQ(seen[2].lines, 2);
  EXPECT_EQ(seen[2].initial_index, 1);
}

TEST_F(TextForm, RenderFailuresStopTheForm) {
  struct Case {
    const char* why;
    std::string head;
    std::string body;
    const char* want;
  };
  const Case kCases[] = {
      {"the item dialog is cancelled", "<itemconfig><itemdef name=\"a\" type=edit></itemconfig>",
       "x", "Dialog cancelled - Warranty Claim Form output aborted"},
      {"an item initialised from a section",
       "<itemconfig><itemdef name=\"a\"\ninitfield=$Parts:ID$></itemconfig>", "x",
       "Only Global and Info Settings fields may be used to initialise an item\n\nLine 2"},
      {"a file tag without name and no name given", "", "<file>x",
       "Filename must be entered.\r\n\r\nAborting warranty form output"},
      {"printer output without a printer", "", "<printer>x",
       "Warranty claim form output aborted"},
      {"a syntax error prints nothing", "", "text\n<x>", "Parse error:\n\nsyntax error - line 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(out_);
    // Each case stops before any output: no file, result 0 and exactly one box.
    EXPECT_EQ(Render(c.body, 80, c.head), "<missing>");
    EXPECT_EQ(run_.result, 0);
    ASSERT_EQ(run_.boxes.size(), 1u);
    // rfind drops a final " (...)" suffix; when there is none, npos keeps the whole text.
    EXPECT_EQ(run_.boxes[0].text.substr(0, run_.boxes[0].text.rfind(" (")), c.want);
  }
}

TEST(PrintClaimForm, DefaultOutputIsThePrinter) {
  ktest::TempDir dir;
  std::string path = testing::WriteTemplate(dir, "<body>text</body>");
  ClaimRun run = testing::Print(path, ClaimUnit());
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.boxes.size(), 1u);
  // With no output tag the form goes to the printer; here the run stops and the box names the
  // template path.
  EXPECT_EQ(run.boxes[0].text, "Warranty claim form output aborted (" + path + ")");
}

TEST(PrintClaimForm, FileWithoutNameAsksAndWritesAnew) {
  ktest::TempDir dir;
  std::string out = dir.Write("chosen.txt", "old\r\n");
  int asked = 0;
  // The third hook chooses a file for a tag without a name, and it is called once per such tag.
  SetClaimFormHooks(ClaimFormHooks{nullptr, nullptr, [&] {
                                     ++asked;
                                     // std::optional deduces optional<std::string> from out.
                                     return std::optional(out);
                                   },
                                   nullptr, nullptr});
  ClaimRun run = testing::Print(
      testing::WriteTemplate(dir, "<body><file>one<file>two</body>"), ClaimUnit());
  SetClaimFormHooks({});
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(asked, 2) << "asked at each tag";
  // Both tags got the same file, yet only "two" remains: a chosen file is written anew, dropping
  // both the old content and the first tag's "one".
  EXPECT_EQ(ktest::ReadFile(out), "two\r\n");
}

// ux-2: the bundled forms name their text file relatively
// ("WarrantyClaim.txt"), which landed in whatever directory the program was
// started from. A relative name goes to the data directory; a full path is
// kept.
TEST(PrintClaimForm, UX2_ARelativeOutputNameGoesToTheDataDirectory) {
  ktest::TempDir data, elsewhere, started_in;
  // The program's working directory, so that a name taken as given stays
  // in the test's own directory.
  const std::filesystem::path cwd = std::filesystem::current_path();
  // Moving into an empty directory lets the check after the loop catch any file written relative
  // to the working directory.
  std::filesystem::current_path(started_in.path());
  // Starts from the current hooks and replaces only the output directory.
  ClaimFormHooks hooks = GetClaimFormHooks();
  hooks.output_directory = [&data] { return data.path(); };
  SetClaimFormHooks(hooks);
  struct Case { const char* why; std::string name; std::string want; };
  const Case kCases[] = {
      {"a relative name", "WarrantyClaim.txt", data.Join("WarrantyClaim.txt")},
      {"a relative name with a folder of the data directory", "forms/claim.txt",
       data.Join("forms/claim.txt")},
      {"a full path", elsewhere.Join("claim.txt"), elsewhere.Join("claim.txt")},
  };
  // Makes the folder used in the second case's name before rendering.
  std::filesystem::create_directories(data.Join("forms"));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    // Each template sits in its own directory, apart from the data directory, so the expected
    // paths show that a relative name is not resolved against the template's location.
    ktest::TempDir forms;
    const std::string path =
        testing::WriteTemplate(forms, "<body><file name=\"" + c.name + "\">text</body>");
    ClaimRun run = testing::Print(path, ClaimUnit());
    EXPECT_EQ(run.result, 1) << (run.boxes.empty() ? "" : run.boxes[0].text);
    EXPECT_EQ(ktest::ReadFile(c.want), "text\r\n");
  }
  // Restored before the emptiness check so later tests run from the original directory.
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(std::filesystem::is_empty(started_in.path())) << "nothing where it was started";
  // Clears the output-directory hook again, leaving the other hooks as they were.
  hooks.output_directory = nullptr;
  SetClaimFormHooks(hooks);
}

// Another writer holds the file: ten attempts a second apart, then 29007
// naming the output file.
TEST(PrintClaimForm, AppendingWaitsForAnotherWriterThenFails) {
  ktest::TempDir dir;
  std::string out = dir.Write("held.txt", "");
  // The test's own descriptor takes an exclusive lock on the whole file, from byte 0 over
  // INT64_MAX bytes, before the form tries to write.
  int held = ::open(out.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(kplatform::LockRange(held, 0, INT64_MAX, kplatform::LockMode::kExclusive),
            kplatform::LockResult::kLocked);
  kplatform::FakeClock clock;
  // While in scope, the fake clock stands in for the platform clock, so waits between attempts
  // advance fake time instead of sleeping.
  kplatform::ScopedClock scoped(&clock);
  kplatform::TimePoint start = clock.Now();
  std::string path =
      testing::WriteTemplate(dir, "<body><file name=\"" + out + "\">text</body>");
  ClaimRun run = testing::Print(path, ClaimUnit());
  ::close(held);
  EXPECT_EQ(run.result, 0);
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].text,
            "Problem writing Warranty Claim Form to output file (" + out + ")");
  // Ten attempts a second apart leave nine gaps, hence 9 seconds.
  EXPECT_EQ(clock.Now() - start, std::chrono::seconds(9));
  // Nothing was written to the held file.
  EXPECT_EQ(ktest::ReadFile(out), "");
}

}  // namespace
}  // namespace kestrova

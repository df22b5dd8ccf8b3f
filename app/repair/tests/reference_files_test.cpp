// The readers of the repair reference files: what each line becomes, which
// syntax error each bad line earns (id, detail, line) and what the reader
// then returns.
#include "repair/reference_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/config/config_dirs.h"
#include "core/bridge/message_box.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "ktest/temp_dir.h"

namespace kestrova {
namespace {

// Each test gets a fresh temporary directory for the files it writes and a recorder that catches
// the message boxes the readers show, so tests can compare box text without any box appearing.
class ReferenceFilesTest : public ::testing::Test {
 protected:
  // Runs before every test body, so LoadStr finds the message texts both in the readers and in
  // BoxText below.
  ReferenceFilesTest() { RegisterReferenceFileStrings(); }

  // Names such as "Set/Index" or "English/Custom/status.ref" nest below the temporary directory,
  // so the parent directories are made first; the returned path is what the readers get and what
  // their boxes name.
  std::string Write(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(
        std::filesystem::path(dir_.Join(name)).parent_path());
    return dir_.Write(name, text);
  }

  // The box a reader showed for `id` with `detail` at `line` of `path`.
  std::string BoxText(int id, const std::string& detail, const std::string& path, int line) {
    // Always builds the full form, with file, line and detail: BoxText(kStrCfgParentNotFound,
    // "K9", "/x/Index", 4) gives "File: /x/Index\n\nLine: 4\n\nParent Section Not Found:- K9".
    return "File: " + path + "\n\nLine: " + std::to_string(line) + "\n\n" + LoadStr(id) + ":- " +
           detail;
  }

  // ASSERT on the count stops the test before last() is read when no box was shown, and a second
  // box also fails, so a reader must report exactly one error.
  void ExpectOneBox(int id, const std::string& detail, const std::string& path, int line) {
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
    EXPECT_EQ(boxes_.last().flags, kMbOk | kMbIconExclamation);
    EXPECT_EQ(boxes_.last().text, BoxText(id, detail, path, line));
  }

  // Each test writes its files here, so no test sees another test's files.
  ktest::TempDir dir_;
  // Boxes add up across calls, so the looping tests Clear it before each case.
  MessageBoxRecorder boxes_;
};

// The texts are compared exactly, so trailing blanks matter, as in the one for 28105.
TEST_F(ReferenceFilesTest, EveryMessageHasItsText) {
  const std::pair<int, const char*> kTexts[] = {
      {28100, "Syntax Error ..."},
      {28101, "Expecting another parameter."},
      {28102, "Invalid entry in [Options] section"},
      {28104, "Section not found in file:"},
      {28105, "Expecting parameter after comma. "},
      {28106, "Missing parameter in $RANGE, a, b$"},
      {28107, "$RANGE, a, b$ requires two parameters separated by commas."},
      {28108, "Expecting a closing $."},
      {28109, "Expecting =."},
      {28110, "Lookup File should have [Main] section following [Options] section, found: "},
      {28111, "Lookup File should have [Options] section first, found: "},
      {28112, "File not found:"},
      {28115, "Duplicate Repair Code"},
      {28162, "Expecting comma"},
      {28163, "Illegal Repair Code Type (C, P)"},
      {28164, "No Repair Section Name Specified"},
      {28165, "No Repair Code Filename Specified"},
      {28166, "Illegal Single/Multiple Specifier (S, M)"},
      {28167, "Parent Section Not Found"},
      {28168, "Unknown entry in [Options] section"},
      {28170, "No Repair Section Key Specified"},
      {28178, "Sub-sections nested too deeply, from:"},
      {28179, "Too many repair code paths to number, in:"},
  };
  // SCOPED_TRACE puts the id into any failure message, so a wrong text points to its id.
  for (const auto& [id, text] : kTexts) {
    SCOPED_TRACE(id);
    EXPECT_EQ(LoadStr(id), text);
  }
}

// The box joins only the parts it is given: a path adds "File: ...\n\n", a nonzero line adds
// "Line: n\n\n", and a detail adds ":- detail" after the message.
TEST_F(ReferenceFilesTest, BoxLeavesOutWhatIsNotGiven) {
  const std::string path = "/x/Index", detail = "K9";
  struct Case {
    const std::string* detail;
    const std::string* path;
    int line;
    std::string want;
  };
  const Case kCases[] = {
      {&detail, &path, 4, "File: /x/Index\n\nLine: 4\n\nParent Section Not Found:- K9"},
      {&detail, nullptr, 0, "Parent Section Not Found:- K9"},
      {nullptr, &path, 0, "File: /x/Index\n\nParent Section Not Found"},
      {nullptr, nullptr, 7, "Line: 7\n\nParent Section Not Found"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.want);
    boxes_.Clear();
    // The first id gives the caption and the second the message, which is why the caption is
    // checked to be "Syntax Error ..." in every case.
    ShowConfigSyntaxError(kStrCfgSyntaxError, kStrCfgParentNotFound, c.detail, c.path, c.line);
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, c.want);
    EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
  }
}

// Lines starting with '#', empty lines and lines starting with a blank are skipped, and the last
// line is read without a newline.
TEST_F(ReferenceFilesTest, ImeiRefLines) {
  const std::string path = Write("Imei.Ref",
                                 "# makers\r\n"
                                 "\r\n"
                                 "\t490154 Skipped Indented\r\n"
                                 "490154 Maker Model X 2\r\n"
                                 "351234\tNorvik\tNX 200\t \r\n"
                                 "12345 Short  Old one");
  // Each kept line splits into the TAC and the maker at the first blanks; the rest of the line is
  // the model, with its inner and trailing blanks kept and only the line ending dropped.
  const std::optional<ImeiRefList> list = ReadImeiRef(path);
  ASSERT_TRUE(list.has_value());
  // "351234\tNorvik\tNX 200\t \r\n" keeps the model "NX 200\t ", and "12345 Short  Old one" skips
  // both blanks before the model "Old one".
  const ImeiRefList want = {{"490154", "Maker", "Model X 2"},
                            {"351234", "Norvik", "NX 200\t "},
                            {"12345", "Short", "Old one"}};
  EXPECT_EQ(*list, want);
  EXPECT_EQ(boxes_.count(), 0u);
}

// One bad line makes the whole list absent, even when good lines came before it.
TEST_F(ReferenceFilesTest, ImeiRefErrorsDropTheWholeList) {
  struct Case {
    const char* why;
    std::string text;
    std::string detail;
    int line;
  };
  const Case kCases[] = {
      {"TAC only", "490154 Maker Model\n#\n490155\n", "490155", 3},
      {"no type", "490154 Maker   \r\n", "490154 Maker   ", 1},
      // 511 characters a piece: the rest of a long comment is a line of its
      // own, numbered, and not a comment.
      {"long comment", "#" + std::string(520, 'x') + "\n", std::string(10, 'x'), 2},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    const std::string path = Write("Imei.Ref", c.text);
    EXPECT_FALSE(ReadImeiRef(path).has_value());
    // The detail is the line without its CR, trailing blanks included, as "490154 Maker   " shows.
    ExpectOneBox(kStrCfgExpectingParameter, c.detail, path, c.line);
  }
}

// These five readers return nothing for a missing file or directory and show no box.
TEST_F(ReferenceFilesTest, MissingFilesGiveNoneWithoutAWord) {
  EXPECT_FALSE(ReadImeiRef(dir_.Join("Imei.Ref")).has_value());
  EXPECT_FALSE(ReadCodeSetIndex(dir_.Join("Index")).has_value());
  EXPECT_FALSE(ReadPartsIndex(dir_.Join("Index")).has_value());
  EXPECT_FALSE(ReadFormsList(dir_.Join("Forms")).has_value());
  EXPECT_FALSE(ListPartsFiles(dir_.Join("nowhere")).has_value());
  EXPECT_EQ(boxes_.count(), 0u);
}

// These three readers do show a box for a missing file. It has no file or line part, and the path
// is the detail, so the message "File not found:" is followed by ":- " and the path.
TEST_F(ReferenceFilesTest, FileNotFoundNamesOnlyThePath) {
  const std::string code_index = dir_.Join("Set/Index");
  const std::string code_file = dir_.Join("Set/disp.txt");
  const std::string parts_file = dir_.Join("Parts/lcd");
  EXPECT_FALSE(ReadCodeIndex(code_index).has_value());
  // A missing code definition file still gives a file, typed as a menu and holding no codes,
  // instead of an absent value.
  const RepairCodeFile file = ReadCodeDefinition(code_file);
  EXPECT_EQ(file.type, kCodeTypeMenu);
  EXPECT_TRUE(file.main_codes.empty());
  EXPECT_FALSE(ReadPartsFile(parts_file).has_value());
  const std::vector<RecordedBox> shown = boxes_.boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, "File not found::- " + code_index);
  EXPECT_EQ(shown[1].text, "File not found::- " + code_file);
  EXPECT_EQ(shown[2].text, "File not found::- " + parts_file);
}

// Each line gives a name and a directory as its first two words, separated by blanks or a tab. Any
// further words are ignored, lines starting with a blank or '#' are skipped, and "*" is kept as a
// name.
TEST_F(ReferenceFilesTest, SetIndexes) {
  const std::string path = Write("Index",
                                 "# sets\n"
                                 "490154 Tac490154 ignored words\r\n"
                                 " * Skipped\n"
                                 "Norvik\tnorvik\n"
                                 "* Any\n");
  const auto codes = ReadCodeSetIndex(path);
  ASSERT_TRUE(codes.has_value());
  ASSERT_EQ(codes->size(), 3u);
  EXPECT_EQ((*codes)[0].name, "490154");
  EXPECT_EQ((*codes)[0].directory, "Tac490154");
  EXPECT_EQ((*codes)[1].directory, "norvik");
  EXPECT_EQ((*codes)[2].name, "*");
  // The parts index reader accepts the same file and finds the same three entries.
  const auto parts = ReadPartsIndex(path);
  ASSERT_TRUE(parts.has_value());
  EXPECT_EQ(parts->size(), 3u);

  // A second line with one word is an error for both readers; the detail "Maker" has its CR
  // dropped, and the line number is 2.
  const std::string bad = Write("Index2", "Norvik norvik\nMaker\r\n");
  EXPECT_FALSE(ReadCodeSetIndex(bad).has_value());
  ExpectOneBox(kStrCfgExpectingParameter, "Maker", bad, 2);
  boxes_.Clear();
  EXPECT_FALSE(ReadPartsIndex(bad).has_value());
  ExpectOneBox(kStrCfgExpectingParameter, "Maker", bad, 2);
}

// "key<parent" per node, depth first, with the identity.
void Flatten(const RepairIndexTree& tree, const std::string& parent,
             std::vector<std::string>* out) {
  // Each child is printed with its parent's key, so "K2<K1 -3 Parts lcd PM" reads as key K2 under
  // K1, identity -3, name Parts, file lcd, a parts section ('P') that takes multiple entries
  // ('M').
  for (const RepairIndexNode& n : tree) {
    out->push_back(n.key + "<" + parent + " " + std::to_string(n.identity) + " " + n.name + " " +
                   n.file + (n.part ? " P" : " C") + (n.multiple ? "M" : "S"));
    Flatten(n.children, n.key, out);
  }
}

// Fields are kind, key, name, file, multiplicity and an optional parent key, separated by commas,
// with blanks around fields trimmed. "Codes" reads as C and "Multiple" as M, an empty parent means
// top level, fields after the parent are ignored, and tab-indented lines are skipped.
TEST_F(ReferenceFilesTest, CodeIndexBuildsTheTreeDepthFirst) {
  const std::string path = Write("Set/Index",
                                 "# sections\r\n"
                                 "C,K1,Display,disp.txt,S\r\n"
                                 "P , K2 , Parts , lcd , M , K1\r\n"
                                 "\tC,X,skipped,x,S\r\n"
                                 "Codes,K3,Housing,house.txt,Multiple,K2\r\n"
                                 "C,K4,Top again,top.txt,S,\r\n"
                                 "C,K5,Under K1,k5.txt,S,K1,ignored\r\n");
  const std::optional<RepairIndexTree> tree = ReadCodeIndex(path);
  ASSERT_TRUE(tree.has_value());
  std::vector<std::string> flat;
  Flatten(*tree, "", &flat);
  // Identities count down from -2 in reading order (K1 -2 ... K5 -6), but K5 lands under K1 after
  // K2, so the depth-first order puts K5 before the top-level K4.
  const std::vector<std::string> want = {
      "K1< -2 Display disp.txt CS",  "K2<K1 -3 Parts lcd PM", "K3<K2 -4 Housing house.txt CM",
      "K5<K1 -6 Under K1 k5.txt CS", "K4< -5 Top again top.txt CS",
  };
  EXPECT_EQ(flat, want);
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(ReferenceFilesTest, CodeIndexErrorsInTheirOrder) {
  struct Case {
    const char* line;
    int id;
    // For missing fields and a missing comma the box shows the whole line; for a bad value it
    // shows that value alone.
    const char* detail;  // nullptr: the whole line
  };
  // The order of checks shows in the cases: "X,,,,Q" reports the kind before the empty fields, and
  // "C,K,,,Q" reports the name before the file and multiplicity. Lowercase "c" and a blank key " "
  // are both refused.
  const Case kCases[] = {
      {"C K1 Display disp.txt S", kStrCfgExpectingComma, nullptr},
      {"C,K1,Display,disp.txt", kStrCfgExpectingComma, nullptr},
      {"X,K,N,F,S", kStrCfgIllegalKind, "X"},
      {" ,K,N,F,S", kStrCfgIllegalKind, nullptr},  // an indented line: a comment
      {"c,K,N,F,S", kStrCfgIllegalKind, "c"},
      {"X,,,,Q", kStrCfgIllegalKind, "X"},
      {"C, ,N,F,S", kStrCfgNoSectionKey, nullptr},
      {"C,K,,,Q", kStrCfgNoSectionName, nullptr},
      {"C,K,N, ,Q", kStrCfgNoFileName, nullptr},
      {"C,K,N,F,Q", kStrCfgIllegalMultiplicity, "Q"},
      {"C,K,N,F,", kStrCfgIllegalMultiplicity, ""},
      {"C,K,N,F,S,K9", kStrCfgParentNotFound, "K9"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.line);
    boxes_.Clear();
    const std::string path = Write("Set/Index", std::string("C,K0,First,f.txt,S\n") + c.line);
    const std::optional<RepairIndexTree> tree = ReadCodeIndex(path);
    // The indented case is skipped as a comment, so the reader returns the tree with K0 and shows
    // no box; its id and detail are not used.
    if (c.line[0] == ' ') {
      EXPECT_TRUE(tree.has_value());
      EXPECT_EQ(boxes_.count(), 0u);
      continue;
    }
    EXPECT_FALSE(tree.has_value());
    ExpectOneBox(c.id, c.detail ? c.detail : c.line, path, 2);
  }
}

// A plain copy of the fields a test compares, with the sub-section index replaced by the
// sub-section's name.
struct CodeSummary {
  std::string code;
  std::string text;
  CodeValueKind kind;
  int low, high;
  std::string subsection;
};

// A negative sub-section means the code leads nowhere and gives ""; any other value indexes
// f.subsections, so it must be in range.
std::vector<CodeSummary> Summary(const RepairCodeFile& f, const std::vector<RepairCodeDef>& codes) {
  std::vector<CodeSummary> out;
  for (const RepairCodeDef& d : codes) {
    out.push_back({d.code, d.text, d.value_kind, d.range_low, d.range_high,
                   d.subsection < 0 ? "" : f.subsections[size_t(d.subsection)].name});
  }
  return out;
}

// The size is ASSERTed before indexing, and each field is compared on its own under
// SCOPED_TRACE(i), so every mismatch is reported with its position.
void ExpectCodes(const RepairCodeFile& f, const std::vector<RepairCodeDef>& codes,
                 const std::vector<CodeSummary>& want) {
  const std::vector<CodeSummary> got = Summary(f, codes);
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].code, want[i].code);
    EXPECT_EQ(got[i].text, want[i].text);
    EXPECT_EQ(got[i].kind, want[i].kind);
    EXPECT_EQ(got[i].low, want[i].low);
    EXPECT_EQ(got[i].high, want[i].high);
    EXPECT_EQ(got[i].subsection, want[i].subsection);
  }
}

// Section names match in any case, and "[MAIN" without ']' still opens the main list. A repeated
// [SubC] replaces the earlier one, so only two sub-sections remain and SubC holds only C2.
TEST_F(ReferenceFilesTest, CodeDefinitionFile) {
  const std::string path = Write("Set/disp.txt",
                                 "[options]\r\n"
                                 "type=list\r\n"
                                 "  Prompt  = &Add a display fault  \r\n"
                                 "\r\n"
                                 "[MAIN\r\n"
                                 "A1 = Cracked display, $RANGE, -1, 5 $\r\n"
                                 "  Big code  =Housing , SubB trailing words\r\n"
                                 "=Empty code\r\n"
                                 "T1 = Note, $text$ , $Number$\r\n"
                                 "R1 = Odd, $OTHER$\r\n"
                                 "[SubB]\r\n"
                                 "A1 = Same code in a sub-section, $TEXT$\r\n"
                                 "B2 = Back, SubC\r\n"
                                 "[SubC]\r\n"
                                 "C1 = First\r\n"
                                 "[SubC]\r\n"
                                 "C2 = Replaces C1\r\n");
  const RepairCodeFile f = ReadCodeDefinition(path);
  // The streamed text is evaluated only when the expectation fails, so last() is read only when
  // some box was shown.
  EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
  EXPECT_EQ(f.type, kCodeTypeList);
  // The key is trimmed on both sides, but the value only at the front: "  Prompt  = &Add a display
  // fault  " keeps its two trailing blanks.
  EXPECT_EQ(f.prompt, "&Add a display fault  ");
  using K = CodeValueKind;
  // The code and its text are trimmed. "$RANGE, -1, 5 $" gives bounds -1 and 5, and words after a
  // sub-section name are ignored. An empty code is allowed, the later "$Number$" wins over
  // "$text$", and an unknown "$OTHER$" gives no kind and no error.
  ExpectCodes(f, f.main_codes,
              {{"A1", "Cracked display", K::kRange, -1, 5, ""},
               {"Big code", "Housing", K::kNone, 0, 0, "SubB"},
               {"", "Empty code", K::kNone, 0, 0, ""},
               {"T1", "Note", K::kNumber, 0, 0, ""},
               {"R1", "Odd", K::kNone, 0, 0, ""}});
  ASSERT_EQ(f.subsections.size(), 2u);
  EXPECT_EQ(f.subsections[0].name, "SubB");
  // The same code may appear again in another section; duplicates are only checked within a
  // section.
  ExpectCodes(f, f.subsections[0].codes,
              {{"A1", "Same code in a sub-section", K::kText, 0, 0, ""},
               {"B2", "Back", K::kNone, 0, 0, "SubC"}});
  ExpectCodes(f, f.subsections[1].codes, {{"C2", "Replaces C1", K::kNone, 0, 0, ""}});
}

// Without a TYPE option the file is a menu and has no prompt at all, not an empty one.
TEST_F(ReferenceFilesTest, CodeDefinitionWithoutTypeIsAMenu) {
  const RepairCodeFile f =
      ReadCodeDefinition(Write("Set/a.txt", "[OPTIONS]\n[Main]\nA = Text\n"));
  EXPECT_EQ(f.type, kCodeTypeMenu);
  EXPECT_FALSE(f.prompt.has_value());
  EXPECT_EQ(f.main_codes.size(), 1u);
}

// After any error the file keeps its type and prompt from [OPTIONS] but loses every code and
// sub-section, including those read before the bad line.
TEST_F(ReferenceFilesTest, CodeDefinitionErrorsEmptyTheFile) {
  struct Case {
    const char* why;
    std::string body;  // after "[OPTIONS]\nPROMPT=Pick\nTYPE=List\n"
    int id;
    std::string detail;
    int line;
  };
  const std::string head = "[OPTIONS]\nPROMPT=Pick\nTYPE=List\n";
  // A section named but never filled is found only at the end and is reported with the file's last
  // line. "[S1]" opened a second time with nothing under it replaces the filled one and fails the
  // same way.
  const Case kCases[] = {
      {"second header", "[Sub]\nA=B\n", kStrCfgMainExpected, "Sub", 4},
      {"option without =", "Colour red\n[Main]\nA=B\n", kStrCfgExpectingEquals, "Colour red", 4},
      {"unknown option", "COLOUR = red\n", kStrCfgUnknownOption, "COLOUR", 4},
      {"bad type", "TYPE = Tree of codes\n", kStrCfgInvalidOption, "Tree", 4},
      {"duplicate code", "[Main]\nA1=One\nB=Two\nA1 = Three\n", kStrCfgDuplicateCode, "A1", 7},
      {"no = after code", "[Main]\nA1 One\n", kStrCfgExpectingEquals, "A1 One", 5},
      {"comma for a text", "[Main]\nA1 = , $TEXT$\n", kStrCfgParameterAfterComma, "A1", 5},
      {"unclosed $", "[Main]\nA1 = One, $TEXT\n", kStrCfgClosingDollar, "A1 = One, $TEXT", 5},
      {"range one bound", "[Main]\nA1 = One, $RANGE,1 5$\n", kStrCfgRangeTwoParameters,
       "A1 = One, $RANGE,1 5$", 5},
      {"range extra", "[Main]\nA1 = One, $RANGE,1,5,7$\n", kStrCfgRangeMissing,
       "A1 = One, $RANGE,1,5,7$", 5},
      {"word after $", "[Main]\nA1 = One, $TEXT$ Sub\n", kStrCfgParameterAfterComma,
       "A1 = One, $TEXT$ Sub", 5},
      {"empty sub-section", "[Main]\nB = Housing, SubB\nC = Other\n", kStrCfgSectionNotFound,
       "SubB", 6},
      {"reopened and left empty", "[Main]\nB = H, S1\n[S1]\nX=1\n[S1]\n", kStrCfgSectionNotFound,
       "S1", 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    const std::string path = Write("Set/c.txt", head + c.body);
    const RepairCodeFile f = ReadCodeDefinition(path);
    ExpectOneBox(c.id, c.detail, path, c.line);
    EXPECT_TRUE(f.main_codes.empty());
    EXPECT_TRUE(f.subsections.empty());
    EXPECT_EQ(f.prompt, "Pick");
    EXPECT_EQ(f.type, kCodeTypeList);
  }
}

// The first line must be the [OPTIONS] header. Another header is named without its brackets, and
// an indented line is reported with its blanks rather than skipped.
TEST_F(ReferenceFilesTest, CodeDefinitionMustOpenWithOptions) {
  struct Case {
    std::string text;
    std::string detail;
  };
  const Case kCases[] = {
      {"[Main]\n[OPTIONS]\n", "Main"},
      {"  A1 = One\n", "  A1 = One"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    boxes_.Clear();
    const std::string path = Write("Set/o.txt", c.text);
    ReadCodeDefinition(path);
    ExpectOneBox(kStrCfgOptionsExpected, c.detail, path, 1);
  }
}

// A line of blanks only in a code list has neither code nor "=": it is
// reported with the line rather than read past its end.
TEST_F(ReferenceFilesTest, Issue33_BlankCodeLineIsExpectingParameter) {
  for (const std::string blanks : {" ", "\t \t"}) {
    SCOPED_TRACE(blanks.size());
    boxes_.Clear();
    const std::string path =
        Write("Set/w.txt", "[OPTIONS]\n[Main]\nA = One\n" + blanks + "\r\nB = Two\n");
    const RepairCodeFile f = ReadCodeDefinition(path);
    ExpectOneBox(kStrCfgExpectingParameter, blanks, path, 4);
    EXPECT_TRUE(f.main_codes.empty());
  }
}

// A sub-section that leads back to itself is refused even when no path from [Main] reaches the
// ring, as the third case shows.
TEST_F(ReferenceFilesTest, Issue33_SubsectionRingIsASyntaxError) {
  struct Case {
    const char* why;
    std::string body;
    std::string detail;
  };
  const Case kCases[] = {
      {"names itself", "[Main]\nA = One, S1\n[S1]\nB = Again, S1\n", "S1"},
      {"two name each other", "[Main]\nA = One, S1\n[S1]\nB = To, S2\n[S2]\nC = Back, S1\n",
       "S1"},
      {"ring not reached from Main",
       "[Main]\nA = One\n[S1]\nB = To, S2\n[S2]\nC = To, S3\n[S3]\nD = Back, S2\n", "S2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    const std::string text = "[OPTIONS]\n" + c.body;
    const std::string path = Write("Set/r.txt", text);
    const RepairCodeFile f = ReadCodeDefinition(path);
    // Every text ends in '\n', so counting newlines gives the number of the last line, where the
    // ring is reported.
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    ExpectOneBox(kStrCfgSubsectionCycle, c.detail, path, lines);
    EXPECT_TRUE(f.main_codes.empty());
    EXPECT_TRUE(f.subsections.empty());
  }
  // A sub-section named by two codes is a tree, not a ring.
  boxes_.Clear();
  // S1 named by both A and B, and S1 leading on to S2, form no ring, so no box is shown.
  ReadCodeDefinition(
      Write("Set/ok.txt", "[OPTIONS]\n[Main]\nA = a, S1\nB = b, S1\n[S1]\nC = c, S2\n[S2]\nD=d\n"));
  EXPECT_EQ(boxes_.count(), 0u);
}

// A leaf is a code that names no sub-section. B and D each reach S1, whose X and Y-then-Z give 2
// leaves, so A + 2 + C + 2 = 6.
TEST_F(ReferenceFilesTest, LeafNumbersCountSharedSubsectionsAtEachPlace) {
  const RepairCodeFile f = ReadCodeDefinition(Write("Set/leaf.txt",
                                                    "[OPTIONS]\n[Main]\n"
                                                    "A = a\n"
                                                    "B = b, S1\n"
                                                    "C = c\n"
                                                    "D = d, S1\n"
                                                    "[S1]\n"
                                                    "X = x\n"
                                                    "Y = y, S2\n"
                                                    "[S2]\n"
                                                    "Z = z\n"));
  ASSERT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(LeafCount(f), 6);
  // Leaves are numbered in file order, depth first, and each path lists the codes taken from
  // [Main] down to the leaf.
  const std::vector<std::string> kPaths = {"A", "BX", "BYZ", "C", "DX", "DYZ"};
  for (int leaf = 0; leaf < 6; ++leaf) {
    SCOPED_TRACE(leaf);
    std::string path;
    for (const RepairCodeDef* d : LeafPath(f, leaf)) path += d->code;
    EXPECT_EQ(path, kPaths[size_t(leaf)]);
  }
  // A number past the last leaf, or a negative one, gives an empty path.
  EXPECT_TRUE(LeafPath(f, 6).empty());
  EXPECT_TRUE(LeafPath(f, -1).empty());
}

// A code definition file of `levels` sub-sections S1, S2, ... below [Main],
// each list naming the next sub-section `width` times (the last holds one
// leaf): width^levels code paths from levels * width + 1 lines.
std::string NestedCodeFile(int levels, int width) {
  // For example, levels 2 and width 2 give "[OPTIONS]", then "[Main]", "[S1]" and "[S2]"; [Main]
  // and [S1] each hold C0 and C1 naming the next section, and [S2] holds "L = leaf", which makes 4
  // paths.
  std::string text = "[OPTIONS]\n";
  // The loop runs to levels inclusive: level 0 is [Main], and levels 1 to levels are the
  // sub-sections S1 to S(levels).
  for (int level = 0; level <= levels; ++level) {
    text += level == 0 ? "[Main]\n" : "[S" + std::to_string(level) + "]\n";
    if (level == levels) {
      text += "L = leaf\n";
      continue;
    }
    for (int i = 0; i < width; ++i) {
      text += "C" + std::to_string(i) + " = c, S" + std::to_string(level + 1) + "\n";
    }
  }
  return text;
}

// Issue harden-2: each sub-section is counted once, whatever number of
// codes name it, and a long chain is read in time linear in its lines. The
// paths of a file must fit a leaf number and its chains the walks of the
// menus; beyond that the file is refused.
TEST_F(ReferenceFilesTest, Harden2_SharedAndChainedSubsectionsAreCountedOnce) {
  struct Case {
    const char* why;
    int levels, width;
    // int64_t holds counts such as 1 << 30 in the table; -1 marks a file the reader refuses.
    int64_t leaves;     // -1: refused
    int error;          // the refusal
    const char* detail;
  };
  // Twenty levels of three give 3^20, about 3.5e9 paths, more than an int holds, and so does 2^31
  // at 31 levels; 2^30 still fits.
  const Case kCases[] = {
      {"each section names the next twice, 28 levels", 28, 2, int64_t{1} << 28, 0, ""},
      {"30 levels: the most paths that fit", 30, 2, int64_t{1} << 30, 0, ""},
      {"31 levels: more paths than a leaf number holds", 31, 2, -1, kStrCfgTooManyCodes,
       "Main"},
      {"63 levels: counts that would overflow 64 bits", 63, 2, -1, kStrCfgTooManyCodes, "S1"},
      {"three times per level", 20, 3, -1, kStrCfgTooManyCodes, "Main"},
      {"a chain as deep as allowed", kMaxCodeLevels - 1, 1, 1, 0, ""},
      {"one level deeper", kMaxCodeLevels, 1, -1, kStrCfgNestedTooDeeply, "S1"},
      {"a chain of 100,000 sub-sections", 100000, 1, -1, kStrCfgNestedTooDeeply, "S1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    boxes_.Clear();
    const std::string text = NestedCodeFile(c.levels, c.width);
    const std::string path = Write("Set/deep.txt", text);
    const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    // CodeWalkSteps is a counter that only grows, so the difference around the read measures this
    // case's work.
    const uint64_t before = CodeWalkSteps();
    const RepairCodeFile f = ReadCodeDefinition(path);
    if (c.leaves < 0) {
      ExpectOneBox(c.error, c.detail, path, lines);
      EXPECT_TRUE(f.main_codes.empty());
      EXPECT_TRUE(f.subsections.empty());
    } else {
      EXPECT_EQ(boxes_.count(), 0u) << boxes_.last().text;
      EXPECT_EQ(LeafCount(f), c.leaves);
      // The last leaf: the last code at every level.
      const std::vector<const RepairCodeDef*> last = LeafPath(f, static_cast<int>(c.leaves - 1));
      ASSERT_EQ(last.size(), static_cast<size_t>(c.levels + 1));
      for (int level = 0; level < c.levels; ++level) {
        EXPECT_EQ(last[static_cast<size_t>(level)]->code, "C" + std::to_string(c.width - 1));
      }
      EXPECT_EQ(last.back()->code, "L");
      EXPECT_TRUE(LeafPath(f, static_cast<int>(c.leaves)).empty());
    }
    // With 30 levels of width 2 the text has 1 + 30*3 + 2 = 93 lines, so at most 1,860 steps are
    // allowed while there are 2^30 paths; counting must not walk the paths one by one.
    EXPECT_LE(CodeWalkSteps() - before, 20u * static_cast<uint64_t>(lines))
        << "work grows with the lines, not with the paths";
  }
}

// A file built by hand may hold a ring that no reader lets through; the
// counts and paths still end.
TEST_F(ReferenceFilesTest, Harden2_LeafWalksEndOnARingBuiltByHand) {
  // The reader would refuse this file. It is built directly to check that LeafCounts and LeafPath
  // still end on a ring.
  RepairCodeFile f;
  f.subsections = {{"S1", {{"A", "a"}, {"B", "b"}}}, {"S2", {{"C", "c"}}}};
  // Code B in S1 points back to S1, and code C in S2 points to S1, so the path M, C, A is the only
  // one that ends.
  f.subsections[0].codes[1].subsection = 0;  // S1 names itself
  f.subsections[1].codes[0].subsection = 0;
  f.main_codes = {{"M", "m"}};
  f.main_codes[0].subsection = 1;
  // Total is 1: the ring through B adds no leaves, and leaf 0 is M, C, A.
  const LeafCounts counts(f);
  EXPECT_EQ(counts.Total(), 1) << "the ring adds no leaves";
  ASSERT_EQ(LeafPath(f, 0).size(), 3u);
  EXPECT_EQ(LeafPath(f, 0).back()->code, "A");
  EXPECT_TRUE(LeafPath(f, 1).empty());
}

// Each line splits at blanks or tabs into id, maker's stock code, user's stock code, cost and
// type, all kept as text; the rest of the line, inner blanks included, is the description.
TEST_F(ReferenceFilesTest, PartsFiles) {
  const std::string path = Write("Parts/set/lcd",
                                 "# parts\r\n"
                                 " P0 skipped\r\n"
                                 "P1 M-100 L-100 12.50 LCD Colour display unit\r\n"
                                 "P2\tM-2\tL-2\t1.00\tKEY\r\n");
  const std::optional<std::vector<PartRecord>> parts = ReadPartsFile(path);
  ASSERT_TRUE(parts.has_value());
  ASSERT_EQ(parts->size(), 2u);
  const PartRecord& p = (*parts)[0];
  EXPECT_EQ(p.id, "P1");
  EXPECT_EQ(p.man_stock_code, "M-100");
  EXPECT_EQ(p.user_stock_code, "L-100");
  EXPECT_EQ(p.cost, "12.50");
  EXPECT_EQ(p.type, "LCD");
  EXPECT_EQ(p.desc, "Colour display unit");
  EXPECT_EQ((*parts)[1].type, "KEY");
  // A line that ends after the type has an empty description.
  EXPECT_EQ((*parts)[1].desc, "");
}

TEST_F(ReferenceFilesTest, Issue33_ShortPartsLineIsExpectingParameter) {
  // A line with fewer than five fields makes the whole file absent. The detail is the line without
  // its CR, trailing blanks and tab included, and the line number is 2 because one good line comes
  // first.
  for (const std::string line : {"P1 M-100 L-100 12.50", "P1", "P1 M L 1.0  \t"}) {
    SCOPED_TRACE(line);
    boxes_.Clear();
    const std::string path = Write("Parts/set/x", "P0 M L 1 T Good\n" + line + "\r\n");
    EXPECT_FALSE(ReadPartsFile(path).has_value());
    ExpectOneBox(kStrCfgExpectingParameter, line, path, 2);
  }
}

TEST_F(ReferenceFilesTest, PartsFilesListedInTheSortedOrder) {
  // Empty files and a sub-directory are made, so each listed entry's parts are empty and the
  // sub-directory is listed too.
  for (const char* name : {"lcd", "Battery", "keys"}) Write(std::string("P/set/") + name, "");
  std::filesystem::create_directories(dir_.Join("P/set/sub"));
  const auto files = ListPartsFiles(dir_.Join("P/set"));
  ASSERT_TRUE(files.has_value());
  std::vector<std::string> names;
  for (const PartsFile& f : *files) {
    names.push_back(f.name);
    EXPECT_TRUE(f.parts.empty());
  }
  // The expected order is sorted by name, and the sub-directory is listed along with the files.
  EXPECT_EQ(names, (std::vector<std::string>{"Battery", "keys", "lcd", "sub"}));
}

// The code is everything before the first comma, kept as is, blanks and '#' included. The text is
// the rest with its leading blanks trimmed, later commas kept, and lines without a comma are
// skipped.
TEST_F(ReferenceFilesTest, StatusFileLines) {
  const std::string path = Write("Status.Ref",
                                 "R,Repaired\r\n"
                                 "no comma here\r\n"
                                 "X, Scrapped - beyond repair\r\n"
                                 " Q ,  Spaced, with comma\r\n"
                                 "# not a comment,kept\r\n"
                                 "L,Last line");
  // The reader appends to the lists it is given, so "earlier" and "kept" stay in front.
  std::vector<std::string> codes = {"earlier"}, texts = {"kept"};
  ASSERT_TRUE(ReadStatusFile(path, &codes, &texts));
  EXPECT_EQ(codes, (std::vector<std::string>{"earlier", "R", "X", " Q ", "# not a comment", "L"}));
  EXPECT_EQ(texts, (std::vector<std::string>{"kept", "Repaired", "Scrapped - beyond repair",
                                             "Spaced, with comma", "kept", "Last line"}));
  EXPECT_EQ(boxes_.count(), 0u);
}

// The status and forms readers take at most 127 characters at a time, so a longer line splits into
// pieces that are read as separate lines.
TEST_F(ReferenceFilesTest, StatusAndFormsLinesAreReadIn127CharacterPieces) {
  const std::string long_code(130, 'c');
  std::vector<std::string> codes, texts;
  // The 130 'c' followed by ",T" split into 127 'c' with no comma, which are skipped, and "ccc,T",
  // which gives code "ccc" and text "T".
  ASSERT_TRUE(ReadStatusFile(Write("Status.Ref", long_code + ",T\n"), &codes, &texts));
  // The first 127 characters hold no comma; the rest "ccc,T" is a line.
  EXPECT_EQ(codes, (std::vector<std::string>{"ccc"}));
  const auto forms = ReadFormsList(Write("Forms", std::string(130, 'f') + "\r\nclaim.wcf\r\n"));
  ASSERT_TRUE(forms.has_value());
  // 130 'f' become one entry of 127 'f' and one of "fff", and each CR is dropped.
  EXPECT_EQ(*forms, (std::vector<std::string>{std::string(127, 'f'), "fff", "claim.wcf"}));
}

// Configdir points the reader at the temporary directory. With no file the built-in P, S and U are
// used; a Standard Status.Ref replaces them, and a Custom status.ref replaces that.
TEST_F(ReferenceFilesTest, StatusRefCustomElseStandardElseDefaults) {
  cfg::Configdir = dir_.path();
  ResetConfigDirWarnings();
  // Fresh lists on every call keep one read's entries from being appended to the next.
  const auto read = [] {
    std::vector<std::string> codes, texts;
    ReadStatusRef(&codes, &texts);
    return std::pair(codes, texts);
  };
  using Lists = std::pair<std::vector<std::string>, std::vector<std::string>>;
  EXPECT_EQ(read(), (Lists{{"P", "S", "U"}, {"Repaired/Passed", "Scrapped", "Unfinished"}}));
  Write("English/Standard/Status.Ref", "P,Std passed\r\n");
  EXPECT_EQ(read(), (Lists{{"P"}, {"Std passed"}}));
  // The Custom file is spelled in lower case, and its entries still win over the Standard file's.
  Write("English/Custom/status.ref", "C,Custom\r\n");
  EXPECT_EQ(read(), (Lists{{"C"}, {"Custom"}}));
  EXPECT_EQ(boxes_.count(), 0u);
}

}  // namespace
}  // namespace kestrova

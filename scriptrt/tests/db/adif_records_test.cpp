// The loaded record: its text forms, item access, FIELD, FORALL, WALK,
// ISAVE and ILOAD, and strings read back as written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/adif_records.h"
#include "db/db_buffers.h"
#include "ktest/temp_dir.h"
#include "tests/run_text.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

TEST(AdifText, WritesEachFormOfTheRecord) {
  struct Row {
    const char* why;
    const char* in;
    AdifLayout layout;
    AdifStrings strings;
    std::string want;
  };
  const std::string nested = "(REC 7 \"x\" (SUB 1 (IN n)) 2.5)";
  const Row rows[] = {
      {"lines, plain", nested.c_str(), AdifLayout::kLines, AdifStrings::kPlain,
       "(REC 7 \"x\"\n (SUB 1\n  (IN n)) 2.5)"},
      {"service: no line feeds or blanks", nested.c_str(), AdifLayout::kService, AdifStrings::kPlain,
       "(REC 7 \"x\"(SUB 1(IN n)) 2.5)"},
      {"escaped: no blank before a string", nested.c_str(), AdifLayout::kLines, AdifStrings::kEscaped,
       "(REC 7\"x\"\n (SUB 1\n  (IN n)) 2.5)"},
      {"plain keeps quotes and backslashes", R"((R "a\x22b\\c"))", AdifLayout::kLines, AdifStrings::kPlain,
       R"((R "a"b\c"))"},
      {"stored escapes them", R"((R "a\x22b\\c"))", AdifLayout::kLines, AdifStrings::kStored,
       R"((R "a\x22b\\c"))"},
      {"a string without either is written as it is", R"((R "a(b)c" -4 1e+20))", AdifLayout::kLines,
       AdifStrings::kStored, R"((R "a(b)c" -4 1e+20))"},
  };
  ValueStore store;
  DatabaseBuffer b;
  // The buffer takes its pool from the store, declared first so it outlives the buffer.
  b.pool = &store.buffer_pool(0);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    // ASSERT stops the test at the first record that does not load, so later rows never compare
    // against a stale record.
    ASSERT_TRUE(LoadRecordText(b, r.in));
    EXPECT_EQ(AdifText(b.loaded(), r.layout, r.strings), r.want);
  }
  // Strings set by a script may be longer than a record's tokens.
  const std::string long_text(230, 'z');
  // A node of no kind, chained after the long string, is written as seven question marks; the
  // expected text spells them with \? so no trigraph forms.
  ValueNode odd;
  odd.kind = kNoKind;
  ValueNode long_string;
  long_string.kind = kString;
  long_string.text = long_text.c_str();
  long_string.next = &odd;
  CallRecord record;
  record.name = "R";
  record.args = &long_string;
  // The 230-character string comes out as its first 200 characters.
  EXPECT_EQ(AdifText(&record, AdifLayout::kLines, AdifStrings::kEscaped),
            "(R\"" + std::string(200, 'z') + "\"?\?\?\?\?\?\?)");
}

// The fixture holds a ScopedDatabaseDirectory; dir() is its directory, where each test writes its
// record files.
class RecordTranscript : public ::testing::Test {
 protected:
  ScopedDatabaseDirectory db_;
  const ktest::TempDir& dir() const { return db_.dir(); }
};

// RunCases runs each script with the listed paths as %1 and %2 and compares its output. In (REC 7
// "x" (SUB 1) 2.5 name) the items skip the nested SUB, so $3 is 2.5 and $0 is REC; writing item 5
// of (R 1 2) pads items 3 and 4 with 0.
TEST_F(RecordTranscript, ItemAccessAndField) {
  const std::string rec = dir().Write("rec.adi", "(REC 7 \"x\" (SUB 1) 2.5 name)\n");
  const std::string two = dir().Write("two.adi", "(R 1 2)");
  RunCases({
      {"items skip the nested record; 0 is the name",
       R"k((ILOAD %1) (PRINT $1 "," $2 "," $3 "," $4 "," $0 "," (FIELD 3)))k", "7,x,2.5,name,REC,2.5"},
      {"$+ reads the item after the last one",
       R"k((ILOAD %1) (PRINT (FIELD 1) $+ $+ $+ "|" $+ (TRACE)))k",
       "7x2.5name|<NIL>$variable not found - out of range "},
      {"past the items, and a negative item",
       R"k((ILOAD %1) (PRINT $5 (TRACE) (FIELD -1) (TRACE)))k",
       "<NIL>$variable not found - out of range <NIL>$ what?? "},
      {"no record", R"k((PRINT $1 (TRACE) (FIELD "A.1") (TRACE)))k", "<NIL>No record LOADED <NIL>No loaded record "},
      {"writing past the end appends zeros", R"k((ILOAD %2) (PRINT (FIELD 5 "v")) (DREC))k", "v(R 1 2 0 0 \"v\")\n"},
      {"a value that is no value", R"k((ILOAD %2) (PRINT (FIELD 4 nosuch) (TRACE)) (DREC))k",
       "<NIL>Parameter Created but not assigned (R 1 2 0 0)\n"},
      {"item 0 with a value empties the record",
       R"k((ILOAD %1) (PRINT (FIELD 0 1) "|" $0 "|" $1 (TRACE)))k", "Deleted Branch|REC|<NIL>$variable not found "},
      {"paths", R"k((ILOAD %1) (PRINT (FIELD "SUB.1") (FIELD "NEW.1" 9) (FIELD "NEW.1")) (DREC))k",
       "199(REC 7 \"x\"\n (SUB 1) 2.5 name\n (NEW 9))\n"},
      {"bad paths", R"k((ILOAD %1) (PRINT (FIELD "SUB..1") (TRACE) (FIELD "NO.1") (TRACE) (FIELD 2.5) (TRACE)))k",
       "<NIL>Bad Field Defn. <NIL>Field Not Found <NIL>Faulty Argument Number 1"},
      {"a relative path, and a branch beside the current record",
       R"k((ILOAD %1) (WALK "I") (PRINT (FIELD ".1") (FIELD "+B" 3 "s")) (DREC))k",
       "1s(REC 7 \"x\"\n (SUB 1) 2.5 name\n (B 3 \"s\"))\n"},
      {"a branch needs a level", R"k((ILOAD %1) (PRINT (FIELD "+B" 1) (TRACE) (FIELD "+") (TRACE)))k",
       "<NIL>can't create branch <NIL>No Ident "},
  },
           {rec, two});
}

// FORALL's value is the count of matching records directly below the current one: 3 SUBs, and 4
// for "" since IN sits inside a SUB. From TOP the walk gives SUB ($1 1), OTHER, SUB ($1 2), OTHER,
// the first SUB again and TOP, each WALK returning the record's name.
TEST_F(RecordTranscript, ForallAndWalk) {
  const std::string rec = dir().Write("rec.adi", "(TOP 0 (SUB 1) (OTHER 9) (SUB 2) (SUB 3 (IN 4)))");
  const std::string flat = dir().Write("flat.adi", "(F 1)");
  RunCases({
      {"three SUB records", R"k((ILOAD %1) (PRINT (FORALL "SUB" (PRINT $1 "."))))k", "1.2.3.3"},
      {"every nested record", R"k((ILOAD %1) (PRINT (FORALL "" (PRINT $0 " "))))k", "SUB OTHER SUB SUB 4"},
      {"no match", R"k((ILOAD %1) (PRINT (FORALL "NONE" 1) (TRACE)))k", "<NIL>NO MATCH "},
      {"CONTINUE skips, BREAK fails, level restored",
       R"k((ILOAD %1) (PRINT (FORALL "SUB" (CONTINUE) (PRINT "x")) (FORALL "SUB" (BREAK)) $0))k", "3<NIL>TOP"},
      {"nested FORALL", R"k((ILOAD %1) (FORALL "SUB" (FORALL "IN" (PRINT $1))))k", "4"},
      {"walking", R"k((ILOAD %1) (PRINT (WALK "I") $1 (WALK "R") (WALK "R") $1 (WALK "L") (WALK "F") $1 (WALK "O")))k",
       "SUB1OTHERSUB2OTHERSUB1TOP"},
      {"nothing to walk into; H never fails",
       R"k((ILOAD %2) (PRINT (WALK "I") (TRACE) (WALK "H") (WALK "H") (WALK "O") (TRACE) (WALK "Z") (TRACE)))k",
       "<NIL>Didn't walk FF<NIL>Didn't walk <NIL>?Arg1 "},
      {"no record", R"k((PRINT (WALK "H") (TRACE)))k", "<NIL>No record active "},
  },
           {rec, flat});
}

// ISAVE returns the file name. ILOAD by name goes on from the last match, and "A" also matches AB:
// the loop reads A1, AB3, A4, then fails with A4 still loaded. Without a name ILOAD starts again
// at the file's first record.
TEST_F(RecordTranscript, IsaveAndIload) {
  const std::string rec = dir().Write("rec.adi", "(REC 7 \"x\" (SUB 1) 2.5)");
  const std::string many = dir().Write("many.adi", "(A 1)\n(B 2)\n(AB 3)\n(A 4 \")\")\n");
  const std::string out = dir().Join("out.adi");
  RunCases({
      {"ISAVE writes the escaped form", R"k((ILOAD %1) (PRINT (ISAVE %3)))k", out},
      {"by name, going on where the last call ended",
       R"k((LOOP 4 (PRINT (ILOAD %2 "A") $0 $1 " ")) (PRINT (TRACE)))k", "1A1 1AB3 1A4 <NIL>A4 No match "},
      {"without a name: the first record of the file", R"k((ILOAD %2 "B") (ILOAD %2) (PRINT $0 $1))k", "A1"},
      {"not a file name", R"k((PRINT (ILOAD 5) (TRACE) (ILOAD "/nonexistent/x") (TRACE)))k",
       "<NIL>Closed <NIL>No File "},
      {"ISAVE with nothing loaded", R"k((PRINT (ISAVE %3) (TRACE)))k", "<NIL>No Record Loaded "},
      {"ISAVE to no file", R"k((ILOAD %1) (PRINT (ISAVE "/nonexistent/x") (TRACE)))k", "<NIL>No File Access "},
  },
           {rec, many, out});
}

TEST_F(RecordTranscript, IsaveFileBytes) {
  const std::string rec = dir().Write("rec.adi", "(REC 7 \"x\\\\y\" (SUB 1) 2.5)");
  const std::string out = dir().Join("out.adi");
  // The saved file holds the backslash escaped and CR LF line ends, yet reads back as x\y.
  RunCases({{"saved", R"k((ILOAD %1) (ISAVE %2) (ILOAD %2) (PRINT $2))k", R"(x\y)"}}, {rec, out});
  // Text files stay exchangeable with the Windows stations: CR LF on disk.
  EXPECT_EQ(ktest::ReadFile(out), "(REC 7\"x\\\\y\"\r\n (SUB 1) 2.5)\r\n");
}

// Every string reads back unchanged through INSERT and LOAD, and through
// ISAVE and ILOAD. Before, two quotes came back as three items, one quote
// could not be saved and a backslash was read as an escape.
TEST_F(RecordTranscript, Issue52_StringsReadBackAsWritten) {
  const std::string seed = dir().Write("seed.adi", "(R 0)");
  const std::string out = dir().Join("out.adi");
  // The strings cover quotes, backslashes, parentheses, line feeds, braces, apostrophes and the
  // empty string, alone and mixed.
  const std::vector<std::string> strings = {
      "plain",       "a\"b",       "\"",           "\"\"",         "a \"quoted\" word", "back\\slash",
      "\\",          "\\\\\"",     "ends\\",       "\\x22",        "(",                ")",
      "a)b(c",       "(\")",       "line\nfeed",   "\n",           "\\\n\"(",          "{not a comment}",
      "'apostrophe'", "",
  };
  for (const std::string& s : strings) {
    SCOPED_TRACE("string [" + s + "]");
    // Each string goes in as %1, is inserted under rt and k, read back by LOAD, then saved and
    // loaded through the file %3.
    const Transcript t = RunText(R"k((ILOAD %2) (FIELD 1 %1) (PRINT (INSERT "rt" "k") (TRACE))
                                     (ENTRY "rt" "k") (LOAD -1) (PRINT "[" $1 "]")
                                     (PRINT (ISAVE %3) (TRACE)) (ENTRY) (ILOAD %3) (PRINT "[" $1 "]"))k",
                                 {s, seed, out});
    // INSERT prints 1 and ISAVE the path, so both readings must show the string unchanged between
    // brackets, with nothing written to err.
    EXPECT_EQ(t.out, "1[" + s + "]" + out + "[" + s + "]");
    EXPECT_EQ(t.err, "");
  }
}

}  // namespace
}  // namespace kmorv

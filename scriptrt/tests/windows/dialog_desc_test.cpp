// DIALOG's description arrays, MESSAGEBOX's letters and WINDIRLIST, without
// a window: every check of the arguments happens before anything is shown,
// and a run without a window fails where the window would have come.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "windows/dialog_desc.h"
#include "ktest/temp_dir.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

// Eight arrays for one push button and one edit, named t n x y w h o c.
const std::string kArrays =
    R"k((SDIM t 0 66 69) (SDIM n "Arial:10" "ok" "ed") (SDIM x 0 1 1) (SDIM y 0 1 20) (SDIM w 90 40 60)
        (SDIM h 60 14 12) (SDIM o "" "D" "") (SDIM c "Title" "OK" "text") )k";
// The eight arrays have three elements each: element 0 describes the dialog itself and elements 1
// and 2 the two controls, so a count of 2 needs arrays of count + 1 elements; the three trailing
// zeros are the arguments the "the last three arguments missing" case drops.
const std::string kCall = R"k((DIALOG 2 "h" t n x y w h o c 0 0 0))k";

// Each case puts kArrays before its call so the arrays exist; a failing DIALOG prints <NIL> and
// TRACE appends the failure text.
TEST(DialogSpec, BadDescriptionsFailWithTheirTexts) {
  // Every case passes the same argument checks a shown dialog would, so the last two DIALOG cases
  // fail only where the window would have come; changing t[0] to a text gives that same failure,
  // not a type error.
  RunCases({
      {"256 controls", kArrays + R"k((PRINT (DIALOG 256 "h" t n x y w h o c 0 0 0) (TRACE)))k",
       "<NIL>Too many controls in dialog "},
      {"count not an integer", kArrays + R"k((PRINT (DIALOG "2" "h" t n x y w h o c 0 0 0) (TRACE)))k",
       "<NIL>Faulty Argument Number 1"},
      {"handler not a text", kArrays + R"k((PRINT (DIALOG 2 7 t n x y w h o c 0 0 0) (TRACE)))k",
       "<NIL>Faulty Argument Number 2"},
      {"an array of n elements, not n + 1", kArrays + R"k((PRINT (DIALOG 3 "h" t n x y w h o c 0 0 0) (TRACE)))k",
       "<NIL>Array of insufficient size for dialog box "},
      {"an array given as a value", kArrays + R"k((PRINT (DIALOG 2 "h" t n x y w h o "c" 0 0 0) (TRACE)))k",
       "<NIL>Illegal parameter "},
      {"an array that does not exist", kArrays + R"k((PRINT (DIALOG 2 "h" t n x y w h o none 0 0 0) (TRACE)))k",
       "<NIL>Nonexistent variable "},
      {"a text where an integer belongs", kArrays + R"k((SET x[1] "1") (PRINT )k" + kCall + R"k( (TRACE)))k",
       "<NIL>Incorrect variable type "},
      {"an integer where a text belongs", kArrays + R"k((SET c[0] 5) (PRINT )k" + kCall + R"k( (TRACE)))k",
       "<NIL>Incorrect variable type "},
      {"array 1's element 0 is not checked", kArrays + R"k((SET t[0] "x") (PRINT )k" + kCall + R"k( (TRACE)))k",
       "<NIL>Error in Dialog box "},
      {"the last three arguments missing", kArrays + R"k((PRINT (DIALOG 2 "h" t n x y w h o c 0 0) (TRACE)))k",
       "<NIL>Insufficient arguments "},
      {"an array missing", kArrays + R"k((PRINT (DIALOG 2 "h" t n x y w h o) (TRACE)))k",
       "<NIL>Insufficient arguments "},
      {"an unknown type letter", kArrays + R"k((SET t[2] 81) (PRINT )k" + kCall + R"k( (TRACE)))k",
       "<NIL>Unknown dialog control type "},
      {"a source naming no variable", kArrays + R"k((SDIM s "" "none" "") (PRINT (DIALOG 2 "h" t n x y w h o c s 0 0) (TRACE)))k",
       "<NIL>Nonexistent variable "},
      {"a good description, and no window to show it", kArrays + R"k((PRINT )k" + kCall + R"k( (TRACE)))k",
       "<NIL>Error in Dialog box "},
      {"the other dialog commands find no dialog", R"k((PRINT (GETDIALOGITEM 1 1 v) (TRACE)))k",
       "<NIL>Cannot locate dialog box id "},
  });
}

TEST(DialogSpec, FontTextAndOptionLetters) {
  struct FontCase {
    const char* text;
    const char* face;
    int size;
  };
  // A size after the face is optional and defaults to 8, an empty text gives the default face as
  // well, and anything after a second colon is ignored ("Courier New:12:x" still gives size 12).
  for (const FontCase& c : {FontCase{"Arial:10", "Arial", 10}, FontCase{"Arial", "Arial", 8},
                            FontCase{"", "MS Sans Serif", 8}, FontCase{"Courier New:12:x", "Courier New", 12}}) {
    SCOPED_TRACE(c.text);
    std::string face;
    int size = 0;
    // The results come back through the two pointers.
    ParseDialogFont(c.text, &face, &size);
    EXPECT_EQ(face, c.face);
    EXPECT_EQ(size, c.size);
  }
  // The same ControlStyle is passed to every call below; each expectation checks only the fields
  // that call's letters set.
  ControlStyle s;
  // Lower-case type and option letters are taken here: "cl" yields a combo box whose kind is a
  // drop list.
  ASSERT_TRUE(ParseControlStyle('l', "cl", &s));
  EXPECT_EQ(s.cls, ControlClass::kComboBox) << "C anywhere makes a combo box";
  EXPECT_EQ(s.kind, kKindDropList);
  ASSERT_TRUE(ParseControlStyle('L', "MX", &s));
  EXPECT_EQ(s.cls, ControlClass::kListBox);
  EXPECT_EQ(s.kind, kKindMultiSelect);
  EXPECT_TRUE(s.extended) << "a later letter overrides an earlier one";
  // Signs and letters in the option text combine: "-+N-M" gives both the disabled and the hidden
  // flag and a multi-line kind.
  ASSERT_TRUE(ParseControlStyle('E', "-+N-M", &s));
  EXPECT_EQ(s.flags, kFlagDisabled | kFlagHidden);
  EXPECT_EQ(s.kind, kKindMultiLine);
  // "NYP" leaves no flags but marks the edit as a password field.
  ASSERT_TRUE(ParseControlStyle('E', "NYP", &s));
  EXPECT_EQ(s.flags, 0);
  EXPECT_TRUE(s.password);
  ASSERT_TRUE(ParseControlStyle('G', "", &s));
  EXPECT_EQ(s.cls, ControlClass::kStatic) << "a group box is recorded as static";
  ASSERT_TRUE(ParseControlStyle('C', "D", &s));
  EXPECT_FALSE(s.default_button) << "D belongs to push buttons only";
  // A type letter the parser does not know returns false, which the script side reports as
  // "Unknown dialog control type".
  EXPECT_FALSE(ParseControlStyle('Q', "", &s));
}

TEST(MessageBoxCommand, LettersAreCheckedBeforeAnyBox) {
  // Buttons, default button and icon are each checked before any box is made; only the case with
  // valid values reaches the missing window, and MESSAGEBEEP returns its argument, so two calls
  // print "33" then "7" as "337".
  RunCases({
      {"default button 4", R"k((PRINT (MESSAGEBOX "c" "m" 89 4 63) (TRACE)))k",
       "<NIL>Illegal message box default button "},
      {"unknown buttons", R"k((PRINT (MESSAGEBOX "c" "m" 90 1 63) (TRACE)))k", "<NIL>Illegal message box style "},
      {"unknown icon", R"k((PRINT (MESSAGEBOX "c" "m" 89 1 88) (TRACE)))k", "<NIL>Illegal message box icon "},
      {"caption not a text", R"k((PRINT (MESSAGEBOX 1 "m" 89 1 63) (TRACE)))k", "<NIL>Faulty Argument Number 1"},
      {"icon not an integer", R"k((PRINT (MESSAGEBOX "c" "m" 89 1 "?") (TRACE)))k", "<NIL>Faulty Argument Number 5"},
      {"no window to show it", R"k((PRINT (MESSAGEBOX "c" "m" 89 1 63) (TRACE)))k", "<NIL>Failed to create message box "},
      {"MESSAGEBEEP keeps its argument", R"k((PRINT (MESSAGEBEEP 33) (MESSAGEBEEP 7)))k", "337"},
  });
}

TEST(WinDirList, StoresTheSortedNamesAndTheDotsThePatternTakes) {
  ktest::TempDir dir;
  dir.Write("b.txt", "");
  dir.Write("A.txt", "");
  dir.Write("c.log", "");
  const std::string d = dir.path();
  // With b.txt, A.txt and c.log present, "*.txt" stores A.txt before b.txt and EXTENT gives the
  // upper index 1; "*" stores the two dot entries first, printed together as "...", then A.txt at
  // index 2, five names with upper index 4; a pattern matching nothing prints 0 and leaves the
  // upper index 0.
  RunCases({
      {"a pattern of one kind", R"k((SET v 0) (PRINT (WINDIRLIST ")k" + d + R"k(/*.txt" v) " " v[0] " " v[1] " " (EXTENT v)))k",
       "2 A.txt b.txt 1"},
      {"every name with the dots first",
       R"k((SET v 0) (PRINT (WINDIRLIST ")k" + d + R"k(/*" v) " " v[0] v[1] " " v[2] " " (EXTENT v)))k",
       "5 ... A.txt 4"},
      {"nothing found: the upper index is 0", R"k((SET v "keep") (PRINT (WINDIRLIST ")k" + d + R"k(/*.none" v) (EXTENT v)))k",
       "00"},
      {"the variable must exist", R"k((PRINT (WINDIRLIST "*" nosuch) (TRACE)))k", "<NIL>Nonexistent variable "},
      {"the variable by its bare name", R"k((SET v 0) (PRINT (WINDIRLIST "*" "v") (TRACE)))k",
       "<NIL>Faulty Argument Number 2"},
  });
}

}  // namespace
}  // namespace kmorv

// The shared C records and the error table.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include "error_text.h"
#include "kxodbc.h"

// The three functions are compiled in a C translation unit, so comparing their results with C++'s
// sizeof and offsetof checks that both languages lay the records out the same way.
extern "C" size_t KxodbcCSizeOfVariable(void);
extern "C" size_t KxodbcCSizeOfError(void);
extern "C" size_t KxodbcCOffsetOfHasValue(void);

namespace kxodbc {
namespace {

// The static_asserts make both records trivial and standard-layout, which is what lets the tests
// below zero-initialise them, memset them and use offsetof on them.
TEST(Records, FieldSizes) {
  OD_Variable v{};
  OD_Error e{};
  static_assert(std::is_standard_layout_v<OD_Variable> && std::is_trivial_v<OD_Variable>);
  static_assert(std::is_standard_layout_v<OD_Error> && std::is_trivial_v<OD_Error>);
  EXPECT_EQ(sizeof v.type, 4u);
  EXPECT_EQ(sizeof v.name, 52u);
  EXPECT_EQ(sizeof v.integer_value, 4u);
  EXPECT_EQ(sizeof v.real_value, 8u);
  EXPECT_EQ(sizeof v.timestamp_value, 16u);
  EXPECT_EQ(sizeof v.length_or_indicator, 4u);
  EXPECT_EQ(sizeof v.buffer_size, 4u);
  EXPECT_EQ(sizeof v.untyped, 4u);
  EXPECT_EQ(sizeof v.has_value, 4u);
  EXPECT_EQ(sizeof e.code, 4u);
  EXPECT_EQ(sizeof e.line, 4u);
  EXPECT_EQ(sizeof e.column, 4u);
  EXPECT_EQ(sizeof e.message, 1000u);
  EXPECT_EQ(sizeof e.item, 256u);
}

TEST(Records, CAndCppCallersShareTheLayout) {
  EXPECT_EQ(KxodbcCSizeOfVariable(), sizeof(OD_Variable));
  EXPECT_EQ(KxodbcCSizeOfError(), sizeof(OD_Error));
  EXPECT_EQ(KxodbcCOffsetOfHasValue(), offsetof(OD_Variable, has_value));
}

// Texts are compared byte for byte, misspellings included, because callers show them unchanged.
TEST(ErrorTable, TextsAsCallersShowThem) {
  struct Case {
    int code;
    const char* text;
  };
  const Case kCases[] = {
      {0, "No error"},
      {3, "Program error"},
      {7, "Unknown token"},
      {18, "Too many variables for SQl statement"},
      {42, "Expected comparison operator (<, <=, >, >=, =, !=)"},
      {43, "Expcted value or variable"},
      {56, "SQL problem binding columns"},
      {57, "Division by zero"},
      {58, "Unsafe text for @ substitution"},
      {59, "File too large to be read (more than 8 MB)"},
      {60, "Unsafe place for $ parameter"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    ASSERT_NE(ErrorText(c.code), nullptr);
    EXPECT_STREQ(ErrorText(c.code), c.text);
  }
  // Every code from 0 through kLastErrorCode must map to a non-empty text, while codes just
  // outside that range give nullptr.
  for (int code = 0; code <= kLastErrorCode; ++code) {
    SCOPED_TRACE(code);
    ASSERT_NE(ErrorText(code), nullptr);
    EXPECT_GT(std::strlen(ErrorText(code)), 0u);
  }
  EXPECT_EQ(ErrorText(-1), nullptr);
  EXPECT_EQ(ErrorText(kLastErrorCode + 1), nullptr);
}

TEST(ErrorTable, SetErrorCutsAndTerminatesTheItem) {
  OD_Error e;
  // Filling the record with 'x' first means any byte SetError leaves unwritten, such as a missing
  // terminator, shows up in the comparisons.
  std::memset(&e, 'x', sizeof e);
  SetError(&e, 12, 4, 9, std::string(400, 'n'));
  EXPECT_EQ(e.code, 12);
  EXPECT_EQ(e.line, 4);
  EXPECT_EQ(e.column, 9);
  EXPECT_STREQ(e.message, "Unknown variable referenced in SQL");
  // The item field holds 256 bytes, so a 400-byte item keeps 255 bytes plus the terminator.
  EXPECT_EQ(std::string(e.item), std::string(255, 'n'));
  // harden-14: never inside a character (a translated reason ends many items).
  SetError(&e, 60, -1, -1, std::string(254, 'n') + "\xe6\x97\xa0");
  EXPECT_EQ(std::string(e.item), std::string(254, 'n'));
  // 252 plus 3 is exactly 255 bytes, so the character fits whole.
  SetError(&e, 60, -1, -1, std::string(252, 'n') + "\xe6\x97\xa0");
  EXPECT_EQ(std::string(e.item), std::string(252, 'n') + "\xe6\x97\xa0");

  // SetProgramError stores code 3, takes the line from its argument and sets the column to -1.
  SetProgramError(&e, "varcon", 931);
  EXPECT_EQ(e.code, 3);
  EXPECT_EQ(e.line, 931);
  EXPECT_EQ(e.column, -1);
  EXPECT_STREQ(e.item, "varcon");

  ClearError(&e);
  EXPECT_EQ(e.code, 0);
  EXPECT_STREQ(e.message, "No error");
  EXPECT_STREQ(e.item, "");
}

}  // namespace
}  // namespace kxodbc

// The library's error codes, their English texts and the one way an error
// record is filled. English is compiled in; the code is the text's id, so a
// language module holds its translations under the same numbers.
#pragma once

#include <string_view>

#include "kplatform/string_table.h"
#include "kxodbc.h"

namespace kxodbc {

// Codes the reader, assignments and conditions raise by name; the table in
// error_text.cpp holds every code with its text.
enum ErrorCode : int {
  kNoError = 0,
  kGeneralProblem = 2,
  kProgramError = 3,
  kPrematureEndOfLine = 5,
  kExpectedEndOfLine = 6,
  kUnknownToken = 7,
  kBadConnection = 8,
  kBadVariableStart = 9,
  kNotAssigned = 10,
  kUnknownInSql = 12,
  kUndefinedVariable = 13,
  kMemory = 14,
  kBadReal = 15,
  kTypeMismatch = 16,
  kBadOperator = 19,
  kTooLong = 20,
  kSecondUndefined = 22,
  kSecondNoValue = 23,
  kFirstCmpUnknown = 24,
  kFirstCmpUndefined = 25,
  kFirstCmpNoValue = 26,
  kSecondCmpUnknown = 27,
  kSecondCmpUndefined = 28,
  kSecondCmpNoValue = 29,
  kCmpIntegerReal = 30,  // 30 to 35 by the pair of kinds
  kBadNullOperator = 36,
  kExpectedEquals = 37,
  kExpectedColon = 38,
  kExpectedValue = 39,
  kExpectedSql = 40,
  kExpectedVariable = 41,
  kExpectedComparison = 42,
  kExpectedValueOrVariable = 43,
  kExpectedCloseBracket = 44,
  kExtraComma = 45,
  kExecutionProblem = 52,
  kDivisionByZero = 57,
  kUnsafeSubstitution = 58,
  kFileTooLarge = 59,
  kUnsafeParameter = 60,
};

inline constexpr int kLastErrorCode = 60;

// Texts of our own that an error's item carries, by the ids after the codes.
enum ItemTextId : int {
  kSettingUnread = 61,
  kEncodingUnread = 62,
  kDriverSplitUnknown = 63,
};

inline constexpr int kLastTextId = 63;

// The English text of `code`; nullptr for a code outside the table.
const char* ErrorText(int code);

// The English text of `id`, a code or an item text; nullptr outside the table.
const char* EnglishText(int id);

// The texts in use: a language module's table by the same ids, or English
// for nullptr. The table must live as long as it is in use.
void UseTranslations(const kplatform::StringTable* table);

// The text of `id` (a code or an item text) in the language in use,
// English where the table has none; nullptr for an id outside the English
// table.
const char* MessageText(int id);

// Fills the record: code, position, the code's text in the language in use and `item`, both cut to
// their fields and terminated.
void SetError(OD_Error* error, int code, int line, int column, std::string_view item = {});

// Code 3 carries no position, except where a comparison meets a first
// variable of an unexpected type (line 931); callers rely on these numbers.
void SetProgramError(OD_Error* error, std::string_view module, int line = -1);

// Code 0 with its text, no position, no item: the state at a run's start.
void ClearError(OD_Error* error);

}  // namespace kxodbc

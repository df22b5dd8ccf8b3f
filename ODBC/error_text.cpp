// The error texts, one table: the record, the language modules and the tests
// all read it by code. Typos and spellings are kept as callers have always
// shown them ("Expcted", "SQl").
#include "error_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace kxodbc {
namespace {

struct Entry {
  int code;
  const char* text;
};

constexpr Entry kTexts[] = {
    {0, "No error"},
    {1, "Parse error"},
    {2, "General problem"},
    {3, "Program error"},
    {4, "Premature end of file"},
    {5, "Premature end of line"},
    {6, "Expected end of line"},
    {7, "Unknown token"},
    {8, "Bad connection string"},
    {9, "Variable name must start with alphabetic character"},
    {10, "Referenced variable has not yet been assigned a value"},
    {11, "Unknown variable"},
    {12, "Unknown variable referenced in SQL"},
    {13, "Undefined variable"},
    {14, "Memory allocation problem"},
    {15, "Bad floating point number"},
    {16, "Variable type mismatch"},
    {17, "Too few variables for SQL statement"},
    {18, "Too many variables for SQl statement"},
    {19, "Bad operator"},
    {20, "String too long"},
    {21, "First variable in assignment is undefined"},
    {22, "Second variable in assignment is undefined"},
    {23, "Second variable in assignment has not yet been assigned a value"},
    {24, "First variable in comparison is unknown"},
    {25, "First variable in comparison is undefined"},
    {26, "First variable in comparison has not yet been assigned a value"},
    {27, "Second variable in comparison is unknown"},
    {28, "Second variable in comparison is undefined"},
    {29, "Second variable in comparison has not yet been assigned a value"},
    {30, "Comparison type mismatch: integer and double"},
    {31, "Comparison type mismatch: integer and string"},
    {32, "Comparison type mismatch: double and integer"},
    {33, "Comparison type mismatch: double and string"},
    {34, "Comparison type mismatch: string and integer"},
    {35, "Comparison type mismatch: string and double"},
    {36, "Invalid comparison operator for NULL"},
    {37, "Expected equals (=)"},
    {38, "Expected colon (:)"},
    {39, "Expected value"},
    {40, "Expected SQL"},
    {41, "Expected variable"},
    {42, "Expected comparison operator (<, <=, >, >=, =, !=)"},
    {43, "Expcted value or variable"},
    {44, "Expected closing square bracket"},
    {45, "Extra comma detected"},
    {46, "ODBC problem"},
    {47, "Unknown connection index"},
    {48, "ODBC cannot allocate environment handle"},
    {49, "ODBC cannot allocate connection handle"},
    {50, "ODBC cannot allocate statement handle"},
    {51, "ODBC cannot make data source connection"},
    {52, "SQL execution problem"},
    {53, "Problem getting info on SQL results set"},
    {54, "Type mismatch between variable and SQL column"},
    {55, "SQL problem fetching data"},
    {56, "SQL problem binding columns"},
    // Our own: Windows let a division by zero kill the host program,
    // spliced any outside text into SQL, and had no limit on a script's
    // size (the suite's text files have one; the words are the core's).
    {57, "Division by zero"},
    {58, "Unsafe text for @ substitution"},
    {59, "File too large to be read (more than 8 MB)"},
    // A "$" value the driver would write where the database reads code.
    {60, "Unsafe place for $ parameter"},
    // Items: why a refusal stays.
    {61, "the server's standard_conforming_strings could not be read"},
    {62, "the server's client_encoding could not be read"},
    {63, "the driver's split of characters could not be told"},
};
static_assert(std::size(kTexts) == kLastTextId + 1);

// A text cut to its field ends before a character that does not fit: the
// language modules' texts are UTF-8, and an item may end in one.
void CopyField(std::string_view text, char* out, size_t capacity) {
  size_t n = std::min(text.size(), capacity - 1);
  if (n < text.size()) {
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  if (n > 0) std::memcpy(out, text.data(), n);  // an empty view may hold no pointer
  out[n] = '\0';
}

std::atomic<const kplatform::StringTable*> translations{nullptr};

}  // namespace

void UseTranslations(const kplatform::StringTable* table) { translations.store(table); }

const char* MessageText(int id) {
  const char* english = EnglishText(id);
  if (english == nullptr) return nullptr;
  const kplatform::StringTable* table = translations.load();
  const char* translated = table != nullptr ? table->Find(id) : nullptr;
  return translated != nullptr ? translated : english;
}

const char* ErrorText(int code) {
  if (code < 0 || code > kLastErrorCode) return nullptr;
  return kTexts[code].text;
}

const char* EnglishText(int id) {
  if (id < 0 || id > kLastTextId) return nullptr;
  return kTexts[id].text;
}

void SetError(OD_Error* error, int code, int line, int column, std::string_view item) {
  error->code = code;
  error->line = line;
  error->column = column;
  const char* text = MessageText(code);
  CopyField(text != nullptr ? text : "", error->message, sizeof error->message);
  CopyField(item, error->item, sizeof error->item);
}

void SetProgramError(OD_Error* error, std::string_view module, int line) {
  SetError(error, kProgramError, line, -1, module);
}

void ClearError(OD_Error* error) { SetError(error, kNoError, 0, 0); }

}  // namespace kxodbc

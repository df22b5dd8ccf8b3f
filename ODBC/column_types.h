// How a result column meets the variable it is fetched into: the type an
// untyped local takes from the column's SQL data type, and the size of a
// string variable's buffer. Plain functions of the column's description, so
// that the table is checked without a driver.
#pragma once

#include <cstdint>
#include <optional>

namespace kxodbc {

// A text column of unknown or very large size (LONGVARCHAR reports 64 KiB
// and more) gets at most this buffer; a longer value is read whole after
// the fetch, never cut.
inline constexpr int64_t kMaxColumnBuffer = 65536;

// The buffer of a string variable for a column of `sql_type` and
// `column_size`: size + 1 for text, 2 x size + 1 for binary (the driver
// writes hex), 65 bytes for anything else; at most kMaxColumnBuffer, and at
// least 2 bytes.
int32_t StringBufferFor(int sql_type, uint64_t column_size);

// The OD_TYPE_ an untyped local takes from a column of `sql_type`; nothing
// for a type the library does not know (DECIMAL, NUMERIC, the ODBC 2 date
// and time types, ...). Wide text types, which Linux drivers report for
// text, count as text.
std::optional<int32_t> VariableTypeFor(int sql_type);

}  // namespace kxodbc

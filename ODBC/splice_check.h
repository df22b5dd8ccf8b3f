// The "@" and "$" guard's last look at a statement, through a model of
// the ODBC driver that rewrites it: the SQLite driver's escape clauses and
// the PostgreSQL driver's escape clauses and parameter values, then the
// database's own reading of what the driver sends. A statement passes when
//  - every character "@" spliced into a literal is text of a literal (no
//    backslash of it taken for an escape), and every identifier it spliced
//    is code;
//  - every "?" of a "$" parameter is one the database reads as a
//    parameter, and a value the driver writes in for it reads as one
//    value: a whole literal, or a number in code;
//  - the script's own text reads as it does with the spliced text taken out
//    (so no value moved what the driver or the database make of it);
//  - for the PostgreSQL driver, a text value holding a byte from 0x80 is
//    one the driver escapes by the server's split of characters.
// The PostgreSQL driver is tried with each reading of a backslash, each
// sign of an integer that picks CONVERT's quoting and, where the text or a
// value holds a byte from 0x80, the driver's split of characters (which it
// tells) and each client encoding's of the server; where the readings
// part, the connection's own decide (SqlReaders::backslash_escapes_now,
// client_encoding_now), and a refusal that stays for want of one says so.
// A statement without a splice is handed to that driver only where the
// model reads its clauses to their end and knows the driver rewrites them
// without reading memory it never set: any other gets the driver's own
// refusal, code 52, naming the clause. A driver not known gets no model:
// the guard's rules alone hold there.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "statement.h"
#include "traced_text.h"

namespace kxodbc {

struct GuardRefusal {
  int code;          // 58 for "@", 60 for a "$" parameter, 52 for a clause
  std::string item;  // the variable (and why, where it is not the text), or the clause
};

std::optional<GuardRefusal> CheckAsTheDriverSends(const SqlReaders& readers,
                                                   std::string_view sql,
                                                   const std::vector<Splice>& splices);

}  // namespace kxodbc

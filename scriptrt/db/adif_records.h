// ADIF records: the parenthesised text form of a loaded record, as written
// to databases, files, the console and the service connection, and the item
// access behind the "$" names and FIELD.
//
// Text form: "(" and the name; then per item a blank and the item (a name;
// a string in double quotes; an integer "%ld"; a double "%g"); a nested
// record after a line feed and one blank per level of depth (none of either
// on the service connection); ")" at the end. An item of another kind is
// "???????".
//
// Strings that are read back are written so that they read back unchanged:
// every backslash doubled and a double quote as "\x22", which the record
// reader decodes and which keeps the engine's quote check balanced. Text
// for people (the console, the service connection) is written as it is.
#pragma once

#include <string>

#include "language/node.h"

namespace kmorv {

class Runtime;
struct DatabaseBuffer;

enum class AdifLayout { kLines, kService };
enum class AdifStrings {
  kPlain,    // blank, quote, the text as it is, quote
  kStored,   // blank, quote, the text escaped, quote (INSERT)
  kEscaped,  // quote, at most 200 characters escaped, quote (ISAVE)
};

// `depth` is the record's own depth (0 for the top record).
std::string AdifText(const CallRecord* record, AdifLayout layout, AdifStrings strings, int depth = 0);

// The access behind "$" followed by `text`; `value` is the unevaluated
// value argument (none: read).
int RecordItemAccess(Runtime& rt, const char* text, ValueNode* value);

// SPRINT without arguments: the current buffer's loaded record to the
// service connection, then a line feed.
int SendLoadedRecord(Runtime& rt);

}  // namespace kmorv

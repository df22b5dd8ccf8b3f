// Conditions of a block body:
//
//   [ $name comparison value ] rest-of-line
//
// A true condition lets the rest of its line run; a false one skips it,
// SQL text included, up to the line end. Kinds must match exactly: there is
// no conversion between integer, real and string, and strings compare byte
// by byte as unsigned characters.
#pragma once

#include "kxodbc.h"
#include "parser.h"
#include "variables.h"

namespace kxodbc {

// Called after "["; reads up to "]" and, when the condition is false, skips
// the rest of the line. False with `error` filled.
bool RunCondition(Reader& reader, RunVariables& variables, OD_Error* error);

}  // namespace kxodbc

// Assignments of a block body:
//
//   $target = value1 [operator value2]
//
// where a value is an integer, a real, a string literal or a variable, and
// the operator is "+", "-", "*" or "/". Integers wrap in 32 bits and divide
// toward zero; a division by zero is an error (57) rather than a trap that
// would take the host program down. Strings know only "+".
#pragma once

#include <string_view>

#include "kxodbc.h"
#include "parser.h"
#include "variables.h"

namespace kxodbc {

// Called after the statement's first token, the target variable `target`;
// reads the rest of the statement up to its line end. False with `error`
// filled.
bool RunAssignment(Reader& reader, RunVariables& variables, std::string_view target,
                   OD_Error* error);

}  // namespace kxodbc

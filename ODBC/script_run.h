// One run of a block of an exchange script file: the file is read (or its
// kept copy taken while the file is unchanged, script_cache.h), its
// connection lines go to the connection list, the {section} and
// <subsection> are looked for, and the block's statements run in order.
// The ODBC entry point wraps this with the process's connection list and
// executor; nothing here talks to a database.
#pragma once

#include <span>
#include <string>

#include "kxodbc.h"
#include "statement.h"

namespace kxodbc {

// The run's results, as the caller has always numbered them.
enum RunResult : int {
  kFileNotOpened = 0,
  kNoRow = 1,         // a query found no row; later statements did not run
  kRanStatements = 2, // the block ended and at least one statement ran
  kNoSection = 3,
  kNoSubsection = 4,
  kRunError = 5,      // the error record tells which
  kRanNothing = 6,    // the block ended without running a statement
};

struct RunRequest {
  std::string path;
  std::string section;
  std::string subsection;
  std::span<OD_Variable> parameters;
  std::span<OD_Variable> returns;
  // Position in `parameters` of the integer variable that picks the row of
  // every query, or -1 for the first row; past the end takes the last one.
  int row_argument = -1;
};

// Locals are made and freed within the run; values written into parameter
// and return variables stay in the caller's arrays.
RunResult RunScript(const RunRequest& request, ConnectionList& connections,
                    StatementExecutor& executor, OD_Error* error);

}  // namespace kxodbc

// The compiler of R740Test's script language: parses a source one top-level
// item at a time, appends each item's postfix code to the machine's code
// array as soon as it is complete, and carries out the language's commands
// (RUN, SAVE, LOAD, IMMEDIATE, ...) the moment they are parsed.
//
// NOTES ON THE DESIGN
//  1. The parser is written by hand, one function per nonterminal; each
//     function entered takes one entry of the parser stack, which stops at
//     10000 entries. Errors unwind to the top level, where tokens are skipped
//     up to the next ";" (or the line end of a definition), as a yacc
//     parser's "error" alternatives there do; a syntax error is reported only
//     after three tokens were taken since the last one.
//  2. The next token is read only when the parser needs it, so a command
//     acts before anything after it is scanned (LOAD switches the source
//     before its next token is read).
//  3. A run of compiled code (RUN, "#DEFINE", IMMEDIATE, the texts of SAVE,
//     TITLE and LOAD) may end in a fatal error, which discards the whole
//     program; a nesting overflow does the same. The item under way is then
//     abandoned without touching any record or code it held, and the
//     compilation goes on with the next item on the empty program.
#pragma once

#include <string>

namespace headdiag {

struct CompileOutcome {
  int errors = 0;         // syntax and semantic errors, fatal errors, unopened sources
  int syntax_errors = 0;  // those reported as "parse error"
  bool stack_overflow = false;
};

// ClearProgram, compile the file, "File Compiled !" to the Status pane.
CompileOutcome CompileSource(const std::string& path);
// The same for a source held in memory, named as a file would be (tests).
CompileOutcome CompileText(const std::string& name, std::string text);

}  // namespace headdiag

/*
 * Tests the script compiler through a MachineTest fixture. CompileText turns source into the
 * shared code array, Listing renders that array as one short line per instruction, status_
 * collects located diagnostics, and output_ collects what the program prints. Table tests cover
 * generated code, semantic and syntax errors with recovery at the next statement, numbers out of
 * range, warnings, commands that act while being read, and the nesting and parser stack limits.
 * CompilerFiles adds a temporary directory for LOAD and SAVE and for running the R740Test program
 * as a child process. There it checks the exit status, the last line on a pseudo-terminal and the
 * libraries mapped. A seeded mutation loop compiles damaged sources.
 */
#include "compiler.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "ktest/temp_dir.h"
#include "machine_fixture.h"
#include "program_file.h"
#include "scanner.h"
#include "tasks.h"

namespace headdiag {
namespace {

// The code array as short lines: operation, then the operand's type and
// value ("literal VAR x", "branch DEST 7", "load LSYM b 0").
std::vector<std::string> Listing() {
  // Walks the code array in order; the operand text depends on operand_type, which tells whether
  // the operand holds a symbol, a parameter, a number, a text, a function or a dictionary node.
  std::vector<std::string> out;
  for (int i = 0; i < CodeCount(); ++i) {
    const VmInstruction& in = CodeAt(i);
    const Operation* op = OpHandler(in.operation);
    std::string line = op == nullptr ? "<none>" : op->name;
    const Value& v = in.operand;
    switch (in.operand_type) {
      case kNoType: break;
      case kVar: line += " VAR " + v.symbol->name; break;
      case kLsym:
        line += " LSYM " + v.parameter->name + " " + std::to_string(v.parameter->offset);
        break;
      case kInt: line += " INT " + std::to_string(v.integer); break;
      case kDest: line += " DEST " + std::to_string(v.integer); break;
      case kDbl: {
        char number[32];
        std::snprintf(number, sizeof number, " DBL %g", v.dbl);
        line += number;
        break;
      }
      case kStringConst: line += std::string(" STRING ") + v.text; break;
      case kFnptr: line += " FNPTR " + v.function->name; break;
      case kMessageTyp: line += std::string(" MESSAGE ") + v.node->name; break;
      case kValueTyp: line += std::string(" VALUE ") + v.node->name; break;
      // Any other operand type shows only its numeric tag, so an unexpected type makes a row fail
      // visibly instead of printing nothing.
      default: line += " type " + std::to_string(in.operand_type);
    }
    out.push_back(line);
  }
  return out;
}

using Lines = std::vector<std::string>;

class CompilerTest : public MachineTest {
 protected:
  // The scanner is shared across compilations, so each test resets it on the way out for the next
  // one to start clean.
  ~CompilerTest() override { SourceScanner().Reset(); }
  CompileOutcome Compile(const std::string& text) { return CompileText("t.vms", text); }
  // Status text without the closing "File Compiled !".
  std::string Diagnostics() {
    // Take empties status_, so each call sees only what arrived since the last one. The closing
    // "File Compiled !" line is cut only when it is the very end of the text.
    std::string text = status_.Take();
    const std::string tail = "File Compiled !\n";
    if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
      text.resize(text.size() - tail.size());
    return text;
  }
  // Every located report starts with this prefix; "t.vms" is the name Compile passes to
  // CompileText.
  static std::string At(int line) {
    return "R740Test script 't.vms' at line " + std::to_string(line) + " --- ";
  }
};

TEST_F(CompilerTest, SourcesCompileToTheirInstructions) {
  struct Row {
    const char* why;
    const char* source;
    Lines code;
  };
  // A function body is preceded by a branch past it and closes with "literal DEST 0", "return".
  // Parameters are addressed from the last, which sits at offset 0: in f(a, b) a is -1, in
  // g(p1..p5) p1 is -4. A call with too few arguments fills the gap with "literal INT 0". One with
  // too many pushes the extra argument and drops it before the call. Each expression statement
  // ends with "drop".
  const Row kRows[] = {
      {"assignment statement", "x := 5;", {"literal VAR x", "literal INT 5", "assign", "drop"}},
      {"print with both separators", "PRINT(\"a\", 1.5; \"b\");",
       {"set_output DEST 0", "literal STRING a", "print", "tab", "literal DBL 1.5", "print",
        "literal STRING b", "print", "nl"}},
      {"error output and empty arguments", "ERROR(,);", {"set_output DEST 1", "tab", "nl"}},
      {"function and a call with too few arguments",
       "FUNCTION f(a, b) RETURN a;\nf(1);",
       {"branch DEST 5", "load LSYM a -1", "return", "literal DEST 0", "return",
        "literal INT 1", "literal INT 0", "subroutine FNPTR f", "drop"}},
      {"a call with too many arguments", "FUNCTION h(a) RETURN a;\nh(1, 2);",
       {"branch DEST 5", "load LSYM a 0", "return", "literal DEST 0", "return",
        "literal INT 1", "literal INT 2", "drop", "subroutine FNPTR h", "drop"}},
      {"parameter names survive the identifier ring",
       "FUNCTION g(p1, p2, p3, p4, p5) { p5 := p1; }",
       {"branch DEST 7", "literal LSYM p5 0", "load LSYM p1 -4", "assign", "drop",
        "literal DEST 0", "return"}},
      {"call inside an argument list",
       "FUNCTION f(a, b) RETURN b;\nx := f(f(1, 2), 3);",
       {"branch DEST 5", "load LSYM b 0", "return", "literal DEST 0", "return",
        "literal VAR x", "literal INT 1", "literal INT 2", "subroutine FNPTR f",
        "literal INT 3", "subroutine FNPTR f", "assign", "drop"}},
      {"if and else", "IF (x) y := 1; ELSE y := 2;",
       {"load VAR x", "branch_if_false DEST 7", "literal VAR y", "literal INT 1", "assign",
        "drop", "branch DEST 11", "literal VAR y", "literal INT 2", "assign", "drop"}},
      {"else belongs to the nearest if", "IF (a) IF (b) x; ELSE y;",
       {"load VAR a", "branch_if_false DEST 9", "load VAR b", "branch_if_false DEST 7",
        "load VAR x", "drop", "branch DEST 9", "load VAR y", "drop"}},
      {"for with continue and break",
       "FOR (i := 0; i < 3; i := i + 1) { IF (i) CONTINUE; BREAK; }",
       {"literal VAR i", "literal INT 0", "assign", "drop",
        "load VAR i", "literal INT 3", "lessthan", "branch_if_false DEST 21", "branch DEST 16",
        "literal VAR i", "load VAR i", "literal INT 1", "add", "assign", "drop", "branch DEST 4",
        "load VAR i", "branch_if_false DEST 19", "branch DEST 9", "branch DEST 21",
        "branch DEST 9"}},
      {"breaks chained to one end", "FOR (;1;) { BREAK; BREAK; }",
       {"literal INT 1", "branch_if_false DEST 7", "branch DEST 4", "branch DEST 0",
        "branch DEST 7", "branch DEST 7", "branch DEST 3"}},
      {"precedence and unary operators", "x := -a + b * ~c == 1 || !d;",
       {"literal VAR x", "load VAR a", "neg", "load VAR b", "load VAR c", "lnot", "mult", "add",
        "literal INT 1", "equal", "load VAR d", "cnot", "cor", "assign", "drop"}},
      {"left associative", "a - b - c;",
       {"load VAR a", "load VAR b", "sub", "load VAR c", "sub", "drop"}},
      {"assignment is right associative", "a := b := 1;",
       {"literal VAR a", "literal VAR b", "literal INT 1", "assign", "assign", "drop"}},
      {"ranges", "s[1..]; s[..2]; s[1..2];",
       {"load VAR s", "literal INT 1", "substring DEST 1", "drop",
        "load VAR s", "literal INT 2", "substring DEST 2", "drop",
        "load VAR s", "literal INT 1", "literal INT 2", "substring DEST 3", "drop"}},
      {"a definition leaves no code, its constant is read", "#define N 5\nx := N;",
       {"literal VAR x", "load VAR N", "assign", "drop"}},
      {"option words and named codes",
       "STRREPLACE(a, b, c, Global); GRPINDEX(a, b); STRTRANSLATE(a, b, c, squeeze);"
       "MESSAGEBOX(a, b, yesno, Stop);",
       {"load VAR a", "load VAR b", "load VAR c", "literal INT 1", "strreplace", "drop",
        "load VAR a", "load VAR b", "literal INT 0", "grpindex", "drop",
        "load VAR a", "load VAR b", "load VAR c", "literal INT 1", "strtranslate", "drop",
        "load VAR a", "load VAR b", "literal INT 89", "literal INT 88", "msgbox", "drop"}},
      {"item counts and formatting", "SELECTONE(a, b, c, 1, 2); SPRINTF(\"%d\", 1);",
       {"load VAR a", "load VAR b", "load VAR c", "literal INT 1", "literal INT 2",
        "literal INT 2", "select_one", "drop",
        "literal STRING %d", "sprintf_prep", "literal INT 1", "sprintf_arg", "sprintf_done",
        "drop"}},
      {"timer and file statements", "ELAPSEDTIME := ERRNO; t := ELAPSEDTIME; CLOSE(h);",
       {"errno", "write_timer", "drop", "literal VAR t", "read_timer", "assign", "drop",
        "load VAR h", "fclose"}},
      {"statements without value", "; TRACING := 3; BREAKPOINT(); ABORT(\"x\", 2);",
       {"literal INT 3", "set_tracing", "breakpoint", "literal STRING x", "literal INT 2",
        "abort"}},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    // The whole listing is compared, so each Compile must start from an empty code array. Status
    // is emptied after each row so warnings do not pile up.
    CompileOutcome outcome = Compile(r.source);
    EXPECT_EQ(outcome.errors, 0);
    EXPECT_EQ(Listing(), r.code);
    status_.Take();
  }
}

TEST_F(CompilerTest, MessagesAndValuesOfTheDictionary) {
  // Uses the first message and its first value found in the dictionary, so the test holds whatever
  // the catalogue's names are. An assignment target compiles to "literal VALUE" and "write_value",
  // a read to "read_value".
  const DictionaryNode* message = MessageDictionary();
  ASSERT_NE(message, nullptr);
  ASSERT_NE(message->children, nullptr);
  std::string m = message->name, v = message->children->name;
  CompileOutcome outcome = Compile("SEND(" + m + "); " + m + "." + v + " := RCVD(" + m + "); " +
                                   "x := VALSIZE(" + m + "." + v + ") + " + m + "." + v + ";");
  EXPECT_EQ(outcome.errors, 0);
  EXPECT_EQ(Listing(), (Lines{"literal MESSAGE " + m, "send_message", "literal VALUE " + v,
                              "literal MESSAGE " + m, "rcvd_message", "write_value", "drop",
                              "literal VAR x", "literal VALUE " + v, "val_size",
                              "read_value VALUE " + v, "add", "assign", "drop"}));
}

TEST_F(CompilerTest, SemanticErrorDropsItsStatementOnly) {
  struct Row {
    const char* why;
    const char* source;
    std::string message;
  };
  const Row kRows[] = {
      {"unknown message", "SEND(Foo);", "Message Foo not found\n"},
      {"unknown value", "x := Nothing.there;", "Message Nothing not found\n"},
      {"unknown function", "x := g(1);", "Function g not defined\n"},
      {"wrong option word", "x := GRPINDEX(a, b, all);", "Got all, expected EXCEPT\n"},
      {"wrong replace word", "x := STRREPLACE(a, b, c, once);",
       "Got once, expected FIRST or GLOBAL\n"},
      {"unknown box style", "x := MESSAGEBOX(a, b, maybe, INFO);", "maybe not a valid argument\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    CompileOutcome outcome = Compile(std::string(r.source) + "\ny := 1;");
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.syntax_errors, 0);
    EXPECT_EQ(Diagnostics(), At(1) + r.message);
    EXPECT_EQ(Listing(), (Lines{"literal VAR y", "literal INT 1", "assign", "drop"}));
  }
}

// A syntax error counts both as a syntax error and in the total. Its report gives line and column:
// "x := - -1;" fails at column 8, the second minus.
TEST_F(CompilerTest, SyntaxErrorsNameLineAndColumn) {
  struct Row {
    const char* why;
    const char* source;
    std::string diagnostics;
  };
  const Row kRows[] = {
      {"missing operand", "x := 1;\n\ny := (2 +;\n", At(3) + "parse error at column 10\n"},
      {"break outside a for", "BREAK;", At(1) + "parse error at column 1\n"},
      {"doubled minus", "x := - -1;", At(1) + "parse error at column 8\n"},
      {"unknown character", "x := 1 @ 2;", At(1) + "parse error at column 8\n"},
      {"reserved word", "x := SIN(1);", At(1) + "parse error at column 6\n"},
      {"command inside a block", "{ RUN; }", At(1) + "parse error at column 3\n"},
      {"line reached through a block comment", "/* one\ntwo */ y := ;",
       At(2) + "parse error at column 13\n"},
      // The position rule: a token that opens a line reports the line ended
      // before it.
      {"error on the first token of a line", "x := 1\n\n)", At(2) + "parse error at column 1\n"},
      {"source ends inside a statement", "x := 1;\ny := 2", At(2) + "parse error at column 7\n"},
      {"definition ends at its line end", "#define N 1 +\n2;\nz := 3;",
       At(1) + "parse error at column 14\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    CompileOutcome outcome = Compile(r.source);
    EXPECT_EQ(outcome.syntax_errors, 1);
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(Diagnostics(), r.diagnostics);
  }
}

// harden-3: a number past its type's range was compiled as a wrong value
// (1e400 as 0, 99999999999999999999999 as 4294967295) without a word.
TEST_F(CompilerTest, Harden3_NumberPastItsRangeIsAnErrorAtItsColumn) {
  struct Row {
    const char* why;
    const char* source;
    std::string diagnostics;
  };
  const Row kRows[] = {
      {"float overflow", "x := 1e400;", At(1) + "Number 1e400 out of range at column 6\n"},
      {"float underflow", "x := 2.5E-400;", At(1) + "Number 2.5E-400 out of range at column 6\n"},
      {"integer past 32 bits", "x := 1 + 99999999999999999999999;",
       At(1) + "Number 99999999999999999999999 out of range at column 10\n"},
      {"one past the largest integer", "x := 4294967296;",
       At(1) + "Number 4294967296 out of range at column 6\n"},
      {"hexadecimal past 32 bits", "x := 0x1FFFFFFFF;",
       At(1) + "Number 0x1FFFFFFFF out of range at column 6\n"},
      {"first of two in one statement", "PRINT(1e400, 99999999999999999999999);",
       At(1) + "Number 1e400 out of range at column 7\n"},
      {"on a later line", "x := 1;\n\n  y := 1e999;\nx := 2;",
       At(3) + "Number 1e999 out of range at column 8\n"},
      {"in a definition", "#define BIG 1e400\n", At(1) + "Number 1e400 out of range at column 13\n"},
      {"in the parser trace switch", "DEBUG := 4294967296;",
       At(1) + "Number 4294967296 out of range at column 10\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    CompileOutcome outcome = Compile(std::string(r.source) + "\nz := 1;");
    EXPECT_EQ(outcome.errors, 1);
    EXPECT_EQ(outcome.syntax_errors, 0);
    EXPECT_EQ(Diagnostics(), r.diagnostics);
    // The statement is dropped; the compilation goes on after it.
    Lines code = Listing();
    ASSERT_GE(code.size(), 4u);
    EXPECT_EQ(Lines(code.end() - 4, code.end()),
              (Lines{"literal VAR z", "literal INT 1", "assign", "drop"}));
  }
}

// Integers at the 32-bit limit list as that bit pattern read as signed, so 4294967295 and
// 0xffffffff both show -1, while '\377' reads as 255. Doubles list through %g, hence six
// significant digits. A zero mantissa with a huge exponent is 0, not out of range.
TEST_F(CompilerTest, NumbersAtTheirLimitsCompileToTheirValues) {
  struct Row {
    const char* why;
    const char* number;
    std::string literal;
  };
  const Row kRows[] = {
      {"largest 32-bit decimal", "4294967295", "literal INT -1"},
      {"largest hexadecimal", "0xffffffff", "literal INT -1"},
      {"largest double", "1.7976931348623157e308", "literal DBL 1.79769e+308"},
      {"smallest denormal", "4.9e-324", "literal DBL 4.94066e-324"},
      {"zero with a huge exponent", "0.0e9999", "literal DBL 0"},
      {"highest character", "'\\377'", "literal INT 255"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Compile(std::string("x := ") + r.number + ";").errors, 0);
    EXPECT_EQ(Diagnostics(), "");
    EXPECT_EQ(Listing(), (Lines{"literal VAR x", r.literal, "assign", "drop"}));
  }
}

// "(1 2 3 4)" fails at column 9, the 2, and "z := ;" fails at column 6. Each failed statement is
// skipped to its semicolon, leaving only the y and w assignments.
TEST_F(CompilerTest, RecoverySkipsToTheNextSemicolonAndGoesOn) {
  CompileOutcome outcome = Compile("x := (1 2 3 4);\ny := 2;\nz := ;\nw := 4;");
  EXPECT_EQ(outcome.syntax_errors, 2);
  EXPECT_EQ(Diagnostics(), At(1) + "parse error at column 9\n" + At(3) + "parse error at column 6\n");
  EXPECT_EQ(Listing(), (Lines{"literal VAR y", "literal INT 2", "assign", "drop", "literal VAR w",
                              "literal INT 4", "assign", "drop"}));
}

// A warning adds no error and keeps the statement's code: four instructions for one assignment,
// nine for a five-instruction function plus a call whose extra argument is pushed and dropped.
TEST_F(CompilerTest, WarningsLeaveTheCodeStanding) {
  struct Row {
    const char* why;
    const char* source;
    std::string diagnostics;
    size_t code;
  };
  const Row kRows[] = {
      {"variable assigned over a constant", "#define K 1\nK := 2;",
       At(2) + "Warning - variable K hides a constant\n", 4},
      {"constant defined over a variable", "x := 1;\n#define X 2\n",
       At(2) + "Warning - variable X hides the constant\n", 4},
      {"too many arguments", "FUNCTION h() RETURN 1;\nh(1);",
       At(2) + "Function h called with too many arguments\n", 9},
      {"trailing junk", "x := 'ab';", At(1) + "Warning - trailing junk in character constant ignored\n", 4},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Compile(r.source).errors, 0);
    EXPECT_EQ(Diagnostics(), r.diagnostics);
    EXPECT_EQ(static_cast<size_t>(CodeCount()), r.code);
  }
}

// A definition from a variable with no value reports it as empty and takes 0, which PRINT later
// shows.
TEST_F(CompilerTest, DefinitionOfAnEmptyVariableTakesZero) {
  EXPECT_EQ(Compile("#define E never\nPRINT(E);\nRUN;").errors, 0);
  EXPECT_EQ(Diagnostics(), At(1) + "Variable 'never' empty\nRunning..\nDone\n");
  EXPECT_EQ(output_.text(), "0\n");
}

// The source holds five items: two assignments, the failed "z := ;", the definition and the
// function. Each gives the installed task one turn, the failed item included.
TEST_F(CompilerTest, EveryItemGivesTheBackgroundTasksOneTurn) {
  int turns = 0;
  BackgroundTask task([&turns] { ++turns; });
  ProgramTasks().InstallTask(task);
  // Two statements, a failed one, a definition and a function.
  Compile("x := 1; y := 2;\nz := ;\n#define N 1\nFUNCTION f() RETURN 1;");
  ProgramTasks().RemoveTask(task);
  EXPECT_EQ(turns, 5);
}

// Function names ignore case, so F redefines f with a warning. The call compiled before it still
// runs the first body and prints 1; the call after it prints 2.
TEST_F(CompilerTest, RedefinedFunctionWinsForLaterCalls) {
  CompileOutcome outcome = Compile(
      "FUNCTION f() RETURN 1;\nPRINT(f());\nFUNCTION F() RETURN 2;\nPRINT(f());\nRUN;");
  EXPECT_EQ(outcome.errors, 0);
  EXPECT_EQ(output_.text(), "1\n2\n");
  EXPECT_EQ(Diagnostics(), At(3) + "Warning - function F being redefined\nRunning..\nDone\n");
}

// The first RUN runs only the code compiled so far and prints 1. The second runs the whole
// program, printing 1 and 2, and the top-level RETURN 7 becomes the exit status it reports.
TEST_F(CompilerTest, RunInTheMiddleRunsWhatWasCompiledSoFar) {
  CompileOutcome outcome = Compile("PRINT(1);\nRUN;\nPRINT(2);\nRETURN 7;\nRUN;");
  EXPECT_EQ(outcome.errors, 0);
  EXPECT_EQ(output_.text(), "1\n1\n2\n");
  EXPECT_EQ(Diagnostics(),
            "Running..\nDone\nRunning..\nDone\nProgram exited with status 7\n");
}

// A parse error inside a function body leaves the function undefined, so the later call is a
// second error. No code remains at all, not even the branch around the body.
TEST_F(CompilerTest, ErrorInAFunctionBodyDisablesTheFunction) {
  CompileOutcome outcome = Compile("FUNCTION f() RETURN ;\nx := f();");
  EXPECT_EQ(outcome.errors, 2);
  EXPECT_EQ(Diagnostics(), At(1) + "parse error at column 21\n" + At(2) + "Function f not defined\n");
  EXPECT_EQ(CodeCount(), 0);
}

// NEW drops the earlier "x := 1;", TITLE sets the title, and DUMP writes the code so far to
// status. IMMEDIATE runs a statement at once into output, and MESSAGES lists each dictionary
// message with its values into output. "TITLE := 5" is the one error. The expected output is
// rebuilt from the dictionary itself, and the long status is searched for single lines.
TEST_F(CompilerTest, CommandsActWhenRead) {
  CompileOutcome outcome = Compile(
      "x := 1;\nNEW;\nTITLE := \"T\";\nDEBUG := 0;\nPRINT(\"kept\");\nDUMP;\nIMMEDIATE PRINT(\"now\");\n"
      "#define S \"abc\"\nIMMEDIATE PRINT(S);\nTITLE := 5;\nMESSAGES;");
  EXPECT_EQ(outcome.errors, 1);  // the title that is no text
  EXPECT_TRUE(CurrentProgram().has_title);
  EXPECT_EQ(CurrentProgram().title, "T");
  EXPECT_EQ(Listing(), (Lines{"set_output DEST 0", "literal STRING kept", "print", "nl"}));
  std::string expected_output = "now\nabc\n";
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next) {
    expected_output += std::string(m->name) + " ";
    for (const DictionaryNode* v = m->children; v != nullptr; v = v->next)
      expected_output += std::string(" ...") + v->name;
    expected_output += "\n";
  }
  EXPECT_EQ(output_.text(), expected_output);
  std::string status = Diagnostics();
  EXPECT_NE(status.find("[    1] Function: 00000005 (literal         ) Data type 325: (string  p) "
                        "\"kept\"\n"),
            std::string::npos);
  EXPECT_NE(status.find(At(10) + "Expression must result in a string\n"), std::string::npos);
  EXPECT_EQ(status.find("Nesting underflow"), std::string::npos);
}

// DEBUG := 1 switches on the parser's trace on standard error, which is captured around the
// compile.
TEST_F(CompilerTest, DebugTracesTheParserToStandardError) {
  testing::internal::CaptureStderr();
  Compile("DEBUG := 1;\nx := 1;\nDEBUG := 0;\ny := 2;");
  std::string trace = testing::internal::GetCapturedStderr();
  EXPECT_NE(trace.find("Shifting token ID"), std::string::npos);
  EXPECT_NE(trace.find("Reducing stmt"), std::string::npos);
  // Nothing after it was switched off.
  EXPECT_EQ(trace.find("line 4"), std::string::npos);
}

// Definitions are evaluated when read: A takes 2 + 3 and then 9, with a warning, and the double C
// prints as 1.5E+00. The head of the constants list holds an integer.
TEST_F(CompilerTest, DefinitionsKeepTheirValues) {
  CompileOutcome outcome = Compile(
      "#define A 2 + 3\n#define B \"t\"\n#define C 1.5\n#define A 9\nPRINT(A; B; C);\nRUN;");
  EXPECT_EQ(outcome.errors, 0);
  EXPECT_EQ(output_.text(), "9t1.5E+00\n");
  EXPECT_EQ(Diagnostics(), At(4) + "Warning - constant A defined again\nRunning..\nDone\n");
  EXPECT_EQ(CurrentProgram().constants->type, kInt);
}

// Each row runs, at compile time, a construct that fails fatally. Either r recurses until the data
// stack overflows, or 101 nested IFs overflow the nesting stack. The item is abandoned and the
// program emptied, so r and any title are gone. The later statements still compile onto the empty
// program, and RUN prints 7.
TEST_F(CompilerTest, Issue44_FatalCompileTimeRunAbandonsTheItem) {
  struct Row {
    const char* why;
    const char* construct;
  };
  const Row kRows[] = {
      {"definition", "#define X r(1, 2)\n"},
      {"immediate statement", "IMMEDIATE r(1, 2);\n"},
      {"text of a command", "TITLE := r(1, 2);\n"},
      {"nesting overflow outside a run",
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) IF (1) "
       "IF (1) x;\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    CompileOutcome outcome = Compile(std::string("FUNCTION r(a, b) RETURN r(a, b);\n") +
                                     r.construct + "x := 7;\nPRINT(x);\nRUN;\n");
    EXPECT_EQ(outcome.errors, 1);
    std::string status = Diagnostics();
    EXPECT_TRUE(status.find("Data stack overflow\n") != std::string::npos ||
                status.find("IF/ELSE stack - Nesting overflow\n") != std::string::npos)
        << status;
    // The statements after it compiled onto the emptied program and ran.
    EXPECT_EQ(output_.Take(), "7\n");
    EXPECT_EQ(Listing(), (Lines{"literal VAR x", "literal INT 7", "assign", "drop",
                                "set_output DEST 0", "load VAR x", "print", "nl"}));
    EXPECT_EQ(CurrentProgram().functions, nullptr);
    EXPECT_FALSE(CurrentProgram().has_title);
  }
}

// Each nested f( adds one subroutine instruction. 101 calls give 5 for the function, "literal VAR
// x", "literal INT 1", 101 calls, then assign and drop. At 102 the statement is dropped with
// "Function nesting overflow", and only the function and "y := 1;" remain, 5 + 4.
TEST_F(CompilerTest, CallsInsideArgumentsNestOneHundredDeep) {
  auto nested = [](int depth) {
    return "x := " + [&] {
      std::string calls;
      for (int i = 0; i < depth; ++i) calls += "f(";
      return calls;
    }() + "1" + std::string(static_cast<size_t>(depth), ')') + ";\n";
  };
  // The outermost call is not saved: 100 saved calls allow 101 in all.
  EXPECT_EQ(Compile("FUNCTION f(a) RETURN a;\n" + nested(101)).errors, 0);
  EXPECT_EQ(CodeCount(), 5 + 1 + 1 + 101 + 2);
  EXPECT_EQ(Diagnostics(), "");
  EXPECT_EQ(Compile("FUNCTION f(a) RETURN a;\n" + nested(102) + "y := 1;").errors, 1);
  EXPECT_EQ(Diagnostics(), At(2) + "Function nesting overflow\n");
  EXPECT_EQ(CodeCount(), 5 + 4);
}

TEST_F(CompilerTest, ParserStackStopsAt10000Entries) {
  // 20000 open parentheses pass the parser's stack limit; the overflow ends the whole parse, so
  // even the "y := 1;" after it leaves no code.
  std::string deep = "x := " + std::string(20000, '(') + "1" + std::string(20000, ')') + ";";
  CompileOutcome outcome = Compile(deep + "\ny := 1;");
  EXPECT_TRUE(outcome.stack_overflow);
  EXPECT_EQ(Diagnostics(), At(1) + "parser stack overflow\n");
  EXPECT_EQ(CodeCount(), 0);  // the parse ended there

  // Well below the limit, deep nesting compiles.
  std::string fine = "x := " + std::string(500, '(') + "1" + std::string(500, ')') + ";";
  EXPECT_EQ(Compile(fine).errors, 0);
}

// Adds a temporary directory for sources, saved programs and the child's output files.
class CompilerFiles : public CompilerTest {
 protected:
  ktest::TempDir dir_;
};

TEST_F(CompilerFiles, NestedLoadsReportInTheirOwnFile) {
  std::string inner = dir_.Write("inner.vms", "a := 1;\n\nb := ;\n");
  std::string outer = dir_.Write(
      "outer.vms", "LOAD \"" + inner + "\";\nc := 3;\nLOAD \"" + inner + "\";\nd := ;\n");
  CompileOutcome outcome = CompileSource(outer);
  EXPECT_EQ(outcome.syntax_errors, 2);
  EXPECT_EQ(status_.Take(),
            "R740Test script 'inner.vms' at line 3 --- parse error at column 6\n"
            "R740Test script 'outer.vms' at line 3 --- Warning - file " + inner +
                " already loaded - not loading again\n"
                "R740Test script 'outer.vms' at line 4 --- parse error at column 6\n"
                "File Compiled !\n");
  EXPECT_EQ(Listing(), (Lines{"literal VAR a", "literal INT 1", "assign", "drop", "literal VAR c",
                              "literal INT 3", "assign", "drop"}));
}

TEST_F(CompilerFiles, EleventhNestedLoadIsRefused) {
  // l0 through l11 each print their level and load the next. l0 plus ten nested loads are
  // accepted. The load in l10 is refused as too deep without counting an error, so the last
  // instruction compiled comes from l10.vms.
  for (int level = 0; level <= 11; ++level) {
    dir_.Write("l" + std::to_string(level) + ".vms",
               "PRINT(" + std::to_string(level) + ");\nLOAD \"" +
                   dir_.Join("l" + std::to_string(level + 1) + ".vms") + "\";\n");
  }
  CompileOutcome outcome = CompileSource(dir_.Join("l0.vms"));
  EXPECT_EQ(outcome.errors, 0);
  EXPECT_EQ(status_.Take(),
            "R740Test script 'l10.vms' at line 2 --- Loads nested too deep, ignoring\n"
            "File Compiled !\n");
  EXPECT_EQ(CodeAt(CodeCount() - 1).source_name, std::string(dir_.Join("l10.vms")));
}

TEST_F(CompilerFiles, SourceOfDefinitionsSavesItsConstants) {
  // SAVE writes a program holding only the two definitions. After ClearProgram, LoadProgram
  // restores them as constants without code; their order in the list is not checked, hence the
  // sort.
  std::string saved = dir_.Join("defs.vmd");
  CompileOutcome outcome =
      Compile("#define A 7\n#define B \"bee\"\nSAVE \"" + saved + "\";");
  EXPECT_EQ(outcome.errors, 0);
  EXPECT_EQ(CodeCount(), 0);
  ClearProgram();
  ASSERT_EQ(LoadProgram(saved), 0);
  EXPECT_EQ(CodeCount(), 0);
  const SymbolRecord* b = CurrentProgram().constants;
  ASSERT_NE(b, nullptr);
  const SymbolRecord* a = b->next;
  ASSERT_NE(a, nullptr);
  std::vector<std::string> names{a->name, b->name};
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

TEST_F(CompilerFiles, MissingSourcesAreReported) {
  // A missing top-level source is reported without a location. A missing file named by LOAD is
  // reported at the LOAD's line, and the rest of m.vms still compiles to x := 1's four
  // instructions.
  std::string missing = dir_.Join("missing.vms");
  CompileOutcome outcome = CompileSource(missing);
  EXPECT_EQ(outcome.errors, 1);
  EXPECT_EQ(status_.Take(), "Couldn't open file " + missing +
                                " for reading - No such file or directory\nFile Compiled !\n");
  outcome = CompileSource(dir_.Write("m.vms", "LOAD \"" + missing + "\";\nx := 1;"));
  EXPECT_EQ(outcome.errors, 1);
  EXPECT_EQ(status_.Take(), "R740Test script 'm.vms' at line 1 --- Couldn't open file " + missing +
                                " for reading - No such file or directory\nFile Compiled !\n");
  EXPECT_EQ(CodeCount(), 4);
}

// R740Test --compile with its exit status and its two streams.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};
// `environment`: a prefix such as "env -u DISPLAY".
ProgramRun RunR740Test(const ktest::TempDir& dir, const std::string& option,
                       const std::string& file, const std::string& environment = "") {
  // Runs in the directory through the shell, with the optional environment prefix ahead of the
  // program, and sends the two streams to out.txt and err.txt there. An exit by signal gives
  // status -1.
  std::string command = "cd '" + dir.path() + "' && " + environment + " " + R740TEST_PROGRAM +
                        " " + option + " '" + file + "' >out.txt 2>err.txt";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ktest::ReadFile(dir.Join("out.txt")),
          ktest::ReadFile(dir.Join("err.txt"))};
}

// --run loads loops.vmd from the same directory after the compile; the saved program must print
// exactly what the compile's run printed and report only a successful load on standard error.
TEST_F(CompilerFiles, SavedProgramRunsLikeTheSourcesOwnRun) {
  std::string sample = dir_.Copy(std::string(HEADDIAG_SAMPLES) + "/loops.vms", "loops.vms");
  ProgramRun compiled = RunR740Test(dir_, "--compile", sample);
  EXPECT_EQ(compiled.status, 0) << compiled.err;
  ASSERT_FALSE(compiled.out.empty());
  ProgramRun saved = RunR740Test(dir_, "--run", "loops.vmd");
  EXPECT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(saved.out, compiled.out);
  EXPECT_EQ(saved.err, "Loading Successful!\n");
}

// Any error makes --compile exit with 1: syntax, semantic, fatal at compile time, or a number out
// of range. Warnings alone exit 0, as does a clean run.
TEST_F(CompilerFiles, CompileExitStatus) {
  struct Row {
    const char* why;
    const char* source;
    int status;
  };
  const Row kRows[] = {
      {"clean", "PRINT(1);\nRUN;\n", 0},
      {"warnings only", "FUNCTION f(a) RETURN a;\nPRINT(f());\nRUN;\n", 0},
      {"syntax error", "x := ;\n", 1},
      {"semantic error", "SEND(Foo);\n", 1},
      {"fatal compile-time run", "FUNCTION r() RETURN r();\nIMMEDIATE r();\n", 1},
      {"number out of range", "PRINT(1e400, 99999999999999999999999);\nRUN;\n", 1},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(RunR740Test(dir_, "--compile", dir_.Write("s.vms", r.source)).status, r.status);
  }
  ProgramRun missing = RunR740Test(dir_, "--compile", dir_.Join("none.vms"));
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "Couldn't open file " + dir_.Join("none.vms") +
                             " for reading - No such file or directory\nFile Compiled !\n");
}

// Both streams of R740Test --compile on one pseudo-terminal, as a person at
// a shell sees them (the terminal writes each line end as CR LF).
std::string CompileOnATerminal(const ktest::TempDir& dir, const std::string& source) {
  int master = -1;
  int terminal = -1;
  // A text this short fails the callers' length check, so a missing pseudo-terminal shows as a
  // failure.
  if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return "<no terminal>";
  const std::string folder = dir.path();
  // The child puts standard output and standard error on the terminal side and runs the program
  // from the directory, exiting with 127 if chdir or exec fails. The parent closes its copy of the
  // terminal side, so once the child is gone, reading the master fails and ends the loop.
  const pid_t child = fork();
  if (child == 0) {
    dup2(terminal, 1);
    dup2(terminal, 2);
    close(master);
    close(terminal);
    if (chdir(folder.c_str()) == 0) execl(R740TEST_PROGRAM, R740TEST_PROGRAM, "--compile", source.c_str(), nullptr);
    _exit(127);
  }
  close(terminal);
  std::string seen;
  char buffer[512];
  // Read until the program has gone (the terminal then reads as an error).
  for (pollfd ready{master, POLLIN, 0}; poll(&ready, 1, 10000) > 0;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  waitpid(child, nullptr, 0);
  return seen;
}

// Reported (ux-2) as missing its line end on a terminal: the compilation's
// last words end their line whatever the source did.
TEST_F(CompilerFiles, Issue85_FileCompiledEndsItsLineOnATerminal) {
  struct Row {
    const char* why;
    std::string source;
  };
  const Row kRows[] = {
      {"a run", dir_.Copy(std::string(HEADDIAG_SAMPLES) + "/hello.vms", "hello.vms")},
      {"a syntax error", dir_.Write("bad.vms", "PRINT(1)")},
      {"a run-time error", dir_.Write("zero.vms", "PRINT(1 / 0);\nRUN;")},
      {"no source", dir_.Join("none.vms")},
  };
  const std::string kLast = "File Compiled !\r\n";
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    const std::string seen = CompileOnATerminal(dir_, r.source);
    ASSERT_GE(seen.size(), kLast.size()) << seen;
    EXPECT_EQ(seen.substr(seen.size() - kLast.size()), kLast) << seen;
  }
}

// perf-3: a run or a compilation without a window needs no display and
// never maps the window libraries (whose loading cost more than a short
// script's run). The script prints its own process's memory map.
TEST_F(CompilerFiles, RunAndCompileNeitherNeedADisplayNorLoadQt) {
  const std::string source = dir_.Write(
      "maps.vms",
      "f := OPEN(\"/proc/self/maps\", \"r\");\nFOR (; !FEOF(f); ) PRINT(GETS(f));\n"
      "SAVE \"maps.vmd\";\nRUN;\n");
  const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  ProgramRun compiled = RunR740Test(dir_, "--compile", source, kNoDisplay);
  ProgramRun ran = RunR740Test(dir_, "--run", "maps.vmd", kNoDisplay);
  for (const ProgramRun* r : {&compiled, &ran}) {
    SCOPED_TRACE(r == &compiled ? "--compile" : "--run");
    EXPECT_EQ(r->status, 0) << r->err;
    // The map was read: the program's own platform library is in it.
    EXPECT_NE(r->out.find("libkplatform.so"), std::string::npos) << r->out;
    EXPECT_EQ(r->out.find("libQt"), std::string::npos) << r->out;
  }
}

// Mutated sample sources: any bytes compile without a crash (the sanitizer
// build is where this pays). Runs are aborted at their first instruction,
// so a mutation can never loop for ever.
TEST_F(CompilerTest, MutatedSourcesCompileWithoutACrash) {
  std::vector<std::string> seeds;
  for (const char* name : {"hello.vms", "loops.vms"}) {
    std::string text = ktest::ReadFile(std::string(HEADDIAG_SAMPLES) + "/" + name);
    // Leave out the commands that write files.
    for (size_t at = text.find("SAVE"); at != std::string::npos; at = text.find("SAVE"))
      text.replace(at, 4, "PRNT");
    seeds.push_back(text);
  }
  seeds.push_back("#define A \"x\\t\\101\" \\\n + 1\nFUNCTION f(a,b,c,d,e) { FOR(;a;) { IF (b) "
                  "BREAK; ELSE CONTINUE; } RETURN SPRINTF(\"%d\", a[1..2]); }\n"
                  "/* c */ x := f(1,2,3,4,5); 'AB'; 1.5..2;\n");
  std::mt19937 random(44);
  RequestAbort();
  for (int round = 0; round < 400; ++round) {
    std::string text = seeds[static_cast<size_t>(round) % seeds.size()];
    // Between one and eight edits per round.
    int edits = 1 + static_cast<int>(random() % 8);
    // The empty check keeps the modulo below from dividing by zero once erasures have used up the
    // text.
    for (int e = 0; e < edits && !text.empty(); ++e) {
      size_t at = random() % text.size();
      switch (random() % 4) {
        case 0: text[at] = static_cast<char>(random() % 256); break;
        case 1: text.insert(at, 1, "(){}[];,.'\"\\\n/*#:=-"[random() % 20]); break;
        case 2: text.erase(at, 1 + random() % 5); break;
        // Copies up to 19 characters from a random place to the edit point; substr cuts the length
        // short at the text's end.
        default: text.insert(at, text.substr(random() % text.size(), random() % 20)); break;
      }
    }
    SCOPED_TRACE(text);
    CompileText("fuzz.vms", text);
    // Diagnostics and output are emptied every round so they do not grow over the 400
    // compilations.
    status_.Take();
    output_.Take();
  }
  // Called after the last round, matching the RequestAbort made before the first.
  ClearControl();
}

}  // namespace
}  // namespace headdiag

/*
 * Turns script text into code for the virtual machine, one top-level item at a time, with a
 * recursive-descent parser that keeps one token of lookahead. Definitions, immediate statements
 * and the string arguments of save, title and load are compiled, run at once and cut back out of
 * the code. Ordinary statements and function bodies stay in the code. Failures travel as
 * exceptions: a ParseFailure is recovered by skipping to the next ';' or line end, an AbandonItem
 * follows a discarded program, and a full parser stack ends the run. After each item, EndItem
 * drops a failed statement's code and runs the pending tasks.
 */
#include "compiler.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "compiler_parser.h"
#include "operations.h"
#include "program_file.h"
#include "tasks.h"

namespace headdiag {
namespace compiler_detail {

// Linear search of the operation table by name; gives -1 when no operation has that name.
int OperationNamed(const char* name) {
  for (int i = 0; i < kOperationCount; ++i)
    if (std::strcmp(OpHandler(i)->name, name) == 0) return i;
  return -1;
}

void Parser::Trace(std::string_view what) {
  if (trace_)
    std::fprintf(stderr, "%.*s (stack %d, line %d)\n", static_cast<int>(what.size()), what.data(),
                 stack_, CurrentPosition().line);
}

// Lexes only when no token is pending, so repeated calls return the same token until Consume. The
// column is kept for the parse error message.
int Parser::Peek() {
  if (!have_token_) {
    token_ = scanner_.Lex(&value_);
    column_ = scanner_.token_column();
    have_token_ = true;
    if (trace_) Trace("Reading a token: Next token is " + TokenName(token_));
  }
  return token_;
}

// Each shifted token lowers errstatus_, which Recover sets to 3. A syntax error is reported only
// once three tokens have been shifted since the last recovery.
void Parser::Consume() {
  Peek();
  if (trace_) Trace("Shifting token " + TokenName(token_));
  have_token_ = false;
  if (errstatus_ > 0) --errstatus_;
}

bool Parser::Accept(int token) {
  if (Peek() != token) return false;
  Consume();
  return true;
}

void Parser::Expect(int token) {
  if (!Accept(token)) SyntaxError();
}

std::string Parser::ExpectId() {
  if (Peek() != kTokId) SyntaxError();
  std::string name = value_.text;  // the ring slot is reused three names on
  Consume();
  return name;
}

// ---- code ----------------------------------------------------------------

int Parser::Emit(const char* operation) {
  // Returns the index of the new instruction, which callers keep as a patch target.
  int at = CodeCount();
  EmitInstruction(OperationNamed(operation));
  return at;
}

int Parser::EmitOperand(const char* operation, int32_t type, Value value) {
  // The operand goes into the free slot past the code before Emit fills in the operation.
  VmInstruction& slot = CodeSlot();
  slot.operand_type = type;
  slot.operand = value;
  return Emit(operation);
}

int Parser::EmitInt(const char* operation, int32_t type, int32_t value) {
  Value v{};
  v.integer = value;
  return EmitOperand(operation, type, v);
}

// A changed program generation means the push discarded the program. The item is then abandoned as
// incomplete, and Run skips to the end of its statement.
void Parser::PushOn(CompileStack& stack, int value) {
  uint64_t generation = ProgramGeneration();
  stack.Push(value);
  if (ProgramGeneration() != generation) {
    ++outcome_.errors;
    throw AbandonItem{false};
  }
}

int Parser::PopFrom(CompileStack& stack) {
  uint64_t generation = ProgramGeneration();
  int value = stack.Pop();
  if (ProgramGeneration() != generation) {
    ++outcome_.errors;
    throw AbandonItem{false};
  }
  return value;
}

// Runs the code from `start` with a stop marker after it. A fatal error has
// discarded the program by the time this returns: the item is abandoned.
bool Parser::RunNow(int start, bool complete) {
  // A blank instruction in the free slot after the code serves as the stop marker.
  CodeSlot() = VmInstruction{};
  if (RunEntry(start) == RunEnd::kFatal) {
    ++outcome_.errors;
    // `complete` tells Run whether the item's terminator was already consumed, so that no tokens
    // are skipped.
    throw AbandonItem{complete};
  }
  return true;
}

std::optional<std::string> Parser::StringEval() {
  Trace("Reducing STRING_EVAL");
  PushOn(IfElseStack(), CodeCount());
  Exp();
  // Taken off before the run: RunEntry empties the compile stacks.
  int start = PopFrom(IfElseStack());
  RunNow(start, false);
  std::optional<std::string> text;
  // An empty data stack gives a default entry instead of a pop.
  DataEntry result = StackCount() > 0 ? PopEntry() : DataEntry{};
  if (IsText(result.type)) {
    text = std::string(TextOf(result));
  } else {
    ReportScriptError("Expression must result in a string\n");
    ++outcome_.errors;
  }
  ReleaseEntry(result);
  // The expression's code is removed, so save, title and load leave no instructions behind.
  TruncateCode(start);
  return text;
}

// String constants and variables are copied into new text, while a temporary string's text is
// taken over, returning before any release. Numeric kinds become kInt. Anything else counts an
// error and leaves the constant as the integer 0.
void Parser::StoreConstantValue(SymbolRecord& constant) {
  DataEntry e = StackCount() > 0 ? PopEntry() : DataEntry{};
  switch (e.type) {
    case kDbl:
      constant.type = kDbl;
      constant.value.dbl = e.value.dbl;
      return;
    case kStringConst:
    case kStringVar:
    case kStringLvar:
      constant.type = kStringVar;
      constant.value.text = NewText(TextOf(e));
      return;
    case kStringTmp:
      constant.type = kStringVar;
      constant.value.text = e.value.text;
      return;
    case kInt:
    case kUint:
    case kDest:
      constant.type = kInt;
      constant.value.integer = e.value.integer;
      return;
    case kNoType:
      ReportScriptError("Variable '%s' empty\n", {constant.name});
      break;
    default:
      ReportScriptError("Variable '%s' contained unknown type %d\n", {constant.name, e.type});
      break;
  }
  ++outcome_.errors;
  ReleaseEntry(e);
  constant.type = kInt;
  constant.value.integer = 0;
}

void Parser::RunCommand() {
  // Entries left over from earlier runs are released before the program runs from instruction 0.
  CodeSlot() = VmInstruction{};
  while (StackCount() > 0) ReleaseEntry(PopEntry());
  WriteStatusPane("Running..\n");
  if (RunEntry(0) == RunEnd::kFatal) ++outcome_.errors;
  WriteStatusPane("Done\n");
  // One entry left is the exit status, and more than one are reported by count. An empty stack
  // prints nothing.
  if (StackCount() == 1) {
    ToInteger(StackAt(0));
    StreamPrintf(Stream::kStatus, "Program exited with status %ld\n", {StackAt(0).value.integer});
  } else if (StackCount() > 1) {
    StreamPrintf(Stream::kStatus, "Stack not empty ! (%d items)\n", {StackCount()});
  }
}

void Parser::ListMessages() {
  // One output line per message: a message A with values x and y gives "A  ...x ...y".
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next) {
    std::string line = std::string(m->name) + " ";
    for (const DictionaryNode* v = m->children; v != nullptr; v = v->next)
      line += std::string(" ...") + v->name;
    WriteOutputPane(line + "\n");
  }
}

// ---- items ---------------------------------------------------------------

CompileOutcome Parser::Run() {
  // The parser is one static object, so all per-run state is reset here.
  outcome_ = CompileOutcome{};
  have_token_ = false;
  errstatus_ = 0;
  stack_ = 0;
  trace_ = false;
  statement_start_ = CodeCount();
  statement_error_ = false;
  function_ = nullptr;
  call_target_ = nullptr;
  call_depth_ = 0;
  for (;;) {
    if (Peek() == kTokEnd) break;
    bool go_on = true;
    try {
      Item();
    } catch (const ParseFailure& failure) {
      Recover(failure);
    } catch (const AbandonItem& abandoned) {
      // Every record the item held is gone: forget them, touch nothing.
      function_ = nullptr;
      call_target_ = nullptr;
      call_depth_ = 0;
      stack_ = 0;
      if (!abandoned.complete) {
        while (Peek() != ';' && Peek() != kTokLineEnd && Peek() != kTokEnd) have_token_ = false;
        if (Peek() != kTokEnd) Consume();
      }
    } catch (const ParserStackFull&) {
      // A full parser stack ends the whole run after EndItem drops the statement's code.
      stack_ = 0;
      ReportScriptError("parser stack overflow\n");
      ++outcome_.errors;
      outcome_.stack_overflow = true;
      statement_error_ = true;
      go_on = false;
    }
    EndItem();
    if (!go_on) break;
  }
  return outcome_;
}

void Parser::Recover(const ParseFailure& failure) {
  stack_ = 0;
  // Only syntax failures are reported here, and not while errstatus_ is still counting down from
  // an earlier recovery.
  if (failure.syntax && errstatus_ == 0) {
    ReportScriptError("parse error at column %d\n", {column_});
    ++outcome_.errors;
    ++outcome_.syntax_errors;
  }
  statement_error_ = true;
  call_target_ = nullptr;
  call_depth_ = 0;
  errstatus_ = 3;
  // Back at the top level only "error ;" and "error <line end>" go on.
  for (;;) {
    int token = Peek();
    if (token == ';' || token == kTokLineEnd) {
      Consume();
      return;
    }
    // At end of input, the end token is left for Run's loop to see.
    if (token == kTokEnd) return;
    if (trace_) Trace("Error: discarding token " + TokenName(token));
    have_token_ = false;
  }
}

void Parser::EndItem() {
  if (statement_error_) {
    TruncateCode(statement_start_);
    if (function_ != nullptr) function_->name.clear();  // no later call finds it
    // Patches still pending belong to the dropped code.
    IfElseStack().Clear();
    ForStack().Clear();
  }
  function_ = nullptr;
  call_target_ = nullptr;
  // The next item's code starts here, and a later failed statement truncates back to this point.
  statement_start_ = CodeCount();
  statement_error_ = false;
  ProgramTasks().RunTasks();
}

void Parser::Item() {
  Entry entry(*this);
  switch (Peek()) {
    case kTokDefine: Definition(); break;
    case kTokFunction: FunctionDecl(); break;
    case kTokRun: case kTokSave: case kTokDebug: case kTokTitle: case kTokNew: case kTokDump:
    case kTokMessages: case kTokLoad: case kTokImmediate:
      Command();
      break;
    default: Stmt(false); break;
  }
  Trace("Reducing stmtdefn");
}

// The constant is linked in before its expression runs, and StoreConstantValue fills in its value
// afterwards. The expression's code runs at once and is cut back out, so a definition adds no
// instructions. Redefinition and hiding only warn.
void Parser::Definition() {
  Entry entry(*this);
  Consume();
  std::string name = ExpectId();
  Program& program = CurrentProgram();
  if (FindByName(program.constants, name) != nullptr)
    ReportScriptError("Warning - constant %s defined again\n", {name});
  if (FindByName(program.variables, name) != nullptr)
    ReportScriptError("Warning - variable %s hides the constant\n", {name});
  auto* constant = new SymbolRecord;
  constant->name = name;
  constant->next = program.constants;
  program.constants = constant;
  PushOn(IfElseStack(), CodeCount());
  Exp();
  Expect(kTokLineEnd);
  Trace("Reducing definition");
  int start = PopFrom(IfElseStack());
  RunNow(start, true);
  StoreConstantValue(*constant);
  TruncateCode(start);
}

void Parser::FunctionDecl() {
  Entry entry(*this);
  Consume();
  std::string name = ExpectId();
  Program& program = CurrentProgram();
  if (FindByName(program.functions, name) != nullptr)
    ReportScriptError("Warning - function %s being redefined\n", {name});
  // The branch with destination 0 lets straight-line execution skip the body. Its index waits on
  // IfElseStack and is patched to the code's end after the body.
  PushOn(IfElseStack(), EmitInt("branch", kDest, 0));
  auto* f = new FunctionRecord;
  f->name = name;
  f->start = CodeCount();
  f->next = program.functions;
  program.functions = f;
  function_ = f;
  Expect('(');
  if (Peek() == kTokId) {
    do {
      std::string parameter = ExpectId();
      auto* p = new ParameterRecord;
      p->name = parameter;
      p->next = f->parameters;
      f->parameters = p;
      ++f->parameter_count;
    } while (Accept(','));
  }
  Expect(')');
  int32_t offset = 0;
  // Parameters were linked at the head, so the list is reversed: for f(a, b, c), c gets offset 0,
  // b gets -1 and a gets -2.
  for (ParameterRecord* p = f->parameters; p != nullptr; p = p->next) p->offset = offset--;
  Stmt(false);
  // A function that runs off the end of its body returns 0.
  EmitInt("literal", kDest, 0);
  Emit("return");
  Patch(PopFrom(IfElseStack()), CodeCount());
  Trace("Reducing functiondecl");
}

// Most commands end with the ';' expected at the bottom. Load consumes its own ';' before
// including the file, and an immediate statement brings its own end, so both return early.
void Parser::Command() {
  Entry entry(*this);
  int token = Peek();
  Consume();
  switch (token) {
    case kTokRun:
      RunCommand();
      break;
    case kTokSave:
      if (std::optional<std::string> path = StringEval()) SaveProgram(*path);
      break;
    case kTokDebug:
      Expect(kTokAssign);
      // "debug = N" takes an unsigned number; any nonzero value turns tracing on.
      if (Peek() != kTokUint) SyntaxError();
      RefuseNumberOutOfRange();
      trace_ = value_.uint != 0;
      Consume();
      break;
    case kTokTitle:
      Expect(kTokAssign);
      if (std::optional<std::string> title = StringEval()) {
        CurrentProgram().has_title = true;
        CurrentProgram().title = *title;
      }
      break;
    case kTokNew:
      ClearProgram();
      break;
    case kTokDump:
      for (int i = 0; i < CodeCount(); ++i) TraceInstruction(i);
      break;
    case kTokMessages:
      ListMessages();
      break;
    case kTokLoad: {
      std::optional<std::string> path = StringEval();
      Expect(';');
      Trace("Reducing command");
      // When StringEval gave no path, nothing is included. A file that cannot be opened counts one
      // error.
      if (path && scanner_.IncludeSource(*path) == Scanner::Include::kCannotOpen) ++outcome_.errors;
      return;
    }
    case kTokImmediate: {
      PushOn(IfElseStack(), CodeCount());
      Stmt(false);
      Trace("Reducing command");
      int start = PopFrom(IfElseStack());
      RunNow(start, true);
      TruncateCode(start);
      return;
    }
    default:
      SyntaxError();
  }
  Trace("Reducing commandbody");
  Expect(';');
}


}  // namespace compiler_detail

namespace {

using compiler_detail::Parser;

// One parser serves every compile, and Run resets its state.
Parser& TheParser() {
  static Parser parser;
  return parser;
}

CompileOutcome Compile(bool opened) {
  CompileOutcome outcome;
  if (opened) {
    outcome = TheParser().Run();
  } else {
    // A source that could not be opened counts as one error, and the status message is still
    // written.
    outcome.errors = 1;
  }
  // The byte log of the message layer is never opened in this program
  // (frame_layer.h), so there is nothing to close here.
  WriteStatusPane("File Compiled !\n");
  return outcome;
}

}  // namespace

CompileOutcome CompileSource(const std::string& path) {
  // Both entry points reset the diagnostic position and empty the program first, so each compile
  // starts from nothing.
  CurrentPosition() = DiagnosticPosition{};
  ClearProgram();
  return Compile(SourceScanner().OpenSource(path));
}

CompileOutcome CompileText(const std::string& name, std::string text) {
  CurrentPosition() = DiagnosticPosition{};
  ClearProgram();
  SourceScanner().OpenText(name, std::move(text));
  return Compile(true);
}

}  // namespace headdiag

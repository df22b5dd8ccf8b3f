#include "compiler.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "kplatform/paths.h"
#include "machine.h"
#include "operations.h"
#include "program_file.h"
#include "scanner.h"
#include "tasks.h"

namespace headdiag {
namespace {

constexpr int kParserStackLimit = 10000;
constexpr int kCallNestingLimit = 100;
constexpr int32_t kNoBreak = -1;  // the end of a FOR's chain of BREAKs

// A syntax error (reported) or a failed semantic check (already reported).
struct ParseFailure {
  bool syntax;
};
struct ParserStackFull {};
// The program was discarded under the item; `complete` when nothing of the
// item is left to read.
struct AbandonItem {
  bool complete;
};

int OperationNamed(const char* name) {
  for (int i = 0; i < kOperationCount; ++i)
    if (std::strcmp(OpHandler(i)->name, name) == 0) return i;
  return -1;
}

struct NamedCode {
  const char* name;
  char code;
};
constexpr NamedCode kMessageBoxStyles[] = {
    {"OK", 'O'}, {"OKCANCEL", 'C'}, {"YESNO", 'Y'}, {"YESNOCANCEL", 'N'}, {"RETRYCANCEL", 'R'}};
constexpr NamedCode kMessageBoxIcons[] = {
    {"QUESTION", '?'}, {"WARNING", '!'}, {"INFO", 'i'}, {"STOP", 'X'}};

template <size_t N>
const NamedCode* FindNamedCode(const NamedCode (&table)[N], std::string_view name) {
  for (const NamedCode& entry : table)
    if (kplatform::EqualNoCase(entry.name, name)) return &entry;
  return nullptr;
}

template <typename Record>
Record* FindByName(Record* list, std::string_view name) {
  for (; list != nullptr; list = list->next)
    if (kplatform::EqualNoCase(list->name, name)) return list;
  return nullptr;
}

// Binary operators: precedence (higher binds tighter) and operation.
struct BinaryOperator {
  int token;
  int precedence;
  const char* operation;
};
constexpr BinaryOperator kBinaryOperators[] = {
    {kTokCor, 1, "cor"},       {kTokCand, 2, "cand"},     {'|', 3, "lor"},
    {'^', 4, "lxor"},          {'&', 5, "land"},          {kTokEq, 6, "equal"},
    {kTokNe, 6, "notequal"},   {'<', 7, "lessthan"},      {'>', 7, "gtthan"},
    {kTokLe, 7, "ltequal"},    {kTokGe, 7, "gtequal"},    {kTokShl, 8, "shl"},
    {kTokShr, 8, "shr"},       {'+', 9, "add"},           {'-', 9, "sub"},
    {'*', 10, "mult"},         {'/', 10, "div"},
};

const BinaryOperator* FindBinary(int token) {
  for (const BinaryOperator& b : kBinaryOperators)
    if (b.token == token) return &b;
  return nullptr;
}

// Built-in terms taking only expressions: token, argument count, operation.
struct PlainBuiltin {
  int token;
  int arguments;  // -1: no parentheses at all
  const char* operation;
};
constexpr PlainBuiltin kPlainBuiltins[] = {
    {kTokErrno, -1, "errno"},        {kTokFeof, 1, "feof"},
    {kTokFerror, 1, "ferror"},       {kTokOpen, 2, "fopen"},
    {kTokSeek, 2, "fseek"},          {kTokReadChar, 1, "freadchar"},
    {kTokReadInt, 1, "freadint"},    {kTokReadFloat, 1, "freadfloat"},
    {kTokReadString, 2, "freadstring"}, {kTokGets, 1, "fgets"},
    {kTokVal, 1, "val"},             {kTokAsc, 1, "asc"},
    {kTokStrlen, 1, "strlen"},       {kTokChrIndex, 2, "chrindex"},
    {kTokStrIndex, 2, "strindex"},   {kTokEditDec, 5, "edit_dec"},
    {kTokEditHex, 5, "edit_hex"},    {kTokEditString, 3, "edit_string"},
    {kTokElapsedTime, -1, "read_timer"}, {kTokNow, -1, "time_now"},
    {kTokStrError, 1, "strerror"},   {kTokDate, 1, "conv_date"},
    {kTokTime, 1, "conv_time"},
};

// Statements that are an operation over expression arguments.
constexpr PlainBuiltin kPlainStatements[] = {
    {kTokClose, 1, "fclose"},          {kTokPuts, 2, "fputs"},
    {kTokWriteChar, 2, "fwritechar"},  {kTokWriteInt, 2, "fwriteint"},
    {kTokWriteFloat, 2, "fwritefloat"}, {kTokWriteString, 3, "fwritestring"},
    {kTokAbort, 2, "abort"},
};

template <size_t N>
const PlainBuiltin* FindPlain(const PlainBuiltin (&table)[N], int token) {
  for (const PlainBuiltin& b : table)
    if (b.token == token) return &b;
  return nullptr;
}

bool StartsTerm(int token) {
  switch (token) {
    case kTokDbl: case kTokUint: case kTokStringConst: case kTokId: case '(':
    case kTokSelectOne: case kTokSelectMultiple: case kTokMessageBox: case kTokGrpIndex:
    case kTokStrReplace: case kTokStrTranslate: case kTokRcvd: case kTokPeekVal:
    case kTokPokeVal: case kTokValSize: case kTokVtos: case kTokSprintf:
      return true;
    default:
      return FindPlain(kPlainBuiltins, token) != nullptr;
  }
}

bool StartsExpression(int token) {
  return token == '~' || token == '-' || token == '!' || StartsTerm(token);
}

class Parser {
 public:
  CompileOutcome Run();

 private:
  friend struct Entry;

  // ---- tokens
  int Peek();
  void Consume();
  bool Accept(int token);
  void Expect(int token);
  std::string ExpectId();
  [[noreturn]] void SyntaxError() { throw ParseFailure{true}; }
  [[noreturn]] void SemanticError(std::string_view format, std::initializer_list<FormatArg> args) {
    ReportScriptError(format, args);
    ++outcome_.errors;
    throw ParseFailure{false};
  }
  void Trace(std::string_view what);

  // ---- items
  void Item();
  void Definition();
  void FunctionDecl();
  void Command();
  void Stmt(bool in_for);
  void StmtBody();
  void Print(int32_t destination);
  void If(bool in_for);
  void For();
  void BreakContinue(int token);
  void Exp();
  void BinaryRest(int minimum);
  void Unary();
  void Term();
  void Primary();
  void IdTerm(const std::string& name);
  void Call(const std::string& name);
  void VariableRead(const std::string& name);
  void AssignmentTarget(const std::string& name);
  const DictionaryNode* ValueRef(const std::string& message_name);
  const DictionaryNode* MessageRef();
  void Arguments(int count);
  bool OptionWord(const char* word, const char* message);

  // ---- code
  int Emit(const char* operation);
  int EmitOperand(const char* operation, int32_t type, Value value);
  int EmitInt(const char* operation, int32_t type, int32_t value);
  void Patch(int at, int target) { CodeAt(at).operand.integer = target; }
  void PushOn(CompileStack& stack, int value);
  int PopFrom(CompileStack& stack);
  bool RunNow(int start, bool complete);
  std::optional<std::string> StringEval();
  void StoreConstantValue(SymbolRecord& constant);
  void RunCommand();
  void ListMessages();
  void EndItem();
  void Recover(const ParseFailure& failure);

  Scanner& scanner_ = SourceScanner();
  bool have_token_ = false;
  int token_ = 0;
  TokenValue value_;
  int column_ = 0;
  int errstatus_ = 0;
  int stack_ = 0;
  bool trace_ = false;

  int statement_start_ = 0;
  bool statement_error_ = false;
  FunctionRecord* function_ = nullptr;  // the function being defined
  FunctionRecord* call_target_ = nullptr;
  struct SavedCall {
    FunctionRecord* target;
    int32_t count;
  };
  SavedCall calls_[kCallNestingLimit]{};
  int call_depth_ = 0;
  CompileOutcome outcome_;
};

// One parser stack entry for as long as a nonterminal is being parsed.
struct Entry {
  explicit Entry(Parser& parser) : p(parser) {
    if (++p.stack_ > kParserStackLimit) throw ParserStackFull{};
  }
  ~Entry() { --p.stack_; }
  Parser& p;
};

void Parser::Trace(std::string_view what) {
  if (trace_)
    std::fprintf(stderr, "%.*s (stack %d, line %d)\n", static_cast<int>(what.size()), what.data(),
                 stack_, CurrentPosition().line);
}

int Parser::Peek() {
  if (!have_token_) {
    token_ = scanner_.Lex(&value_);
    column_ = scanner_.token_column();
    have_token_ = true;
    if (trace_) Trace("Reading a token: Next token is " + TokenName(token_));
  }
  return token_;
}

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
  int at = CodeCount();
  EmitInstruction(OperationNamed(operation));
  return at;
}

int Parser::EmitOperand(const char* operation, int32_t type, Value value) {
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
  CodeSlot() = VmInstruction{};
  if (RunEntry(start) == RunEnd::kFatal) {
    ++outcome_.errors;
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
  DataEntry result = StackCount() > 0 ? PopEntry() : DataEntry{};
  if (IsText(result.type)) {
    text = std::string(TextOf(result));
  } else {
    ReportScriptError("Expression must result in a string\n");
    ++outcome_.errors;
  }
  ReleaseEntry(result);
  TruncateCode(start);
  return text;
}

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
  CodeSlot() = VmInstruction{};
  while (StackCount() > 0) ReleaseEntry(PopEntry());
  WriteStatusPane("Running..\n");
  if (RunEntry(0) == RunEnd::kFatal) ++outcome_.errors;
  WriteStatusPane("Done\n");
  if (StackCount() == 1) {
    ToInteger(StackAt(0));
    StreamPrintf(Stream::kStatus, "Program exited with status %ld\n", {StackAt(0).value.integer});
  } else if (StackCount() > 1) {
    StreamPrintf(Stream::kStatus, "Stack not empty ! (%d items)\n", {StackCount()});
  }
}

void Parser::ListMessages() {
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next) {
    std::string line = std::string(m->name) + " ";
    for (const DictionaryNode* v = m->children; v != nullptr; v = v->next)
      line += std::string(" ...") + v->name;
    WriteOutputPane(line + "\n");
  }
}

// ---- items ---------------------------------------------------------------

CompileOutcome Parser::Run() {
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
  for (ParameterRecord* p = f->parameters; p != nullptr; p = p->next) p->offset = offset--;
  Stmt(false);
  EmitInt("literal", kDest, 0);
  Emit("return");
  Patch(PopFrom(IfElseStack()), CodeCount());
  Trace("Reducing functiondecl");
}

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
      if (Peek() != kTokUint) SyntaxError();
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

void Parser::Stmt(bool in_for) {
  Entry entry(*this);
  switch (Peek()) {
    case kTokIf:
      If(in_for);
      break;
    case kTokFor:
      For();
      break;
    case '{':
      Consume();
      while (Peek() != '}') Stmt(in_for);
      Consume();
      break;
    case kTokBreak:
    case kTokContinue:
      if (!in_for) SyntaxError();
      BreakContinue(Peek());
      Expect(';');
      break;
    default:
      StmtBody();
      Expect(';');
      break;
  }
  Trace(in_for ? "Reducing forstmt" : "Reducing stmt");
}

void Parser::Arguments(int count) {
  Expect('(');
  for (int i = 0; i < count; ++i) {
    if (i > 0) Expect(',');
    Exp();
  }
  Expect(')');
}

void Parser::StmtBody() {
  Entry entry(*this);
  int token = Peek();
  if (const PlainBuiltin* b = FindPlain(kPlainStatements, token)) {
    Consume();
    Arguments(b->arguments);
    Emit(b->operation);
    return;
  }
  switch (token) {
    case kTokPrint:
    case kTokError:
      Consume();
      Print(token == kTokPrint ? 0 : 1);
      return;
    case kTokSend:
    case kTokClrRcvStatus: {
      Consume();
      Expect('(');
      Value v{};
      v.node = MessageRef();
      EmitOperand("literal", kMessageTyp, v);
      Expect(')');
      Emit(token == kTokSend ? "send_message" : "clr_rcv");
      return;
    }
    case kTokReturn:
      Consume();
      Exp();
      Emit("return");
      return;
    case kTokBreakpoint:
      Consume();
      Expect('(');
      Expect(')');
      Emit("breakpoint");
      return;
    case kTokTracing:
      Consume();
      Expect(kTokAssign);
      Exp();
      Emit("set_tracing");
      return;
    default:
      if (StartsExpression(token)) {
        Exp();
        Emit("drop");
      }
      return;
  }
}

void Parser::Print(int32_t destination) {
  Expect('(');
  EmitInt("set_output", kDest, destination);
  for (;;) {
    if (StartsExpression(Peek())) {
      Exp();
      Emit("print");
    }
    if (Accept(',')) {
      Emit("tab");
    } else if (!Accept(';')) {
      break;
    }
  }
  Expect(')');
  Emit("nl");
}

void Parser::If(bool in_for) {
  Consume();
  Expect('(');
  Exp();
  Expect(')');
  PushOn(IfElseStack(), EmitInt("branch_if_false", kDest, 0));
  Stmt(in_for);
  if (Accept(kTokElse)) {
    int jump = EmitInt("branch", kDest, 0);
    Patch(PopFrom(IfElseStack()), CodeCount());
    PushOn(IfElseStack(), jump);
    Stmt(in_for);
  }
  Patch(PopFrom(IfElseStack()), CodeCount());
}

void Parser::For() {
  Consume();
  Expect('(');
  if (StartsExpression(Peek())) {
    Exp();
    Emit("drop");
  }
  Expect(';');
  int top = CodeCount();  // L1
  Exp();
  int exit = EmitInt("branch_if_false", kDest, 0);
  int to_body = EmitInt("branch", kDest, 0);
  Expect(';');
  int next = CodeCount();  // L2
  if (StartsExpression(Peek())) {
    Exp();
    Emit("drop");
  }
  EmitInt("branch", kDest, top);
  Expect(')');
  Patch(to_body, CodeCount());  // L3
  CompileStack& fors = ForStack();
  PushOn(fors, top);
  PushOn(fors, exit);
  PushOn(fors, to_body);
  PushOn(fors, next);
  PushOn(fors, kNoBreak);
  Stmt(true);
  int breaks = PopFrom(fors);
  next = PopFrom(fors);
  PopFrom(fors);
  exit = PopFrom(fors);
  PopFrom(fors);
  EmitInt("branch", kDest, next);
  int end = CodeCount();
  Patch(exit, end);
  while (breaks != kNoBreak) {
    int earlier = CodeAt(breaks).operand.integer;
    Patch(breaks, end);
    breaks = earlier;
  }
}

void Parser::BreakContinue(int token) {
  Consume();
  CompileStack& fors = ForStack();
  int breaks = PopFrom(fors);
  if (token == kTokBreak) {
    PushOn(fors, EmitInt("branch", kDest, breaks));
    return;
  }
  int next = PopFrom(fors);
  PushOn(fors, next);
  PushOn(fors, breaks);
  EmitInt("branch", kDest, next);
}

// ---- expressions ---------------------------------------------------------

void Parser::Exp() {
  Entry entry(*this);
  int token = Peek();
  if (token == kTokElapsedTime) {
    Consume();
    if (Accept(kTokAssign)) {
      Exp();
      Emit("write_timer");
      return;
    }
    Emit("read_timer");
  } else if (token == kTokId) {
    std::string name = ExpectId();
    if (Peek() == kTokAssign) {
      AssignmentTarget(name);
      Consume();
      Exp();
      Emit("assign");
      return;
    }
    if (Accept('.')) {
      Value v{};
      v.node = ValueRef(name);
      if (Accept(kTokAssign)) {
        EmitOperand("literal", kValueTyp, v);
        Exp();
        Emit("write_value");
        return;
      }
      EmitOperand("read_value", kValueTyp, v);
    } else {
      IdTerm(name);
    }
  } else {
    Unary();
    BinaryRest(1);
    Trace("Reducing exp");
    return;
  }
  while (Peek() == '[') Term();  // the range of the term just read
  BinaryRest(1);
  Trace("Reducing exp");
}

void Parser::BinaryRest(int minimum) {
  for (;;) {
    const BinaryOperator* op = FindBinary(Peek());
    if (op == nullptr || op->precedence < minimum) return;
    Consume();
    Unary();
    BinaryRest(op->precedence + 1);
    Emit(op->operation);
  }
}

void Parser::Unary() {
  Entry entry(*this);
  int token = Peek();
  const char* operation = token == '-' ? "neg" : token == '~' ? "lnot" : token == '!' ? "cnot" : nullptr;
  if (operation == nullptr) {
    Term();
    return;
  }
  Consume();
  Term();
  Emit(operation);
}

// A term; called with '[' next, the range of a term already read.
void Parser::Term() {
  Entry entry(*this);
  if (Peek() != '[') Primary();
  while (Accept('[')) {
    int32_t form;
    if (Accept(kTokDotDot)) {
      Exp();
      form = 2;
    } else {
      Exp();
      Expect(kTokDotDot);
      form = 1;
      if (Peek() != ']') {
        Exp();
        form = 3;
      }
    }
    Expect(']');
    EmitInt("substring", kDest, form);
  }
  Trace("Reducing term");
}

const DictionaryNode* Parser::MessageRef() {
  std::string name = ExpectId();
  const DictionaryNode* message = FindMessage(name);
  if (message == nullptr) SemanticError("Message %s not found\n", {name});
  return message;
}

const DictionaryNode* Parser::ValueRef(const std::string& message_name) {
  std::string name = ExpectId();
  const DictionaryNode* message = FindMessage(message_name);
  if (message == nullptr) SemanticError("Message %s not found\n", {message_name});
  const DictionaryNode* value = FindValue(message, name);
  if (value == nullptr) SemanticError("Value item %s.%s not found\n", {message_name, name});
  return value;
}

bool Parser::OptionWord(const char* word, const char* message) {
  std::string name = ExpectId();
  if (!kplatform::EqualNoCase(name, word)) SemanticError(message, {name});
  return true;
}

void Parser::Primary() {
  int token = Peek();
  if (const PlainBuiltin* b = FindPlain(kPlainBuiltins, token)) {
    Consume();
    if (b->arguments >= 0) Arguments(b->arguments);
    Emit(b->operation);
    return;
  }
  Value v{};
  switch (token) {
    case kTokDbl:
      v.dbl = value_.dbl;
      Consume();
      EmitOperand("literal", kDbl, v);
      return;
    case kTokUint:
      v.unsigned_integer = value_.uint;
      Consume();
      EmitOperand("literal", kInt, v);
      return;
    case kTokStringConst:
      v.text = NewText(value_.text);
      Consume();
      EmitOperand("literal", kStringConst, v);
      return;
    case kTokId: {
      std::string name = ExpectId();
      if (Accept('.')) {
        v.node = ValueRef(name);
        EmitOperand("read_value", kValueTyp, v);
      } else {
        IdTerm(name);
      }
      return;
    }
    case '(':
      Consume();
      Exp();
      Expect(')');
      return;
    case kTokSelectOne:
    case kTokSelectMultiple: {
      Consume();
      Expect('(');
      for (int k = 0; k < 3; ++k) {
        Exp();
        Expect(',');
      }
      int32_t items = 0;
      do {
        Exp();
        ++items;
      } while (Accept(','));
      Expect(')');
      EmitInt("literal", kInt, items);
      Emit(token == kTokSelectOne ? "select_one" : "select_multiple");
      return;
    }
    case kTokMessageBox: case kTokGrpIndex: case kTokStrTranslate: case kTokStrReplace:
    case kTokRcvd: case kTokPeekVal: case kTokPokeVal: case kTokValSize: case kTokVtos:
    case kTokSprintf:
      break;
    default:
      SyntaxError();
  }
  Consume();
  switch (token) {
    case kTokMessageBox: {
      Expect('(');
      Exp();
      Expect(',');
      Exp();
      Expect(',');
      std::string style = ExpectId();
      const NamedCode* s = FindNamedCode(kMessageBoxStyles, style);
      if (s == nullptr) SemanticError("%s not a valid argument\n", {style});
      EmitInt("literal", kInt, s->code);
      Expect(',');
      std::string icon = ExpectId();
      const NamedCode* i = FindNamedCode(kMessageBoxIcons, icon);
      if (i == nullptr) SemanticError("%s not a valid argument\n", {icon});
      EmitInt("literal", kInt, i->code);
      Expect(')');
      Emit("msgbox");
      return;
    }
    case kTokGrpIndex:
    case kTokStrTranslate: {
      Expect('(');
      int count = token == kTokGrpIndex ? 2 : 3;
      for (int k = 0; k < count; ++k) {
        if (k > 0) Expect(',');
        Exp();
      }
      bool option = false;
      if (Accept(',')) {
        option = token == kTokGrpIndex
                     ? OptionWord("EXCEPT", "Got %s, expected EXCEPT\n")
                     : OptionWord("SQUEEZE", "Got %s, expected SQUEEZE\n");
      }
      Expect(')');
      EmitInt("literal", kInt, option ? 1 : 0);
      Emit(token == kTokGrpIndex ? "grpindex" : "strtranslate");
      return;
    }
    case kTokStrReplace: {
      Expect('(');
      Exp();
      Expect(',');
      Exp();
      Expect(',');
      Exp();
      Expect(',');
      std::string word = ExpectId();
      int32_t global;
      if (kplatform::EqualNoCase(word, "FIRST")) {
        global = 0;
      } else if (kplatform::EqualNoCase(word, "GLOBAL")) {
        global = 1;
      } else {
        SemanticError("Got %s, expected FIRST or GLOBAL\n", {word});
      }
      Expect(')');
      EmitInt("literal", kInt, global);
      Emit("strreplace");
      return;
    }
    case kTokRcvd: {
      Expect('(');
      v.node = MessageRef();
      EmitOperand("literal", kMessageTyp, v);
      Expect(')');
      Emit("rcvd_message");
      return;
    }
    case kTokPeekVal:
    case kTokPokeVal:
    case kTokValSize:
    case kTokVtos: {
      Expect('(');
      std::string message = ExpectId();
      Expect('.');
      v.node = ValueRef(message);
      EmitOperand("literal", kValueTyp, v);
      int more = token == kTokPeekVal ? 1 : token == kTokPokeVal ? 2 : 0;
      for (int k = 0; k < more; ++k) {
        Expect(',');
        Exp();
      }
      Expect(')');
      Emit(token == kTokPeekVal   ? "peek_val"
           : token == kTokPokeVal ? "poke_val"
           : token == kTokValSize ? "val_size"
                                  : "vtos");
      return;
    }
    case kTokSprintf:
      Expect('(');
      Exp();
      Emit("sprintf_prep");
      while (Accept(',')) {
        Exp();
        Emit("sprintf_arg");
      }
      Expect(')');
      Emit("sprintf_done");
      return;
    default:
      SyntaxError();
  }
}

void Parser::IdTerm(const std::string& name) {
  if (Peek() == '(') {
    Call(name);
  } else {
    VariableRead(name);
  }
}

void Parser::Call(const std::string& name) {
  FunctionRecord* f = FindByName(CurrentProgram().functions, name);
  if (f == nullptr) SemanticError("Function %s not defined\n", {name});
  Consume();  // '('
  const bool nested = call_target_ != nullptr;
  if (nested) {
    if (call_depth_ >= kCallNestingLimit) SemanticError("Function nesting overflow\n", {});
    calls_[call_depth_++] = {call_target_, call_target_->argument_counter};
  }
  call_target_ = f;
  f->argument_counter = 0;
  if (Peek() != ')') {
    do {
      Exp();
      ++call_target_->argument_counter;
    } while (Accept(','));
  }
  Expect(')');
  const int32_t given = f->argument_counter;
  if (given < f->parameter_count) {
    ReportScriptError("Function %s called with too few arguments\n", {f->name});
    for (int32_t k = given; k < f->parameter_count; ++k) EmitInt("literal", kInt, 0);
  } else if (given > f->parameter_count) {
    ReportScriptError("Function %s called with too many arguments\n", {f->name});
    for (int32_t k = f->parameter_count; k < given; ++k) Emit("drop");
  }
  Value v{};
  v.function = f;
  EmitOperand("subroutine", kFnptr, v);
  if (!nested) {
    call_target_ = nullptr;
  } else if (call_depth_ <= 0) {
    SemanticError("Function nesting underflow\n", {});
  } else {
    SavedCall saved = calls_[--call_depth_];
    call_target_ = saved.target;
    call_target_->argument_counter = saved.count;
  }
}

void Parser::VariableRead(const std::string& name) {
  Value v{};
  if (function_ != nullptr) {
    if (ParameterRecord* p = FindByName(function_->parameters, name)) {
      v.parameter = p;
      EmitOperand("load", kLsym, v);
      return;
    }
  }
  Program& program = CurrentProgram();
  SymbolRecord* r = FindByName(program.variables, name);
  if (r == nullptr) r = FindByName(program.constants, name);
  if (r == nullptr) {
    r = new SymbolRecord;
    r->name = name;
    r->next = program.variables;
    program.variables = r;
  }
  v.symbol = r;
  EmitOperand("load", kVar, v);
}

void Parser::AssignmentTarget(const std::string& name) {
  Value v{};
  if (function_ != nullptr) {
    if (ParameterRecord* p = FindByName(function_->parameters, name)) {
      v.parameter = p;
      EmitOperand("literal", kLsym, v);
      return;
    }
  }
  Program& program = CurrentProgram();
  SymbolRecord* r = FindByName(program.variables, name);
  if (r == nullptr) {
    if (FindByName(program.constants, name) != nullptr)
      ReportScriptError("Warning - variable %s hides a constant\n", {name});
    r = new SymbolRecord;
    r->name = name;
    r->next = program.variables;
    program.variables = r;
  }
  v.symbol = r;
  EmitOperand("literal", kVar, v);
}

Parser& TheParser() {
  static Parser parser;
  return parser;
}

CompileOutcome Compile(bool opened) {
  CompileOutcome outcome;
  if (opened) {
    outcome = TheParser().Run();
  } else {
    outcome.errors = 1;
  }
  // The byte log of the message layer is never opened in this program
  // (frame_layer.h), so there is nothing to close here.
  WriteStatusPane("File Compiled !\n");
  return outcome;
}

}  // namespace

CompileOutcome CompileSource(const std::string& path) {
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

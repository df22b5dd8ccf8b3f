// Statements and expressions: the grammar below the top level, each form
// emitting its postfix code as it is parsed.
#include <cstring>

#include "compiler_parser.h"
#include "operations.h"

namespace headdiag::compiler_detail {
namespace {

// MESSAGEBOX style names, matched without regard to case, each become a one-letter code that the
// compiled call pushes as an integer literal; ButtonLetter in the dialog operations switches on
// these same letters.
constexpr NamedCode kMessageBoxStyles[] = {
    {"OK", 'O'}, {"OKCANCEL", 'C'}, {"YESNO", 'Y'}, {"YESNOCANCEL", 'N'}, {"RETRYCANCEL", 'R'}};
// Icon names become one-letter codes in the same way; MessageBox pops the code and hands it to
// AskMessageBox unchanged.
constexpr NamedCode kMessageBoxIcons[] = {
    {"QUESTION", '?'}, {"WARNING", '!'}, {"INFO", 'i'}, {"STOP", 'X'}};

// Linear scan that returns the first entry whose name matches case-insensitively, or null when
// none does.
template <size_t N>
const NamedCode* FindNamedCode(const NamedCode (&table)[N], std::string_view name) {
  for (const NamedCode& entry : table)
    if (kplatform::EqualNoCase(entry.name, name)) return &entry;
  return nullptr;
}


// Binary operators: precedence (higher binds tighter) and operation.
struct BinaryOperator {
  int token;
  int precedence;
  const char* operation;
};
// Higher numbers bind tighter. The shifts (8) bind looser than + and - (9) but tighter than
// comparisons (7), and COR (1) binds loosest. BinaryRest climbs this table, so "a + b * c" emits a
// b c mult add.
constexpr BinaryOperator kBinaryOperators[] = {
    {kTokCor, 1, "cor"},       {kTokCand, 2, "cand"},     {'|', 3, "lor"},
    {'^', 4, "lxor"},          {'&', 5, "land"},          {kTokEq, 6, "equal"},
    {kTokNe, 6, "notequal"},   {'<', 7, "lessthan"},      {'>', 7, "gtthan"},
    {kTokLe, 7, "ltequal"},    {kTokGe, 7, "gtequal"},    {kTokShl, 8, "shl"},
    {kTokShr, 8, "shr"},       {'+', 9, "add"},           {'-', 9, "sub"},
    {'*', 10, "mult"},         {'/', 10, "div"},
};

// Returns null for any token that is not a binary operator, which is how BinaryRest knows an
// expression has ended.
const BinaryOperator* FindBinary(int token) {
  for (const BinaryOperator& b : kBinaryOperators)
    if (b.token == token) return &b;
  return nullptr;
}

// Built-in terms taking only expressions: token, argument count, operation.
struct PlainBuiltin {
  int token;
  // With -1, Primary reads no parentheses at all. With 0, Arguments would still demand an empty
  // "()".
  int arguments;  // -1: no parentheses at all
  const char* operation;
};
// Primary consumes the token, emits each argument in written order and then the operation.
// ELAPSEDTIME here is only the read form, reached when it is not the first token of an Exp.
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

// First entry with the token, or null. StartsTerm and Primary use null to mean "not a plain
// built-in".
template <size_t N>
const PlainBuiltin* FindPlain(const PlainBuiltin (&table)[N], int token) {
  for (const PlainBuiltin& b : table)
    if (b.token == token) return &b;
  return nullptr;
}

// The built-in terms whose arguments are not all expressions, with the
// expressions they take before (or, for a value, after) their own part.
constexpr ShapedBuiltin kShapedBuiltins[] = {
    {kTokSelectOne, Shape::kItems, 3, "select_one", nullptr},
    {kTokSelectMultiple, Shape::kItems, 3, "select_multiple", nullptr},
    {kTokMessageBox, Shape::kMessageBox, 2, "msgbox", nullptr},
    {kTokGrpIndex, Shape::kOption, 2, "grpindex", "EXCEPT"},
    {kTokStrTranslate, Shape::kOption, 3, "strtranslate", "SQUEEZE"},
    {kTokStrReplace, Shape::kReplace, 3, "strreplace", nullptr},
    {kTokRcvd, Shape::kMessage, 0, "rcvd_message", nullptr},
    {kTokPeekVal, Shape::kValue, 1, "peek_val", nullptr},
    {kTokPokeVal, Shape::kValue, 2, "poke_val", nullptr},
    {kTokValSize, Shape::kValue, 0, "val_size", nullptr},
    {kTokVtos, Shape::kValue, 0, "vtos", nullptr},
    {kTokSprintf, Shape::kFormat, 1, "sprintf_done", nullptr},
};

// Looks up kShapedBuiltins, whose expressions count gives the plain expressions parsed before each
// form's own tail in Shaped.
const ShapedBuiltin* FindShaped(int token) {
  for (const ShapedBuiltin& b : kShapedBuiltins)
    if (b.token == token) return &b;
  return nullptr;
}

// '[' is not a term start: a range only follows a term already read.
bool StartsTerm(int token) {
  switch (token) {
    case kTokDbl: case kTokUint: case kTokStringConst: case kTokId: case '(':
      return true;
    default:
      return FindPlain(kPlainBuiltins, token) != nullptr || FindShaped(token) != nullptr;
  }
}


}  // namespace

// StmtBody, Print and For use this to decide whether an optional expression is present. If it
// returns false, no token is consumed and the caller's next Expect decides.
bool StartsExpression(int token) {
  return token == '~' || token == '-' || token == '!' || StartsTerm(token);
}


// Each nesting level takes one parser stack entry through Entry, so deeply nested blocks throw
// ParserStackFull. in_for is passed down through blocks and IF branches, so BREAK and CONTINUE
// stay legal anywhere inside a FOR body.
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
      // The syntax error is thrown before BreakContinue runs, so ForStack is never popped outside
      // a FOR.
      if (!in_for) SyntaxError();
      BreakContinue(Peek());
      Expect(';');
      break;
    default:
      // StmtBody may consume nothing, so a lone ";" is an empty statement.
      StmtBody();
      Expect(';');
      break;
  }
  Trace(in_for ? "Reducing forstmt" : "Reducing stmt");
}

// Parses exactly count comma-separated expressions, each leaving its code in written order.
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
  // Statement built-ins emit their arguments first and then the operation, as in "CLOSE(f)"
  // giving: f's code, then fclose.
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
      // The destination becomes the operand of set_output: 0 for PRINT, 1 for ERROR.
      Print(token == kTokPrint ? 0 : 1);
      return;
    case kTokSend:
    case kTokClrRcvStatus: {
      Consume();
      Expect('(');
      // The message name is resolved to its dictionary node at compile time and emitted as a
      // literal. An unknown name throws from MessageRef before anything is emitted.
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
      // The value of an expression statement is dropped. When the token cannot start an
      // expression, nothing is read, and Stmt's Expect(';') either accepts an empty statement or
      // reports the syntax error.
      if (StartsExpression(token)) {
        Exp();
        Emit("drop");
      }
      return;
  }
}

// The output is set once, each item is printed, a ',' emits a tab, a ';' emits nothing, and nl
// closes the call. So "PRINT(a, b;)" gives: set_output 0, a, print, tab, b, print, nl. Trailing
// separators and "PRINT()" are accepted.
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

// Emits "cond, branch_if_false L, then-part, branch E, L: else-part, E:". The first placeholder is
// patched to the else-part's start, or to the end when there is no ELSE. Accepting ELSE right
// after the inner statement binds it to the nearest IF.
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

// Lays out "init, drop; L1: cond, branch_if_false end, branch L3; L2: step, drop, branch L1; L3:
// body, branch L2; end:". The condition is mandatory, while init and step are optional.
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
  // ForStack is left holding top, exit, to_body, next and the head of the BREAK chain, topmost
  // last. BreakContinue relies on this order.
  PushOn(fors, kNoBreak);
  Stmt(true);
  // Pops in reverse order, removing this loop's five entries. An enclosing FOR's chain head and
  // next are then on top again.
  int breaks = PopFrom(fors);
  next = PopFrom(fors);
  PopFrom(fors);
  exit = PopFrom(fors);
  PopFrom(fors);
  EmitInt("branch", kDest, next);
  int end = CodeCount();
  Patch(exit, end);
  // Each BREAK's operand holds the index of the previous BREAK, so the chain is walked from the
  // newest one. For BREAKs at 40 and 55, 55 reads 40 and is patched to end, then 40 reads kNoBreak
  // and is patched, and the walk stops.
  while (breaks != kNoBreak) {
    int earlier = CodeAt(breaks).operand.integer;
    Patch(breaks, end);
    breaks = earlier;
  }
}

// A BREAK emits a branch whose operand is the old chain head and pushes its own index as the new
// head. A CONTINUE reads next from below the head, restores both entries and branches to the step
// at L2.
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
  // An expression that starts with an identifier or ELAPSEDTIME is checked for the assignment
  // forms before the operators; any other start goes through Unary.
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
    // "x := y + 1" gives: literal x, load y, literal 1, add, assign. The recursive Exp makes
    // assignment right-associative. The target is resolved before ":=" is consumed.
    if (Peek() == kTokAssign) {
      AssignmentTarget(name);
      Consume();
      Exp();
      Emit("assign");
      return;
    }
    // "m.v := e" emits the value node as a literal, then e, then write_value. Without ":=", the
    // value item is read.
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

// Precedence climbing: an operator is taken only if its precedence is at least minimum. Its right
// operand absorbs only tighter operators, because the call passes precedence+1. So "a - b - c"
// gives a b sub c sub, and recursion never goes deeper than the ten levels.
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
  // One prefix operator applies to a single term. "-a*b" is (neg a)*b, and "--a" fails in Primary,
  // because a second prefix is not a term.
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
  // When Exp hands over an already-read term, '[' is next and Primary is skipped. Forms are 2 for
  // "[..e]", 1 for "[e..]" and 3 for "[e..e]"; successive ranges chain.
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

// A missing message throws, so a return always carries a non-null node.
const DictionaryNode* Parser::MessageRef() {
  std::string name = ExpectId();
  const DictionaryNode* message = FindMessage(name);
  if (message == nullptr) SemanticError("Message %s not found\n", {name});
  return message;
}

// The value name is looked up among the message's children. A missing message or value throws.
const DictionaryNode* Parser::ValueRef(const std::string& message_name) {
  std::string name = ExpectId();
  const DictionaryNode* message = FindMessage(message_name);
  if (message == nullptr) SemanticError("Message %s not found\n", {message_name});
  const DictionaryNode* value = FindValue(message, name);
  if (value == nullptr) SemanticError("Value item %s.%s not found\n", {message_name, name});
  return value;
}

// Returns true only so it can sit inside the && in Shaped; a wrong word throws instead.
bool Parser::OptionWord(const char* word) {
  std::string name = ExpectId();
  if (!kplatform::EqualNoCase(name, word))
    SemanticError(std::string("Got %s, expected ") + word + "\n", {name});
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
      // value_ and column_ belong to the current token, so they are checked and read before
      // Consume.
      RefuseNumberOutOfRange();
      v.dbl = value_.dbl;
      Consume();
      EmitOperand("literal", kDbl, v);
      return;
    case kTokUint:
      RefuseNumberOutOfRange();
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
    // Parentheses emit no code: they only change the order in which operations are emitted.
    case '(':
      Consume();
      Exp();
      Expect(')');
      return;
    default:
      break;
  }
  const ShapedBuiltin* b = FindShaped(token);
  // A token that starts no term is a syntax error here.
  if (b == nullptr) SyntaxError();
  Shaped(*b);
}

// A built-in term whose arguments are not all expressions.
void Parser::Shaped(const ShapedBuiltin& b) {
  // A message or value literal is emitted first, when the shape has one, then the fixed
  // expressions, then the shape's tail, then the operation. "SELECT_ONE(c, p, i, "a", "b")" gives
  // c p i "a" "b", literal 2, select_one, which matches Select's pop order.
  Consume();
  Expect('(');
  Value v{};
  if (b.shape == Shape::kMessage) {
    v.node = MessageRef();
    EmitOperand("literal", kMessageTyp, v);
  } else if (b.shape == Shape::kValue) {
    std::string message = ExpectId();
    Expect('.');
    v.node = ValueRef(message);
    EmitOperand("literal", kValueTyp, v);
  }
  for (int k = 0; k < b.expressions; ++k) {
    // The first expression needs a comma only after a value reference, as in "POKE_VAL(m.v, e)".
    if (k > 0 || b.shape == Shape::kValue) Expect(',');
    Exp();
  }
  switch (b.shape) {
    case Shape::kItems: {
      int32_t items = 0;
      // At least one item is required, because the do-while expects a comma before the first.
      do {
        Expect(',');
        Exp();
        ++items;
      } while (Peek() == ',');
      EmitInt("literal", kInt, items);
      break;
    }
    case Shape::kMessageBox:
      Expect(',');
      EmitInt("literal", kInt, NamedArgument(kMessageBoxStyles));
      Expect(',');
      EmitInt("literal", kInt, NamedArgument(kMessageBoxIcons));
      break;
    case Shape::kOption: {
      // Without ", WORD" the flag is 0. With it, the word must be the table's option, and the flag
      // is 1.
      bool option = Accept(',') && OptionWord(b.option);
      EmitInt("literal", kInt, option ? 1 : 0);
      break;
    }
    case Shape::kReplace: {
      Expect(',');
      std::string word = ExpectId();
      bool global = kplatform::EqualNoCase(word, "GLOBAL");
      if (!global && !kplatform::EqualNoCase(word, "FIRST"))
        SemanticError("Got %s, expected FIRST or GLOBAL\n", {word});
      EmitInt("literal", kInt, global ? 1 : 0);
      break;
    }
    // sprintf_prep follows the format expression, each further argument is followed by
    // sprintf_arg, and sprintf_done closes.
    case Shape::kFormat:
      Emit("sprintf_prep");
      while (Accept(',')) {
        Exp();
        Emit("sprintf_arg");
      }
      break;
    case Shape::kMessage:
    case Shape::kValue:
      break;
  }
  Expect(')');
  Emit(b.operation);
}

template <size_t N>
int32_t Parser::NamedArgument(const NamedCode (&table)[N]) {
  std::string name = ExpectId();
  const NamedCode* entry = FindNamedCode(table, name);
  // SemanticError throws, so entry is never dereferenced when it is null.
  if (entry == nullptr) SemanticError("%s not a valid argument\n", {name});
  return entry->code;
}

void Parser::IdTerm(const std::string& name) {
  if (Peek() == '(') {
    Call(name);
  } else {
    VariableRead(name);
  }
}

// The argument counter lives on the FunctionRecord. A call inside another call's arguments saves
// the outer target and its count in calls_, up to kCallNestingLimit. This keeps "f(f(1), 2)"
// correct even though both calls share one record. Restoring call_target_ before the return makes
// call_target_ equal f again at the increment.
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
  // A count mismatch is reported without throwing, and the call is still emitted. Missing
  // arguments are padded with literal 0s, and extras are dropped from the top. For two parameters,
  // "f(1,2,3)" drops the 3.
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

// The current function's parameters are searched first, then variables, then constants. An unknown
// name is created as a new variable at the head of the list, so reading it declares it.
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

// Only parameters and variables can be targets. A constant of the same name draws a warning, and a
// new variable is created; VariableRead then finds the variable before the constant.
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


}  // namespace headdiag::compiler_detail

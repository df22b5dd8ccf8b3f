// The parser of R740Test's compiler, shared by the two files that hold it:
// compiler.cpp (tokens, the top-level items, commands and compile-time runs)
// and compiler_grammar.cpp (statements and expressions and the code each
// form emits). Nothing outside the compiler includes it; see compiler.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "compiler.h"
#include "kplatform/paths.h"
#include "machine.h"
#include "scanner.h"

namespace headdiag::compiler_detail {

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

struct NamedCode {
  const char* name;
  char code;
};

enum class Shape { kItems, kMessageBox, kOption, kReplace, kMessage, kValue, kFormat };
struct ShapedBuiltin {
  int token;
  Shape shape;
  int expressions;
  const char* operation;
  const char* option;  // kOption: the one word accepted
};

// The position of the named operation in the operation table.
int OperationNamed(const char* name);
// Whether a token can begin an expression.
bool StartsExpression(int token);

template <typename Record>
Record* FindByName(Record* list, std::string_view name) {
  for (; list != nullptr; list = list->next)
    if (kplatform::EqualNoCase(list->name, name)) return list;
  return nullptr;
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
  // A number token whose value did not fit its type: an error at its column.
  void RefuseNumberOutOfRange() {
    if (value_.out_of_range)
      SemanticError("Number %s out of range at column %d\n", {value_.text, column_});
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
  bool OptionWord(const char* word);
  void Shaped(const ShapedBuiltin& builtin);
  template <size_t N>
  int32_t NamedArgument(const NamedCode (&table)[N]);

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

}  // namespace headdiag::compiler_detail

// The script compiler; see compiler.h.
#include "language/compiler.h"

#include <cstdint>

#include "language/errors.h"
#include "language/keywords.h"
#include "language/reader.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

// Thrown by Error and caught only in CompileScript, carrying the line to report.
struct CompileFailure {
  int line;
  std::string message;
};

class Compiler {
 public:
  Compiler(std::string_view text, ValuePool& pool) : pool_(pool) {
    // Script strings are not bound by a record's 200-character tokens.
    reader_.set_token_limit(SIZE_MAX);
    reader_.PushText(std::string(text));
  }

  // Chains the top-level items through `next` in source order by keeping a pointer to the last
  // link; empty text gives nullptr.
  ValueNode* All() {
    ValueNode* first = nullptr;
    ValueNode** tail = &first;
    for (Token t = Next(); t.type != kEndOfInput; t = Next()) {
      *tail = Item(std::move(t), 0);
      tail = &(*tail)->next;
    }
    return first;
  }

  int line() const { return line_; }

 private:
  // Because it throws, callers never continue past it, which lets Item's default case end without
  // a return.
  [[noreturn]] void Error(const std::string& message, int line) { throw CompileFailure{line, message}; }

  // Any other token type is a single character and is shown quoted, so ')' reads as ")" in the
  // message.
  static std::string Describe(const Token& t) {
    switch (t.type) {
      case kEndOfInput: return "the end of the text";
      case kString: return "a string";
      case kInteger: case kDouble: return "a number";
      default: return std::string("\"") + static_cast<char>(t.type) + "\"";
    }
  }

  // The line of the last token read (the reader's line goes back to 1 when
  // the text has ended).
  Token Next() {
    Token t = reader_.NextToken();
    if (t.type != kEndOfInput) line_ = reader_.line();
    return t;
  }

  ValueNode* Item(Token t, int depth) {
    if (depth > kMaxFormDepth) Error("forms nested too deeply", line_);
    auto* node = pool_.New<ValueNode>();
    switch (t.type) {
      case '(':
        node->kind = kCall;
        node->call = Form(depth + 1);
        return node;
      case kName:
        return NameOrElement(node, t, depth);
      case kString:
        node->kind = kString;
        node->text = pool_.CopyText(t.text.c_str());
        return node;
      case kInteger:
        node->kind = kInteger;
        node->integer = t.integer;
        return node;
      case kDouble:
        node->kind = kDouble;
        node->real = t.real;
        return node;
      default:
        Error("unexpected " + Describe(t), line_);
    }
  }

  // Reads one token ahead and pushes it back unless it is '['. "x[3]" becomes a kCall node whose
  // record has index kArrayElement, name x, and the 3 as its only argument; the index may itself
  // be a form.
  ValueNode* NameOrElement(ValueNode* node, const Token& name, int depth) {
    Token next = Next();
    if (next.type != '[') {
      reader_.PushBackToken(std::move(next));
      node->kind = kName;
      node->text = pool_.CopyText(name.text.c_str());
      return node;
    }
    auto* record = pool_.New<CallRecord>();
    record->index = kArrayElement;
    record->name = pool_.CopyText(name.text.c_str());
    Token index = Next();
    if (index.type == ']') Error("no index in " + name.text + "[]", line_);
    record->args = Item(std::move(index), depth + 1);
    if (Next().type != ']') Error("missing \"]\" after the index of " + name.text, line_);
    node->kind = kCall;
    node->call = record;
    return node;
  }

  // Called after '(' has been read; `opened` keeps that line so an unclosed form is reported where
  // it began. "(foo 1 2)" with no keyword foo becomes a kScriptFunctionCall named foo with the
  // arguments 1 then 2.
  CallRecord* Form(int depth) {
    const int opened = line_;
    if (depth > kMaxFormDepth) Error("forms nested too deeply", opened);
    Token head = Next();
    if (head.type != kName) Error("a form must begin with a name, not " + Describe(head), line_);
    auto* record = pool_.New<CallRecord>();
    const int keyword = LookupKeyword(head.text);
    if (keyword > 0) {
      record->index = keyword;
    } else {
      record->index = kScriptFunctionCall;
      record->name = pool_.CopyText(head.text.c_str());
    }
    ValueNode** tail = &record->args;
    for (Token t = Next(); t.type != ')'; t = Next()) {
      if (t.type == kEndOfInput) Error("missing \")\" for the form opened here", opened);
      *tail = Item(std::move(t), depth);
      tail = &(*tail)->next;
    }
    return record;
  }

  ValuePool& pool_;
  Reader reader_;
  int line_ = 1;
};

}  // namespace

// On failure `*forms` is left unset and `*error` is filled. Reader and fatal errors take the line
// of the last token read, since they carry none of their own.
bool CompileScript(std::string_view text, ValuePool& pool, ValueNode** forms, CompileError* error) {
  Compiler compiler(text, pool);
  try {
    *forms = compiler.All();
    return true;
  } catch (const CompileFailure& failure) {
    *error = {failure.line, failure.message};
  } catch (const ReaderError& failure) {
    *error = {compiler.line(), failure.why};
  } catch (const FatalExit& fatal) {
    *error = {compiler.line(), fatal.message};
  }
  return false;
}

}  // namespace kmorv

// The control forms. The language is failure-driven: conditions test success
// (a string, integer or double, whatever its value), not truth, and the flow
// signals BREAK (-1), CONTINUE (-2) and RETURN (-3) pass out of every form
// that does not consume them.
#include <cstring>
#include <string>

#include "language/errors.h"
#include "language/keywords.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

constexpr size_t kCaseKeyLimit = 200;

bool IsSuccess(int r) { return r == kString || r == kInteger || r == kDouble; }
bool IsSignal(int r) { return r >= kReturnSignal && r <= kBreakSignal; }

// THEN and ELSE: the statements in order; a signal returns at once.
int RunSequence(Runtime& rt, ValueNode* stmt) {
  int r = kFailed;
  for (; stmt != nullptr; stmt = stmt->next) {
    r = rt.Evaluate(stmt);
    if (IsSignal(r)) return r;
  }
  return r;
}

int If(Runtime& rt, ValueNode* args) {
  if (args == nullptr || args->next == nullptr) return rt.Fail("#1,2");
  const int r = rt.Evaluate(args);
  if (r < 0) return r;
  if (IsSuccess(r)) return rt.Evaluate(args->next);
  return args->next->next == nullptr ? kFailed : rt.Evaluate(args->next->next);
}

int While(Runtime& rt, ValueNode* args) {
  if (args == nullptr) return rt.Fail("#1");
  while (rt.Evaluate(args) != kFailed) {
    for (ValueNode* stmt = args->next; stmt != nullptr; stmt = stmt->next) {
      const int r = rt.Evaluate(stmt);
      if (r == kReturnSignal) return r;
      if (r == kContinueSignal) break;
      if (r == kBreakSignal) return rt.Fail(nullptr);
    }
  }
  return rt.Fail(nullptr);
}

int Loop(Runtime& rt, ValueNode* args) {
  int32_t count = 0;
  switch (args == nullptr ? kFailed : rt.Evaluate(args)) {
    case kString: count = CInteger(rt.result().text.c_str()); break;
    case kInteger: count = rt.result().integer; break;
    case kDouble: count = TruncateToInt32(rt.result().real); break;
    default: return rt.Fail("#1");
  }
  // A negative count runs 2^32 less |count| times, as an unsigned count does.
  const uint32_t passes = static_cast<uint32_t>(count);
  int last = kFailed;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    for (ValueNode* stmt = args->next; stmt != nullptr; stmt = stmt->next) {
      const int r = rt.Evaluate(stmt);
      if (r == kReturnSignal) return r;
      if (r == kContinueSignal) break;
      if (r == kBreakSignal) return rt.Fail(nullptr);
      last = r;
    }
  }
  return last;
}

// The CASE key: a string (its first 200 characters), an integer or a double.
struct CaseKey {
  int kind = kFailed;
  std::string text;
  int32_t integer = 0;
  double real = 0;

  bool Matches(int kind_of, const ResultCell& cell) const {
    if (kind_of != kind) return false;
    if (kind == kString) return cell.text == text;
    if (kind == kInteger) return cell.integer == integer;
    return cell.real == real;
  }
};

int Case(Runtime& rt, ValueNode* args) {
  if (args == nullptr) return rt.Fail("#1");
  CaseKey key;
  key.kind = rt.Evaluate(args);
  if (!IsSuccess(key.kind)) return rt.Fail(nullptr);
  key.text = rt.result().text.substr(0, key.kind == kString ? kCaseKeyLimit : 0);
  key.integer = rt.result().integer;
  key.real = rt.result().real;

  for (ValueNode* item = args->next;; item = item->next) {
    if (item == nullptr) return rt.Fail("Nothing fitted");
    if (item->kind == kCall) {
      if (item->call->index == kKeywordElse) return RunSequence(rt, item->call->args);
      continue;  // an action without a matching candidate before it
    }
    const int r = rt.Evaluate(item);
    if (!IsSuccess(r)) return rt.Fail("Condition failed");
    if (!key.Matches(r, rt.result())) continue;
    for (ValueNode* action = item->next; action != nullptr; action = action->next) {
      if (action->kind == kCall) return rt.Evaluate(action);
    }
    return rt.Fail("No function");
  }
}

}  // namespace

// Each control form is its own table entry, so a step costs no second
// dispatch on the operation code.
int CmdIf(Runtime& rt, ValueNode* args, int /*op*/) { return If(rt, args); }
int CmdCase(Runtime& rt, ValueNode* args, int /*op*/) { return Case(rt, args); }
int CmdWhile(Runtime& rt, ValueNode* args, int /*op*/) { return While(rt, args); }
int CmdLoop(Runtime& rt, ValueNode* args, int /*op*/) { return Loop(rt, args); }
int CmdSequence(Runtime& rt, ValueNode* args, int /*op*/) { return RunSequence(rt, args); }

// RETURN, the signal every function call ends with, apart from the others.
int CmdReturn(Runtime& rt, ValueNode* args, int /*op*/) {
  // A string stays in the result cell for the caller.
  rt.set_returned_kind(args == nullptr ? kNoKind : rt.Evaluate(args));
  return kReturnSignal;
}

int CmdSignal(Runtime& rt, ValueNode* args, int op) {
  switch (op) {
    case kOpBreak: return kBreakSignal;
    case kOpContinue: return kContinueSignal;
    case kOpReturn: return CmdReturn(rt, args, op);
    case kOpExit: {
      if (rt.options().server_mode && !rt.options().server_restarts) throw SessionEnded{};
      const int r = args == nullptr ? kFailed : rt.Evaluate(args);
      const int32_t code = r == kInteger ? rt.result().integer : 0;
      throw FatalExit{"$" + std::to_string(code)};
    }
    case kOpNew: {
      std::string function;
      if (args == nullptr) {
        function = rt.options().function;
      } else if (rt.Evaluate(args) == kString) {
        function = rt.result().text;
        if (!function.empty()) rt.SetRestartFunction(function);
      } else {
        rt.SetRestartFunction("");
      }
      throw RestartNew{function};
    }
    default: rt.Fatal("%Ifn(control)");
  }
}

int CmdFails(Runtime& rt, ValueNode* args, int /*op*/) {
  if (rt.Evaluate(args) != kFailed) return rt.Fail(nullptr);
  rt.result().integer = 1;
  return kInteger;
}

int CmdIjump(Runtime& rt, ValueNode* args, int /*op*/) {
  rt.reader().ResetInput();
  if (args != nullptr && rt.Evaluate(args) == kString) {
    rt.reader().SetPendingConsoleLine(rt.result().text);
  }
  throw TopLevelJump{};
}

int CmdUnsupported(Runtime& rt, ValueNode* /*args*/, int op) {
  switch (op) {
    case kOpRead: rt.Fatal("READ UNSUPPORTED");
    case kOpList: rt.Fatal("LIST UNSUPPORTED");
    case kOpEdit: rt.Fatal("minimorv: EDIT UNSUPPORTED");
    case kOpMakelib: rt.Fatal("MAKELIB UNSUPPORTED");
    case kOpMouse: rt.Fatal("No Mouse available in this version");
    default: rt.Fatal("%Ifn(control)");
  }
}

int CmdPipe(Runtime& rt, ValueNode* /*args*/, int /*op*/) {
  return rt.Fail("Pipe not supported in this version");
}

}  // namespace kmorv

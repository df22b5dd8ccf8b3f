// Script functions: the function table, FUNCTION, the binding of the five
// kinds of parameter, and FNEXEC. A call runs on the frame operations of
// variables.cpp: BeginCall marks the frame pool, the arguments are evaluated
// in the caller's scope, EnterCall opens the callee's frame list.
#include <cstring>
#include <string>
#include <vector>

#include "language/errors.h"
#include "language/keywords.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

enum class ParamKind { kValue, kOptionalValue, kReference, kOptionalReference, kByName };

struct Parameter {
  ParamKind kind = ParamKind::kValue;
  const char* name = nullptr;  // without its prefix
};

Parameter ParseParameter(Runtime& rt, const ValueNode* node) {
  if (node->kind != kName) rt.Fatal("%Sfunction syntax ");
  const char* text = node->text;
  Parameter p;
  if (text[0] == '?' && text[1] == '&') {
    p = {ParamKind::kOptionalReference, text + 2};
  } else if (text[0] == '?') {
    p = {ParamKind::kOptionalValue, text + 1};
  } else if (text[0] == '&') {
    p = {ParamKind::kReference, text + 1};
  } else if (text[0] == '!') {
    p = {ParamKind::kByName, text + 1};
  } else {
    p = {ParamKind::kValue, text};
  }
  if (p.name[0] == '\0') rt.Fatal("Parameter too short");
  return p;
}

// Script recursion ends through the fatal path at a depth no script needs;
// the stack check of every form (runtime.cpp) ends it earlier where frames
// are larger, as in the sanitizer build.
constexpr int kMaxCallDepth = 20000;

// Counts a call until it returns or a restart point unwinds it.
class CallDepth {
 public:
  explicit CallDepth(int& depth) : depth_(depth) { ++depth_; }
  ~CallDepth() { --depth_; }
  CallDepth(const CallDepth&) = delete;
  CallDepth& operator=(const CallDepth&) = delete;

 private:
  int& depth_;
};

}  // namespace

CallRecord* Runtime::FindFunction(std::string_view name) const {
  const auto it = functions_.find(name);
  return it == functions_.end() ? nullptr : it->second;
}

CallRecord* Runtime::RegisterFunction(const char* name, CallRecord* definition) {
  if (FindFunction(name) != nullptr || LookupKeyword(name) > 0) return nullptr;
  functions_.emplace(name, definition);
  functions_stamp_ = NewStamp();
  return definition;
}

int Runtime::CallByForm(CallRecord* record) {
  if (record->found_stamp == functions_stamp_) [[likely]] return CallDefinition(record->found_definition, record->args);
  const char* name = record->name == nullptr ? "" : record->name;
  CallRecord* definition = FindFunction(name);
  if (definition == nullptr) {
    const int loaded = LoadLibraryFunction(nullptr, name);
    definition = FindFunction(name);
    if (definition == nullptr) Fatal(loaded ? "%SUNKNOWN FUNCTION%G" : "%SFUNCTION NOT FOUND%G", name);
  }
  record->found_definition = definition;
  record->found_stamp = functions_stamp_;
  return CallDefinition(definition, record->args);
}

int Runtime::CallByName(const char* name, ValueNode* args) {
  CallRecord* definition = FindFunction(name);
  if (definition == nullptr) {
    LoadLibraryFunction(nullptr, name);
    definition = FindFunction(name);
    if (definition == nullptr) return Fail("No Function");
  }
  return CallDefinition(definition, args);
}

int Runtime::CallDefinition(CallRecord* definition, ValueNode* args) {
  if (definition->args == nullptr || definition->args->kind != kCall) Fatal("%Sfunction syntax ");
  if (call_depth_ >= kMaxCallDepth) [[unlikely]] Fatal("%RNesting too deep");
  const CallDepth depth(call_depth_);
  CallFrame frame = BeginCall();
  auto undo = [&] {  // back to the caller as if the call never began
    frame.caller_list_after_args = frame_list_;
    EndCall(frame);
  };

  // The callee's frame list, built in the caller's scope: each argument is
  // evaluated with the caller's frame list in force, straight into its
  // parameter.
  ScriptVariable* params = nullptr;
  ValueNode* arg = args;
  for (ValueNode* param = definition->args->call->args; param != nullptr; param = param->next) {
    const Parameter p = ParseParameter(*this, param);
    for (ScriptVariable* b = params; b != nullptr; b = b->next) {
      if (std::strcmp(b->name, p.name) == 0) Fatal("Duplicate Parameter name %G", p.name);
    }
    ScriptVariable* v = NewFrameVariable(p.name, &params);
    const bool optional = p.kind == ParamKind::kOptionalValue || p.kind == ParamKind::kOptionalReference;
    if (arg == nullptr && optional) continue;  // holds 0; no argument is consumed
    switch (p.kind) {
      case ParamKind::kValue:
      case ParamKind::kOptionalValue: {
        const int r = arg == nullptr ? kFailed : Evaluate(arg);
        if (!Succeeded(r)) {
          undo();
          return Fail("Function called with bad variable");
        }
        StoreResult(*v->values, r, v);
        break;
      }
      case ParamKind::kReference:
      case ParamKind::kOptionalReference: {
        if (arg == nullptr) Fatal("%SMissing parameter");
        if (arg->kind != kName) Fatal("%S parameter mismatch");
        ScriptVariable* shared = FindVariable(arg, FindMode::kFind);
        if (shared == nullptr) {
          undo();
          Fatal("%S Parameter doesn't exist");
        }
        ShareVariable(v, shared);
        break;
      }
      case ParamKind::kByName: {
        if (arg == nullptr || Evaluate(arg) != kString) Fatal("%S parameter conflict");
        ScriptVariable* shared = FindVariable(result_.text.c_str(), FindMode::kFind);
        if (shared == nullptr) {
          undo();
          Fatal("%S Parameter doesn't exist");
        }
        ShareVariable(v, shared);
        break;
      }
    }
    arg = arg->next;
  }
  if (arg != nullptr) Fatal("%RToo many arguments");

  EnterCall(frame, definition, params);

  int r = kFailed;
  for (ValueNode* stmt = definition->args->next; stmt != nullptr; stmt = stmt->next) {
    r = Evaluate(stmt);
    if (r == kReturnSignal) {
      r = returned_kind_;
      break;
    }
  }
  EndCall(frame);
  return r;
}

// FUNCTION (name-form statement ...): registers this form as the definition.
int CmdFunction(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr) rt.Fatal("%SFUNCTION%W");
  if (args->kind != kCall || args->call->index == kArrayElement) rt.Fatal("%S%Eident(args)");
  if (args->call->index > 0) rt.Fatal("Conflict with MORV function %G", kKeywordTable[args->call->index].name);
  const char* name = args->call->name;
  if (rt.RegisterFunction(name, rt.current_call()) == nullptr) rt.Fatal("DUPLICATE FUNCTION %G", name);
  rt.result().text = name;
  return kString;
}

// FNEXEC (name argument ...): a call by name with the remaining argument nodes.
int CmdFnexec(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || rt.Evaluate(args) != kString) return rt.Fail("#1");
  const std::string name = rt.result().text;
  return rt.CallByName(name.c_str(), args->next);
}

}  // namespace kmorv

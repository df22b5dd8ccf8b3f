// Variables, special names and the commands that make and change them.
//
// A variable's elements are a chain of ValueNodes; element i is the i-th node
// and elements exist up to the extent. Elements and the string cells of their
// strings are taken where the variable's storage is (value_store.h), so they
// go exactly when the variable does.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "language/errors.h"
#include "language/keywords.h"
#include "kplatform/numbers.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

constexpr size_t kEnvironmentLimit = 199;

// Names are short: compared here rather than by a call per variable.
bool SameName(const char* a, const char* b) {
  while (*a == *b) {
    if (*a == '\0') return true;
    ++a;
    ++b;
  }
  return false;
}

ScriptVariable* Search(ScriptVariable* list, const char* name, bool check_owner,
                       const void* owner) {
  for (ScriptVariable* v = list; v != nullptr; v = v->next) {
    if ((!check_owner || v->owner == owner) && SameName(v->name, name)) return v;
  }
  return nullptr;
}

// An index or count: a string by the C integer conversion, an integer as is,
// a double truncated toward zero.
bool ResultToInt(Runtime& rt, int r, int32_t* out) {
  switch (r) {
    case kString: *out = CInteger(rt.result().text.c_str()); return true;
    case kInteger: *out = rt.result().integer; return true;
    case kDouble: *out = TruncateToInt32(rt.result().real); return true;
    default: return false;
  }
}

}  // namespace

ScriptVariable* Runtime::FindVariable(const char* name, FindMode mode) {
  const bool in_function = current_function_ != nullptr;
  if (mode == FindMode::kFind || mode == FindMode::kCreate) {
    if (in_function) {
      if (ScriptVariable* v = Search(frame_list_, name, false, nullptr)) return v;
    }
    if (ScriptVariable* v = Search(globals_, name, true, current_function_)) return v;
    if (mode == FindMode::kFind) return nullptr;
  } else if (mode == FindMode::kStatic) {
    if (ScriptVariable* v = Search(globals_, name, true, current_function_)) return v;
  } else if (Search(frame_list_, name, false, nullptr) != nullptr) {
    return nullptr;  // a parameter named twice
  }

  const bool in_frame = mode == FindMode::kParameter || (mode == FindMode::kCreate && in_function);
  return NewVariable(name, in_frame, in_frame ? &frame_list_ : &globals_);
}

// A variable of the running call (in_frame) or a global. One made while
// the arguments of a further call are evaluated belongs to the running
// call all the same, so it is taken from that call's storage.
ScriptVariable* Runtime::NewVariable(const char* name, bool in_frame, ScriptVariable** list) {
  FrameMark* frame = in_frame ? running_mark_ : nullptr;
  ValuePool& pool = frame != nullptr ? store_.FramePoolFor(frame) : store_.current_pool();
  return BuildVariable(pool, pool.CopyText(name), frame, list);
}

ScriptVariable* Runtime::Remembered(const char* name, FindMode mode, ScriptVariable** found, uint64_t* stamp) {
  if (*stamp == scope_stamp_) [[likely]] return *found;
  ScriptVariable* v = FindVariable(name, mode);
  if (v != nullptr) {
    *found = v;
    *stamp = scope_stamp_;
  }
  return v;
}

// A miss first tries the running call's parameter at the node's place
// (runtime.h, NOTES ON THE STAMPS, 4), as every name in a function body
// misses once per call.
inline ScriptVariable* Runtime::RememberedOrParameter(ValueNode* name) {
  if (name->found_stamp == scope_stamp_) [[likely]] return name->found;
  ScriptVariable* v = call_params_;
  if (name->integer <= 0 || v == nullptr) return nullptr;
  for (int32_t place = name->integer; v != nullptr && place > 1; --place) v = v->next;
  if (v == nullptr || !SameName(v->name, name->text)) return nullptr;
  name->found = v;
  name->found_stamp = scope_stamp_;
  return v;
}

ScriptVariable* Runtime::FindVariable(ValueNode* name, FindMode mode) {
  if (ScriptVariable* v = RememberedOrParameter(name)) return v;
  return FindUnremembered(name, mode);
}

// The full search; remembers what it found and, for a parameter, its place.
ScriptVariable* Runtime::FindUnremembered(ValueNode* name, FindMode mode) {
  ScriptVariable* v = FindVariable(name->text, mode);
  if (v == nullptr) return nullptr;
  int32_t place = 1;
  ScriptVariable* p = call_params_;
  for (; p != nullptr && p != v; p = p->next) ++place;
  name->integer = p == nullptr ? 0 : place;
  name->found = v;
  name->found_stamp = scope_stamp_;
  return v;
}

ScriptVariable* Runtime::FindVariable(CallRecord* element, FindMode mode) {
  return Remembered(element->name, mode, &element->found_variable, &element->found_stamp);
}

int Runtime::EvaluateValueNode(const ValueNode* node) {
  switch (node->kind) {
    case kString: result_.text = node->text; return kString;
    case kInteger: result_.integer = node->integer; return kInteger;
    case kDouble: result_.real = node->real; return kDouble;
    default: return Fail("<NIL> evaluation");
  }
}

int Runtime::EvaluateName(ValueNode* name) {
  if (name->text[0] == '$' || name->text[0] == '%') return EvaluateName(name->text);
  ScriptVariable* v = RememberedOrParameter(name);
  if (v == nullptr) v = FindUnremembered(name, FindMode::kFind);
  if (v == nullptr) return Fail("Undefined Variable");
  const ValueNode* value = *v->values;
  if (value->kind == kInteger) {
    result_.integer = value->integer;
    return kInteger;
  }
  return EvaluateValueNode(value);
}

int Runtime::EvaluateName(const char* name) {
  if (name[0] == '$') {
    return kRecordItemAccess(*this, name + 1, nullptr);
  }
  if (name[0] == '%') {
    auto integer = [this](int64_t v) {
      result_.integer = static_cast<int32_t>(v);
      return kInteger;
    };
    switch (name[1]) {
      case '%': {
        const char* value = std::getenv(name + 2);
        if (value == nullptr) return Fail(nullptr);
        result_.text.assign(value, strnlen(value, kEnvironmentLimit));
        return kString;
      }
      case 'B': return integer(store_.BytesInBlocks());
      case 'F': return options_.function.empty() ? Fail(nullptr) : integer(1);
      case 'M': case 'W': return integer(1);
      case 'P': return integer(getpid());
      case 'R': case 'U': return Fail(nullptr);
      case 'S':
        result_.text = options_.server_mode ? "WINVT" : "WINDOWS";
        return kString;
      case 'X': case 'Y': return integer(0);
      default: break;
    }
    const int32_t n = name[1] == '+' ? remembered_arg_ + 1 : CInteger(name + 1);
    remembered_arg_ = n;
    if (n < 1 || static_cast<size_t>(n) > options_.args.size()) return Fail("bad %arg");
    result_.text = options_.args[static_cast<size_t>(n) - 1];
    return kString;
  }
  ScriptVariable* v = FindVariable(name, FindMode::kFind);
  if (v == nullptr) return Fail("Undefined Variable");
  return EvaluateValueNode(*v->values);
}

int Runtime::EvaluateElement(CallRecord* record) {
  ScriptVariable* v = FindVariable(record, FindMode::kFind);
  if (v == nullptr) return Fail("#1-No such variable");
  int32_t index = 0;
  if (!ResultToInt(*this, Evaluate(record->args), &index)) return Fail("Bad Array INDEX");
  if (static_cast<uint32_t>(index) > static_cast<uint32_t>(*v->extent)) return Fail("Out of range");
  const ElementChain& chain = *v->elements;
  const ValueNode* node = static_cast<uint32_t>(index) < chain.linked ? chain.At(static_cast<uint32_t>(index)) : nullptr;
  if (node == nullptr || (node->kind != kString && node->kind != kInteger && node->kind != kDouble)) {
    return Fail("NIL variable");
  }
  return EvaluateValueNode(node);
}

void Runtime::StoreAnyResult(ValueNode* element, int kind, ScriptVariable* var) {
  if (element->cell != nullptr) {
    store_.FreeCell(element->cell);
    element->cell = nullptr;
  }
  element->kind = static_cast<NodeKind>(kind);
  switch (kind) {
    case kString: {
      const std::string& text = result_.text;
      StringCell** list = var->frame != nullptr ? &var->frame->cells : store_.current_pool().cell_list();
      char* chars = store_.AllocateCell(text.size(), element, list);
      std::memcpy(chars, text.c_str(), text.size() + 1);
      element->text = chars;
      break;
    }
    case kInteger: element->integer = result_.integer; break;
    case kDouble: element->real = result_.real; break;
    default: break;
  }
}

void Runtime::ShareVariable(ScriptVariable* param, ScriptVariable* shared) {
  param->elements = shared->elements;
  param->extent = shared->extent;
  param->values = shared->values;
  param->frame = shared->frame;
}

namespace {

// The target of SET, STATIC, INC and DEC.
struct Target {
  const char* name = nullptr;
  ValueNode* name_node = nullptr;    // a plain name, which remembers its variable
  CallRecord* element_record = nullptr;
  std::string computed;  // holds a name that an expression gave
  bool element = false;
  int32_t index = 0;
};

// Returns kFailed with the failure set, or 1.
int ResolveTarget(Runtime& rt, ValueNode* node, int op, Target* target) {
  if (node->kind == kName) {
    target->name = node->text;
    target->name_node = node;
    return 1;
  }
  if (node->kind == kCall && node->call->index == kArrayElement) {
    target->name = node->call->name;
    target->element_record = node->call;
    target->element = true;
    if (!ResultToInt(rt, rt.Evaluate(node->call->args), &target->index) || target->index < 0) {
      return rt.Fail("Bad Index");
    }
    return 1;
  }
  if (node->kind == kCall) {
    if (rt.Evaluate(node) != kString) return rt.Fail(op == kOpStatic ? "#1" : "#1 - bad evaluation");
    target->computed = rt.result().text;
    target->name = target->computed.c_str();
    return 1;
  }
  return rt.Fail("Bad variable name");
}

}  // namespace

// Walks to element `index`, creating the missing ones holding 0, in the
// variable's own storage. An index past what the pools can still hold gives
// nullptr before anything is made: the walk would only end in "No more
// memory left", which ends a server with all its sessions. Growth by a few
// elements is not forecast (it costs more than it could save).
ValueNode* WalkToElement(Runtime& rt, ScriptVariable* v, uint32_t index) {
  ElementChain& chain = *v->elements;
  if (index >= chain.linked) {
    constexpr uint32_t kUnforecastGrowth = 64;
    ValuePool& pool = rt.ElementPool(v);
    if (index - chain.linked >= kUnforecastGrowth && !chain.CanGrowTo(index + 1, pool)) return nullptr;
    while (chain.linked <= index) {
      ValueNode* node = pool.New<ValueNode>();
      node->kind = kInteger;
      chain.Append(node, pool);
    }
  }
  if (static_cast<int64_t>(index) > *v->extent) *v->extent = static_cast<int32_t>(index);
  return chain.At(index);
}

namespace {

int IncDec(Runtime& rt, ValueNode* element, ValueNode* amount_node, int op) {
  double amount = 1.0;
  if (amount_node != nullptr) {
    switch (rt.Evaluate(amount_node)) {
      case kString: amount = kplatform::LeadingDouble(rt.result().text); break;
      case kInteger: amount = rt.result().integer; break;
      case kDouble: amount = rt.result().real; break;
      default: return rt.Fail("#2");
    }
  }
  if (op == kOpDec) amount = -amount;
  if (element->kind == kInteger) {
    const uint32_t sum = static_cast<uint32_t>(element->integer) +
                         static_cast<uint32_t>(TruncateToInt32(amount));
    element->integer = static_cast<int32_t>(sum);
    rt.result().integer = element->integer;
    return kInteger;
  }
  if (element->kind == kDouble) {
    element->real += amount;
    rt.result().real = element->real;
    return kDouble;
  }
  return rt.Fail("#1");
}

}  // namespace

void StoreArray(Runtime& rt, ScriptVariable* var, const std::vector<ScriptValue>& values) {
  for (size_t i = 0; i < values.size(); ++i) {
    ValueNode* element = WalkToElement(rt, var, static_cast<uint32_t>(i));
    if (element == nullptr) ThrowFatal("No more memory left");
    if (values[i].kind == kString) {
      rt.result().text = values[i].text;
    } else {
      rt.result().integer = values[i].integer;
    }
    rt.StoreResult(element, values[i].kind, var);
  }
  *var->extent = values.empty() ? 0 : static_cast<int32_t>(values.size() - 1);
}

int CmdSet(Runtime& rt, ValueNode* args, int op) {
  if (args == nullptr) return rt.Fail("No parameters");
  Target target;
  if (ResolveTarget(rt, args, op, &target) == kFailed) return kFailed;
  if (op == kOpStatic && rt.FindVariable(target.name, FindMode::kFind) != nullptr) {
    return rt.Fail(nullptr);
  }
  const FindMode mode = op == kOpSet ? FindMode::kCreate
                        : op == kOpStatic ? FindMode::kStatic
                                          : FindMode::kFind;
  ScriptVariable* v = mode == FindMode::kStatic ? rt.FindVariable(target.name, mode)
                      : target.name_node != nullptr ? rt.FindVariable(target.name_node, mode)
                      : target.element_record != nullptr ? rt.FindVariable(target.element_record, mode)
                                                          : rt.FindVariable(target.name, mode);
  if (v == nullptr) return rt.Fail("No such variable");
  ValueNode* element = WalkToElement(rt, v, target.element ? static_cast<uint32_t>(target.index) : 0);
  if (element == nullptr) return rt.Fail("Bad Index");
  if (op == kOpInc || op == kOpDec) return IncDec(rt, element, args->next, op);
  const int r = rt.Evaluate(args->next);
  if (r != kString && r != kInteger && r != kDouble) return rt.Fail("#1");
  rt.StoreResult(element, r, v);
  return r;
}

int CmdReset(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr) return rt.Fail("No variable");
  if (args->kind != kName) return rt.Fail("#1 Type mismatch");
  ScriptVariable* v = rt.FindVariable(args->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("Can't reset - no variable");
  *v->extent = 0;  // later elements stay linked, out of range
  return CmdSet(rt, args, kOpSet);
}

int CmdSdim(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || args->kind != kName) return rt.Fail("Bad variable name");
  if (rt.FindVariable(args->text, FindMode::kFind) != nullptr) return rt.Fail("SDIM already initialised");
  if (args->next == nullptr) return rt.Fail("Nothing to DIMENSION");
  ScriptVariable* v = rt.FindVariable(args->text, FindMode::kStatic);
  ValueNode* element = *v->values;
  int r = kFailed;
  for (ValueNode* value = args->next; value != nullptr; value = value->next) {
    if (value != args->next) {
      // The new element holds no value until this value is stored in it.
      element = WalkToElement(rt, v, static_cast<uint32_t>(*v->extent) + 1);
      if (element == nullptr) ThrowFatal("No more memory left");
      element->kind = kNoKind;
    }
    r = rt.Evaluate(value);
    if (r != kString && r != kInteger && r != kDouble) return rt.Fail("#1");
    rt.StoreResult(element, r, v);
  }
  return r;
}

int CmdExtent(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr || args->kind != kName) return rt.Fail("#1");
  ScriptVariable* v = rt.FindVariable(args->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("No such variable");
  rt.result().integer = *v->extent;
  return kInteger;
}

}  // namespace kmorv

#include "machine.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <set>

#include "kplatform/sync.h"
#include "operations.h"

namespace headdiag {
namespace {

// Thrown to the abort point of RunEntry; see NOTES 3 in machine.h.
struct FatalStop {};
struct UserAbortStop {};
struct ScriptAbortStop {};

struct MachineState {
  std::vector<VmInstruction> code;  // capacity grows by doubling
  int count = 0;
  std::array<DataEntry, kDataStackSize> stack{};
  int stack_count = 0;
  int current = -1;
  int entries = 0;  // RunEntry calls under way
  FunctionRecord* function = nullptr;
  Stream output = Stream::kOutput;
  std::array<std::FILE*, kFileSlots> files{};
  std::string program_directory;
  std::set<std::string, std::less<>> source_names;
  DiagnosticPosition position;
  Program program;
  MachineWindow* window = nullptr;
};

MachineState& State() {
  static MachineState state;
  return state;
}

std::atomic<int> control_flags{0};
std::atomic<int> trace_flags{0};

kplatform::Event& ControlChanged() {
  static kplatform::Event event(false, false);
  return event;
}

void EnsureRoom(int slots) {
  std::vector<VmInstruction>& code = State().code;
  if (static_cast<int>(code.size()) >= slots) return;
  size_t room = code.capacity() == 0 ? kInitialCodeRoom : code.capacity();
  while (room < static_cast<size_t>(slots)) room *= 2;
  code.reserve(room);
  code.resize(static_cast<size_t>(slots));
}

template <typename Record>
void FreeList(Record*& head) {
  while (head != nullptr) {
    Record* next = head->next;
    delete head;
    head = next;
  }
}

void FreeSymbols(SymbolRecord*& head) {
  for (SymbolRecord* r = head; r != nullptr; r = r->next)
    if (r->type == kStringVar) ReleaseText(r->value.text);
  FreeList(head);
}

// A decimal integer as the C library's strtol reads it, wrapping to 32 bits.
int32_t ParseInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

int32_t ValueGet(const DictionaryNode* node) {
  if (node == nullptr || node->value == nullptr) return 0;
  const ValueDescriptor& d = *node->value;
  if (d.type == nullptr || d.type->get == nullptr) return 0;
  return d.type->get(d);
}

}  // namespace

double ParseDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  text.remove_prefix(i);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return value;
}

bool IsText(int32_t tag) {
  return tag == kStringConst || tag == kStringVar || tag == kStringLvar || tag == kStringTmp;
}
bool IsNumber(int32_t tag) { return tag == kDbl || tag == kInt || tag == kUint || tag == kDest; }

char* NewText(std::string_view text) {
  char* copy = new char[text.size() + 1];
  std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void ReleaseText(char* text) { delete[] text; }

std::string_view TextOf(const DataEntry& entry) {
  if (!IsText(entry.type) || entry.value.text == nullptr) return {};
  return entry.value.text;
}

Program& CurrentProgram() { return State().program; }

const char* InternSourceName(std::string_view name) {
  auto& names = State().source_names;
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(name).first;
  return it->c_str();
}

DiagnosticPosition& CurrentPosition() { return State().position; }

VmInstruction& CodeSlot() {
  EnsureRoom(State().count + 1);
  return State().code[static_cast<size_t>(State().count)];
}

void EmitInstruction(int operation) {
  MachineState& s = State();
  VmInstruction& slot = CodeSlot();
  slot.operation = operation;
  slot.source_name = s.position.file;
  slot.line = s.position.line;
  ++s.count;
  VmInstruction& next = CodeSlot();
  next = VmInstruction{};
}

int CodeCount() { return State().count; }

VmInstruction& CodeAt(int index) {
  EnsureRoom(index + 1);
  return State().code[static_cast<size_t>(index)];
}

void ResizeCode(int count) {
  TruncateCode(0);
  EnsureRoom(count + 1);
  for (int i = 0; i <= count; ++i) State().code[static_cast<size_t>(i)] = VmInstruction{};
  State().count = count;
}

void TruncateCode(int index) {
  MachineState& s = State();
  if (index < 0 || index > s.count) return;
  for (int i = index; i < s.count; ++i) {
    VmInstruction& in = s.code[static_cast<size_t>(i)];
    if (in.operand_type == kStringConst) ReleaseText(in.operand.text);
    in = VmInstruction{};
  }
  s.count = index;
  if (!s.code.empty()) s.code[static_cast<size_t>(index)] = VmInstruction{};
}

void ResetMachine() {
  while (State().stack_count > 0) ReleaseEntry(PopEntry());
  IfElseStack().Clear();
  ForStack().Clear();
}

void FinishRun() {
  MachineState& s = State();
  s.current = -1;
  s.function = nullptr;
  for (std::FILE*& file : s.files) {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }
}

namespace {
uint64_t& Generation() {
  static uint64_t generation = 0;
  return generation;
}
}  // namespace

uint64_t ProgramGeneration() { return Generation(); }

void ClearProgram() {
  MachineState& s = State();
  ++Generation();
  TruncateCode(0);
  FreeSymbols(s.program.variables);
  FreeSymbols(s.program.constants);
  for (FunctionRecord* f = s.program.functions; f != nullptr; f = f->next) FreeList(f->parameters);
  FreeList(s.program.functions);
  ResetMachine();
  FinishRun();
  ReleaseFormatBuffer();
  s.program.has_title = false;
  s.program.title.clear();
  std::vector<VmInstruction>().swap(s.code);
  s.count = 0;
  // Names still recorded by the compiler's position stay valid.
  if (s.position.file == nullptr) s.source_names.clear();
}

void CompileStack::Push(int value) {
  if (size_ >= static_cast<int>(entries_.size())) {
    ReportFatal("%s - Nesting overflow\n", {name_});
    return;
  }
  entries_[static_cast<size_t>(size_++)] = value;
}

int CompileStack::Pop() {
  if (size_ <= 0) {
    ReportFatal("%s - Nesting underflow\n", {name_});
    return 0;
  }
  return entries_[static_cast<size_t>(--size_)];
}

CompileStack& IfElseStack() {
  static CompileStack stack("IF/ELSE stack");
  return stack;
}

CompileStack& ForStack() {
  static CompileStack stack("FOR stack");
  return stack;
}

// What a push or pop outside a run gets after its fatal error: the program
// is gone by then, and the caller reads a typeless entry.
DataEntry& Scratch() {
  static DataEntry scratch;
  scratch = DataEntry{};
  return scratch;
}

DataEntry& PushEntry() {
  MachineState& s = State();
  if (s.stack_count >= kDataStackSize) {
    ReportFatal("Data stack overflow\n");
    return Scratch();
  }
  DataEntry& entry = s.stack[static_cast<size_t>(s.stack_count++)];
  entry = DataEntry{};
  return entry;
}

DataEntry& PopEntry() {
  MachineState& s = State();
  if (s.stack_count <= 0) {
    ReportFatal("Data stack underflow\n");
    return Scratch();
  }
  return s.stack[static_cast<size_t>(--s.stack_count)];
}

void PushInt(int32_t value) {
  DataEntry& e = PushEntry();
  e.type = kInt;
  e.value.integer = value;
}

void PushDouble(double value) {
  DataEntry& e = PushEntry();
  e.type = kDbl;
  e.value.dbl = value;
}

int StackCount() { return State().stack_count; }
DataEntry& StackAt(int index) { return State().stack[static_cast<size_t>(index)]; }

void ReleaseEntry(DataEntry& entry) {
  if (entry.type == kStringTmp) ReleaseText(entry.value.text);
  entry = DataEntry{};
}

void ToInteger(DataEntry& e) {
  int32_t result;
  if (e.type == kDbl) {
    // Out of range doubles would be undefined behaviour when cast directly.
    double d = e.value.dbl;
    result = d != d ? 0 : d >= 2147483648.0 ? INT32_MAX : d <= -2147483649.0 ? INT32_MIN
                                                           : static_cast<int32_t>(d);
  } else if (IsText(e.type)) {
    result = ParseInteger(TextOf(e));
  } else if (e.type == kValueTyp) {
    result = ValueGet(e.value.node);
  } else {
    result = e.value.integer;
  }
  ReleaseEntry(e);
  e.type = kInt;
  e.value.integer = result;
}

void ToDouble(DataEntry& e) {
  double result;
  switch (e.type) {
    case kDbl: return;
    case kInt:
    case kDest: result = e.value.integer; break;
    case kUint: result = e.value.unsigned_integer; break;
    case kValueTyp: result = static_cast<uint32_t>(ValueGet(e.value.node)); break;
    default: result = IsText(e.type) ? ParseDouble(TextOf(e)) : 0.0;
  }
  ReleaseEntry(e);
  e.type = kDbl;
  e.value.dbl = result;
}

void ToText(DataEntry& e) {
  if (IsText(e.type)) return;
  std::string_view text;
  switch (e.type) {
    case kDbl: text = FormatToText("%f", {e.value.dbl}); break;
    case kInt: text = FormatToText("%ld", {e.value.integer}); break;
    case kUint: text = FormatToText("%lu", {e.value.unsigned_integer}); break;
    case kDest: text = FormatToText("%d", {e.value.integer}); break;
    case kValueTyp: {
      const DictionaryNode* node = e.value.node;
      if (node != nullptr && node->value != nullptr && node->value->type != nullptr &&
          node->value->type->format != nullptr)
        text = node->value->type->format(*node->value);
      break;
    }
    default: break;
  }
  char* owned = NewText(text);
  e.type = kStringTmp;
  e.value.text = owned;
}

bool Truth(DataEntry& e) {
  bool truth;
  if (IsText(e.type)) {
    truth = !TextOf(e).empty();
  } else {
    DataEntry copy = e;
    ToDouble(copy);
    truth = copy.value.dbl != 0.0;
  }
  ReleaseEntry(e);
  return truth;
}

RunEnd RunEntry(int start) {
  ResetMachine();
  State().function = nullptr;
  RunEnd end = RunEnd::kCompleted;
  ++State().entries;
  try {
    RunCode(start);
  } catch (const UserAbortStop&) {
    end = RunEnd::kUserAbort;
  } catch (const ScriptAbortStop&) {
    end = RunEnd::kScriptAbort;
  } catch (const FatalStop&) {
    end = RunEnd::kFatal;
  }
  --State().entries;
  FinishRun();
  if (end == RunEnd::kFatal) ClearProgram();
  return end;
}

void RunCode(int start) {
  MachineState& s = State();
  s.current = start;
  if (trace_flags.load() & kTraceStack) TraceStack();
  for (;;) {
    int index = s.current;
    if (index < 0 || index >= s.count) break;
    const Operation* op = OpHandler(s.code[static_cast<size_t>(index)].operation);
    if (op == nullptr || s.code[static_cast<size_t>(index)].operation == kOpReturn) break;
    if (trace_flags.load() & kTraceFlow) TraceInstruction(index);
    if (control_flags.load() & kControlStopped) {
      control_flags.fetch_and(~kControlStep);
      if (s.window != nullptr) s.window->ShowStopped();
      for (;;) {
        int flags = control_flags.load();
        if (!(flags & kControlStopped) || (flags & (kControlAbort | kControlStep))) break;
        kplatform::WaitForSingle(ControlChanged(), kplatform::kInfinite);
      }
    }
    if (control_flags.load() & kControlAbort) {
      ReportScriptError("Script aborted by user\n");
      throw UserAbortStop{};
    }
    // The code array may move while the operation runs (compile-time code
    // never grows during a run, but a copy costs nothing here).
    VmInstruction instruction = s.code[static_cast<size_t>(index)];
    s.current = op->run(instruction, index);
    if (trace_flags.load() & kTraceStack) TraceStack();
  }
  if (trace_flags.load() & kTraceFlow) TraceInstruction(s.current);
}

bool Running() { return State().entries > 0; }
int CurrentInstruction() { return State().current; }
FunctionRecord* CurrentFunction() { return State().function; }
void SetCurrentFunction(FunctionRecord* function) { State().function = function; }

void FatalError(std::string_view format, std::initializer_list<FormatArg> args) {
  ReportScriptError(format, args);
  throw FatalStop{};
}

void ReportFatal(std::string_view format, std::initializer_list<FormatArg> args) {
  if (Running()) FatalError(format, args);
  ReportScriptError(format, args);
  ClearProgram();
}

void EndRunByScript() { throw ScriptAbortStop{}; }

void ReportScriptError(std::string_view format, std::initializer_list<FormatArg> args) {
  MachineState& s = State();
  const char* file = s.position.file;
  int line = s.position.line;
  if (s.current >= 0 && s.current < static_cast<int>(s.code.size())) {
    file = s.code[static_cast<size_t>(s.current)].source_name;
    line = s.code[static_cast<size_t>(s.current)].line;
  }
  std::string message;
  if (file != nullptr && *file != '\0') {
    std::string_view name = file;
    size_t cut = name.find_last_of("\\/");
    if (cut != std::string_view::npos) name.remove_prefix(cut + 1);
    message = FormatToText("R740Test script '%s' at line %d --- ", {name, line});
  }
  message += FormatToBuffer(format, FormatArgs(args.begin(), args.size()));
  WriteStatusPane(message);
}

std::atomic<int>& ControlFlags() { return control_flags; }
std::atomic<int>& TraceFlags() { return trace_flags; }

void RequestAbort() {
  control_flags.fetch_or(kControlAbort);
  ControlChanged().Set();
}

void SetStopped(bool stopped) {
  if (stopped)
    control_flags.fetch_or(kControlStopped);
  else
    control_flags.store(0);
  ControlChanged().Set();
}

void StepOnce() {
  control_flags.fetch_or(kControlStopped | kControlStep);
  ControlChanged().Set();
}

void ClearControl() {
  control_flags.store(0);
  ControlChanged().Reset();
}

void SetMachineWindow(MachineWindow* window) { State().window = window; }
MachineWindow* GetMachineWindow() { return State().window; }

Stream& OutputSelection() { return State().output; }
std::array<std::FILE*, kFileSlots>& FileTable() { return State().files; }
std::string& ProgramDirectory() { return State().program_directory; }

}  // namespace headdiag

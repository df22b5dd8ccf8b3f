#include "machine.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <set>

#include "hot_operations.h"
#include "kplatform/sync.h"
#include "operations.h"

namespace headdiag {
namespace {

// Thrown to the abort point of RunEntry; see NOTES 3 in machine.h.
struct FatalStop {};
// Thrown by RunCode when it sees the Abort control bit; RunEntry turns it into RunEnd::kUserAbort
// and keeps the program.
struct UserAbortStop {};
// Thrown by EndRunByScript; RunEntry turns it into RunEnd::kScriptAbort and keeps the program.
struct ScriptAbortStop {};

// Constant-initialised, so the run loop and the operations reach it
// directly (NOTES 4 in machine.h).
struct MachineState {
  // Indices 0..count-1 hold the program and index count holds a default VmInstruction, whose
  // operation -1 makes RunCode stop there.
  std::vector<VmInstruction> code;  // capacity grows by doubling
  int count = 0;
  // Set by RunCode to the instruction being executed and reset to -1 by FinishRun;
  // ReportScriptError takes the file and line of this instruction.
  int current = -1;
  int entries = 0;  // RunEntry calls under way
  // Changed only through SetCurrentFunction; RunEntry and FinishRun put it back to null.
  FunctionRecord* function = nullptr;
  Stream output = Stream::kOutput;
  // FinishRun closes each open slot and nulls it at the end of every run.
  std::array<std::FILE*, kFileSlots> files{};
  std::string program_directory;
  DiagnosticPosition position;
  Program program;
  MachineWindow* window = nullptr;
};
// constinit requires initialisation at compile time, so the object exists before any dynamic
// initialiser or thread uses it.
constinit MachineState machine;

// The names instructions record; only the compiler and ClearProgram use them.
std::set<std::string, std::less<>>& SourceNames() {
  // std::less<> allows lookup by string_view without building a std::string. Set nodes never move,
  // so the c_str pointers handed out stay valid until the set is cleared.
  static std::set<std::string, std::less<>> names;
  return names;
}

// The one flag word: ControlFlags in bits 0-7, TraceFlags in bits 8-15.
constexpr int kControlShift = 0;
constexpr int kTraceShift = 8;
constexpr int kFieldMask = 0xff;
// kControlBits covers all eight control bits, while kFlowBit and kStackBit are the two trace bits
// at their place in the word.
constexpr int kControlBits = kFieldMask << kControlShift;
constexpr int kFlowBit = kTraceFlow << kTraceShift;
constexpr int kStackBit = kTraceStack << kTraceShift;
// Written from the window thread through FlagField, RequestAbort, SetStopped, StepOnce and
// ClearControl, and read by RunCode once per instruction.
std::atomic<int> machine_flags{0};

// Set on every control change so that WaitWhileStopped can block instead of polling; ClearControl
// resets it.
kplatform::Event& ControlChanged() {
  static kplatform::Event event(false, false);
  return event;
}

// Grows the vector's size to slots. Capacity starts at kInitialCodeRoom and doubles until it
// covers slots, e.g. 4096 becomes 8192 for 5000 slots. Growth may move the array, which
// invalidates references from earlier CodeSlot or CodeAt calls.
void EnsureRoom(int slots) {
  std::vector<VmInstruction>& code = machine.code;
  if (static_cast<int>(code.size()) >= slots) return;
  size_t room = code.capacity() == 0 ? kInitialCodeRoom : code.capacity();
  while (room < static_cast<size_t>(slots)) room *= 2;
  code.reserve(room);
  code.resize(static_cast<size_t>(slots));
}

// Deletes every record of a singly linked list by following next, and leaves head null.
template <typename Record>
void FreeList(Record*& head) {
  while (head != nullptr) {
    Record* next = head->next;
    delete head;
    head = next;
  }
}

// Records of type kStringVar own their texts, so those texts are released before the records are
// deleted.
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
  // Unsigned arithmetic makes overflow wrap instead of being undefined. '4294967297' gives 1, '-5'
  // gives -5 through 0u - 5, and '12ab' gives 12. Text with no digits gives 0.
  uint32_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// Reads a value node through its type's get callback; a missing node, descriptor, type or callback
// gives 0.
int32_t ValueGet(const DictionaryNode* node) {
  if (node == nullptr || node->value == nullptr) return 0;
  const ValueDescriptor& d = *node->value;
  if (d.type == nullptr || d.type->get == nullptr) return 0;
  return d.type->get(d);
}

}  // namespace

// from_chars does not accept a leading '+', so that sign is stripped after the blanks. When
// nothing parses, or the number is out of range, value keeps its 0.
double ParseDouble(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  text.remove_prefix(i);
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  return value;
}

// Always returns a new heap copy ending in NUL, even for an empty view; the caller owns it and
// frees it with ReleaseText.
char* NewText(std::string_view text) {
  char* copy = new char[text.size() + 1];
  // An empty view may have no memory behind it (TextOf of a number).
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

void ReleaseText(char* text) { delete[] text; }

std::string_view TextOf(const DataEntry& entry) {
  // Non-text entries and null texts give an empty view; otherwise the view runs up to the text's
  // NUL.
  if (!IsText(entry.type) || entry.value.text == nullptr) return {};
  return entry.value.text;
}

Program& CurrentProgram() { return machine.program; }

// Equal names always get the same pointer, so instructions can keep names without owning them.
const char* InternSourceName(std::string_view name) {
  auto& names = SourceNames();
  auto it = names.find(name);
  if (it == names.end()) it = names.emplace(name).first;
  return it->c_str();
}

DiagnosticPosition& CurrentPosition() { return machine.position; }

// The uncounted slot at count, where the caller writes operands before EmitInstruction counts it.
// The reference is invalidated when the array next grows.
VmInstruction& CodeSlot() {
  EnsureRoom(machine.count + 1);
  return machine.code[static_cast<size_t>(machine.count)];
}

// Fills the pending slot with the operation and the scanner's file and line, keeping any operand
// already written there, and counts it. It then clears the next slot so the code still ends in a
// stop instruction.
void EmitInstruction(int operation) {
  MachineState& s = machine;
  VmInstruction& slot = CodeSlot();
  slot.operation = operation;
  slot.source_name = s.position.file;
  slot.line = s.position.line;
  ++s.count;
  // Fetched again, not reused, because EnsureRoom may have moved the array.
  VmInstruction& next = CodeSlot();
  next = VmInstruction{};
}

int CodeCount() { return machine.count; }

// Grows the array when needed, so any index is addressable, including the stop slot at
// CodeCount().
VmInstruction& CodeAt(int index) {
  EnsureRoom(index + 1);
  return machine.code[static_cast<size_t>(index)];
}

// TruncateCode(0) first releases the string constants of the old code. Then slots 0..count are
// zeroed, so count 10 clears 11 slots, the last being the stop slot.
void ResizeCode(int count) {
  TruncateCode(0);
  EnsureRoom(count + 1);
  for (int i = 0; i <= count; ++i) machine.code[static_cast<size_t>(i)] = VmInstruction{};
  machine.count = count;
}

// Drops the instructions from index onward and releases the kStringConst texts their operands own.
// An index outside 0..count is ignored, and slot index becomes the new stop slot.
void TruncateCode(int index) {
  MachineState& s = machine;
  if (index < 0 || index > s.count) return;
  for (int i = index; i < s.count; ++i) {
    VmInstruction& in = s.code[static_cast<size_t>(i)];
    if (in.operand_type == kStringConst) ReleaseText(in.operand.text);
    in = VmInstruction{};
  }
  s.count = index;
  // Guarded because the vector is empty after ClearProgram, so there is no slot 0.
  if (!s.code.empty()) s.code[static_cast<size_t>(index)] = VmInstruction{};
}

// Pops and releases every data entry, freeing the texts they own, and empties both compile stacks.
// Called at the start of each RunEntry and from ClearProgram.
void ResetMachine() {
  while (StackCount() > 0) ReleaseEntry(PopEntry());
  IfElseStack().Clear();
  ForStack().Clear();
}

// Marks the machine as not executing and closes every file the script left open.
void FinishRun() {
  MachineState& s = machine;
  s.current = -1;
  s.function = nullptr;
  for (std::FILE*& file : s.files) {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }
}

namespace {
// A function-local static that starts at zero on first use.
uint64_t& Generation() {
  static uint64_t generation = 0;
  return generation;
}
}  // namespace

uint64_t ProgramGeneration() { return Generation(); }

// Bumps the generation first, then frees the code texts, the symbols, the parameters and the
// functions, the stacks and the open files. Finally it returns the code vector's memory.
void ClearProgram() {
  MachineState& s = machine;
  ++Generation();
  TruncateCode(0);
  FreeSymbols(s.program.variables);
  FreeSymbols(s.program.constants);
  // Each function's parameter list is freed before the function record holding its head is
  // deleted.
  for (FunctionRecord* f = s.program.functions; f != nullptr; f = f->next) FreeList(f->parameters);
  FreeList(s.program.functions);
  ResetMachine();
  FinishRun();
  ReleaseFormatBuffer();
  s.program.has_title = false;
  s.program.title.clear();
  // Swapping with a temporary frees the capacity, which clear() would keep.
  std::vector<VmInstruction>().swap(s.code);
  s.count = 0;
  // Names still recorded by the compiler's position stay valid.
  if (s.position.file == nullptr) SourceNames().clear();
}

// Holds at most 100 values. On overflow ReportFatal throws during a run; outside one the value is
// dropped.
void CompileStack::Push(int value) {
  if (size_ >= static_cast<int>(entries_.size())) {
    ReportFatal("%s - Nesting overflow\n", {name_});
    return;
  }
  entries_[static_cast<size_t>(size_++)] = value;
}

// On underflow the error is reported, and outside a run the caller gets 0.
int CompileStack::Pop() {
  if (size_ <= 0) {
    ReportFatal("%s - Nesting underflow\n", {name_});
    return 0;
  }
  return entries_[static_cast<size_t>(--size_)];
}

// Built on first use; ResetMachine clears both stacks.
CompileStack& IfElseStack() {
  static CompileStack stack("IF/ELSE stack");
  return stack;
}

CompileStack& ForStack() {
  static CompileStack stack("FOR stack");
  return stack;
}

namespace machine_detail {

constinit DataStack data_stack;

// What a push or pop outside a run gets after its fatal error: the program
// is gone by then, and the caller reads a typeless entry.
DataEntry& Scratch() {
  // Reset on every call, so the caller sees a kNoType entry even if an earlier caller wrote into
  // it.
  static DataEntry scratch;
  scratch = DataEntry{};
  return scratch;
}

// ReportFatal throws during a run, so this return is reached only outside one, after the program
// has been cleared.
DataEntry& StackOverflowed() {
  ReportFatal("Data stack overflow\n");
  return Scratch();
}

DataEntry& StackUnderflowed() {
  ReportFatal("Data stack underflow\n");
  return Scratch();
}

}  // namespace machine_detail

void machine_detail::ToIntegerSlow(DataEntry& e) {
  int32_t result;
  if (e.type == kDbl) {
    // Out of range doubles would be undefined behaviour when cast directly.
    double d = e.value.dbl;
    // NaN gives 0 because d != d. Values at or above 2^31 saturate to INT32_MAX and those at or
    // below -2^31-1 to INT32_MIN. Others truncate toward zero, e.g. -2.7 gives -2.
    result = d != d ? 0 : d >= 2147483648.0 ? INT32_MAX : d <= -2147483649.0 ? INT32_MIN
                                                           : static_cast<int32_t>(d);
  } else if (IsText(e.type)) {
    result = ParseInteger(TextOf(e));
  } else if (e.type == kValueTyp) {
    result = ValueGet(e.value.node);
  } else {
    // Every other tag reads the 32-bit integer field as stored, so a kUint of 3000000000 becomes
    // -1294967296.
    result = e.value.integer;
  }
  // The result is taken before ReleaseEntry, because that frees the text ParseInteger read.
  ReleaseEntry(e);
  e.type = kInt;
  e.value.integer = result;
}

// kUint widens without sign, and a getter result is read as unsigned, so -1 gives 4294967295.0.
// Texts parse as ParseDouble, and any other tag becomes 0.0.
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

// Numbers become an owned kStringTmp holding their printf form, e.g. 1.5 gives '1.500000'. A value
// node uses its type's format callback. Any other tag, or a node without that callback, becomes an
// empty owned text. Text entries are left as they are.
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
  // NewText copies the view, so the entry owns a text of its own whatever the view pointed at.
  char* owned = NewText(text);
  e.type = kStringTmp;
  e.value.text = owned;
}

bool machine_detail::TruthSlow(DataEntry& e) {
  bool truth;
  if (IsText(e.type)) {
    truth = !TextOf(e).empty();
  } else {
    // A copy is converted, so e keeps its original tag for the ReleaseEntry below.
    DataEntry copy = e;
    ToDouble(copy);
    truth = copy.value.dbl != 0.0;
  }
  ReleaseEntry(e);
  return truth;
}

// Runs from start until RunCode returns or a stop exception arrives. FinishRun runs whatever the
// outcome, and only a fatal end discards the program.
RunEnd RunEntry(int start) {
  ResetMachine();
  machine.function = nullptr;
  RunEnd end = RunEnd::kCompleted;
  // Raised before RunCode, so Running() is true for any fatal error inside it. ReportFatal then
  // throws instead of clearing the program under the running code.
  ++machine.entries;
  try {
    RunCode(start);
  } catch (const UserAbortStop&) {
    end = RunEnd::kUserAbort;
  } catch (const ScriptAbortStop&) {
    end = RunEnd::kScriptAbort;
  } catch (const FatalStop&) {
    end = RunEnd::kFatal;
  }
  --machine.entries;
  FinishRun();
  if (end == RunEnd::kFatal) ClearProgram();
  return end;
}

// Waits while Stop is checked, until Step or Abort or unchecking.
void WaitWhileStopped() {
  // Clearing Step here means each StepOnce that arrives during the wait lets exactly one
  // instruction run. A Step sent while the run was not stopped only brings it to a stop.
  machine_flags.fetch_and(~(kControlStep << kControlShift));
  if (machine.window != nullptr) machine.window->ShowStopped();
  for (;;) {
    int control = (machine_flags.load() >> kControlShift) & kFieldMask;
    if (!(control & kControlStopped) || (control & (kControlAbort | kControlStep))) break;
    // Blocks until a control change sets the event, then reads the word again; the loop goes back
    // to waiting if the change does not release the run.
    kplatform::WaitForSingle(ControlChanged(), kplatform::kInfinite);
  }
}

// One instruction: the hot operations inline, the others through the table.
[[gnu::always_inline]] inline int Execute(const VmInstruction& in, int index) {
  // Returns the index of the next instruction. The listed operations are inlined and every other
  // one goes through kOperationTable, whose bounds RunCode has already checked.
  switch (in.operation) {
    case kOpBranch: return hot::Branch(in, index);
    case kOpBranchIfTrue: return hot::BranchIfTrue(in, index);
    case kOpBranchIfFalse: return hot::BranchIfFalse(in, index);
    case kOpLiteral: return hot::Literal(in, index);
    case kOpLoad: return hot::Load(in, index);
    case kOpAssign: return hot::Assign(in, index);
    case kOpDrop: return hot::Drop(in, index);
    case kOpAdd: return hot::Arithmetic<'+'>(in, index);
    case kOpSub: return hot::Arithmetic<'-'>(in, index);
    case kOpLessThan: return hot::Compare<hot::Less>(in, index);
    case kOpLtEqual: return hot::Compare<hot::LessEqual>(in, index);
    case kOpEqual: return hot::Compare<hot::Equal>(in, index);
    case kOpLand: return hot::Bitwise<'&'>(in, index);
    case kOpShl: return hot::Bitwise<'<'>(in, index);
    case kOpShr: return hot::Bitwise<'>'>(in, index);
    default: return kOperationTable[in.operation].run(in, index);
  }
}

void RunCode(int start) {
  MachineState& s = machine;
  int index = start;
  for (;;) {
    s.current = index;  // where a diagnostic of the operation points
    // Run control and tracing: one load of the flag word per instruction.
    const int flags = machine_flags.load(std::memory_order_relaxed);
    if (flags & kStackBit) [[unlikely]]
      TraceStack();  // before the first instruction and after each one
    // The unsigned compare ends the run normally both for a negative index and for one at or past
    // count.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(s.count)) break;
    // Nothing an operation calls moves or frees the code array: a fatal
    // error discards the program only after the throw to RunEntry.
    const VmInstruction& instruction = s.code[static_cast<size_t>(index)];
    const int operation = instruction.operation;
    // An operation outside the table, including the stop slot's -1, ends this RunCode call, and so
    // does kOpReturn.
    if (static_cast<unsigned>(operation) >= kOperationCount || operation == kOpReturn) break;
    // Control and Flow are tested against the same loaded word, so an idle run pays for only one
    // branch.
    if (flags & (kControlBits | kFlowBit)) [[unlikely]] {
      if (flags & kFlowBit) TraceInstruction(index);
      // Fresh loads are used here, and the abort test comes after any wait, so an Abort pressed
      // while stopped ends the run before this instruction executes.
      if (machine_flags.load() & (kControlStopped << kControlShift)) WaitWhileStopped();
      if (machine_flags.load() & (kControlAbort << kControlShift)) {
        ReportScriptError("Script aborted by user\n");
        throw UserAbortStop{};
      }
    }
    index = Execute(instruction, index);
  }
  // With Flow on, the instruction where the run ended is traced once more.
  if (machine_flags.load(std::memory_order_relaxed) & kFlowBit) TraceInstruction(s.current);
}

// True while any RunEntry call is under way.
bool Running() { return machine.entries > 0; }
int CurrentInstruction() { return machine.current; }
FunctionRecord* CurrentFunction() { return machine.function; }
void SetCurrentFunction(FunctionRecord* function) { machine.function = function; }

// Always throws; RunEntry is the point that catches FatalStop.
void FatalError(std::string_view format, std::initializer_list<FormatArg> args) {
  ReportScriptError(format, args);
  throw FatalStop{};
}

// Inside a run FatalError throws, so the two following lines run only outside one.
void ReportFatal(std::string_view format, std::initializer_list<FormatArg> args) {
  if (Running()) FatalError(format, args);
  ReportScriptError(format, args);
  ClearProgram();
}

void EndRunByScript() { throw ScriptAbortStop{}; }

// Uses the executing instruction's file and line when there is one, otherwise the scanner's
// position. The path is cut after its last slash or backslash, e.g. 'dir\x.scr' gives 'x.scr'.
void ReportScriptError(std::string_view format, std::initializer_list<FormatArg> args) {
  MachineState& s = machine;
  const char* file = s.position.file;
  int line = s.position.line;
  // Checked against the vector's size, because ClearProgram may have emptied it while current
  // still holds an index.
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

// Shifts the field down and keeps 8 bits, e.g. TraceFlags on the word 0x0203 gives 2.
int FlagField::load() const { return (machine_flags.load() >> shift_) & kFieldMask; }

// The compare-exchange loop replaces only this field's 8 bits, so a concurrent change to the other
// field is not lost. On failure, word is refreshed with the current value. Bits above the low 8 of
// value are dropped, so 0x1ff stores 0xff.
void FlagField::store(int value) const {
  const int mask = kFieldMask << shift_;
  int word = machine_flags.load();
  while (!machine_flags.compare_exchange_weak(word, (word & ~mask) | ((value & kFieldMask) << shift_))) {
  }
}

FlagField ControlFlags() { return FlagField(kControlShift); }
FlagField TraceFlags() { return FlagField(kTraceShift); }

// The event is set after the bit, so a waiting run wakes and sees Abort.
void RequestAbort() {
  machine_flags.fetch_or(kControlAbort << kControlShift);
  ControlChanged().Set();
}

// Unchecking clears Abort and Step as well as Stopped.
void SetStopped(bool stopped) {
  if (stopped)
    machine_flags.fetch_or(kControlStopped << kControlShift);
  else
    machine_flags.fetch_and(~kControlBits);
  ControlChanged().Set();
}

void StepOnce() {
  machine_flags.fetch_or((kControlStopped | kControlStep) << kControlShift);
  ControlChanged().Set();
}

// Also resets the event, so a signal left from before does not wake the next wait.
void ClearControl() {
  machine_flags.fetch_and(~kControlBits);
  ControlChanged().Reset();
}

// While this is null, WaitWhileStopped shows nothing.
void SetMachineWindow(MachineWindow* window) { machine.window = window; }
MachineWindow* GetMachineWindow() { return machine.window; }

Stream& OutputSelection() { return machine.output; }
std::array<std::FILE*, kFileSlots>& FileTable() { return machine.files; }
std::string& ProgramDirectory() { return machine.program_directory; }

}  // namespace headdiag

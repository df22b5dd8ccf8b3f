// The script machine of R740Test: a stack machine with typed 16-byte
// entries, one code array, calls to script functions whose parameters sit
// relative to a frame base, run control from the execution window (Abort,
// Stop, Step) and the Flow and Stack traces. The compiler and the program
// file loader fill the code array and the three record lists kept here; the
// operations themselves live in operations.h.
//
// NOTES ON THE DESIGN
//  1. All program state is process-wide and belongs to the script worker
//     thread. Only ControlFlags and TraceFlags are written by the window's
//     thread; they are two fields of one atomic word, which the machine
//     reads once per instruction, and a stopped run blocks on a platform
//     event that every control change sets, never spinning.
//  4. The data stack is a plain object at namespace scope and its push and
//     pop are inline: every instruction uses them, and a function-local
//     static reached out of line cost the run loop a sixth of its time.
//  2. A text entry either owns its text (kStringTmp, or a parameter slot
//     holding kStringTmp) or refers to one owned by an instruction, a
//     constant, a variable or a parameter slot. No two slots ever own the
//     same text, so releasing an owner can never free a text twice.
//  3. A fatal run-time error, a user abort and the script's ABORT leave the
//     running code by throwing to the abort point in RunEntry; nothing else
//     catches them. A fatal error then discards the whole program.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary.h"
#include "format.h"
#include "text_sinks.h"

namespace headdiag {

// Type tags: token numbers of the script language, stored as they are in
// compiled program files, so their values never change.
enum TypeTag : int32_t {
  kNoType = 0,
  kDbl = 321,
  kVar = 322,
  kLsym = 324,
  kStringConst = 325,
  kStringVar = 328,
  kStringLvar = 329,
  kStringTmp = 330,
  kInt = 335,
  kUint = 344,
  kDest = 345,
  kMessageTyp = 346,
  kValueTyp = 347,
  kFnptr = 348,
};
inline bool IsText(int32_t tag) {
  return tag == kStringConst || tag == kStringVar || tag == kStringLvar || tag == kStringTmp;
}
inline bool IsNumber(int32_t tag) {
  return tag == kDbl || tag == kInt || tag == kUint || tag == kDest;
}

struct SymbolRecord;
struct FunctionRecord;
struct ParameterRecord;

// The 8-byte value field of an operand or a data entry.
union Value {
  double dbl;
  int32_t integer;
  uint32_t unsigned_integer;
  SymbolRecord* symbol;
  ParameterRecord* parameter;
  char* text;
  FunctionRecord* function;
  const DictionaryNode* node;  // a message or a value node
};
static_assert(sizeof(Value) == 8);

// A variable or a constant. Type 0 until first assigned; kStringVar texts
// are owned by the record.
struct SymbolRecord {
  std::string name;
  int32_t type = kNoType;
  Value value{};
  SymbolRecord* next = nullptr;
  bool waiting_for_text = false;  // a loaded text constant before its text
};

struct ParameterRecord {
  std::string name;
  int32_t offset = 0;  // last declared 0, the one before -1, ...
  ParameterRecord* next = nullptr;
};

struct FunctionRecord {
  std::string name;
  int32_t start = 0;
  int32_t parameter_count = 0;
  int32_t argument_counter = 0;  // the compiler's, while a call is compiled
  int32_t frame_base = 0;
  ParameterRecord* parameters = nullptr;  // newest declared first
  FunctionRecord* next = nullptr;
};

struct VmInstruction {
  uint32_t reserved0 = 0;
  int32_t operation = -1;  // position in OperationTable; -1 none (stop)
  uint32_t fixups = 0;
  const char* source_name = nullptr;  // interned, see InternSourceName
  int32_t line = 0;
  uint32_t reserved1 = 0;
  int32_t operand_type = kNoType;
  uint32_t reserved2 = 0;
  Value operand{};
};

struct DataEntry {
  int32_t type = kNoType;
  int32_t reserved = 0;
  Value value{};
};
static_assert(sizeof(DataEntry) == 16);

inline constexpr int kDataStackSize = 100;
inline constexpr int kInitialCodeRoom = 4096;
inline constexpr int kFileSlots = 20;

// ---- texts -------------------------------------------------------------
char* NewText(std::string_view text);
void ReleaseText(char* text);
std::string_view TextOf(const DataEntry& entry);  // empty unless a text
// A decimal floating number as the C library's strtod reads it (leading
// blanks, sign, digits, point, exponent), 0 when there is none.
double ParseDouble(std::string_view text);

// ---- the program: code array and record lists -------------------------
struct Program {
  SymbolRecord* variables = nullptr;  // newest first
  SymbolRecord* constants = nullptr;
  FunctionRecord* functions = nullptr;
  bool has_title = false;
  std::string title;
};
Program& CurrentProgram();

// The file name an instruction records, kept until ClearProgram.
const char* InternSourceName(std::string_view name);

// The position the compiler's scanner reports and EmitInstruction records.
struct DiagnosticPosition {
  const char* file = nullptr;
  int line = 0;
};
DiagnosticPosition& CurrentPosition();

VmInstruction& CodeSlot();
void EmitInstruction(int operation);
int CodeCount();
VmInstruction& CodeAt(int index);  // 0 .. CodeCount(), the stop slot included
// Makes room for `count` instructions and the stop slot, sets the count and
// clears them all (the program file loader).
void ResizeCode(int count);
void TruncateCode(int index);
void ResetMachine();
void FinishRun();
void ClearProgram();
// Counts ClearProgram calls, so the compiler can tell that the records and
// code it holds were discarded under it.
uint64_t ProgramGeneration();

// ---- the compile stacks of the compiler -------------------------------
class CompileStack {
 public:
  explicit CompileStack(const char* name) : name_(name) {}
  // Overflow and underflow are fatal ("%s - Nesting overflow\n"); outside a
  // run the push is lost and the pop gives 0.
  void Push(int value);
  int Pop();
  int Size() const { return size_; }
  void Clear() { size_ = 0; }
  const char* name() const { return name_; }

 private:
  const char* name_;
  std::array<int, 100> entries_{};
  int size_ = 0;
};
CompileStack& IfElseStack();
CompileStack& ForStack();

// ---- the data stack ---------------------------------------------------
namespace machine_detail {
struct DataStack {
  std::array<DataEntry, kDataStackSize> entries{};
  int count = 0;
};
extern DataStack data_stack;
// Report the overflow or underflow (fatal) and give a typeless scratch
// entry to a caller outside a run.
DataEntry& StackOverflowed();
DataEntry& StackUnderflowed();
void ToIntegerSlow(DataEntry& entry);
bool TruthSlow(DataEntry& entry);
}  // namespace machine_detail

inline DataEntry& PushEntry() {
  machine_detail::DataStack& s = machine_detail::data_stack;
  if (s.count >= kDataStackSize) [[unlikely]]
    return machine_detail::StackOverflowed();
  DataEntry& entry = s.entries[static_cast<size_t>(s.count++)];
  entry = DataEntry{};
  return entry;
}
// Readable until the next push.
inline DataEntry& PopEntry() {
  machine_detail::DataStack& s = machine_detail::data_stack;
  if (s.count <= 0) [[unlikely]]
    return machine_detail::StackUnderflowed();
  return s.entries[static_cast<size_t>(--s.count)];
}
// Pushes a whole entry, written in one piece.
inline void PushTyped(int32_t type, Value value) {
  machine_detail::DataStack& s = machine_detail::data_stack;
  if (s.count >= kDataStackSize) [[unlikely]] {
    machine_detail::StackOverflowed();
    return;
  }
  s.entries[static_cast<size_t>(s.count++)] = DataEntry{type, 0, value};
}
inline void PushInt(int32_t value) {
  Value v{};
  v.integer = value;
  PushTyped(kInt, v);
}
inline void PushDouble(double value) {
  Value v{};
  v.dbl = value;
  PushTyped(kDbl, v);
}
// Pops b then a when both are INT (the loops' and counters' case, taken
// without copying entries out); false, with nothing popped, otherwise.
inline bool PopIntPair(uint32_t* a, uint32_t* b) {
  machine_detail::DataStack& s = machine_detail::data_stack;
  if (s.count < 2) return false;
  const DataEntry& top = s.entries[static_cast<size_t>(s.count - 1)];
  const DataEntry& below = s.entries[static_cast<size_t>(s.count - 2)];
  if (top.type != kInt || below.type != kInt) return false;
  *a = below.value.unsigned_integer;
  *b = top.value.unsigned_integer;
  s.count -= 2;
  return true;
}
inline int StackCount() { return machine_detail::data_stack.count; }
inline DataEntry& StackAt(int index) {
  return machine_detail::data_stack.entries[static_cast<size_t>(index)];
}
// Releases the text an entry owns (kStringTmp) and leaves it typeless.
inline void ReleaseEntry(DataEntry& entry) {
  if (entry.type == kStringTmp) ReleaseText(entry.value.text);
  entry = DataEntry{};
}

inline void ToInteger(DataEntry& entry) {
  if (entry.type != kInt) machine_detail::ToIntegerSlow(entry);
}
void ToDouble(DataEntry& entry);
void ToText(DataEntry& entry);
// Releases a kStringTmp.
inline bool Truth(DataEntry& entry) {
  if (entry.type == kInt) return entry.value.integer != 0;
  return machine_detail::TruthSlow(entry);
}

// ---- running ------------------------------------------------------------
enum class RunEnd { kCompleted, kUserAbort, kScriptAbort, kFatal };
RunEnd RunEntry(int start);
void RunCode(int start);
bool Running();  // inside RunEntry
int CurrentInstruction();  // -1 when not running
FunctionRecord* CurrentFunction();
void SetCurrentFunction(FunctionRecord* function);

// Writes the message through ReportScriptError, then ends the run at the
// abort point; the program is discarded there.
[[noreturn]] void FatalError(std::string_view format, std::initializer_list<FormatArg> args = {});
// The same while a run is under way; otherwise (the compiler's own use of
// the stacks) the message is written, the program discarded, and the caller
// goes on with what it has.
void ReportFatal(std::string_view format, std::initializer_list<FormatArg> args = {});
// The script's own ABORT: returns to the abort point, keeping the program.
[[noreturn]] void EndRunByScript();

// "R740Test script '<file>' at line <n> --- " and the message, to Status.
void ReportScriptError(std::string_view format, std::initializer_list<FormatArg> args = {});

// ---- run control and tracing ------------------------------------------
inline constexpr int kControlAbort = 1;
inline constexpr int kControlStopped = 2;
inline constexpr int kControlStep = 4;
inline constexpr int kTraceFlow = 1;
inline constexpr int kTraceStack = 2;

// ControlFlags and TraceFlags: each a field of the machine's one flag word.
class FlagField {
 public:
  explicit constexpr FlagField(int shift) : shift_(shift) {}
  int load() const;
  void store(int value) const;  // the field's low 8 bits
  operator int() const { return load(); }

 private:
  int shift_;
};
FlagField ControlFlags();
FlagField TraceFlags();
void RequestAbort();          // Abort button
void SetStopped(bool stopped);  // Stop check box; unchecking clears all
void StepOnce();              // Step button
void ClearControl();

// The execution window's side of requests 7 and 8; each call returns when
// the window has handled it. Without a window nothing is shown.
class MachineWindow {
 public:
  virtual ~MachineWindow() = default;
  virtual void ShowTraceFlags(int flags) = 0;  // request 7
  virtual void ShowStopped() = 0;              // request 8
};
void SetMachineWindow(MachineWindow* window);
MachineWindow* GetMachineWindow();

void TraceInstruction(int index);
void TraceStack();

// ---- state the operations share ---------------------------------------
Stream& OutputSelection();
std::array<std::FILE*, kFileSlots>& FileTable();
std::string& ProgramDirectory();

}  // namespace headdiag

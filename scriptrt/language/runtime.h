// The script run-time: evaluator state, variables, failure text and the
// run-time's own loop, where the restart points (NEW, IJUMP, the top level,
// EXIT and fatal errors) end up as C++ exceptions.
//
// One Runtime is one interpreter. Commands are free functions of the keyword
// table (keywords.h); each receives its first argument node unevaluated and an
// operation code, evaluates what it needs and returns an EvalResult:
// 204/205/207 success with the value in the ResultCell, 0 failure with the
// failure text set, -1 BREAK, -2 CONTINUE, -3 RETURN.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/console.h"
#include "language/element_chain.h"
#include "kplatform/clock.h"
#include "language/node.h"
#include "language/reader.h"
#include "language/value_store.h"

namespace krecdb {
struct DatabaseSlot;
}

namespace kmorv {

class Pump;
class CompiledPattern;
class ScriptWindows;

constexpr int kFailed = 0;
constexpr int kBreakSignal = -1;
constexpr int kContinueSignal = -2;
constexpr int kReturnSignal = -3;

// The result register. Strings pass whole: a script's strings are never cut
// to the 203 characters a fixed string area would hold.
struct ResultCell {
  int32_t integer = 0;
  double real = 0;
  std::string text;
};

struct ScriptVariable {
  const char* name = nullptr;
  ElementChain* elements = nullptr;  // shared with the variables that alias it
  int32_t* extent = nullptr;      // &elements->extent
  ValueNode** values = nullptr;   // &elements->first, the slot of element 0
  ScriptVariable* next = nullptr;
  const void* owner = nullptr;    // the function whose scope it is in; none at top level
  // The call whose storage holds the elements and their strings (for a
  // by-reference parameter, the shared variable's); none: the current pool.
  FrameMark* frame = nullptr;
};

enum class FindMode { kFind, kCreate, kStatic, kParameter };

// The frame of one script function call, in three steps: BeginCall marks the
// frame pool (the arguments are then evaluated in the caller's scope),
// EnterCall gives the function a fresh frame list, EndCall restores the
// caller and releases the frame (value_store.h).
struct CallFrame {
  FrameMark* mark = nullptr;
  uint64_t caller_scope = 0;                    // the caller's scope stamp
  ScriptVariable* caller_list = nullptr;        // at BeginCall
  ScriptVariable* caller_list_after_args = nullptr;
  const void* caller_function = nullptr;
  ScriptVariable* caller_params = nullptr;
  FrameMark* caller_mark = nullptr;             // the mark of the caller's own call
};

// Opens a library database for reading: the engine's DbOpen in mode 1
// (never creating one), or a test's recording stand-in.
using LibraryOpen = std::function<krecdb::DatabaseSlot*(const char* database)>;

struct RunOptions {
  std::vector<std::string> args;  // %1, %2, ...
  std::string function;           // named on the command line; empty: none
  bool server_mode = false;
  bool server_restarts = false;   // server mode 2: a fresh copy per session
  std::FILE* error_stream = stderr;  // EPRINT's target
  LibraryOpen open_library;          // empty: the engine's DbOpen(name, 1)
  Pump* pump = nullptr;              // empty: the headless pump
  bool call_after_forms = false;     // run `function` by name after the forms
  // Shows a fatal message to the person at the screen, after it went to
  // `error_stream`; empty: nobody to show it to.
  std::function<void(const std::string& message)> fatal_box;
  // The scratch file of the database commands (not owned); empty: one is
  // made on first use.
  std::FILE* scratch = nullptr;
  // Dialogs, menus and boxes (script_windows.h); empty: none to show.
  ScriptWindows* windows = nullptr;
  // The pool blocks the run may take (tests make it small).
  size_t pool_blocks = kPoolBlockLimit;
};

// The state that the commands of a room above the language keep for one run
// (the script's files, the database buffers). The run-time holds it without
// knowing it: a room makes its state on first use through
// Runtime::room_state, and the run-time destroys them as it ends, the last
// made first.
class RoomState {
 public:
  virtual ~RoomState();
};

inline bool Succeeded(int r) { return r == kString || r == kInteger || r == kDouble; }

// The library names of one process: the current library, the three standard
// ones (read once from the environment) and the library-variable database.
struct LibraryNames {
  std::string current;            // empty until first used
  std::string user, cust, lib;    // empty until first used
  std::string variables = "kmorvdata";
};

class Runtime {
 public:
  explicit Runtime(RunOptions options = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // --- evaluation. Inline: integers cost no call. Forms, the most frequent
  // nodes, are tested for first, then names.
  int Evaluate(ValueNode* node) {
    PollMessages(false);
    if (node == nullptr) return kFailed;
    const NodeKind kind = node->kind;
    if (kind == kCall) return EvaluateCall(node->call);
    if (kind == kName) return EvaluateName(node);
    if (kind == kInteger) {
      result_.integer = node->integer;
      return kInteger;
    }
    return EvaluateLeaf(node);
  }
  ResultCell& result() { return result_; }
  int returned_kind() const { return returned_kind_; }
  void set_returned_kind(int kind) { returned_kind_ = kind; }
  // The keyword form whose command runs; valid until the command evaluates
  // anything.
  CallRecord* current_call() const { return current_call_; }

  // --- errors
  int Fail(const char* reason);  // nullptr: empty text; returns kFailed
  const std::string& failure_text() const { return failure_text_; }
  [[noreturn]] void Fatal(std::string_view templ, std::string_view arg = {});
  // The Interrupt button and a telnet client's Ctrl-C. Safe from a signal
  // handler: it only sets a flag that the evaluator polls.
  void RequestInterrupt() { interrupt_requested_ = true; }
  bool interrupt_requested() const { return interrupt_requested_; }
  // Idle again: a press that came as the function ended is dropped, so the
  // next function started from a menu does not take it.
  void ClearInterrupt() { interrupt_requested_ = false; }

  // --- variables (variables.cpp)
  ScriptVariable* FindVariable(const char* name, FindMode mode);
  // The same for a name node or an element record, which remember what they
  // found: kFind and kCreate only.
  ScriptVariable* FindVariable(ValueNode* name, FindMode mode);
  ScriptVariable* FindVariable(CallRecord* element, FindMode mode);
  // A parameter of the call whose mark is on top, in a frame list that is
  // not yet in force; `name` (the definition's text) is not copied: NEW,
  // which alone discards definitions, discards the frames too. Inline, as
  // every call makes one for each parameter.
  ScriptVariable* NewFrameVariable(const char* name, ScriptVariable** list) {
    return BuildVariable(store_.frame_pool(), name, store_.top_frame(), list);
  }
  int EvaluateName(const char* name);
  int EvaluateName(ValueNode* name);
  int EvaluateElement(CallRecord* record);
  int EvaluateValueNode(const ValueNode* node);  // an element's value into the cell
  // Stores the ResultCell's value of kind `kind` into `element`. Inline for
  // an integer into an element that holds no string, as every call's
  // parameters and most SETs are.
  void StoreResult(ValueNode* element, int kind, ScriptVariable* var) {
    if (kind == kInteger && element->cell == nullptr) [[likely]] {
      element->kind = kInteger;
      element->integer = result_.integer;
      return;
    }
    StoreAnyResult(element, kind, var);
  }
  // The pool that `var`'s new elements come from: where the variable's
  // storage is, whichever call grows it.
  ValuePool& ElementPool(const ScriptVariable* var) {
    return var->frame == nullptr ? store_.current_pool() : store_.FramePoolFor(var->frame);
  }
  bool in_function() const { return current_function_ != nullptr; }
  // Makes the parameter `param` stand for the caller's `shared` (a
  // by-reference or by-name parameter): its elements, its extent and where
  // its storage is.
  static void ShareVariable(ScriptVariable* param, ScriptVariable* shared);
  CallFrame BeginCall();
  // `params`, the callee's parameters built since BeginCall (last first),
  // start its frame list.
  void EnterCall(CallFrame& frame, const void* function, ScriptVariable* params = nullptr);
  void EndCall(const CallFrame& frame);

  // --- the store, the reader and the console
  ValueStore& store() { return store_; }
  Reader& reader() { return reader_; }
  Console& console() { return console_; }
  const RunOptions& options() const { return options_; }
  int* remembered_arg() { return &remembered_arg_; }

  // NEW's choice of function; IJUMP's reset.
  void SetRestartFunction(std::string name) { options_.function = std::move(name); }
  void HandleInterrupt();
  // The counted poll (force: SLEEP's): empties the message queue every 10000
  // evaluations and then takes a pending interrupt. Inline: every
  // evaluation pays only the count, which runs down to 0 so that it costs
  // one decrement and one branch.
  void PollMessages(bool force) {
    if (--polls_left_ != 0 && !force) [[likely]] return;
    ServeMessages();
  }
  static constexpr int kPollEvery = 10000;
  Pump& pump() { return *pump_; }
  // A socket wait of this run (socket_slot.h's SocketWaiter): the pump's,
  // taking an interrupt or quit each time the queue was served, so a wait
  // for a client or for data ends with Interrupt like SLEEP does.
  bool WaitForSocket(int fd, short events, kplatform::TimePoint deadline);

  // --- script functions (functions.cpp)
  CallRecord* FindFunction(std::string_view name) const;
  // The definition, or nullptr when the name is taken or is a keyword.
  CallRecord* RegisterFunction(const char* name, CallRecord* definition);
  // A call by form (the record of a call node) or by name (the driver,
  // FNEXEC, INTERRUPT, menus) with an argument list.
  int CallByForm(CallRecord* record);
  int CallByName(const char* name, ValueNode* args);
  int call_depth() const { return call_depth_; }

  // --- script libraries (library.cpp)
  // 1 when `name` was loaded from a library and registered, else 0 (with the
  // failure text set when an entry was found but refused).
  int LoadLibraryFunction(const char* library, const char* name);
  LibraryNames& library_names();
  krecdb::DatabaseSlot* OpenLibrary(const char* database);

  // --- state of single commands
  uint32_t& random_seed() { return random_seed_; }
  std::unique_ptr<CompiledPattern>& last_pattern() { return last_pattern_; }
  // A room's state for this run: `State`, made as State(*this) on first use.
  template <class State>
  State& room_state();
  // Back to the state of program start: variables, functions and pools gone.
  void ResetForNew();

  // --- the run-time's loop: evaluates each top-level form in order. A failing
  // form does not stop the run; IJUMP goes on with the next form; NEW resets
  // and runs the chosen function. Returns the exit code (EXIT's code, -1 after
  // a fatal error, else 0); the message of a fatal error goes to `err`.
  int RunTopLevel(ValueNode* forms, std::FILE* err);
  // A script menu item's function, chosen while idle: called by name without
  // arguments under the loop's restart points; unlike the command line's
  // function, one that is missing or fails does not end the program.
  int RunMenuFunction(const std::string& name, std::FILE* err);
  // Script code run from the idle window (a modeless dialog's handler):
  // `call` runs under the loop's restart points, as a menu item's function.
  int RunFromIdle(const std::function<void()>& call, std::FILE* err);
  // True once EXIT or a fatal error has ended the run: the program ends too.
  bool ended() const { return ended_; }

 private:
  int EvaluateCall(CallRecord* call);
  [[gnu::noinline]] int EvaluateCallSlowly(CallRecord* call, uintptr_t here);
  int Dispatch(CallRecord* call);
  int EvaluateLeaf(const ValueNode* node);
  void ServeMessages();
  ScriptVariable* NewVariable(const char* name, bool in_frame, ScriptVariable** list);
  ScriptVariable* BuildVariable(ValuePool& pool, const char* name, FrameMark* frame, ScriptVariable** list);
  void StoreAnyResult(ValueNode* element, int kind, ScriptVariable* var);
  ScriptVariable* Remembered(const char* name, FindMode mode, ScriptVariable** found, uint64_t* stamp);
  ScriptVariable* RememberedOrParameter(ValueNode* name);
  ScriptVariable* FindUnremembered(ValueNode* name, FindMode mode);
  int RunFunction(const std::string& name);
  int RunLoop(ValueNode* forms, std::function<void()> chosen, std::FILE* err);
  int FatalExitCode(const std::string& message, std::FILE* err);
  int CallDefinition(CallRecord* definition, ValueNode* args);
  void LeaveAllCalls();
  [[gnu::noinline]] void CheckNesting(uintptr_t here);

  RunOptions options_;
  ValueStore store_;
  Reader reader_;
  Console console_;
  ResultCell result_;
  int returned_kind_ = 0;
  CallRecord* current_call_ = nullptr;
  std::string failure_text_;
  ScriptVariable* globals_ = nullptr;
  ScriptVariable* frame_list_ = nullptr;
  const void* current_function_ = nullptr;
  // The mark of the running call, whose frame list is in force; none at the
  // top level. During the argument list of a further call the top mark is
  // that call's.
  FrameMark* running_mark_ = nullptr;
  // The running call's parameters, last first: the tail of frame_list_
  // (locals are put in front of them). None at the top level.
  ScriptVariable* call_params_ = nullptr;
  // NOTES ON THE STAMPS. A name node or a call record remembers what its
  // last lookup found, with the stamp in force then; a lookup whose stamp is
  // still current answers at once, any other does the full search.
  //  1. scope_stamp_ names one activation: the top level between two jumps,
  //     or one call of a script function. It is new at EnterCall, at the top
  //     level after every restart and at NEW, and back to the caller's at
  //     EndCall. Stamps are never reused.
  //  2. Within one activation an answer found stays right: a variable is
  //     made only when its name finds nothing (SET, STATIC, SDIM check that),
  //     and nothing is destroyed before the activation ends, except by NEW
  //     or a jump to the top level, which take a new stamp. Failed lookups
  //     are not remembered.
  //  3. functions_stamp_ is new whenever a function is registered (a
  //     FUNCTION form, a library load) and at NEW.
  //  4. Each call takes a new stamp, so a name in a function body misses on
  //     every call. A name node that found a parameter also keeps its
  //     place in call_params_ (ValueNode::integer, counted from 1); on a
  //     miss, the running call's parameter at that place is the answer if
  //     it has the node's name. That is what the full search would find:
  //     the frame list is searched before the globals, and it never holds
  //     two variables of one name (a parameter named twice is fatal; SET
  //     and SDIM make a variable only when the name finds nothing).
  uint64_t NewStamp() { return ++stamp_counter_; }
  uint64_t stamp_counter_ = 2;
  uint64_t scope_stamp_ = 1;
  uint64_t functions_stamp_ = 2;
  int remembered_arg_ = 0;
  int polls_left_ = kPollEvery + 1;  // evaluations until the next poll
  std::atomic<bool> interrupt_requested_ = false;
  bool interrupt_ready_ = false;
  int call_depth_ = 0;
  // The thread's stack floor (runtime.cpp), read again after each return to
  // the top level: unknown is above every address, so that the first check
  // reads it.
  static constexpr uintptr_t kUnknownFloor = UINTPTR_MAX;
  uintptr_t stack_floor_ = kUnknownFloor;
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, CallRecord*, NameHash, std::equal_to<>> functions_;
  LibraryNames libraries_;
  uint32_t random_seed_ = 1;
  std::unique_ptr<CompiledPattern> last_pattern_;
  // The rooms' states by their slot (not owned), and owned in the order made.
  static size_t NewRoomStateSlot();
  std::vector<RoomState*> room_state_slots_;
  std::vector<std::unique_ptr<RoomState>> room_states_;
  bool ended_ = false;
  std::unique_ptr<Pump> own_pump_;
  Pump* pump_ = nullptr;
};

template <class State>
State& Runtime::room_state() {
  static const size_t slot = NewRoomStateSlot();
  if (slot >= room_state_slots_.size()) room_state_slots_.resize(slot + 1, nullptr);
  RoomState*& held = room_state_slots_[slot];
  if (held == nullptr) {
    room_states_.push_back(std::make_unique<State>(*this));
    held = room_states_.back().get();
  }
  return static_cast<State&>(*held);
}

// The frame steps of every call; inline, as each call pays for them.
inline CallFrame Runtime::BeginCall() {
  CallFrame frame;
  frame.mark = store_.MarkFramePool();
  frame.caller_list = frame_list_;
  frame.caller_function = current_function_;
  frame.caller_scope = scope_stamp_;
  frame.caller_params = call_params_;
  frame.caller_mark = running_mark_;
  return frame;
}

inline void Runtime::EnterCall(CallFrame& frame, const void* function, ScriptVariable* params) {
  frame.caller_list_after_args = frame_list_;
  frame_list_ = params;
  call_params_ = params;
  current_function_ = function;
  running_mark_ = frame.mark;
  scope_stamp_ = NewStamp();
}

// Caller variables made while the arguments were evaluated stay in the
// caller's list: they live in the side storage of the caller's mark.
inline void Runtime::EndCall(const CallFrame& frame) {
  frame_list_ = frame.caller_list_after_args;
  call_params_ = frame.caller_params;
  current_function_ = frame.caller_function;
  running_mark_ = frame.caller_mark;
  scope_stamp_ = frame.caller_scope;
  store_.ReleaseFramePool(frame.mark);
}

// A variable named `name` (not copied) at the head of `list`, with its chain
// and element 0 (holding 0) in one allocation from `pool`. Each field is
// written once, by name: building the parts value-initialised first cleared
// all of it with a string instruction whose start-up cost dominated a short
// call.
inline ScriptVariable* Runtime::BuildVariable(ValuePool& pool, const char* name, FrameMark* frame, ScriptVariable** list) {
  struct Fresh {
    ScriptVariable variable;
    ElementChain elements;
    ValueNode first;
  };
  auto* fresh = static_cast<Fresh*>(pool.Allocate(sizeof(Fresh)));
  ValueNode* first = new (&fresh->first) ValueNode;
  first->kind = kInteger;
  ElementChain* elements = new (&fresh->elements) ElementChain{.extent = 0, .first = first, .linked = 1, .buckets = nullptr};
  ScriptVariable* v = new (&fresh->variable) ScriptVariable{
      .name = name,
      .elements = elements,
      .extent = &elements->extent,
      .values = &elements->first,
      .next = *list,
      .owner = frame != nullptr ? nullptr : current_function_,
      .frame = frame,
  };
  *list = v;
  return v;
}

// The element `index` of `v`, appending elements (and growing its extent)
// up to it; nullptr when the pools cannot hold that many elements.
ValueNode* WalkToElement(Runtime& rt, ScriptVariable* v, uint32_t index);

// The C integer conversion of a 32-bit long (strtol that saturates).
int32_t CInteger(const char* text);
// A double truncated toward zero into 32 bits; out of range gives INT32_MIN,
// as the x86 conversion does.
int32_t TruncateToInt32(double value);

// One value that a command stores into an array variable.
struct ScriptValue {
  NodeKind kind = kInteger;  // kInteger or kString
  int32_t integer = 0;
  std::string text;
};
// Stores `values` into elements 0, 1, ... of `var` and makes the upper index
// the count minus 1 (0 when there are none); uses the ResultCell.
void StoreArray(Runtime& rt, ScriptVariable* var, const std::vector<ScriptValue>& values);

}  // namespace kmorv

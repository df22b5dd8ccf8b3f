// The evaluator and the run-time's loop; see runtime.h.
#include "language/runtime.h"

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "language/errors.h"
#include "language/keywords.h"
#include "kplatform/numbers.h"
#include "language/matcher.h"
#include "language/pump.h"
#include "language/script_windows.h"

namespace kmorv {
namespace {

constexpr size_t kFailureTextLimit = 255;
constexpr uintptr_t kStackMargin = 1024 * 1024;

// The lowest address this thread's stack may grow to, plus the margin. Not
// inline: the evaluator's every call would pay for its larger frame.
[[gnu::noinline]] uintptr_t StackFloor() {
  thread_local uintptr_t floor = [] {
    pthread_attr_t attr;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
      pthread_attr_getstack(&attr, &low, &size);
      pthread_attr_destroy(&attr);
    }
    const uintptr_t base = reinterpret_cast<uintptr_t>(low);
    return size > 2 * kStackMargin ? base + kStackMargin : base + size / 2;
  }();
  return floor;
}

bool IsSuccess(int r) { return r == kString || r == kInteger || r == kDouble; }

}  // namespace

int32_t CInteger(const char* text) {
  const int64_t v = kplatform::LeadingInt(text);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t TruncateToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

Runtime::Runtime(RunOptions options)
    : options_(std::move(options)), store_(options_.pool_blocks) {
  if (options_.pump != nullptr) {
    pump_ = options_.pump;
  } else {
    own_pump_ = std::make_unique<HeadlessPump>();
    pump_ = own_pump_.get();
  }
  InstallWaitSeconds(pump_);
}

Runtime::~Runtime() {
  RemoveWaitSeconds(pump_);
  while (!room_states_.empty()) room_states_.pop_back();
}

RoomState::~RoomState() = default;

size_t Runtime::NewRoomStateSlot() {
  static std::atomic<size_t> next_slot = 0;
  return next_slot++;
}

bool Runtime::WaitForSocket(int fd, short events, kplatform::TimePoint deadline) {
  for (;;) {
    const SocketWait r = pump_->WaitForSocket(fd, events, deadline);
    if (r != SocketWait::kServed) return r == SocketWait::kReady;
    PollMessages(true);
  }
}

int Runtime::Fail(const char* reason) {
  if (reason == nullptr) {
    failure_text_.clear();
    return kFailed;
  }
  failure_text_ = FailureTextFor(reason);
  if (failure_text_.size() > kFailureTextLimit) failure_text_.resize(kFailureTextLimit);
  return kFailed;
}

void Runtime::Fatal(std::string_view templ, std::string_view arg) {
  ThrowFatal(templ, arg, reader_.line());
}

void Runtime::ServeMessages() {
  polls_left_ = kPollEvery + 1;
  pump_->Drain();
  if (options_.windows != nullptr) options_.windows->ServeEvents(*this);
  if (interrupt_requested_) HandleInterrupt();
}

// INTERRUPT's body runs in the scope of the interrupted code: no frame, no
// parameters, and no flow signal stops it.
void Runtime::HandleInterrupt() {
  if (!interrupt_ready_) Fatal("ABORTED BY USER");
  interrupt_requested_ = false;
  CallRecord* handler = FindFunction("INTERRUPT");
  if (handler == nullptr) {
    LoadLibraryFunction(nullptr, "INTERRUPT");
    handler = FindFunction("INTERRUPT");
  }
  if (handler == nullptr || handler->args == nullptr) Fatal("ABORTED BY USER");
  const ResultCell saved = result_;
  for (ValueNode* stmt = handler->args->next; stmt != nullptr; stmt = stmt->next) Evaluate(stmt);
  result_ = saved;
}

int Runtime::EvaluateLeaf(const ValueNode* node) {
  switch (node->kind) {
    case kString:
      result_.text = node->text;
      return kString;
    case kDouble:
      result_.real = node->real;
      return kDouble;
    default:
      return Fail("<NIL> evaluation");
  }
}

// A keyword's command, a script function or an array element.
inline int Runtime::Dispatch(CallRecord* call) {
  const int index = call->index;
  if (index >= 1 && index <= kKeywordCount) [[likely]] {
    // Not restored afterwards: the commands that read it (FUNCTION and the
    // unavailable ones) do so before they evaluate anything.
    current_call_ = call;
    const Keyword& row = kKeywordTable[index];
    return row.command(*this, call->args, row.op);
  }
  if (index == kScriptFunctionCall) {
    if (call->found_stamp == functions_stamp_) [[likely]] return CallDefinition(call->found_definition, call->args);
    return CallByForm(call);
  }
  if (index == kArrayElement) return EvaluateElement(call);
  Fatal("%Ifn(control)");
}

// Only forms nest, so only they look at the stack. The common case saves
// nothing and ends in a jump to the command or the call, not one more frame.
int Runtime::EvaluateCall(CallRecord* call) {
  char here;
  if (reinterpret_cast<uintptr_t>(&here) < stack_floor_ || interrupt_requested_) [[unlikely]] {
    return EvaluateCallSlowly(call, reinterpret_cast<uintptr_t>(&here));
  }
  return Dispatch(call);
}

// Below the stack floor (or the floor not known yet), or an interrupt waits:
// a keyword takes the interrupt before its command runs.
int Runtime::EvaluateCallSlowly(CallRecord* call, uintptr_t here) {
  if (here < stack_floor_) CheckNesting(here);
  if (call->index >= 1 && call->index <= kKeywordCount && interrupt_requested_) HandleInterrupt();
  return Dispatch(call);
}

// The driver's call: by name without arguments; anything but a success
// ends the run.
int Runtime::RunFunction(const std::string& name) {
  const int r = CallByName(name.c_str(), nullptr);
  if (!IsSuccess(r)) Fatal("Library/Function missing");
  return r;
}

// Below the stack floor, or the floor is not known yet: the first
// evaluation after the top level reads this thread's floor.
void Runtime::CheckNesting(uintptr_t here) {
  if (stack_floor_ == kUnknownFloor) {
    stack_floor_ = StackFloor();
    if (here >= stack_floor_) return;
  }
  Fatal("%RNesting too deep");
}

// The calls a jump or a restart abandoned go with their storage: nothing
// outside a call points into it.
void Runtime::LeaveAllCalls() {
  store_.ReleaseAllFrames();
  running_mark_ = nullptr;
  frame_list_ = nullptr;
  call_params_ = nullptr;
  current_function_ = nullptr;
  current_call_ = nullptr;
  call_depth_ = 0;
  stack_floor_ = kUnknownFloor;
  scope_stamp_ = NewStamp();
}

void Runtime::ResetForNew() {
  functions_.clear();
  functions_stamp_ = NewStamp();
  scope_stamp_ = NewStamp();
  store_.main_pool().Reset();
  store_.ReleaseAllFrames();
  store_.set_current_pool(store_.main_pool());
  globals_ = nullptr;
  running_mark_ = nullptr;
  frame_list_ = nullptr;
  call_params_ = nullptr;
  current_function_ = nullptr;
  current_call_ = nullptr;
}

int Runtime::FatalExitCode(const std::string& message, std::FILE* err) {
  ended_ = true;
  console_.CloseConsoleDriver(1);
  if (!message.empty() && message[0] == '$') return CInteger(message.c_str() + 1);
  // Without a window the message box becomes a line on standard error.
  std::fprintf(err, "%s\n", message.c_str());
  std::fflush(err);
  if (options_.fatal_box) options_.fatal_box(message);
  return -1;
}

int Runtime::RunTopLevel(ValueNode* forms, std::FILE* err) { return RunLoop(forms, {}, err); }

int Runtime::RunMenuFunction(const std::string& name, std::FILE* err) {
  return RunLoop(nullptr, [this, &name] { CallByName(name.c_str(), nullptr); }, err);
}

int Runtime::RunFromIdle(const std::function<void()>& call, std::FILE* err) { return RunLoop(nullptr, call, err); }

int Runtime::RunLoop(ValueNode* forms, std::function<void()> chosen, std::FILE* err) {
  console_.SelectConsoleDriver(2, options_.server_mode);
  interrupt_ready_ = true;
  std::string pending_function;
  ValueNode* form = forms;
  bool called = !options_.call_after_forms || chosen != nullptr;
  while (form != nullptr || !pending_function.empty() || !called || chosen != nullptr) {
    if (form == nullptr && pending_function.empty() && !called) {
      called = true;
      pending_function = options_.function;
    }
    try {
      if (chosen != nullptr) {
        const std::function<void()> call = std::move(chosen);
        chosen = nullptr;
        call();
      } else if (!pending_function.empty()) {
        const std::string name = std::move(pending_function);
        pending_function.clear();
        RunFunction(name);
      } else {
        ValueNode* here = form;
        form = form->next;
        Evaluate(here);
      }
      LeaveAllCalls();
    } catch (const TopLevelJump&) {
      LeaveAllCalls();
      // The top-level point closes the script's dialogs.
      if (options_.windows != nullptr) options_.windows->CloseAllDialogs();
    } catch (const RestartNew& restart) {
      LeaveAllCalls();
      // NEW removes the script menus and then passes the top-level point.
      if (options_.windows != nullptr) {
        options_.windows->DeleteAllMenuItems();
        options_.windows->CloseAllDialogs();
      }
      ResetForNew();
      pending_function = restart.function;
      console_.SelectConsoleDriver(2, options_.server_mode);
    } catch (const SessionEnded&) {
      // The server's session point is the driver's; the calls the session
      // was in go as at the top-level point, so nothing of them is left
      // for what runs next.
      LeaveAllCalls();
      throw;
    } catch (const FatalExit& fatal) {
      return FatalExitCode(fatal.message, err);
    } catch (const ReaderError& error) {
      // No command caught the reader's error exit: nothing can go on.
      return FatalExitCode(error.why, err);
    } catch (const std::bad_alloc&) {
      return FatalExitCode("No more memory left", err);
    }
  }
  console_.CloseConsoleDriver(1);
  return 0;
}

int CmdNotYet(Runtime& rt, ValueNode* /*args*/, int /*op*/) {
  const int index = rt.current_call()->index;
  rt.Fatal(std::string(kKeywordTable[index].name) + " not available in this version");
}

int CmdTrace(Runtime& rt, ValueNode* args, int /*op*/) {
  const int r = args == nullptr ? kFailed : rt.Evaluate(args);
  if (IsSuccess(r)) rt.Fatal("TRACE LEVELS UNSUPPORTED");
  rt.result().text = rt.failure_text();
  return kString;
}

}  // namespace kmorv

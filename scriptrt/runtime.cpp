// The evaluator and the run-time's loop; see runtime.h.
#include "runtime.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "errors.h"
#include "keywords.h"
#include "kplatform/numbers.h"

namespace kmorv {
namespace {

// PollMessages acts once its count reaches 10001, then starts again from 0, so one call in 10001
// looks for a pending interrupt.
constexpr int kPollEvery = 10000;
// Fail keeps at most this many characters of the failure text.
constexpr size_t kFailureTextLimit = 255;

bool IsSuccess(int r) { return r == kString || r == kInteger || r == kDouble; }

}  // namespace

// Clamped, not wrapped: a text of 99999999999 gives INT32_MAX.
int32_t CInteger(const char* text) {
  const int64_t v = kplatform::LeadingInt(text);
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Exclusive bounds one past each end keep 2147483647.9 in range, truncated to 2147483647; larger
// values, smaller ones and NaN give INT32_MIN.
int32_t TruncateToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

Runtime::Runtime(RunOptions options) : options_(std::move(options)) {}

int Runtime::Fail(const char* reason) {
  failure_text_ = reason == nullptr ? std::string() : FailureTextFor(reason);
  if (failure_text_.size() > kFailureTextLimit) failure_text_.resize(kFailureTextLimit);
  return kFailed;
}

// The reader's current line goes with the message.
void Runtime::Fatal(std::string_view templ, std::string_view arg) {
  ThrowFatal(templ, arg, reader_.line());
}

void Runtime::PollMessages() {
  // Headless there is no window queue to empty; the count still decides when
  // a pending interrupt is taken.
  if (++poll_count_ <= kPollEvery) return;
  poll_count_ = 0;
  if (interrupt_requested_) HandleInterrupt();
}

// Both paths end the run with the same message; only a ready run clears the request first.
void Runtime::HandleInterrupt() {
  if (!interrupt_ready_) Fatal("ABORTED BY USER");
  interrupt_requested_ = false;
  // The INTERRUPT function comes with script functions; without one the
  // interrupt ends the run.
  Fatal("ABORTED BY USER");
}

// Every node counts toward the poll, even a null one. A call sets current_call_ for its command
// and restores the caller's afterwards.
int Runtime::Evaluate(ValueNode* node) {
  PollMessages();
  if (node == nullptr) return kFailed;
  switch (node->kind) {
    case kName:
      return EvaluateName(node->text);
    case kString:
      result_.text = node->text;
      return kString;
    case kInteger:
      result_.integer = node->integer;
      return kInteger;
    case kDouble:
      result_.real = node->real;
      return kDouble;
    case kCall: {
      CallRecord* saved = current_call_;
      current_call_ = node->call;
      int r;
      if (node->call->index == kArrayElement) {
        r = EvaluateElement(node->call);
      } else if (node->call->index == kScriptFunctionCall) {
        r = RunFunction(node->call->name == nullptr ? "" : node->call->name);
      } else {
        r = CallKeyword(node->call);
      }
      current_call_ = saved;
      return r;
    }
    default:
      return Fail("<NIL> evaluation");
  }
}

// The interrupt is checked before every keyword, not only at poll time; the row's op lets one
// command serve several keywords, as CmdPrint does.
int Runtime::CallKeyword(CallRecord* record) {
  if (record->index < 1 || record->index > kKeywordCount) Fatal("%Ifn(control)");
  if (interrupt_requested_) HandleInterrupt();
  const Keyword& row = kKeywordTable[record->index];
  return row.command(*this, record->args, row.op);
}

int Runtime::RunFunction(const std::string& name) {
  // Script functions and their libraries come with the next step of the
  // run-time; until then a call ends the run naming the function.
  Fatal("Script function calls not available in this version%G", name);
}

// Used on RestartNew: both pools emptied, main current again, and globals, frames and the running
// call forgotten.
void Runtime::ResetForNew() {
  store_.main_pool().Reset();
  store_.frame_pool().Reset();
  store_.set_current_pool(store_.main_pool());
  globals_ = nullptr;
  frame_list_ = nullptr;
  current_function_ = nullptr;
  current_call_ = nullptr;
}

// A message starting with "$" is an exit code: "$0", thrown when the window quits, gives 0; any
// other message goes to err and gives -1.
int Runtime::FatalExitCode(const std::string& message, std::FILE* err) {
  console_.CloseConsoleDriver(1);
  if (!message.empty() && message[0] == '$') return CInteger(message.c_str() + 1);
  // Without a window the message box becomes a line on standard error.
  std::fprintf(err, "%s\n", message.c_str());
  std::fflush(err);
  return -1;
}

// Each form has its own try, so a TopLevelJump drops only that form; a RestartNew resets the store
// and runs the named function before the remaining forms.
int Runtime::RunTopLevel(ValueNode* forms, std::FILE* err) {
  console_.SelectConsoleDriver(2, options_.server_mode);
  interrupt_ready_ = true;
  std::string pending_function;
  ValueNode* form = forms;
  while (form != nullptr || !pending_function.empty()) {
    try {
      if (!pending_function.empty()) {
        // Cleared after the move so the loop condition sees the function taken and it runs once.
        const std::string name = std::move(pending_function);
        pending_function.clear();
        RunFunction(name);
      } else {
        // Advanced before evaluating, so a throw never repeats this form.
        ValueNode* here = form;
        form = form->next;
        Evaluate(here);
      }
      frame_list_ = nullptr;
      current_function_ = nullptr;
    } catch (const TopLevelJump&) {
      frame_list_ = nullptr;
      current_function_ = nullptr;
      current_call_ = nullptr;
    } catch (const RestartNew& restart) {
      ResetForNew();
      pending_function = restart.function;
      console_.SelectConsoleDriver(2, options_.server_mode);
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

// A failed or missing argument returns the last failure text as a string; a successful one is
// fatal.
int CmdTrace(Runtime& rt, ValueNode* args, int /*op*/) {
  const int r = args == nullptr ? kFailed : rt.Evaluate(args);
  if (IsSuccess(r)) rt.Fatal("TRACE LEVELS UNSUPPORTED");
  rt.result().text = rt.failure_text();
  return kString;
}

}  // namespace kmorv

// The call procedures, the SMS steps and the speech-quality step. A
// procedure attempt may show an operator prompt (the modeless user-action
// dialog) for as long as the library waits, records a pass or fail, and a
// failure goes to ReportStepError as kind 1 (procedures) or 2 (operator-
// judged). The prompt is always closed before the attempt ends.
#include <cstring>
#include <functional>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/run/steps/result_recorders.h"
#include "core/run/script_engine.h"
#include "core/config/settings.h"
#include "core/run/step_failure.h"
#include "core/bridge/string_table.h"
#include "core/bridge/ui_requests.h"
#include "step_exec.h"

namespace kestrova {


namespace exec {
namespace {

// Runs the call-control procedures, the SMS steps and the speech-quality step against the test-set
// library, picking the handler by step id in ExecProcedure. Most procedures share ProcedureLoop,
// the operator-judged steps share JudgedLoop, and Registration keeps a loop of its own. Each loop
// calls an attempt lambda with first set only on the first pass, ends at once on kErrUserAbort,
// and otherwise lets Report decide whether to try again. One StopHandle per step is handed to
// every library call of every attempt. A UserPrompt or the page callback opens the operator
// prompt, and it is scoped around the library call.
inline constexpr int kErrAuthMismatch = 40;
inline constexpr int kErrSmsMemoryFull = 66;
inline constexpr int kPromptPlaceCall = 179;
inline constexpr int kPromptPowerUp = 180;
inline constexpr int kPromptClearCall = 181;
inline constexpr int kPromptAnswerCall = 182;
inline constexpr int kPromptSendSms = 178;
inline constexpr int kPromptGprsPowerUp = 311;

// Shows the prompt for the life of one library call.
class UserPrompt {
 public:
  // An id of zero or less shows nothing, so SimpleProcedure can pass 0 for steps without a prompt;
  // shown_ then also stops the destructor from sending the close request.
  explicit UserPrompt(int id) : shown_(id > 0) {
    if (shown_) UiUserAction(id);
  }
  // The close request (-1) runs when the enclosing block ends, so every caller closes the prompt
  // before it records a result or reaches Report's dialog.
  ~UserPrompt() {
    if (shown_) UiUserAction(-1);
  }
  // Copying is deleted so that only one object owns the open prompt; a copy would send a second
  // close request.
  UserPrompt(const UserPrompt&) = delete;
  UserPrompt& operator=(const UserPrompt&) = delete;

 private:
  bool shown_;
};

// The retry loop of the procedures: `attempt(first)` runs one attempt
// (records included) and returns the library's result; `after` runs once it
// succeeded.
StepResult ProcedureLoop(int status_id, int fail_id, const std::function<int(bool)>& attempt,
                         const std::function<StepResult()>& after) {
  // The status text is set once, before the loop, so every retry keeps the same text.
  UiStatusText(status_id);
  // first is true only on the first pass. Attempts use it to record the first result even when it
  // fails.
  for (bool first = true;; first = false) {
    const int err = attempt(first);
    // An operator stop ends the step at once, without Report, so it is never offered as a retry.
    if (err == kErrUserAbort) return kStepAbort;
    // after runs only on success, and its result becomes the step's result.
    if (err == 0) return after();
    StepResult out = kStepAbort;
    // A true result from Report means try again, with first now false. False ends the step with
    // out, which stays kStepAbort unless Report writes another value.
    if (!Report(fail_id, "", err, "", kFailProcedure, &out)) return out;
  }
}

// Records the first attempt and any later success. For example, fail, fail, pass leaves two
// records: the first failure and the pass. The middle failure is dropped.
void RecordPassFail(const ScriptStep& step, bool first, int err) {
  if (first || err == 0) RecordStepResult(step, 0.0, 0.0, 1.0, err == 0, 0, err);
}

// Cable gain runs only when MakeUnitCurrent returns kStepGoOn; any other result, such as an abort,
// is passed through unchanged.
StepResult UnitThenCableGain() {
  const StepResult r = MakeUnitCurrent();
  return r == kStepGoOn ? CableGainOrGoOn() : r;
}

StepResult Registration(ScriptStep& step, bool gprs) {
  // With registration disabled the step does nothing and records nothing.
  if (TheRun().disable_register) return kStepGoOn;
  StopHandle stop;
  UiStatusText(gprs ? 61275 : 28400);
  for (bool first = true;; first = false) {
    int err = 0;
    {
      // The prompt lives in this inner block, so it is closed before the result is recorded and
      // before Report can open its dialog.
      UserPrompt prompt(gprs ? kPromptGprsPowerUp : kPromptPowerUp);
      int reg = 0;
      // The timeouts are read from the library on every attempt and doubled for the call: a
      // registration timeout of 30 is passed as 60.
      KS_CALL(GetRegistrationTimeOut, &reg);
      if (gprs) {
        int attach = 0;
        KS_CALL(GPRS_GetAttachTimeOut, &attach);
        err = KS_CALL(RegisterGprsAttach, stop.get(), 2 * reg, 2 * attach, 1);
      } else {
        err = KS_CALL(Register, stop.get(), 2 * reg, 1);
      }
    }
    if (err == kErrUserAbort) return kStepAbort;
    const bool registered = err == 0 || err == kErrAuthMismatch;
    // The first attempt is always recorded, and a later one only when the handset registered. The
    // flag passed to the record is err == 0, not registered.
    if (first || registered) {
      gprs ? RecordGprsRegistrationResult(step, err == 0, err)
           : RecordRegistrationResult(step, err == 0, err);
    }
    // A failed authentication is recorded as a failure, yet the handset did
    // register: it is the unit under test.
    if (registered) return MakeUnitCurrent();
    // In control-script mode a failed registration skips Report and returns
    // kStepNextControlScript, so there is no retry.
    if (TheRun().control_script_mode) return kStepNextControlScript;
    StepResult out = kStepAbort;
    if (!Report(gprs ? 61276 : 28500, "", err, "", kFailProcedure, &out)) return out;
  }
}

// Passed to PageMobileEx as its callback. page_alerted makes the beep and the answer prompt happen
// once per attempt, however often the library calls it.
void PageAlerted() {
  if (TheRun().page_alerted) return;
  TheRun().page_alerted = 1;
  Beep();
  UiUserAction(kPromptAnswerCall);
}

StepResult PageMobileStep(ScriptStep& step) {
  StopHandle stop;
  const auto& p = step.params.slots;
  return ProcedureLoop(
      28401, 28501,
      [&](bool first) {
        // The flag is reset on every attempt, so a retry can beep again and the check after the
        // call knows whether this attempt opened the prompt.
        TheRun().page_alerted = 0;
        const int t = ProtocolTimeout();
        const int err = KS_CALL(PageMobileEx, stop.get(), t + 1, 1, p[0], p[1], &PageAlerted);
        // The answer prompt is opened from inside the library call, so a UserPrompt cannot scope
        // it; it is closed here only if the callback opened it.
        if (TheRun().page_alerted) UiUserAction(-1);
        // An aborted attempt records nothing.
        if (err != kErrUserAbort) RecordPassFail(step, first, err);
        return err;
      },
      UnitThenCableGain);
}

StepResult PlaceCallStep(ScriptStep& step) {
  StopHandle stop;
  const auto& p = step.params.slots;
  return ProcedureLoop(
      28403, 28537,
      [&](bool first) {
        // The buffer is zeroed and has one spare byte, so it stays terminated even when PlaceCall
        // fills all CDLIB_DIALLED_BYTES. The dialled digits go into the call record.
        char digits[CDLIB_DIALLED_BYTES + 1] = {};
        int err = 0;
        {
          UserPrompt prompt(kPromptPlaceCall);
          const int t = ProtocolTimeout();
          err = KS_CALL(PlaceCall, stop.get(), t + 1, 1, p[0], p[1], digits);
        }
        if (err != kErrUserAbort && (first || err == 0)) {
          RecordCallResult(step, err == 0, digits, err);
        }
        return err;
      },
      UnitThenCableGain);
}

// HandOff, GPRS_Handoff, Clear_From_MS, Clear_From_BS: one call each, then
// the automatic cable gain.
StepResult SimpleProcedure(ScriptStep& step) {
  StopHandle stop;
  const auto& p = step.params.slots;
  const StepId id = step.def->step_id;
  struct Texts {
    int status, fail, prompt;
  };
  // Ids are tested in order. Only clearing from the MS shows a prompt; any other id, kClearFromBs
  // included, takes the last entry.
  const Texts texts = id == kHandOff       ? Texts{28402, 28502, 0}
                      : id == kGprsHandoff ? Texts{61277, 61278, 0}
                      : id == kClearFromMs ? Texts{28404, 28538, kPromptClearCall}
                                           : Texts{28405, 28555, 0};
  return ProcedureLoop(
      texts.status, texts.fail,
      [&](bool first) {
        int err = 0;
        {
          UserPrompt prompt(texts.prompt);
          // Here the extra 1 is folded into t, which gives the same wait as the t + 1 used by the
          // other procedures.
          const int t = ProtocolTimeout() + 1;
          switch (id) {
            case kHandOff: err = KS_CALL(Handoff, stop.get(), t, 1, p[0], p[1]); break;
            case kGprsHandoff: err = KS_CALL(GprsHandoff, stop.get(), t, 1, p[0], p[1]); break;
            case kClearFromMs: err = KS_CALL(Cleardown, stop.get(), t, 1); break;
            // default covers kClearFromBs, the only other id ExecProcedure sends here.
            default: err = KS_CALL(ClearFromLand, stop.get(), t, 1); break;
          }
        }
        if (err != kErrUserAbort) RecordPassFail(step, first, err);
        return err;
      },
      CableGainOrGoOn);
}

StepResult GprsStartTestMode(ScriptStep& step) {
  StopHandle stop;
  const auto& p = step.params.slots;
  // The timeout is read once, before the loop, so retries reuse it; PageMobileStep reads it again
  // on every attempt.
  const int t = ProtocolTimeout();
  int mode = 0;
  // The test mode is read once, before the loop. It is stored as the integer value of every kept
  // record, with bounds 0 and 1.
  KS_CALL(GPRS_GetTestMode, &mode);
  return ProcedureLoop(
      61280, 61283,
      [&](bool first) {
        const int err = KS_CALL(StartGprsTestMode, stop.get(), t + 1, 1, p[0], p[1]);
        if (err != kErrUserAbort && (first || err == 0)) {
          RecordIntResult(step, mode, 0, 1, err == 0, 0, err);
        }
        return err;
      },
      CableGainOrGoOn);
}

StepResult GprsStopTestMode(ScriptStep& step) {
  StopHandle stop;
  const int t = ProtocolTimeout();
  return ProcedureLoop(
      61281, 61284,
      [&](bool first) {
        const int err = KS_CALL(StopGprsTestMode, stop.get(), t + 1, 1);
        if (err != kErrUserAbort) RecordPassFail(step, first, err);
        return err;
      },
      [] { return kStepGoOn; });
}

// Yes/No with a question icon under the program's caption, after a beep.
bool AskYes(const std::string& text) {
  Beep();
  // Only kIdYes counts as yes; any other dialog result counts as no.
  return ShowMessageText(text.c_str(), kStrKestrova, kMbYesNo | kMbIconQuestion, 0) == kIdYes;
}

// Only the first "%1" is replaced, and text without one comes back unchanged: "Got %1" with "hi"
// gives "Got hi".
std::string WithArgument(int text_id, const std::string& arg) {
  std::string text = LoadStr(text_id);
  const size_t at = text.find("%1");
  if (at != std::string::npos) text.replace(at, 2, arg);
  return text;
}

// The loop of the operator-judged steps: `attempt(first, &passed)` gives
// the library result; kind 2 on failure.
StepResult JudgedLoop(int status_id, int fail_id, const std::function<int(bool, bool*)>& attempt) {
  // An id of 0 leaves the status text as it is.
  if (status_id != 0) UiStatusText(status_id);
  for (bool first = true;; first = false) {
    bool passed = false;
    const int err = attempt(first, &passed);
    if (err == kErrUserAbort) return kStepAbort;
    // Success depends on passed, not on err. An err of 0 that the operator rejects goes to Report
    // with code 0, and a memory-full reply can still pass.
    if (passed) return kStepGoOn;
    StepResult out = kStepAbort;
    if (!Report(fail_id, "", err, "", kFailMeasurement, &out)) return out;
  }
}

StepResult MobileTerminatedSms(ScriptStep& step) {
  StopHandle stop;
  // Operator confirmation is asked for only when slot 0 holds exactly 1.
  const bool confirm = step.params.slots[0] == 1;
  return JudgedLoop(29612, 28551, [&](bool first, bool* passed) {
    const int t = ProtocolTimeout();
    int c = KS_CALL(MtSms, stop.get(), t + 1, 1, TheRun().mt_sms_text.c_str());
    if (c == kErrUserAbort) return c;
    if (c == 0) {
      *passed = !confirm || AskYes(WithArgument(29613, TheRun().mt_sms_text));
    } else if (c == kErrSmsMemoryFull) {
      *passed = !confirm || AskYes(LoadStr(29618));
      if (*passed) c = 0;
    }
    // The record uses c after any rewrite. Any other error leaves passed false.
    if (first || *passed) RecordStepResult(step, 0.0, 0.0, 1.0, *passed, 0, c);
    return c;
  });
}

StepResult MobileOriginatedSms(ScriptStep& step) {
  StopHandle stop;
  return JudgedLoop(29615, 28552, [&](bool first, bool* passed) {
    int err = 0;
    {
      UserPrompt prompt(kPromptSendSms);
      const int t = ProtocolTimeout();
      // The wait is three protocol timeouts plus one: a timeout of 10 gives 31.
      err = KS_CALL(MoSms, stop.get(), 3 * t + 1, 1);
    }
    if (err == kErrUserAbort) return err;
    // The message data is fetched only when a record will be kept.
    if (first || err == 0) {
      char text[CDLIB_SMS_TEXT_BYTES + 1] = {};
      char destination[CDLIB_SMS_ADDRESS_BYTES + 1] = {};
      // coding starts at -1, so if GetMoSmsData leaves it unset none of the branches match and an
      // empty text is recorded. Coding 0 records the text itself; 1 and 2 record a message
      // carrying the length.
      int length = 0, coding = -1, validity_format = 0;
      int validity[9] = {};
      KS_CALL(GetMoSmsData, text, &length, &coding, destination, &validity_format, validity);
      std::string recorded;
      if (coding == 0) recorded = text;
      if (coding == 1) recorded = WithArgument(29619, Int(length));
      if (coding == 2) recorded = WithArgument(29620, Int(length));
      RecordMoSmsResult(step, err == 0, recorded, err);
    }
    *passed = err == 0;
    return err;
  });
}

StepResult SpeechQuality(ScriptStep& step) {
  return JudgedLoop(28406, 28559, [&](bool first, bool* passed) {
    // SpeechQual takes no stop handle and no timeout.
    const int err = KS_CALL(SpeechQual);
    if (err == kErrUserAbort) return err;
    *passed = err == 0 && AskYes(LoadStr(27421));
    if (first || *passed) RecordStepResult(step, 0.0, 0.0, 1.0, *passed, 0, err);
    return err;
  });
}

}  // namespace

// Ids that are not handled here return kStepGoOn without doing anything.
StepResult ExecProcedure(ScriptStep& step) {
  switch (step.def->step_id) {
    case kRegistration: return Registration(step, false);
    case kGprsRegistration: return Registration(step, true);
    case kPageMobile: return PageMobileStep(step);
    case kPlaceCall: return PlaceCallStep(step);
    case kHandOff:
    case kGprsHandoff:
    case kClearFromMs:
    case kClearFromBs: return SimpleProcedure(step);
    case kGprsStartTestMode: return GprsStartTestMode(step);
    case kGprsStopTestMode: return GprsStopTestMode(step);
    case kMobileTerminatedSms: return MobileTerminatedSms(step);
    case kMobileOriginatedSms: return MobileOriginatedSms(step);
    case kTestSpeechQuality: return SpeechQuality(step);
    default: return kStepGoOn;
  }
}

}  // namespace exec
}  // namespace kestrova

// Shared parts of the step executors: the run's stop event as the library's
// abort handle, the attempt loops every executor family follows, detail
// texts, and the routines the lookup and call steps share. Internal to the
// executor files.
#pragma once

#include <string>

#include "cdlib.h"
#include "core/unit/lookup_files.h"
#include "core/run/script_step.h"
#include "core/connection/testset_calls.h"

// A library call through the observer seam, named as it is exported.
#define KS_CALL(fn, ...) ::kestrova::testset_calls::Call(#fn, fn __VA_OPT__(, ) __VA_ARGS__)

namespace kestrova::exec {

inline constexpr int kErrUserAbort = 3;

// The run's stop event (TheRun().stop_event) as a C handle for the library, for
// the life of one step; null when the walk has no stop event.
class StopHandle {
 public:
  StopHandle();
  ~StopHandle();
  StopHandle(const StopHandle&) = delete;
  StopHandle& operator=(const StopHandle&) = delete;
  KpHandle get() const { return handle_; }

 private:
  KpHandle handle_ = nullptr;
};

// GetProtocolTimeOut, read before each attempt.
int ProtocolTimeout();

// "[...]" details. Numbers are written without the locale.
std::string Fixed(double value, int decimals);
std::string Bracket(const std::string& inside);
std::string Int(long long value, int width = 0, bool zero_pad = false);
std::string Hex(unsigned value);

// ReportStepError with std::string details ("" for none). 1: retry.
int Report(int text_id, const std::string& detail, int error, const std::string& text2, int kind,
           StepResult* out);

// After a channel change or call procedure: the automatic cable gain when
// it is on, else kStepGoOn.
StepResult CableGainOrGoOn();
// GetRegistrationInfo, then the IMEI becomes the current unit; kStepGoOn,
// or kStepStopKeepOpen when the operator kept the previous unit.
StepResult MakeUnitCurrent();

int QueryPhoneBand(PhoneBandInfo* key);
StepResult LookupCableGain(const std::string& text);
StepResult ExecScript(const std::string& name);

// The protocol state after two reads in a row agree.
int StableProtocolState(int* registered = nullptr);

// A beep through the run services (no sound when none is installed).
void Beep();

// The executor families, each dispatched by the step's id.
StepResult ExecMeasurement(ScriptStep& step);
StepResult ExecSetting(ScriptStep& step);
StepResult ExecProcedure(ScriptStep& step);

}  // namespace kestrova::exec

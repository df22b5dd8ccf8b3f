// The executors of the step table, one line per step id, and the steps that
// belong to no family: flags, timeouts, texts, the settings reset, scripts
// called or loaded by a step, the lookups and the Application step.
#include <optional>
#include <string>

#include "core/core_strings.h"
#include "core/current_unit.h"
#include "core/helpers.h"
#include "core/message_box.h"
#include "core/result_recorders.h"
#include "core/results_store.h"
#include "core/script_engine.h"
#include "core/script_file.h"
#include "core/script_step.h"
#include "core/settings.h"
#include "core/step_failure.h"
#include "core/testset_session.h"
#include "core/ui_requests.h"
#include "kplatform/clock.h"
#include "kplatform/paths.h"
#include "kplatform/process.h"
#include "kplatform/sync.h"
#include "step_exec.h"

namespace kestrova {
namespace exec {
namespace {

// Reset searches the step list for this id. The table also maps it to ExecSetting.
inline constexpr int kGprsNetworkStepId = 93;
// Only the first 21 characters of the text are scanned, and non-digits use up places as well.
inline constexpr size_t kCallerDigitsScanned = 21;

// A step without text gives "".
std::string TextOf(const ScriptStep& step) { return step.params.text.value_or(""); }

// Aborts when the settings download fails. After a download that left the GPRS network on, the
// network is switched off unless some step of the whole list carries id 93.
int Reset(ScriptStep& step) {
  if (!DownloadTestSettings(0)) return kStepAbort;
  int on = 0;
  KS_CALL(GPRS_GetEnableGprsNetwork, &on);
  if (on == 0) return kStepGoOn;
  // A script that sets the GPRS network itself decides; others start with
  // it off.
  const ScriptStep* head = &step;
  while (head->previous != nullptr) head = head->previous;
  for (const ScriptStep* s = head; s != nullptr; s = s->next) {
    if (s->def != nullptr && s->def->step_id == kGprsNetworkStepId) return kStepGoOn;
  }
  KS_CALL(GPRS_SetEnableGprsNetwork, 0);
  return kStepGoOn;
}

// Picks slots[0] or slots[1] from the power class in the band in use. For example, a dual type on
// TCH 700 with a high-band class of 3 is above 2, so it uses slots[1].
int RfGenLevelByClass(ScriptStep& step) {
  char imsi[CDLIB_REG_IMSI_BYTES + 1] = {};
  char imei[CDLIB_REG_IMEI_BYTES + 1] = {};
  int power = 0, low = 0, high = 0, revision = 0, a5 = 0, bands = 0, auth_ok = 0, sms = 0;
  unsigned response = 0;
  KS_CALL(GetRegistrationInfo, imsi, imei, &power, &low, &high, &revision, &a5, &bands, &auth_ok,
          &response, &sms);
  int s = 0;
  KS_CALL(GetSystemType, &s);
  bool high_band = s == 1 || s == 2;
  const bool dual = s == 3 || s == 4 || s == 6;
  if (dual) {
    int tch = 0;
    KS_CALL(GetTchArfcn, s, &tch);
    high_band = tch >= 512 && tch <= 885;
  }
  int power_class = power;
  // The per-band classes replace the single class only when both are non-zero.
  if (dual && low != 0 && high != 0) power_class = high_band ? high : low;
  const bool weak = high_band ? power_class > 2 : power_class > 3;
  const int level = weak ? step.params.slots[1] : step.params.slots[0];
  const int err = KS_CALL(SetRfgenLevel, level);
  if (err == kErrUserAbort) return kStepAbort;
  if (err == 0) return kStepGoOn;
  // This returns whatever Report leaves in `out`, which starts at 0.
  int out = 0;
  Report(kStrRfgenLevelError, Bracket(FormatTenths(level)), err, "", kFailSetting, &out);
  return out;
}

// Starts the program from the step text without a shell and waits without limit. An empty line
// counts as a failed start.
int Application(ScriptStep& step) {
  UiStatusText(28420);
  const std::string line = TextOf(step);
  // No shell: the line is split into the program and its arguments.
  const std::vector<std::string> argv = SplitCommandLine(line);
  for (;;) {
    std::unique_ptr<kplatform::Process> process =
        argv.empty() ? nullptr : kplatform::Process::Start(argv);
    if (process != nullptr) {
      process->Wait(kplatform::kInfinite);
      return kStepGoOn;
    }
    // Fail mode 0 passes a failed start over. Otherwise retry starts the program again, continue
    // goes on, manual mode pauses, and any other answer aborts.
    if (cfg::FailMode == 0) return kStepGoOn;
    switch (UiExecutionWarning(28553, nullptr, line.c_str(), kFailMeasurement)) {
      case kWarnRetry: continue;
      case kWarnContinue: return kStepGoOn;
      case kWarnManualMode: return kStepPause;
      default: return kStepAbort;
    }
  }
}

// The script directory is tried first, then the name as given. The file is read and parsed into a
// local list, then run through RunCalledScript with g_recordResults. Any failure aborts the step.
int CallScript(ScriptStep& step) {
  const std::string name = TextOf(step);
  std::string path;
  if (!kplatform::FindPathNoCase(kplatform::JoinPath(cfg::ScriptDir, name), &path) &&
      !kplatform::FindPathNoCase(name, &path)) {
    ShowMessageDetail(kStrSyntaxError, kStrNoSuchFile, name.c_str());
    return kStepAbort;
  }
  std::string text;
  if (!LoadScriptText(path, &text, name)) return kStepAbort;
  ScriptStepList called;
  if (!ParseScript(text, &called)) return kStepAbort;
  return RunCalledScript(step, called, g_recordResults);
}

// A prior registration is needed. The name comes from the index and the step text, and ExecScript
// then loads it.
int LookupScript(ScriptStep& step) {
  PhoneBandInfo key;
  if (!QueryPhoneBand(&key)) return kStepAbort;
  std::string name;
  if (!ResolveScriptFromIndex(key, TextOf(step), &name)) return kStepAbort;
  return ExecScript(name);
}

// The flag and text are stored first, so later CableGainOrGoOn calls repeat the lookup even if
// this one aborts.
int EnableAutoCableGain(ScriptStep& step) {
  g_autoCableGain = 1;
  g_autoCableGainText = TextOf(step);
  return LookupCableGain(g_autoCableGainText);
}

// Time-outs are stored only; the library's answer does not stop a script.
int TimeoutSetting(ScriptStep& step) {
  const int seconds = step.params.slots[0];
  switch (step.def->step_id) {
    case 68: KS_CALL(SetRegistrationTimeOut, seconds); break;
    case 69: KS_CALL(SetProtocolTimeOut, seconds); break;
    // This branch is reached by id 113, the third timeout id in the table.
    default: KS_CALL(GPRS_SetAttachTimeOut, seconds); break;
  }
  return kStepGoOn;
}

// Byte 0 is the digit count plus one, byte 1 is 0x80, and the digits follow from byte 2. For
// example, "7 8 9" gives {4, 0x80, '7', '8', '9'}.
int CallingPartyNumber(ScriptStep& step) {
  const std::string text = TextOf(step).substr(0, kCallerDigitsScanned);
  char record[CDLIB_CLI_DATA_BYTES] = {};
  size_t n = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') record[2 + n++] = c;
  }
  record[0] = static_cast<char>(n + 1);
  record[1] = static_cast<char>(0x80);
  const int err = KS_CALL(SetCliData, static_cast<const char*>(record));
  return err == kErrUserAbort ? kStepAbort : kStepGoOn;
}

int Flag(ScriptStep& step) {
  switch (step.def->step_id) {
    // The ids 78 and 79 turn registration off and on, 80 and 81 do the same for the header, and 86
    // turns auto cable gain off.
    case 78: g_disableRegister = 1; break;
    case 79: g_disableRegister = 0; break;
    case 80: g_disableHeader = 1; break;
    case 81: g_disableHeader = 0; break;
    case 86: g_autoCableGain = 0; break;
    case 89: cfg::CurrentImsiMNC3 = step.params.slots[0]; break;
    case 90: g_mtSmsText = TextOf(step); break;
    default: break;
  }
  return kStepGoOn;
}

int GprsAttachStep(ScriptStep&) {
  // The handle lends the run's stop event to the attach call and closes it when the step returns.
  StopHandle stop;
  int seconds = 0;
  KS_CALL(GPRS_GetAttachTimeOut, &seconds);
  // Its outcome does not end the script; a stop is still seen after it.
  KS_CALL(GprsAttach, stop.get(), seconds, 1);
  return kStepGoOn;
}

int PrintHeader(ScriptStep&) {
  // The header is written only while g_disableHeader, set by Flag, is clear.
  if (!g_disableHeader) TestRuns().RecordHeader();
  return kStepGoOn;
}

int PrintSummary(ScriptStep&) {
  TestRuns().RecordSummary();
  return kStepGoOn;
}

int Prompt(ScriptStep& step) {
  const std::string text = TextOf(step);
  ShowMessageText(text.c_str(), kStrKestrova, kMbOk | kMbIconInformation, 0);
  return kStepGoOn;
}

// Sleeps in one-second steps and checks the stop event after each one. A count of 0 or less
// returns at once.
int Wait(ScriptStep& step) {
  UiStatusText(28424);
  for (int i = 0; i < step.params.slots[0]; ++i) {
    kplatform::SleepMs(1000);
    if (g_runStopEvent != nullptr && g_runStopEvent->IsSet()) return kStepAbort;
  }
  return kStepGoOn;
}

int ExecScriptStep(ScriptStep& step) { return ExecScript(TextOf(step)); }
int LookupCableGainStep(ScriptStep& step) { return LookupCableGain(TextOf(step)); }

// clang-format off
constexpr StepExecutorEntry kExecutors[] = {
    {0, Reset},
    {1, ExecSetting}, {2, ExecSetting}, {34, ExecSetting}, {72, ExecSetting},
    {35, ExecSetting}, {36, ExecSetting}, {37, ExecSetting}, {121, ExecSetting},
    {38, ExecSetting}, {39, ExecSetting}, {40, ExecSetting}, {41, ExecSetting},
    {42, ExecSetting}, {43, ExecSetting}, {44, ExecSetting}, {45, ExecSetting},
    {46, ExecSetting}, {47, ExecSetting}, {48, ExecSetting}, {49, ExecSetting},
    {50, ExecSetting}, {51, ExecSetting}, {52, ExecSetting}, {53, ExecSetting},
    {54, ExecSetting}, {55, ExecSetting}, {56, ExecSetting}, {57, ExecSetting},
    {58, ExecSetting}, {59, ExecSetting}, {60, ExecSetting}, {61, ExecSetting},
    {62, ExecSetting}, {63, ExecSetting}, {64, ExecSetting}, {65, ExecSetting},
    {66, ExecSetting}, {67, ExecSetting}, {88, ExecSetting}, {91, ExecSetting},
    {73, ExecSetting}, {74, ExecSetting}, {75, ExecSetting}, {76, ExecSetting},
    {82, ExecSetting}, {83, ExecSetting}, {93, ExecSetting}, {108, ExecSetting},
    {109, ExecSetting}, {110, ExecSetting}, {111, ExecSetting}, {112, ExecSetting},
    {114, ExecSetting}, {115, ExecSetting}, {118, ExecSetting},
    {6, ExecMeasurement}, {7, ExecMeasurement}, {8, ExecMeasurement}, {9, ExecMeasurement},
    {10, ExecMeasurement}, {11, ExecMeasurement}, {12, ExecMeasurement},
    {13, ExecMeasurement}, {14, ExecMeasurement}, {17, ExecMeasurement},
    {18, ExecMeasurement}, {20, ExecMeasurement}, {21, ExecMeasurement},
    {22, ExecMeasurement}, {23, ExecMeasurement}, {24, ExecMeasurement},
    {97, ExecMeasurement}, {98, ExecMeasurement}, {99, ExecMeasurement},
    {100, ExecMeasurement}, {101, ExecMeasurement}, {102, ExecMeasurement},
    {103, ExecMeasurement}, {104, ExecMeasurement}, {105, ExecMeasurement},
    {106, ExecMeasurement}, {107, ExecMeasurement}, {119, ExecMeasurement},
    {120, ExecMeasurement},
    {3, ExecProcedure}, {94, ExecProcedure}, {15, ExecProcedure}, {16, ExecProcedure},
    {4, ExecProcedure}, {96, ExecProcedure}, {5, ExecProcedure}, {19, ExecProcedure},
    {116, ExecProcedure}, {117, ExecProcedure}, {27, ExecProcedure}, {28, ExecProcedure},
    {25, ExecProcedure},
    {77, RfGenLevelByClass},
    {30, Application},
    {70, CallScript},
    {71, ExecScriptStep},
    {87, LookupScript},
    {84, LookupCableGainStep},
    {85, EnableAutoCableGain},
    {68, TimeoutSetting}, {69, TimeoutSetting}, {113, TimeoutSetting},
    {92, CallingPartyNumber},
    {78, Flag}, {79, Flag}, {80, Flag}, {81, Flag}, {86, Flag}, {89, Flag}, {90, Flag},
    {95, GprsAttachStep},
    {31, PrintHeader},
    {32, PrintSummary},
    {29, Prompt},
    {26, Wait},
};
// clang-format on

}  // namespace
}  // namespace exec

// The span covers the whole table. An id with no row, such as one outside the listed ids, has no
// executor here.
std::span<const StepExecutorEntry> StepExecutorTable() { return exec::kExecutors; }

}  // namespace kestrova

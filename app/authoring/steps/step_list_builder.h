// The step-list builder: makes script steps in memory, without a script
// file, for the wizard's new script and for settings files. Each append
// makes one step of the loader's layout (slots of script_step_params.h), so
// a built list writes and reads back like a loaded one.
//
// Four settings steps have a deduplicating append besides the plain one:
// the deduplicating one drops a step that sets the value set last
// (StepLastValues). The text appends read a typed value with the value
// parser of its quantity; a text the parser refuses has shown the parser's
// box and the step is left out (the append answers false).
#pragma once

#include <cstdint>
#include <string>

#include "authoring/steps/step_id.h"
#include "core/run/script_step.h"

namespace kestrova {

// What the deduplicating appends compare with. The presets are values no
// step carries, so the first step of each kind is always appended.
struct StepLastValues {
  static constexpr int kNoGenLevel = 10000;
  static constexpr int kNoMsPower = 100;
  static constexpr int kNoCodingScheme = -1;
  static constexpr int kNoTchMode = -1;

  int gen_level = kNoGenLevel;
  int ms_power = kNoMsPower;
  int tch_mode = kNoTchMode;
  int coding_scheme = kNoCodingScheme;
};

class StepListBuilder {
 public:
  // A new step of that id at the tail, every slot -1 and no text; bound to
  // the first table row with the id. nullptr for an id no row has.
  ScriptStep* NewScriptStep(int step_id);
  // Starts an empty list; a list not taken is freed.
  void ClearStepList() { steps_.Clear(); }
  // Hands the list over and leaves the builder empty.
  ScriptStepList TakeSteps() { return std::move(steps_); }
  const ScriptStepList& steps() const { return steps_; }

  StepLastValues& last() { return last_; }
  void PresetLastValues() { last_ = StepLastValues{}; }

  // By slot layout.
  void AppendPlain(StepId id);                        // no argument
  void AppendInt(StepId id, int value);               // slot 0
  void AppendIntPair(StepId id, int first, int second);  // slots 0, 1
  void AppendReal(StepId id, double value);           // slots 0-1
  void AppendText(StepId id, const std::string& text);  // the step's text
  // HandOff, Page_Mobile, Place_Call, Set_TCH_Arfcn, GPRS_Handoff,
  // GPRS_Start_Test_Mode: ARFCN and timeslot.
  void AppendChannel(StepId id, int arfcn, int timeslot) { AppendIntPair(id, arfcn, timeslot); }
  // Set_Hiband_Cable_Gain when high_band, else Set_Loband_Cable_Gain; the
  // Tx (input) offset in slot 0, the Rx (output) offset in slot 1.
  void AppendCableGain(bool high_band, int tx_tenths, int rx_tenths);
  // range 0 High, 1 Normal, 2 Mid, 3 Low.
  void AppendTxPowerLimits(int range, double low, double high);
  void AppendAuthChallenge(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);
  // Set_RF_Gen_Level_By_Class; the next Set_RF_Gen_Level is never dropped.
  void AppendGenLevelByClass(int first_tenths, int second_tenths);

  // Plain (appends and records) and deduplicating appends.
  void AppendGenLevel(int tenths);
  void AppendGenLevelDedup(int tenths);
  void AppendMsPower(int level);
  void AppendMsPowerDedup(int level);
  void AppendTchMode(int mode);
  void AppendTchModeDedup(int mode);
  void AppendCodingScheme(int scheme);
  void AppendCodingSchemeDedup(int scheme);

  // Text appends: false (after the parser's box) when the text is refused,
  // and nothing is appended then.
  bool AppendGenLevelTextDedup(const std::string& text);
  bool AppendMsPowerTextDedup(const std::string& text);
  bool AppendMsTimingText(const std::string& text);
  bool AppendBcchText(const std::string& text, int system_type);
  bool AppendCableGainText(bool high_band, const std::string& tx, const std::string& rx);
  bool AppendMinAccessLevelText(const std::string& text);
  bool AppendMccText(const std::string& text);
  // ParseMnc with three digits allowed, else ParseMnc2Digit.
  bool AppendMncText(const std::string& text, bool three_digits);
  bool AppendNccText(const std::string& text);
  bool AppendBccText(const std::string& text);
  bool AppendGenLevelByClassText(const std::string& first, const std::string& second);
  // Set_MT_SMS_Message and the other text steps (ParseText).
  bool AppendTextChecked(StepId id, const std::string& text);

 private:
  ScriptStep* Append(StepId id);

  ScriptStepList steps_;
  StepLastValues last_;
};

}  // namespace kestrova

/*
 * Builds a ScriptStepList one step at a time without reading a script. Every append goes through
 * Append and NewScriptStep, which binds the step to its definition row and moves it into steps_;
 * the typed appends then fill parameter slots through the returned pointer and skip the fill when
 * no step was made. The deduplicating appends compare with last_ and the plain ones record into
 * it. ClearStepList and TakeSteps leave last_ as it is, so PresetLastValues must be called when a
 * new list starts, or the first step of a kind may be dropped. The text appends run a value parser
 * first and append only when it accepts.
 */
#include "authoring/steps/step_list_builder.h"

#include <memory>

#include "authoring/steps/value_parsers.h"

namespace kestrova {

// The definition is looked up first so that an unknown id appends nothing; the new step keeps
// ScriptStep's defaults and is owned by steps_ once it is moved in.
ScriptStep* StepListBuilder::NewScriptStep(int step_id) {
  const ScriptStepDef* def = FindScriptStepDefById(step_id);
  if (def == nullptr) return nullptr;
  auto step = std::make_unique<ScriptStep>();
  step->def = def;
  return steps_.Append(std::move(step));
}

// Every id the builder appends has a row; a missing one would be a table
// fault, which the table's own tests catch.
ScriptStep* StepListBuilder::Append(StepId id) { return NewScriptStep(id); }

void StepListBuilder::AppendPlain(StepId id) { Append(id); }

void StepListBuilder::AppendInt(StepId id, int value) {
  // Only slot 0 is written; the other slots keep the defaults of a new step. A null step, from an
  // id without a definition, is skipped by the if here and in every typed append below.
  if (ScriptStep* s = Append(id)) s->params.slots[0] = value;
}

void StepListBuilder::AppendIntPair(StepId id, int first, int second) {
  if (ScriptStep* s = Append(id)) {
    s->params.slots[0] = first;
    s->params.slots[1] = second;
  }
}

void StepListBuilder::AppendReal(StepId id, double value) {
  if (ScriptStep* s = Append(id)) s->params.SetDouble(0, value);
}

void StepListBuilder::AppendText(StepId id, const std::string& text) {
  if (ScriptStep* s = Append(id)) s->params.text = text;
}

void StepListBuilder::AppendCableGain(bool high_band, int tx_tenths, int rx_tenths) {
  AppendIntPair(high_band ? kSetHibandCableGain : kSetLobandCableGain, tx_tenths, rx_tenths);
}

void StepListBuilder::AppendTxPowerLimits(int range, double low, double high) {
  if (ScriptStep* s = Append(kSetTxPowerLimits)) {
    s->params.slots[0] = range;
    // A double takes two slots, so range sits in slot 0, low in slots 2-3 and high in slots 4-5,
    // and slot 1 is not written; AppendTxPowerLimits(1, -2.0, 2.0) gives slot 0 = 1 and the limits
    // from indexes 2 and 4.
    s->params.SetDouble(2, low);
    s->params.SetDouble(4, high);
  }
}

void StepListBuilder::AppendAuthChallenge(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
  if (ScriptStep* s = Append(kSetAuthenticationChallenge)) {
    const uint32_t words[] = {w0, w1, w2, w3};
    // Each word is stored as int32_t with its bits kept, so 0xFFFFFFFF lands in its slot as -1 and
    // 0x10 as 16; slots 0 to 3 hold w0 to w3 in order.
    for (int i = 0; i < 4; ++i) s->params.slots[i] = static_cast<int32_t>(words[i]);
  }
}

void StepListBuilder::AppendGenLevelByClass(int first_tenths, int second_tenths) {
  AppendIntPair(kSetRfGenLevelByClass, first_tenths, second_tenths);
  // kNoGenLevel (10000) lies outside the -1200..-400 that ValidateRfLevel accepts, so the next
  // AppendGenLevelDedup with such a level compares unequal and appends.
  last_.gen_level = StepLastValues::kNoGenLevel;
}

void StepListBuilder::AppendGenLevel(int tenths) {
  AppendInt(kSetRfGenLevel, tenths);
  last_.gen_level = tenths;
}
void StepListBuilder::AppendGenLevelDedup(int tenths) {
  // Appends only when tenths differs from the recorded level. For example -650, -650, -700 in a
  // row give two steps: the skipped call records nothing, and the appended ones record through
  // AppendGenLevel.
  if (tenths != last_.gen_level) AppendGenLevel(tenths);
}
void StepListBuilder::AppendMsPower(int level) {
  AppendInt(kSetMsPower, level);
  last_.ms_power = level;
}
void StepListBuilder::AppendMsPowerDedup(int level) {
  // kNoMsPower (100) is above the 0..31 of ValidateMsPower, so the first such level after a preset
  // always appends.
  if (level != last_.ms_power) AppendMsPower(level);
}
void StepListBuilder::AppendTchMode(int mode) {
  AppendInt(kSetTchMode, mode);
  last_.tch_mode = mode;
}
void StepListBuilder::AppendTchModeDedup(int mode) {
  // kNoTchMode is -1, so after a preset AppendTchModeDedup(-1) matches the preset and appends
  // nothing; kNoCodingScheme behaves the same way for coding schemes.
  if (mode != last_.tch_mode) AppendTchMode(mode);
}
void StepListBuilder::AppendCodingScheme(int scheme) {
  AppendInt(kGprsChannelCoding, scheme);
  last_.coding_scheme = scheme;
}
void StepListBuilder::AppendCodingSchemeDedup(int scheme) {
  if (scheme != last_.coding_scheme) AppendCodingScheme(scheme);
}

namespace {

// Reads one int with a value parser that takes a const text.
template <class Parser>
bool ReadInt(Parser parse, const std::string& text, int* value) {
  *value = 0;
  // The parser's bool is returned as it is; value was zeroed first, so a parser that refuses
  // without writing leaves 0 in it.
  return parse(text.c_str(), value);
}

}  // namespace

bool StepListBuilder::AppendGenLevelTextDedup(const std::string& text) {
  int v;
  // On refusal nothing is appended and last_ keeps its value; on success the dedup may still
  // append nothing, and true is returned anyway because the text was accepted.
  if (!ReadInt(ParseRfLevel, text, &v)) return false;
  AppendGenLevelDedup(v);
  return true;
}

bool StepListBuilder::AppendMsPowerTextDedup(const std::string& text) {
  int v;
  if (!ReadInt(ParseMsPower, text, &v)) return false;
  AppendMsPowerDedup(v);
  return true;
}

bool StepListBuilder::AppendMsTimingText(const std::string& text) {
  int v;
  if (!ReadInt(ParseMsTiming, text, &v)) return false;
  AppendInt(kSetMsTiming, v);
  return true;
}

bool StepListBuilder::AppendBcchText(const std::string& text, int system_type) {
  int v = 0;
  // This parser takes the system type and writes v itself, so it is called directly rather than
  // through ReadInt, with v zeroed above; the accepted ARFCN goes into slot 0 of Set_BCCH_Arfcn.
  if (!ParseBcchArfcnForSystem(text.c_str(), system_type, &v, true)) return false;
  AppendInt(kSetBcchArfcn, v);
  return true;
}

bool StepListBuilder::AppendCableGainText(bool high_band, const std::string& tx,
                                          const std::string& rx) {
  int t, r;
  // Both are read, so each refused text shows its own box.
  const bool tx_ok = ReadInt(ParseRfOffset, tx, &t);
  const bool rx_ok = ReadInt(ParseRfOffset, rx, &r);
  // One refused text is enough to append nothing: a good tx with a bad rx returns false and adds
  // no step.
  if (!tx_ok || !rx_ok) return false;
  AppendCableGain(high_band, t, r);
  return true;
}

bool StepListBuilder::AppendMinAccessLevelText(const std::string& text) {
  int v;
  if (!ReadInt(ParseMinAccessLevel, text, &v)) return false;
  AppendInt(kSetMinLevelForAccess, v);
  return true;
}

bool StepListBuilder::AppendMccText(const std::string& text) {
  int v;
  if (!ReadInt(ParseMcc, text, &v)) return false;
  AppendInt(kSetMcc, v);
  return true;
}

bool StepListBuilder::AppendMncText(const std::string& text, bool three_digits) {
  int v;
  // The parser is chosen before the call; either way the accepted number goes into slot 0 of
  // Set_MNC.
  if (!ReadInt(three_digits ? ParseMnc : ParseMnc2Digit, text, &v)) return false;
  AppendInt(kSetMnc, v);
  return true;
}

bool StepListBuilder::AppendNccText(const std::string& text) {
  int v;
  if (!ReadInt(ParseNcc, text, &v)) return false;
  AppendInt(kSetNcc, v);
  return true;
}

bool StepListBuilder::AppendBccText(const std::string& text) {
  int v;
  if (!ReadInt(ParseBcc, text, &v)) return false;
  AppendInt(kSetBcc, v);
  return true;
}

bool StepListBuilder::AppendGenLevelByClassText(const std::string& first,
                                                const std::string& second) {
  int a, b;
  const bool first_ok = ReadInt(ParseRfLevel, first, &a);
  const bool second_ok = ReadInt(ParseRfLevel, second, &b);
  // Both texts must pass, as with cable gain; on success AppendGenLevelByClass also clears the
  // recorded gen level.
  if (!first_ok || !second_ok) return false;
  AppendGenLevelByClass(a, b);
  return true;
}

bool StepListBuilder::AppendTextChecked(StepId id, const std::string& text) {
  std::string copy;
  // The text stored is the one ParseText wrote into copy, not the caller's text as given.
  if (!ParseText(text.c_str(), &copy)) return false;
  AppendText(id, copy);
  return true;
}

}  // namespace kestrova

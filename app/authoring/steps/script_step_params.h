// The parameter area of one script step: what an argument parser fills and
// what the step's formatter and executor read back.
//
// Layout (slots are 32-bit signed, each -1 until something fills it):
//
//   step kind                      slot 0   slot 1   slot 2-3   slot 4-5
//   one value (int, tenths, code)  value    -1       -1         -1
//   channel, offsets, levels       first    second   -1         -1
//   real-valued limit              double (2 slots)  -1         -1
//   Set_TxPower_Limits             range    -1       low dB     high dB
//   Set_Authentication_Challenge   w0       w1       w2, w3     -1
//   text steps                     -1 ...            (text lives in `text`)
//
// A double takes two slots as its IEEE 754 bit pattern, low word first, the
// order the stored layout had on a little-endian machine. Text used to be a
// pointer in slot 0; a 64-bit pointer does not fit a 32-bit slot, so the text
// is an owned field of its own and the slots stay numbers only.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

struct ScriptStepParams {
  static constexpr int kSlotCount = 6;
  static constexpr int32_t kUnset = -1;

  std::array<int32_t, kSlotCount> slots = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset};
  // The step's text argument (prompt, comment, script name, IMSI ...); no
  // value means the step holds no text.
  std::optional<std::string> text;

  // Back to the state the loader gives a new step: all slots -1, no text.
  void Preset() {
    slots.fill(kUnset);
    text.reset();
  }

  // The double in slots first and first + 1 (first is 0, 2 or 4).
  double Double(int first) const {
    const uint64_t low = static_cast<uint32_t>(slots[first]);
    const uint64_t high = static_cast<uint32_t>(slots[first + 1]);
    return std::bit_cast<double>(low | (high << 32));
  }
  void SetDouble(int first, double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    slots[first] = static_cast<int32_t>(static_cast<uint32_t>(bits));
    slots[first + 1] = static_cast<int32_t>(static_cast<uint32_t>(bits >> 32));
  }

  // A slot read as the unsigned 32-bit word it holds (authentication words).
  uint32_t Word(int slot) const { return static_cast<uint32_t>(slots[slot]); }

  friend bool operator==(const ScriptStepParams&, const ScriptStepParams&) = default;
};

}  // namespace kestrova

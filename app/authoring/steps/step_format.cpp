// Formatters of the step language. Every number goes through std::to_chars
// (or plain integer arithmetic for tenths), never printf, whose decimal point
// follows the locale that Qt sets from the environment.
#include "authoring/steps/step_format.h"

#include <charconv>
#include <cstdint>
#include <span>

#include "authoring/steps/real_text.h"

namespace kestrova {
namespace {

std::string Line(std::string_view keyword) { return std::string(keyword); }

void AppendInt(std::string& out, int64_t value) {
  // 24 characters hold any int64 (at most 20 with the sign), so to_chars cannot run out of room
  // and its error code goes unchecked.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendHex(std::string& out, uint32_t value) {
  // Twelve characters hold the at most eight hex digits of a 32-bit word. Base 16 gives lower case
  // with no prefix: 0x5A3C96E1 becomes "5a3c96e1".
  char buffer[12];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
  out.append(buffer, result.ptr);
}

// "%.1f" of tenths / 10, done exactly on the integer: -5 gives "-0.5".
void AppendTenths(std::string& out, int32_t tenths) {
  // The value is widened first so that the magnitude of INT32_MIN does not overflow. The sign is
  // written on its own because -5 / 10 is 0 and would lose it. For example, -800 gives "-80.0" and
  // 1234 gives "123.4".
  const int64_t value = tenths;
  const int64_t magnitude = value < 0 ? -value : value;
  if (value < 0) out += '-';
  AppendInt(out, magnitude / 10);
  out += '.';
  out += static_cast<char>('0' + magnitude % 10);
}

// "%*.*f" where that reads back as the same value (real_text.h), padded on
// the left with blanks to `width` characters.
void AppendReal(std::string& out, double value, int decimals, size_t width = 0) {
  // A value that is not finite gives empty text, so the output is then only `width` blanks.
  const std::string text = RealText(value, decimals);
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

// "%s %s" with the word of code `code`; a code outside the table is written
// as its number.
std::string WordLine(std::string_view keyword, std::span<const char* const> words, int32_t code) {
  std::string out = Line(keyword);
  out += ' ';
  // The code is checked as signed before the cast, so an unset -1 is written as "-1" instead of
  // wrapping into a huge index.
  if (code >= 0 && static_cast<size_t>(code) < words.size()) {
    out += words[static_cast<size_t>(code)];
  } else {
    AppendInt(out, code);
  }
  return out;
}

// A word's index in its table is its code, so reordering or inserting words changes which word
// every code writes.
constexpr const char* kSystemTypeWords[] = {"GSM900",      "GSM1800", "GSM1900",    "GSM900/1800",
                                            "GSM900/1900", "GSM850",  "GSM850/1900"};
constexpr const char* kTchModeWords[] = {"TalkBack", "BER", "RBER", "Silence", "Test-Tone"};
constexpr const char* kAllowWords[] = {"DisAllowed", "Allowed"};
constexpr const char* kConfirmWords[] = {"NoConfirm", "Confirm"};
constexpr const char* kMeasModeWords[] = {"Worst", "Average"};
constexpr const char* kOnOffWords[] = {"OFF", "ON"};
constexpr const char* kGprsTestModeWords[] = {"A", "B", "Auto"};
constexpr const char* kCodingSchemeWords[] = {"CS1", "CS4"};
constexpr const char* kTxPowerRangeWords[] = {"HIGH", "NORMAL", "MID", "LOW"};

}  // namespace

std::string FormatKeywordOnly(std::string_view keyword, const ScriptStepParams&) {
  return Line(keyword);
}

std::string FormatIntArg(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  out += ' ';
  AppendInt(out, params.slots[0]);
  return out;
}

std::string FormatHexArg(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  out += ' ';
  // Going through Word() makes a negative slot print as its 32-bit pattern: -1 is written
  // "ffffffff".
  AppendHex(out, params.Word(0));
  return out;
}

std::string FormatHexWords(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  for (int slot = 0; slot < 4; ++slot) {
    out += ' ';
    AppendHex(out, params.Word(slot));
  }
  return out;
}

std::string FormatIntPair(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  out += ' ';
  AppendInt(out, params.slots[0]);
  out += ' ';
  AppendInt(out, params.slots[1]);
  return out;
}

std::string FormatTenthsArg(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  out += ' ';
  AppendTenths(out, params.slots[0]);
  return out;
}

std::string FormatTenthsPair(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  out += ' ';
  AppendTenths(out, params.slots[0]);
  out += ' ';
  AppendTenths(out, params.slots[1]);
  return out;
}

std::string FormatRealArg(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  out += ' ';
  // Six decimals are used when they read back: 0.41 gives "0.410000". For 1e-7 they would give
  // "0.000000", which does not read back, so the result is "0.0000001".
  AppendReal(out, params.Double(0), 6);
  return out;
}

std::string FormatTextArg(std::string_view keyword, const ScriptStepParams& params) {
  std::string out = Line(keyword);
  out += ' ';
  // A step without text still gets the blank after the keyword.
  if (params.text) out += *params.text;
  return out;
}

std::string FormatSystemTypeArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kSystemTypeWords, p.slots[0]);
}
std::string FormatTchModeArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kTchModeWords, p.slots[0]);
}
std::string FormatImsiAttachArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kAllowWords, p.slots[0]);
}
std::string FormatMtSmsConfirmArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kConfirmWords, p.slots[0]);
}
std::string FormatTxMeasModeArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kMeasModeWords, p.slots[0]);
}
std::string FormatOnOffArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kOnOffWords, p.slots[0]);
}
std::string FormatGprsTestModeArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kGprsTestModeWords, p.slots[0]);
}
std::string FormatCodingSchemeArg(std::string_view k, const ScriptStepParams& p) {
  return WordLine(k, kCodingSchemeWords, p.slots[0]);
}

std::string FormatTxPowerLimitsArgs(std::string_view keyword, const ScriptStepParams& params) {
  // One decimal, as settings files have always been written, unless the
  // limit needs more to read back the same.
  std::string out = WordLine(keyword, kTxPowerRangeWords, params.slots[0]);
  out += ' ';
  // One-decimal text is at least three characters ("0.0"), and the fallback text is longer, so the
  // width of 3 pads only the empty text of a limit that is not finite. A limit of 0.26 would give
  // "0.3", which reads back differently, so it is written as "0.26". Slot 1 is not read.
  AppendReal(out, params.Double(2), 1, 3);
  out += ' ';
  AppendReal(out, params.Double(4), 1, 3);
  return out;
}

std::string FormatMsPowerArg(std::string_view keyword, const ScriptStepParams& params) {
  const int64_t level = params.slots[0];
  const char* word = "";
  int64_t offset = level;
  // The thresholds -250, -150 and 0 sort levels into bands around -300, -200 and -100. For
  // example, -298 gives "Highest 2", -120 gives "Lowest -20", and -300 gives "Highest" alone.
  if (level < -250) {
    word = "Highest";
    offset = level + 300;
  } else if (level < -150) {
    word = "Middle";
    offset = level + 200;
  } else if (level < 0) {
    word = "Lowest";
    offset = level + 100;
  }
  std::string out = Line(keyword);
  out += ' ';
  out += word;
  // A plain level keeps the empty word between two blanks ("Set_MS_Power  7"):
  // files written so far look like that.
  if (offset != 0 || *word == '\0') {
    out += ' ';
    AppendInt(out, offset);
  }
  return out;
}

}  // namespace kestrova

// Word and text readers. A word runs from the first non-blank character to
// the next white space, where a NUL is written; callers of the old interface
// read the cut word out of their own buffer afterwards, so the cut stays
// except where the reader hands back a rest to read on from.
#include <new>
#include <span>

#include "authoring/steps/authoring_strings.h"
#include "authoring/steps/value_parsers.h"

namespace kestrova {
namespace {

struct WordCode {
  const char* word;
  int code;
};

// Listed in the order they are compared; the first match wins.
constexpr WordCode kSystemTypeWords[] = {{"GSM850", 5},     {"GSM900", 0},      {"GSM1800", 1},
                                         {"GSM1900", 2},    {"GSM900/1800", 3}, {"GSM900/1900", 4},
                                         {"GSM850/1900", 6}};
constexpr WordCode kTchModeWords[] = {
    {"TalkBack", 0}, {"RBER", 2}, {"BER", 1}, {"Silence", 3}, {"Test-Tone", 4}};
constexpr WordCode kTxPowerRangeWords[] = {{"High", 0}, {"Normal", 1}, {"Low", 3}, {"Mid", 2}};
constexpr WordCode kImsiAttachWords[] = {{"Allowed", 1}, {"Disallowed", 0}};
constexpr WordCode kMtSmsConfirmWords[] = {{"Confirm", 1}, {"NoConfirm", 0}};
constexpr WordCode kTxMeasModeWords[] = {{"Average", 1}, {"Worst", 0}};
constexpr WordCode kOnOffWords[] = {{"ON", 1}, {"OFF", 0}};
constexpr WordCode kGprsTestModeWords[] = {{"A", 0}, {"B", 1}, {"Auto", 2}};
constexpr WordCode kCodingSchemeWords[] = {{"CS1", 0}, {"CS4", 1}};

bool IsBlankText(const char* text) { return *SkipBlanks(text) == '\0'; }

bool Refuse(int message_id, const char* detail) {
  ReportSyntaxError(message_id, detail);
  return false;
}

// Cuts the word and looks it up. With restore, a match puts the cut
// character back and *rest points at it.
bool ReadWord(char* text, char** rest, int* value, std::span<const WordCode> words, int message_id,
              bool restore) {
  char* word = SkipBlanks(text);
  char* end = word;
  while (*end != '\0' && !IsScriptBlank(*end)) ++end;
  const char saved = *end;
  *end = '\0';
  for (const WordCode& w : words) {
    if (EqualsNoCase(word, w.word)) {
      *value = w.code;
      if (restore) *end = saved;
      if (rest != nullptr) *rest = end;
      return true;
    }
  }
  return Refuse(message_id, word);
}

// The two-word readers refuse an empty text with their own message alone.
bool ReadRequiredWord(char* text, int* value, std::span<const WordCode> words, int message_id) {
  if (IsBlankText(text)) return Refuse(message_id, nullptr);
  return ReadWord(text, nullptr, value, words, message_id, false);
}

// A script line ends at a CR or LF, so a text holding one could not be
// written back as the one line it came from.
bool CopyText(const char* begin, const char* end, std::string* out) {
  for (const char* p = begin; p != end; ++p) {
    if (*p == '\r' || *p == '\n') {
      const std::string before(begin, p);
      return Refuse(kMsgTextHoldsLineEnd, before.c_str());
    }
  }
  try {
    out->assign(begin, end);
    return true;
  } catch (const std::bad_alloc&) {
    return Refuse(kMsgMemoryAllocation, begin);
  }
}

}  // namespace

bool ParseSystemType(char* text, char** rest, int* value, bool allow_empty) {
  if (IsBlankText(text)) {
    if (!allow_empty) return Refuse(kMsgParameterMissing, "");
    if (rest != nullptr) *rest = SkipBlanks(text);
    return true;
  }
  return ReadWord(text, rest, value, kSystemTypeWords, kMsgInvalidSystemType, true);
}

bool ParseTchMode(char* text, int* value) {
  if (IsBlankText(text)) return Refuse(kMsgParameterMissing, nullptr);
  return ReadWord(text, nullptr, value, kTchModeWords, kMsgInvalidTchMode, false);
}

bool ParseTxPowerRange(char* text, char** rest, int* value) {
  // An empty text is looked up like any word and refused with an empty detail.
  return ReadWord(text, rest, value, kTxPowerRangeWords, kMsgInvalidTxPowerRange, true);
}

bool ParseGprsTestMode(char* text, int* value) {
  if (IsBlankText(text)) return Refuse(kMsgInvalidGprsTestMode, nullptr);
  return ReadWord(text, nullptr, value, kGprsTestModeWords, kMsgInvalidGprsTestMode, false);
}

bool ParseImsiAttach(char* t, int* v) {
  return ReadRequiredWord(t, v, kImsiAttachWords, kMsgInvalidImsiAttach);
}
bool ParseMtSmsConfirm(char* t, int* v) {
  return ReadRequiredWord(t, v, kMtSmsConfirmWords, kMsgInvalidMtSmsConfirm);
}
bool ParseTxMeasMode(char* t, int* v) {
  return ReadRequiredWord(t, v, kTxMeasModeWords, kMsgInvalidTxMeasMode);
}
bool ParseAuthCheck(char* t, int* v) {
  return ReadRequiredWord(t, v, kOnOffWords, kMsgInvalidAuthCheck);
}
bool ParseGprsNetwork(char* t, int* v) {
  return ReadRequiredWord(t, v, kOnOffWords, kMsgInvalidGprsNetwork);
}
bool ParseBroadcastMnc3(char* t, int* v) {
  return ReadRequiredWord(t, v, kOnOffWords, kMsgInvalidBroadcastMnc3);
}
bool ParseImsiMnc3(char* t, int* v) {
  return ReadRequiredWord(t, v, kOnOffWords, kMsgInvalidImsiMnc3);
}
bool ParseEfrCodec(char* t, int* v) {
  return ReadRequiredWord(t, v, kOnOffWords, kMsgInvalidEfrCodec);
}
bool ParseGprsCodingScheme(char* t, int* v) {
  return ReadRequiredWord(t, v, kCodingSchemeWords, kMsgInvalidGprsCodingScheme);
}

bool ParseText(const char* text, std::string* out) {
  const char* end = text;
  while (*end != '\0') ++end;
  return CopyText(text, end, out);
}

bool ParseTrimmedText(char* text, std::string* out) {
  char* begin = SkipBlanks(text);
  char* end = begin;
  for (char* p = begin; *p != '\0'; ++p) {
    if (!IsScriptBlank(*p)) end = p + 1;
  }
  *end = '\0';
  return CopyText(begin, end, out);
}

bool ParseImsi(char* text, std::string* out) {
  char* end = text;
  while (*end != '\0' && !IsScriptBlank(*end)) ++end;
  *end = '\0';
  if (!CopyText(text, end, out)) return false;
  std::erase_if(*out, [](char c) { return c < '0' || c > '9'; });
  return true;
}

}  // namespace kestrova

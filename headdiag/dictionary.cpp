// Lookups over the generated dictionary, the message layer's error path and
// the binding of write actions.
#include "dictionary.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "catalogue_data.h"
#include "kplatform/paths.h"
#include "text_sinks.h"

namespace headdiag {
namespace {

using kplatform::EqualNoCase;

// Walks the next chain and returns the first node whose name matches without regard to case.
const DictionaryNode* FindIn(const DictionaryNode* node, std::string_view name) {
  for (; node != nullptr; node = node->next)
    if (EqualNoCase(node->name, name)) return node;
  return nullptr;
}

// A function-local static with one slot per write action; each slot stays null until
// BindWriteAction sets it.
std::array<ActionFunction, kWriteActionCount>& Bindings() {
  static std::array<ActionFunction, kWriteActionCount> bindings{};
  return bindings;
}

}  // namespace

std::string_view WriteActionName(WriteAction action) {
  static constexpr std::string_view kNames[kWriteActionCount] = {
      "",
      "SendHeadMessage",
      "SendAndWait",
      "ApplyFrequencyTracking",
      "SetCalFrequency",
      "SetAutoSendPeriod",
      "SetWriteLength",
      "SetTrackingMode",
      "SetHandshakeMode",
      "OpenLink",
      "SetModemLines",
      "RunMessageScript",
      "SendUserMessage",
  };
  return kNames[static_cast<size_t>(action)];
}

const DictionaryNode* MessageDictionary() { return kDictionaryHead; }

const DictionaryNode* FindMessage(std::string_view name) { return FindIn(kDictionaryHead, name); }

// A null message gives null, so FindValue(FindMessage(m), v) needs no check in between.
const DictionaryNode* FindValue(const DictionaryNode* message, std::string_view name) {
  return message == nullptr ? nullptr : FindIn(message->children, name);
}

// Letters outside 'A'..'Z' give null. Otherwise the pair indexes the table, so ('B','C') gives
// [1][2].
MessageRecord* LookupLetters(int first, int second) {
  if (first < 'A' || first > 'Z' || second < 'A' || second > 'Z') return nullptr;
  return kLetterPairIndex[first - 'A'][second - 'A'];
}

std::span<const NameTable> NameTables() {
  return {kNameTables, static_cast<size_t>(kNameTableCount)};
}

const NameTable* FindNameTable(std::string_view name) {
  for (const NameTable& table : NameTables())
    if (name == table.name) return &table;
  return nullptr;
}

// Empty text writes nothing; otherwise the text goes to the Status pane as one line.
void ReportError(std::string_view text) {
  if (text.empty()) return;
  std::string line(text);
  line += '\n';
  WriteStatusPane(line);
}

void BindWriteAction(WriteAction action, ActionFunction function) {
  Bindings()[static_cast<size_t>(action)] = function;
}

void RunWriteAction(const ValueDescriptor& descriptor) {
  ActionFunction function = Bindings()[static_cast<size_t>(descriptor.action)];
  // Nothing runs for kNone or for an action that was never bound.
  if (descriptor.action != WriteAction::kNone && function != nullptr) function(descriptor);
}

// The copy is body_length clamped to 0..out_size. Bytes beyond the record's storage are
// zero-filled. For body_length 10, storage 6 and out_size 8, it copies 6, zeroes 2 and returns 8.
int32_t CopySendBody(const MessageRecord& message, uint8_t* out, int32_t out_size) {
  int32_t length = std::clamp(message.body_length, 0, out_size);
  int32_t stored = std::min(length, message.storage);
  if (stored > 0) std::memcpy(out, message.body, static_cast<size_t>(stored));
  if (length > stored) std::memset(out + stored, 0, static_cast<size_t>(length - stored));
  return length;
}

// Each listed record gets its starting length back, its received length cleared, its whole storage
// zeroed, and then its starting bytes copied in.
void ResetCatalogue() {
  for (int i = 0; i < kStartingContentsCount; ++i) {
    const StartingContents& start = kStartingContents[i];
    MessageRecord& record = *start.record;
    record.body_length = start.body_length;
    record.received_length = 0;
    if (record.storage > 0) std::memset(record.body, 0, static_cast<size_t>(record.storage));
    if (start.size > 0) std::memcpy(record.body, start.bytes, static_cast<size_t>(start.size));
  }
}

}  // namespace headdiag

// The message dictionary of R740Test: every message the program can send to
// or receive from the test head, the named values at fixed places in each
// body, and the value types whose methods turn body bytes into numbers and
// text and back. The content is the generated catalogue (catalogue.txt).
//
// NOTES: the dictionary is process-wide static data, never freed. Only the
// script worker thread reads and writes it while a program runs; the
// compiler looks names up on the same thread before it runs. Nothing here
// is guarded, and the format methods return views of static buffers that
// the next format call overwrites.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace headdiag {

struct MessageRecord;
struct ValueDescriptor;
struct ValueType;

struct NameEntry {
  const char* name;
  int32_t value;
};

struct NameTable {
  const char* name;
  const NameEntry* entries;  // `count` entries, then one with an empty name
  int count;
  std::span<const NameEntry> Entries() const { return {entries, static_cast<size_t>(count)}; }
};

// The write actions a value can carry. The dictionary only names them; the
// message layer binds a function to each (BindWriteAction).
enum class WriteAction : uint8_t {
  kNone,
  kSendHeadMessage,
  kSendAndWait,
  kApplyFrequencyTracking,
  kSetCalFrequency,
  kSetAutoSendPeriod,
  kSetWriteLength,
  kSetTrackingMode,
  kSetHandshakeMode,
  kOpenLink,
  kSetModemLines,
  kRunMessageScript,
  kSendUserMessage,
};
constexpr int kWriteActionCount = 13;
std::string_view WriteActionName(WriteAction action);

using ClampMethod = int32_t (*)(const ValueType&, int32_t);
using GetMethod = int32_t (*)(const ValueDescriptor&);
using SetMethod = void (*)(const ValueDescriptor&, int32_t);
using FormatMethod = std::string_view (*)(const ValueDescriptor&);
using ParseMethod = int32_t (*)(const ValueDescriptor&, std::string_view);
using SpareMethod = int32_t (*)(const ValueDescriptor&);
using ActionFunction = void (*)(const ValueDescriptor&);
using ReplyHandler = void (*)(MessageRecord&);

struct ValueType {
  int32_t minimum;
  int32_t maximum;
  int32_t offset;          // stored number = value + offset
  uint8_t raw_radix;       // how a number sits in the body bytes
  uint8_t bits_per_digit;
  uint8_t digits_per_byte;
  uint8_t display_radix;   // 10, 16 or 8
  uint8_t display_width;   // digits shown
  uint8_t separator;       // 1: a "." after every byte of a digit string
  uint8_t point;           // 0: none; else digits left of the point
  const char* prefix;      // nullptr: none
  const char* suffix;
  ClampMethod clamp;       // the seven slots, in this order
  GetMethod get;
  SetMethod set;
  FormatMethod format;
  ParseMethod parse;
  SpareMethod spare1;
  SpareMethod spare2;
  const NameTable* names;  // enumerated and flag types
};

struct MessageRecord {
  int32_t body_length;      // bytes sent; may change at run time
  int32_t received_length;  // 0 nothing, -1 a reply without body, n bytes
  char first;               // command letters; both 0 for a local message
  char second;
  uint8_t* body;
  int32_t capacity;         // the receive capacity
  ReplyHandler reply_handler;
  // Bytes of `body` that exist: at least the body length as listed, so a
  // send of the listed length never reads past the storage.
  int32_t storage;
};

struct ValueDescriptor {
  MessageRecord* message;
  const ValueType* type;
  WriteAction action;
  int32_t position;  // first body byte
  int32_t count;     // bytes spanned; for a flag, the bit mask in the byte
};

struct DictionaryNode {
  const char* name;
  const DictionaryNode* next;
  MessageRecord* message;        // a message node
  const ValueDescriptor* value;  // a value node
  const DictionaryNode* children;
};

// The first node of the dictionary list.
const DictionaryNode* MessageDictionary();
// The first message whose name equals `name` without regard to case.
const DictionaryNode* FindMessage(std::string_view name);
// The same over a message's values.
const DictionaryNode* FindValue(const DictionaryNode* message, std::string_view name);
// The record receiving frames with that letter pair; none unless both
// letters are 'A' to 'Z'.
MessageRecord* LookupLetters(int first, int second);
// The name tables of the catalogue, in its order; FindNameTable by name.
std::span<const NameTable> NameTables();
const NameTable* FindNameTable(std::string_view name);

// The message layer's one error path: a non-empty text and a line end to the
// Status sink. Nothing else happens.
void ReportError(std::string_view text);

// Binds a function to an action (nullptr unbinds); RunWriteAction calls the
// descriptor's bound action, when it has one.
void BindWriteAction(WriteAction action, ActionFunction function);
void RunWriteAction(const ValueDescriptor& descriptor);

// The bytes a send of `message` puts on the wire as its body: body length
// bytes, taken from the storage and zero beyond it.
int32_t CopySendBody(const MessageRecord& message, uint8_t* out, int32_t out_size);

// Puts every body back to its starting contents and every received length
// to 0 (tests, and a fresh run of the program).
void ResetCatalogue();

}  // namespace headdiag

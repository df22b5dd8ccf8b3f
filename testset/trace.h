// The comms trace: a record, for the service engineer, of everything the
// library exchanges with the test set. Entries go to up to two targets that
// the caller sets (cdlib.h: SetDebugWindow, SetDebugFile). With neither set,
// a writer costs one atomic load and writes nothing.
//
// Every use of the targets, and every change of them, happens under one lock:
// once SetDebugFile(NULL) returns, no writer touches the old stream, so the
// caller may close it.
//
// Entry formats (MM, SS, mmm: minute, second and millisecond of the current
// hour, UTC):
//   TraceSent            "MM:SS:mmm ==> <line>"            (one trailing LF dropped)
//   TraceReceived        "MM:SS:mmm         <== <line>"    (LF, then CR dropped)
//   TraceReply           "MM:SS:mmm         *** <line>"    (LF, then CR dropped)
//   TraceNote            "MM:SS:mmm         !!! <text>"    (the library's own remark)
//   TraceFrame           "M:S:m\n===>    " + " %02X" per byte
//   TraceBytesRead       "MM:SS:mmm\n    <===" + ...
//   TraceDiscardedByte   "MM:SS:mmm\n    <!!!" + ...
//   TraceFrameReceived   "MM:SS:mmm\n    <***" + ...
// Dumps hold at most 100 bytes and add a character line: eight blanks, then
// " c " for a letter or digit, three blanks for a blank, " . " otherwise.
// Line entries end in "\r\n"; the hex line in "\r\n" and the character line
// in "\r\n\r\n" (the stream is flushed after each dump line).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "cdlib.h"

namespace cdlib {

// SetDebugWindow and SetDebugFile: once these return, the previous target is
// no longer used.
void SetTraceSink(CdlibTraceSink sink, void* context);
void SetTraceFile(FILE* stream);

void TraceSent(std::string_view line);
void TraceReceived(std::string_view line);
void TraceReply(std::string_view line);
// Something the engineer must know that is no exchange (a missing library).
void TraceNote(std::string_view text);
// A frame written to the test head; byte 0 is the length byte L, and up to
// L + 1 bytes (at most 100, and never past the span) are dumped.
void TraceFrame(std::span<const uint8_t> frame);
void TraceBytesRead(std::span<const uint8_t> bytes);
void TraceDiscardedByte(uint8_t byte);
void TraceFrameReceived(std::span<const uint8_t> frame);

// Whether any target is set (a cheap test before building costly text).
bool TraceEnabled();

// ---- Formatting, apart from the targets (tests) -------------------------
struct TraceTime {
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};
enum class TraceLine { kSent, kReceived, kReply, kNote };
enum class TraceDump { kFrame, kBytesRead, kDiscarded, kFrameReceived };

// The entry without its line end.
std::string FormatTraceLine(TraceLine kind, const TraceTime& time, std::string_view text);
// The hex line and the character line, without their line ends.
struct TraceDumpLines {
  std::string hex;
  std::string chars;
};
TraceDumpLines FormatTraceDump(TraceDump kind, const TraceTime& time,
                               std::span<const uint8_t> bytes);
// How many bytes of `bytes` a dump of `kind` shows.
size_t TraceDumpCount(TraceDump kind, std::span<const uint8_t> bytes);

// The time stamp source, replaceable in tests (nullptr: the system clock).
using TraceClock = TraceTime (*)();
void SetTraceClockForTesting(TraceClock clock);

}  // namespace cdlib

// Comms trace writers. The targets are only ever read or changed under one
// lock, so that a caller who clears a target can free or close it at once
// (a writer that read the stream without the lock could otherwise write to a
// closed FILE). The atomic flag keeps the untraced case to one load.
#include "trace.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>

namespace cdlib {
namespace {

// Dumps show at most this many bytes; a frame whose length byte is 99 or more is also cut to it.
constexpr size_t kMaxDumpBytes = 100;

// The trace targets and the lock over them; `any` mirrors whether either target is set, so writers
// can skip the lock when tracing is off.
struct Targets {
  std::recursive_mutex mu;  // a sink may call back into the library
  CdlibTraceSink sink = nullptr;
  void* sink_context = nullptr;
  FILE* file = nullptr;
  std::atomic<bool> any{false};

  // Called only with mu held, after a target changes; the release store pairs with the writers'
  // acquire load.
  void UpdateAny() { any.store(sink != nullptr || file != nullptr, std::memory_order_release); }
};

Targets& GetTargets() {
  static Targets* const targets = new Targets;  // writers may run until exit
  return *targets;
}

// Atomic so a test may swap the clock while writers run; null selects the system clock.
std::atomic<TraceClock> g_clock{nullptr};

// Only the position within the current hour is kept: e.g. 754321 ms into the hour gives minute 12,
// second 754 % 60 = 34 and millisecond 321.
TraceTime SystemTraceTime() {
  using namespace std::chrono;
  const auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  const int64_t in_hour = now % (60 * 60 * 1000);
  return {static_cast<int>(in_hour / 60000), static_cast<int>(in_hour / 1000 % 60),
          static_cast<int>(in_hour % 1000)};
}

TraceTime Now() {
  TraceClock clock = g_clock.load();
  return clock != nullptr ? clock() : SystemTraceTime();
}

// Pads with zeros to min_digits, e.g. 7 with two digits gives "07"; a negative snprintf result
// appends nothing.
void AppendNumber(std::string* out, int value, int min_digits) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%0*d", min_digits, value);
  out->append(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// Padded gives e.g. "03:07:045"; unpadded, as frame dumps use, the same time gives "3:7:45".
void AppendStamp(std::string* out, const TraceTime& t, bool padded) {
  AppendNumber(out, t.minute, padded ? 2 : 1);
  out->push_back(':');
  AppendNumber(out, t.second, padded ? 2 : 1);
  out->push_back(':');
  AppendNumber(out, t.millisecond, padded ? 3 : 1);
}

bool IsAsciiAlnum(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Sent lines lose only their LF, so a sent "OK\r\n" is logged as "OK\r"; all other kinds lose LF,
// then CR.
std::string_view DropLineEnd(TraceLine kind, std::string_view text) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (kind != TraceLine::kSent && text.ends_with('\r')) text.remove_suffix(1);
  return text;
}

// The flag is read without the lock for speed, then the targets are checked again under it,
// because a target may have been cleared in between and its caller may already have closed the
// FILE.
void WriteLine(TraceLine kind, std::string_view text) {
  Targets& targets = GetTargets();
  if (!targets.any.load(std::memory_order_acquire)) return;
  std::lock_guard<std::recursive_mutex> lock(targets.mu);
  if (targets.sink == nullptr && targets.file == nullptr) return;
  std::string entry = FormatTraceLine(kind, Now(), text);
  entry += "\r\n";
  if (targets.sink != nullptr) targets.sink(targets.sink_context, entry.c_str());
  if (targets.file != nullptr) std::fwrite(entry.data(), 1, entry.size(), targets.file);
}

// Same locking as WriteLine; the character line gets an extra "\r\n" so each dump ends in a blank
// line, and the file is flushed after each of the two lines.
void WriteDump(TraceDump kind, std::span<const uint8_t> bytes) {
  Targets& targets = GetTargets();
  if (!targets.any.load(std::memory_order_acquire)) return;
  std::lock_guard<std::recursive_mutex> lock(targets.mu);
  if (targets.sink == nullptr && targets.file == nullptr) return;
  TraceDumpLines lines = FormatTraceDump(kind, Now(), bytes);
  lines.hex += "\r\n";
  lines.chars += "\r\n\r\n";
  for (const std::string* line : {&lines.hex, &lines.chars}) {
    if (targets.sink != nullptr) targets.sink(targets.sink_context, line->c_str());
    if (targets.file != nullptr) {
      std::fwrite(line->data(), 1, line->size(), targets.file);
      std::fflush(targets.file);
    }
  }
}

}  // namespace

std::string FormatTraceLine(TraceLine kind, const TraceTime& time, std::string_view text) {
  std::string entry;
  entry.reserve(text.size() + 32);
  AppendStamp(&entry, time, true);
  switch (kind) {
    case TraceLine::kSent: entry += " ==> "; break;
    case TraceLine::kReceived: entry += "         <== "; break;
    case TraceLine::kReply: entry += "         *** "; break;
    case TraceLine::kNote: entry += "         !!! "; break;
  }
  entry += DropLineEnd(kind, text);
  return entry;
}

// A frame dumps its length byte plus that many bytes: length 5 shows 6 bytes, length 120 shows
// 100; other kinds show up to 100. The result never exceeds the span, and an empty frame shows
// nothing.
size_t TraceDumpCount(TraceDump kind, std::span<const uint8_t> bytes) {
  size_t count = 0;
  if (kind == TraceDump::kFrame || kind == TraceDump::kFrameReceived) {
    if (bytes.empty()) return 0;
    count = bytes[0] < 99 ? bytes[0] + 1u : kMaxDumpBytes;
  } else {
    count = std::min(bytes.size(), kMaxDumpBytes);
  }
  return std::min(count, bytes.size());
}

// The eight-character marker after "\n" and the eight blanks that open the character line keep
// each byte's " XX" above its three-character cell; e.g. 0x41 gives " 41" over " A ".
TraceDumpLines FormatTraceDump(TraceDump kind, const TraceTime& time,
                               std::span<const uint8_t> bytes) {
  TraceDumpLines lines;
  AppendStamp(&lines.hex, time, kind != TraceDump::kFrame);
  switch (kind) {
    case TraceDump::kFrame: lines.hex += "\n===>    "; break;
    case TraceDump::kBytesRead: lines.hex += "\n    <==="; break;
    case TraceDump::kDiscarded: lines.hex += "\n    <!!!"; break;
    case TraceDump::kFrameReceived: lines.hex += "\n    <***"; break;
  }
  const size_t count = TraceDumpCount(kind, bytes);
  lines.chars.assign(8, ' ');
  // b >> 4 picks the first hex digit, b & 0xF the second.
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    lines.hex += ' ';
    lines.hex += kHex[b >> 4];
    lines.hex += kHex[b & 0xF];
    if (IsAsciiAlnum(b)) {
      lines.chars += ' ';
      lines.chars += static_cast<char>(b);
      lines.chars += ' ';
    } else if (b == ' ') {
      lines.chars += "   ";
    } else {
      lines.chars += " . ";
    }
  }
  return lines;
}

void TraceSent(std::string_view line) { WriteLine(TraceLine::kSent, line); }
void TraceReceived(std::string_view line) { WriteLine(TraceLine::kReceived, line); }
void TraceReply(std::string_view line) { WriteLine(TraceLine::kReply, line); }
void TraceNote(std::string_view text) { WriteLine(TraceLine::kNote, text); }
void TraceFrame(std::span<const uint8_t> frame) { WriteDump(TraceDump::kFrame, frame); }
void TraceBytesRead(std::span<const uint8_t> bytes) { WriteDump(TraceDump::kBytesRead, bytes); }
// The span points at the parameter copy, which lives until WriteDump has formatted and written the
// dump.
void TraceDiscardedByte(uint8_t byte) {
  WriteDump(TraceDump::kDiscarded, std::span<const uint8_t>(&byte, 1));
}
void TraceFrameReceived(std::span<const uint8_t> frame) {
  WriteDump(TraceDump::kFrameReceived, frame);
}

bool TraceEnabled() { return GetTargets().any.load(std::memory_order_acquire); }

void SetTraceClockForTesting(TraceClock clock) { g_clock.store(clock); }

// The context is dropped with the sink, so no stale context stays paired; taking the lock means a
// writer on another thread inside the old sink has finished before this returns.
void SetTraceSink(CdlibTraceSink sink, void* context) {
  Targets& targets = GetTargets();
  std::lock_guard<std::recursive_mutex> lock(targets.mu);
  targets.sink = sink;
  targets.sink_context = sink != nullptr ? context : nullptr;
  targets.UpdateAny();
}

// Under the lock, so once this returns no writer still holds the old stream and the caller may
// close it.
void SetTraceFile(FILE* stream) {
  Targets& targets = GetTargets();
  std::lock_guard<std::recursive_mutex> lock(targets.mu);
  targets.file = stream;
  targets.UpdateAny();
}

}  // namespace cdlib

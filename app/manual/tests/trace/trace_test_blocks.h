// Trace blocks as a test head or the simulation would send them, built byte
// by byte, and a test-set library fake that hands them out.
#pragma once

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <deque>
#include <vector>

#include "manual/trace/trace_model.h"

namespace kestrova::testing {

// Fields of one trace block before encoding. The defaults give an on-traffic block with levels
// -50..10, a count of 251 and a carrier of 0 Hz. With `samples` empty, every one of the 251 codes
// is 128.
struct BlockSpec {
  int onTraffic = 1;
  int32_t bottom = -50;
  int32_t top = 10;
  int32_t count = 251;
  double carrierHz = 0.0;
  std::vector<uint8_t> samples{};  // the first codes; the rest of `count` repeat the last one
};

// Writes each field little-endian at the offsets DecodeTraceBlock reads (0, 1, 5, 9, 13, 21). The
// count is stored as given, not clamped, so a test can send a negative or oversized count. All 251
// sample bytes are filled whatever the count: samples {10, 20} give 10, 20, then 20 up to the end.
inline std::array<uint8_t, kTraceBlockSize> MakeTraceBlock(const BlockSpec& desc) {
  std::array<uint8_t, kTraceBlockSize> block{};
  // Stores the low `bytes` bytes of `value`, least significant first. Signed fields go through
  // uint32_t, so -50 lands as CE FF FF FF.
  auto put = [&](size_t at, uint64_t value, size_t bytes) {
    for (size_t i = 0; i < bytes; ++i) block[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  block[0] = static_cast<uint8_t>(desc.onTraffic);
  put(1, static_cast<uint32_t>(desc.bottom), 4);
  put(5, static_cast<uint32_t>(desc.top), 4);
  put(9, static_cast<uint32_t>(desc.count), 4);
  put(13, std::bit_cast<uint64_t>(desc.carrierHz), 8);
  uint8_t last = desc.samples.empty() ? 128 : desc.samples.back();
  for (size_t i = 0; i < 251; ++i) block[21 + i] = i < desc.samples.size() ? desc.samples[i] : last;
  return block;
}

class FakeTraceLibrary final : public TraceLibrary {
 public:
  // A nonzero profileResult is returned before `block` is touched. Otherwise the front of `queue`
  // is popped and also becomes `current`, so once the queue runs dry the last queued block keeps
  // being served.
  int TraceProfile(int traceType, std::span<uint8_t, kTraceBlockSize> block) override {
    ++profileCalls;
    lastTraceType = traceType;
    if (profileResult != 0) return profileResult;
    std::array<uint8_t, kTraceBlockSize> next = current;
    if (!queue.empty()) {
      next = queue.front();
      queue.pop_front();
      current = next;
    }
    std::copy(next.begin(), next.end(), block.begin());
    return 0;
  }
  // Records the two sample indices on every call. With pointResult nonzero (the default 24) the
  // level outputs are left unwritten.
  int TracePoint(int, int sample1, int sample2, int* level1, int* level2) override {
    ++pointCalls;
    pointSamples = {sample1, sample2};
    if (pointResult != 0) return pointResult;
    *level1 = pointLevels[0];
    *level2 = pointLevels[1];
    return 0;
  }
  int SystemType() override { return 1; }
  int Arfcn(int, bool traffic) override { return traffic ? tchArfcn : bcchArfcn; }

  void Serve(const BlockSpec& desc) { current = MakeTraceBlock(desc); }

  std::array<uint8_t, kTraceBlockSize> current = MakeTraceBlock({});
  std::deque<std::array<uint8_t, kTraceBlockSize>> queue;
  int profileResult = 0;
  int profileCalls = 0;
  int lastTraceType = -1;
  int pointResult = 24;  // as the simulation and the text-command sets answer
  std::array<int, 2> pointLevels{};
  std::array<int, 2> pointSamples{};
  int pointCalls = 0;
  int tchArfcn = 60;
  int bcchArfcn = 20;
};

}  // namespace kestrova::testing

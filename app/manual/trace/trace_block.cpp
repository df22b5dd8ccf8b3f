/*
 * Reads the test set's trace block field by field from little-endian bytes. The level pair is
 * checked first and the block refused before anything is written. Only then is the sample count
 * clamped and that many codes copied into a zero-filled buffer. TraceCodeLevel maps a single code
 * back onto the block's level range.
 */
#include "manual/trace/trace_block.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace kestrova {
namespace {

constexpr size_t kBottomAt = 1;
constexpr size_t kTopAt = 5;
constexpr size_t kCountAt = 9;
constexpr size_t kCarrierAt = 13;
constexpr size_t kSamplesAt = 21;

uint64_t Little(std::span<const uint8_t, kTraceBlockSize> block, size_t at, size_t bytes) {
  uint64_t value = 0;
  // Bytes are assembled least significant first, independent of host byte order.
  for (size_t i = 0; i < bytes; ++i) value |= uint64_t{block[at + i]} << (8 * i);
  return value;
}

int32_t Little32(std::span<const uint8_t, kTraceBlockSize> block, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(Little(block, at, 4)));
}

}  // namespace

TraceBlockFault DecodeTraceBlock(std::span<const uint8_t, kTraceBlockSize> block, TraceData* out) {
  const int bottom = Little32(block, kBottomAt);
  const int top = Little32(block, kTopAt);
  // Equal levels count as inverted as well; either order would leave a zero level span.
  if (top <= bottom) return TraceBlockFault::kLevelsInverted;
  if (bottom < -kTraceLevelLimit || top > kTraceLevelLimit)
    return TraceBlockFault::kLevelsOutOfRange;
  TraceData data;
  data.onTraffic = block[0];
  data.bottom = bottom;
  data.top = top;
  // The clamp comes before the memcpy, so a count of -3 copies nothing and 9999 copies 251.
  data.count = std::clamp(Little32(block, kCountAt), 0, kTraceMaxSamples);
  data.carrierHz = std::bit_cast<double>(Little(block, kCarrierAt, 8));
  std::memcpy(data.samples.data(), block.data() + kSamplesAt, static_cast<size_t>(data.count));
  *out = data;
  return TraceBlockFault::kNone;
}

double TraceCodeLevel(int bottom, int top, int code) {
  // Code 1 gives `bottom` and 254 gives `top`. With -50..10, code 128 gives -50 + 60 x 127 / 253,
  // about -19.88.
  return bottom + (static_cast<double>(top) - bottom) * (code - 1) / 253.0;
}

}  // namespace kestrova

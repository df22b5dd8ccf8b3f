// The test set's trace block, as TraceProfile fills it, decoded byte by
// byte (never a struct dump):
//
//   offset size meaning
//        0    1 1 a normal burst on a traffic channel, 0 an access burst
//        1    4 int32 LE bottom level (whole dB, degrees for the phase profile)
//        5    4 int32 LE top level
//        9    4 int32 LE sample count (at most 251)
//       13    8 double LE carrier frequency in Hz (spectrum and IQ kinds)
//       21  251 sample codes: 0 below the range, 255 above it, c in 1..254
//               for bottom + (c - 1) x (top - bottom) / 253
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kestrova {

inline constexpr size_t kTraceBlockSize = 272;
inline constexpr int kTraceMaxSamples = 251;
// The window's sample buffers are larger than the block's sample area.
inline constexpr size_t kTraceBufferSize = 256;

using TraceSamples = std::array<uint8_t, kTraceBufferSize>;

struct TraceData {
  int onTraffic = 0;
  int bottom = 0;
  int top = 0;
  int count = 0;  // 0..251 after decoding
  double carrierHz = 0.0;
  TraceSamples samples{};  // codes past `count` are 0
};

enum class TraceBlockFault {
  kNone,
  kLevelsInverted,    // top not above bottom: no level scale can be drawn
  kLevelsOutOfRange,  // a level beyond kTraceLevelLimit: a garbled block
};

// No trace of a test set reaches this far (whole dB or degrees); a level
// beyond it would only give a grid of millions of rows.
inline constexpr int kTraceLevelLimit = 1000;

// Decodes `block`. The count from the wire is clamped to 0..251 (a negative
// count is an empty trace) before any sample is copied, so a confused test
// head can never overrun the buffers. A block whose top level is not above
// its bottom level is refused (kLevelsInverted), as is one with a level
// beyond +-kTraceLevelLimit (kLevelsOutOfRange); `out` is then unchanged.
TraceBlockFault DecodeTraceBlock(std::span<const uint8_t, kTraceBlockSize> block, TraceData* out);

// The level a code 1..254 stands for, in doubles.
double TraceCodeLevel(int bottom, int top, int code);

}  // namespace kestrova

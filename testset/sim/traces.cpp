// Synthesised traces of the simulated test set (TraceProfile).
//
// TraceBlock, as filled here (little-endian):
//   offset  size  meaning
//   0       1     1 on a traffic channel, 0 on the control channel
//   1       4     bottom level, whole dB (int32)
//   5       4     top level, whole dB (int32)
//   9       4     sample count (int32)
//   13      8     carrier frequency in Hz (double; kinds 4 and 5 only)
//   21      251   samples, one byte each (values above 255 keep their low
//                 8 bits)
// The samples take the generator's next values without reseeding.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "gsm.h"
#include "records.h"
#include "sim/random.h"
#include "sim/readings.h"
#include "sim/state.h"
#include "store.h"

namespace cdlib::sim {
namespace {

constexpr size_t kOnTrafficOffset = 0;
constexpr size_t kBottomOffset = 1;
constexpr size_t kTopOffset = 5;
constexpr size_t kCountOffset = 9;
constexpr size_t kFrequencyOffset = 13;
constexpr size_t kSamplesOffset = 21;
constexpr int kFullCount = 251;
constexpr double kTwoPi = 6.28318527;
constexpr double kQuarterTurn = 1.5707963175;

void PutInt32(TraceBlockBytes* block, size_t offset, int32_t value) {
  const uint32_t bits = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) (*block)[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void PutDouble(TraceBlockBytes* block, size_t offset, double value) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  for (size_t i = 0; i < 8; ++i) (*block)[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

// x + 0.5 truncated toward zero.
int Rnd(double x) { return static_cast<int>(x + 0.5); }

// A value between b - 1 and b + 1.
int Flat(int b) { return b - 1 + NextRandom() % 3; }

int Sine(double amplitude, double phase) {
  return static_cast<int>(amplitude * (std::sin(phase * kTwoPi - kQuarterTurn) + 1));
}

// The whole burst: ramp up, flat top, ramp down; B is the top in samples.
int FullProfileSample(int i, int b, bool on_traffic) {
  const int n = 235 - i;
  if (on_traffic) {
    if (n > 222) return 0;
    if (n >= 219) return Rnd((i - 12) * 0.2 * b);
    if (n >= 4) return Flat(b);
    if (n >= 1) return Rnd(n * 0.25 * b);
    return 0;
  }
  if (n > 212) return 0;
  if (n >= 208) return Rnd((i - 22) * 0.2 * b);
  if (n >= 13) return Flat(b);
  if (n >= 8) return Rnd((n - 7) * 0.2 * b);
  return 0;
}

// The ramps drawn at a finer scale around three quarters of the top.
int RampSample(int i, int b) {
  const int d = (3 * b) / 4;
  const int n = 191 - i;
  if (n > 129) return 0;
  if (n >= 121) return Rnd((i - 61) * 0.1111111 * d);
  if (n >= 86) return Rnd((i - 70) * 0.028571429 * 51) + d;
  if (n >= 47) return Flat(b);
  if (n >= 11) return Rnd((n - 10) * 0.027777778 * 51) + d;
  if (n >= 4) return Rnd(n * 0.1 * d);
  return 0;
}

int SpectrumSample(int i, bool tch_test) {
  if (tch_test) {
    if (i < 100 || i > 150) return 22 + NextRandom() % 21;
    return 22 + NextRandom() % 20 + Sine(90, (i - 100) * 0.02);
  }
  if (i < 35 || i > 215) return 22 + NextRandom() % 21;
  return 22 + NextRandom() % 20 + Sine(90, (i - 35) * 0.005555555555555556);
}

// The spurs of the TCH test signal.
int SpectrumSpur(int i) {
  switch (i) {
    case 108:
    case 142: return 30;
    case 109:
    case 141: return 14;
    case 91:
    case 159: return 16;
    case 92:
    case 158: return 8;
    default: return 0;
  }
}

}  // namespace

void SynthesiseTrace(int kind, TraceBlockBytes* block) {
  const int state = CurrentProtocolState();
  const bool on_traffic = state != kStateControlChannel;
  (*block)[kOnTrafficOffset] = on_traffic ? 1 : 0;
  if (kind < 0 || kind > 5) return;

  const int power_bottom = on_traffic ? -50 : -40;
  int bottom = 0;
  int top = 0;
  int count = kFullCount;
  switch (kind) {
    case 0:
    case 2: bottom = power_bottom; top = 10; break;
    case 1: bottom = -2; top = 2; break;
    case 3: bottom = -40; top = 40; break;
    case 4: bottom = -60; top = 10; break;
    case 5: bottom = -60; top = 10; count = 5; break;
  }
  PutInt32(block, kBottomOffset, bottom);
  PutInt32(block, kTopOffset, top);
  PutInt32(block, kCountOffset, count);
  if (kind == 4 || kind == 5) {
    const Store s = ReadStore();
    const int arfcn = on_traffic ? s.working.tch_arfcn : s.working.bcch_arfcn;
    PutDouble(block, kFrequencyOffset, ArfcnToUplinkHz(s.system_type, arfcn));
  }

  const int b = std::abs(power_bottom) * 254 / std::abs(10 - power_bottom);
  const bool tch_test = state == kStateTchTest;
  for (int i = 0; i < count; ++i) {
    int sample = 0;
    switch (kind) {
      case 0: sample = FullProfileSample(i, b, on_traffic); break;
      case 1: sample = 122 + NextRandom() % 11; break;
      case 2: sample = RampSample(i, b); break;
      case 3: sample = 102 + NextRandom() % 50; break;
      case 4:
        sample = SpectrumSample(i, tch_test);
        if (tch_test) sample += SpectrumSpur(i);
        break;
      case 5: sample = 42 + NextRandom() % 20 + Sine(95, i * 0.25); break;
    }
    (*block)[kSamplesOffset + static_cast<size_t>(i)] =
        static_cast<uint8_t>(static_cast<uint32_t>(sample));
  }
}

}  // namespace cdlib::sim

// The random draws of the simulated test set: readings placed around the
// stored limits, and the digits of a new simulated IMEI.
//
// Each draw reseeds the generator with the millisecond part of the wall-clock
// time (0-999) before it takes its values, so two draws in the same
// millisecond give the same numbers; the trace samples take the next values
// without reseeding. Tests replace the generator and the millisecond source
// to check exact values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cdlib::sim {

// A generator of values 0-32767, reseeded as above.
class RandomGenerator {
 public:
  virtual ~RandomGenerator() = default;
  virtual void Seed(uint32_t seed) = 0;
  virtual int Next() = 0;
};

// The C run-time's linear congruential generator (the default).
class CrtRandom final : public RandomGenerator {
 public:
  void Seed(uint32_t seed) override { state_ = seed; }
  int Next() override {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFF);
  }

 private:
  uint32_t state_ = 1;
};

using MillisecondSource = int (*)();

// Replaces the generator and the millisecond source (nullptr: the default
// of each). The caller keeps the generator alive until it is replaced.
void SetRandomForTesting(RandomGenerator* generator, MillisecondSource millis);

// One value in 32 is invalid: valid when (r & 31) != 1.
bool ValidDraw();
// Around the midpoint of [lower, upper]: (lower + upper) / 2 + m1 m2 m3
// (upper - lower) / 13 265 100 with three signed bytes; up to 1.25 x
// (upper - lower) away, most near the midpoint.
double Around(double lower, double upper);
// a + u1 u2 u3 (b - a) / 11 054 250 with three bytes: a to a + 1.5 (b - a).
double UpTo(double a, double b);
// The next value without reseeding (trace samples).
int NextRandom();
// A new identity from `identity`: its first 6 characters, 8 drawn digits
// and the Luhn check digit of those 14 ("0" when it cannot be computed).
std::string NewImei(std::string_view identity);

}  // namespace cdlib::sim

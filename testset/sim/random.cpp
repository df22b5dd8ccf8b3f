/*
 * Supplies the simulator's random draws from one process-wide generator guarded by a mutex. Draw,
 * used by ValidDraw, Around and UpTo, locks the mutex and reseeds from the millisecond source for
 * the span of one call, so all values of that call come from one seed. NextRandom takes the next
 * value without reseeding, and NewImei reseeds once per digit. SetRandomForTesting swaps the
 * generator and the millisecond source under the same lock.
 */
#include "sim/random.h"

#include <chrono>
#include <mutex>

#include "imei.h"

namespace cdlib::sim {
namespace {

constexpr double kAroundScale = 13265100.0;
constexpr double kUpToScale = 11054250.0;
// Each digit of a new IMEI reseeds with the previous seed plus this step.
constexpr uint32_t kImeiSeedStep = 27355;
constexpr size_t kTacDigits = 6;
constexpr size_t kDrawnDigits = 8;

// Yields 0-999, the millisecond within the current second, not a running count.
int WallClockMillisecond() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count() % 1000);
}

struct Source {
  std::mutex mu;
  CrtRandom crt;
  RandomGenerator* generator = &crt;
  MillisecondSource millis = &WallClockMillisecond;
};

Source& TheSource() {
  // Allocated once and never destroyed, so calls made during static destruction still find it.
  static Source* const source = new Source;
  return *source;
}

// The generator reseeded from the millisecond, under the lock.
class Draw {
 public:
  // source_ is declared before hold_, so the reference is bound when the lock is taken, and the
  // seed is set only once the lock is held.
  Draw() : source_(TheSource()), hold_(source_.mu) {
    source_.generator->Seed(static_cast<uint32_t>(source_.millis()));
  }
  int Next() { return source_.generator->Next(); }

 private:
  Source& source_;
  std::lock_guard<std::mutex> hold_;
};

}  // namespace

void SetRandomForTesting(RandomGenerator* generator, MillisecondSource millis) {
  Source& source = TheSource();
  std::lock_guard<std::mutex> hold(source.mu);
  source.generator = generator != nullptr ? generator : &source.crt;
  source.millis = millis != nullptr ? millis : &WallClockMillisecond;
}

bool ValidDraw() {
  Draw draw;
  return (draw.Next() & 31) != 1;
}

double Around(double lower, double upper) {
  Draw draw;
  double product = 1;
  for (int i = 0; i < 3; ++i) {
    const int magnitude = draw.Next() & 0xFF;
    const bool negative = (draw.Next() & 1) != 0;
    product *= negative ? -magnitude : magnitude;
  }
  return (lower + upper) / 2 + product * (upper - lower) / kAroundScale;
}

double UpTo(double a, double b) {
  Draw draw;
  double product = 1;
  for (int i = 0; i < 3; ++i) product *= draw.Next() & 0xFF;
  return a + product * (b - a) / kUpToScale;
}

int NextRandom() {
  Source& source = TheSource();
  std::lock_guard<std::mutex> hold(source.mu);
  return source.generator->Next();
}

std::string NewImei(std::string_view identity) {
  // An identity shorter than 6 characters is padded with '0': "35" becomes "350000" before the
  // drawn digits.
  std::string imei(identity.substr(0, kTacDigits));
  imei.resize(kTacDigits, '0');
  Source& source = TheSource();
  std::lock_guard<std::mutex> hold(source.mu);
  uint32_t seed = static_cast<uint32_t>(source.millis());
  // Seeds run millis + 27355, millis + 54710 and so on, one reseed per digit, so each digit is the
  // first value of its own seed.
  for (size_t i = 0; i < kDrawnDigits; ++i) {
    seed += kImeiSeedStep;
    source.generator->Seed(seed);
    imei += static_cast<char>('0' + source.generator->Next() % 10);
  }
  const std::optional<int> check = ImeiCheckDigit(imei);
  imei += static_cast<char>('0' + check.value_or(0));
  return imei;
}

}  // namespace cdlib::sim

// The simulated test set on a FakeClock, with its random draws under the
// test's control.
#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "backend.h"
#include "cdlib.h"
#include "frame.h"
#include "gtest/gtest.h"
#include "kplatform/clock.h"
#include "kplatform/kplatform.h"
#include "ktest/eventually.h"
#include "procedure.h"
#include "sim/identity.h"
#include "sim/mobile.h"
#include "sim/random.h"
#include "sim/readings.h"
#include "sim/state.h"
#include "store.h"

namespace cdlib {

// Values from a list, round and round; the seeds are kept. Like a real
// generator, a seed can restart the sequence: at the seed's position.
class ListRandom final : public sim::RandomGenerator {
 public:
  enum class Seeding { kRestartAtSeed, kIgnore };
  explicit ListRandom(std::vector<int> values, Seeding seeding = Seeding::kIgnore)
      : values_(std::move(values)), seeding_(seeding) {}
  void Seed(uint32_t seed) override {
    seeds_.push_back(seed);
    if (seeding_ == Seeding::kRestartAtSeed) next_ = seed % values_.size();
  }
  int Next() override { return values_[next_++ % values_.size()]; }
  const std::vector<uint32_t>& seeds() const { return seeds_; }

 private:
  std::vector<int> values_;
  Seeding seeding_;
  size_t next_ = 0;
  std::vector<uint32_t> seeds_;
};

using ktest::Eventually;

inline int FixedMillisecond() { return 437; }
inline int MillisecondZero() { return 0; }
// 0, 1, 2, ... at each draw (UseCountingRandom).
inline int g_millisecond_count = 0;
inline int CountingMillisecond() { return g_millisecond_count++; }

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStore();
    SetSimulationSwitch(true);
    StoreTestSetType(kTestSetHead);
    sim::ResetSimulatedState();
    sim::ResetMobileData();
    sim::ResetReadings();
    ForgetLeftRunningProcedure();
    abort_ = KpCreateEvent(1, 0);
    ASSERT_NE(abort_, nullptr);
  }
  void TearDown() override {
    Drain();
    ForgetLeftRunningProcedure();
    sim::SetRandomForTesting(nullptr, nullptr);
    KpCloseHandle(abort_);
    SetSimulationSwitch(false);
    ResetStore();
  }

  // Every draw from now on starts at the beginning of `values` (one
  // millisecond, always the same numbers).
  void UseRandom(std::vector<int> values) {
    random_ = std::make_unique<ListRandom>(std::move(values), ListRandom::Seeding::kRestartAtSeed);
    sim::SetRandomForTesting(random_.get(), &MillisecondZero);
  }
  // Draw k (from 0) starts at values[k]: each draw in its own millisecond.
  void UseCountingRandom(std::vector<int> values) {
    g_millisecond_count = 0;
    random_ = std::make_unique<ListRandom>(std::move(values), ListRandom::Seeding::kRestartAtSeed);
    sim::SetRandomForTesting(random_.get(), &CountingMillisecond);
  }

  // Lets SimulationThread apply everything it was given.
  void Drain() {
    EXPECT_TRUE(Eventually([this] {
      if (sim::SimulationIdle()) return true;
      if (clock_.Waiters() > 0) clock_.Advance(std::chrono::seconds(1));
      return false;
    }));
  }

  // The thread counts its delay down to `seconds` and waits for the next
  // second; then one second passes.
  void OneSecondFrom(int seconds) {
    ASSERT_TRUE(Eventually([&] {
      return sim::PendingDelaySeconds() == seconds && clock_.Waiters() >= 1;
    })) << "delay " << sim::PendingDelaySeconds() << " waiters " << clock_.Waiters()
        << " idle " << sim::SimulationIdle();
    clock_.Advance(std::chrono::seconds(1));
  }

  static ProtocolStateRecord State() {
    ProtocolStateRecord r;
    EXPECT_EQ(GetProtocolStateGprs(&r.state, &r.event, &r.detail, &r.no_bursts, &r.registered,
                                   &r.attached),
              TS_OK);
    return r;
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  std::unique_ptr<ListRandom> random_;
  KpHandle abort_ = nullptr;
};

}  // namespace cdlib

/*
 * Puts the core in simulated soft mode for one scope. The constructor binds the process-wide fake
 * clock, may start a ticker on it, seeds the settings and resets the set. The destructor closes
 * any session left open before it switches simulation and soft mode off.
 */
#include "core/testkit/sim_test_set.h"

#include "cdlib.h"
#include "core/config/settings.h"
#include "core/connection/testset_session.h"

namespace kestrova::testing {

kplatform::FakeClock& ProcessFakeClock() {
  static auto* clock = new kplatform::FakeClock;  // never destroyed, see above
  return *clock;
}

SimulatedTestSet::SimulatedTestSet(Time time, std::string_view program_version)
    : clock_(&ProcessFakeClock()) {
  // The ticker moves the clock in 50 ms steps, or in 10 ms steps for runs against a peer.
  if (time == Time::kTicking) ticker_.emplace(&ProcessFakeClock(), kplatform::Millis(50));
  if (time == Time::kTickingForPeers) ticker_.emplace(&ProcessFakeClock(), kplatform::Millis(10));
  cfg::SoftMode = 1;
  cfg::TesterType = 0;
  // As the start-up load seeds them from the single band offsets.
  cfg::LoBandTxOffset = cfg::LoBandRxOffset = cfg::LoBandOffset;
  cfg::HiBandTxOffset = cfg::HiBandRxOffset = cfg::HiBandOffset;
  TheTestSet().Reset();
  SetTestSetProgramInfo(program_version, 0);
}

SimulatedTestSet::~SimulatedTestSet() {
  if (Session().open) CloseTestSet();
  SetSimulationMode(0);
  cfg::SoftMode = 0;
}

}  // namespace kestrova::testing

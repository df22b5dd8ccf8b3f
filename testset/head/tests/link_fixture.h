// The serial link against the emulated head on a pseudo-terminal, for the
// link and open/close tests. Time runs on a fake clock: the link's pauses
// pass at once, and a reply time-out happens only when a test moves the
// clock.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "head.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "link_serial.h"

namespace cdlib::head {

class HeadLinkFixture : public ::testing::Test {
 protected:
  // The head of `scenario_text` on a fresh pty, and a link (not yet open).
  void StartHead(const char* scenario_text) {
    std::string error;
    ASSERT_TRUE(r740::StartOnPty(scenario_text, &pty_, &emulator_, &error)) << error;
    link_ = std::make_unique<SerialHeadLink>(exchange_, &hunt_);
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<r740::R740Head> emulator_;
  HeadHuntMemory hunt_;
  HeadExchange exchange_;
  std::unique_ptr<SerialHeadLink> link_;
};

}  // namespace cdlib::head

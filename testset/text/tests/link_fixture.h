// A TextLink on one end of a pty and the emulated set on the other, with a
// fake clock: reply waits end only when the test moves the clock.
#pragma once

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "ktest/eventually.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "link.h"
#include "scenario.h"
#include "server.h"

namespace cdlib::text {

class TextLinkFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(kplatform::PtyPair::Open(&pty_)); }
  void TearDown() override {
    if (link_.IsOpen()) (void)link_.Close();
    if (set_) set_->Stop();
  }

  // Starts the emulated set with the scenario text.
  void StartSet(std::string_view scenario_text = "") {
    r760::Scenario scenario;
    std::string error;
    ASSERT_TRUE(r760::ParseScenario(scenario_text, &scenario, &error)) << error;
    set_ = std::make_unique<r760::R760Server>(std::move(scenario));
    ASSERT_TRUE(set_->Start(pty_.master_fd));
  }

  TestSetError Open(bool check_version = true) {
    FirmwareText firmware;
    const TestSetError result = link_.Open(pty_.device, check_version, &firmware);
    // The set reads what the open wrote a moment later.
    if (result == TS_OK) {
      EXPECT_TRUE(ktest::Eventually([&] {
        const auto lines = set_->LinesReceived();
        return !lines.empty() && lines.back() == SystemVerboseLine(false);
      }));
    }
    return result;
  }

  // The lines the set received from `from` on.
  std::vector<std::string> LinesFrom(size_t from) const {
    const auto all = set_->LinesReceived();
    return std::vector<std::string>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                    all.end());
  }
  size_t LineCount() const { return set_->LinesReceived().size(); }

  // Moves the clock past one reply wait once the link waits for it, after
  // the set has received `lines` lines.
  void TimeOutOneWaitAfter(size_t lines) {
    ASSERT_TRUE(set_->WaitForLines(lines));
    ASSERT_TRUE(clock_.WaitForWaiters(1));
    clock_.Advance(kplatform::Millis(TextLink::kReplyWaitSeconds * 1000 + 1));
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock scoped_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<r760::R760Server> set_;
  TextLink link_;
};

}  // namespace cdlib::text

// The head back end open on the emulated head of a scenario file
// (emulators/r740/scenarios), time on a fake clock that moves only when a
// test moves it; for the procedure and measurement tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend.h"
#include "cdlib.h"
#include "frame.h"
#include "head.h"
#include "head_backend.h"
#include "kplatform/clock.h"
#include "level_settle.h"
#include "kplatform/kplatform.h"
#include "kplatform/serial.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"
#include "store.h"

namespace cdlib {

class HeadOnScenario : public ::testing::Test {
 public:
  void TearDown() override {
    // The level thread waits on this test's clock, which never runs out: it
    // ends while the head can still answer an exchange it has started.
    StopLevelSettleThreadForUnload();
    EXPECT_FALSE(LevelSettleThreadAlive());
    if (HeadBackend().IsLinkOpen()) (void)HeadBackend().CloseComms(true);
    head::ResetHeadBackendForTesting();
    ResetStore();
    if (abort_ != nullptr) KpCloseHandle(abort_);
    abort_ = nullptr;
    emulator_.reset();
    pty_ = kplatform::PtyPair();
  }

  // Opens the back end on the head of `file` plus `extra` lines.
  void Start(const std::string& file, const std::string& extra = "") {
    if (emulator_ != nullptr) TearDown();  // a second head in one test
    ResetStore();
    head::ResetHeadBackendForTesting();
    for (int e = 0; e < static_cast<int>(FrameEvent::kCount); ++e) {
      GetEvent(static_cast<FrameEvent>(e)).Reset();
    }
    GetEvent(FrameEvent::kLevelSettled).Set();  // as at load
    std::string text;
    if (!file.empty()) text = ktest::ReadFile(std::string(R740_SCENARIO_DIR) + "/" + file);
    text += "\n" + extra + "\n";
    std::string error;
    ASSERT_TRUE(r740::StartOnPty(text, &pty_, &emulator_, &error)) << error;
    OpenRequest request;
    request.port = pty_.device;
    ASSERT_EQ(HeadBackend().OpenComms(request), TS_OK);
    // As the library's open does: a level change settles on this thread
    // (its pauses pass at once on the fake clock).
    ASSERT_EQ(StartLevelSettleThread(), TS_OK);
    Quiet();
    abort_ = KpCreateEvent(1, 0);
  }

  // A report from the head, and until the reader has handled it.
  void Report(const char* pair, std::vector<uint8_t> params, FrameEvent handled) {
    GetEvent(handled).Reset();
    ASSERT_TRUE(emulator_->SendUnsolicited(pair, std::move(params)));
    ASSERT_TRUE(ktest::Eventually([&] { return GetEvent(handled).IsSet(); })) << pair;
    Quiet();
  }
  void Registered() {
    ASSERT_TRUE(emulator_->SendUnsolicited("CS", {3, 1, 0}));
    Report("CS", {3, 0, 0}, FrameEvent::kRegistered);
  }
  void InCall() {
    ASSERT_TRUE(emulator_->SendUnsolicited("CS", {4, 4, 0}));
    Report("CS", {4, 0, 0}, FrameEvent::kSpeechState);
  }
  void InGprsTestMode() { Report("CS", {10, 0, 0}, FrameEvent::kGprsTestMode); }
  void InTchTestMode() { Report("CS", {9, 0, 0}, FrameEvent::kTchTestState); }
  // The mobile reports the stored power level and timing advance, so the
  // reported-level waits end at once.
  void LevelsReported() {
    const Store st = ReadStore();
    Report("MM",
           {static_cast<uint8_t>(st.working.ms_power_level),
            static_cast<uint8_t>(st.timing_advance), 0, 0, 33, 0},
           FrameEvent::kReport);
  }

  // Until the follow-ups of the last reports have reached the head (real
  // time, bounded): no new frame for 50 ms.
  void Quiet() {
    size_t seen = emulator_->Received().size();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    auto still = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const size_t now = emulator_->Received().size();
      if (now != seen) {
        seen = now;
        still = std::chrono::steady_clock::now();
      } else if (std::chrono::steady_clock::now() - still > std::chrono::milliseconds(50)) {
        return;
      }
    }
  }

  std::vector<std::string> Letters() { return emulator_->LettersReceived(); }
  // The letters of the last `n` frames received.
  std::vector<std::string> Tail(size_t n) {
    const std::vector<std::string> all = Letters();
    return {all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end()};
  }
  bool Received(const std::string& letters, size_t from = 0) {
    const std::vector<std::string> all = Letters();
    for (size_t k = from; k < all.size(); ++k) {
      if (all[k] == letters) return true;
    }
    return false;
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<r740::R740Head> emulator_;
  KpHandle abort_ = nullptr;
};

}  // namespace cdlib

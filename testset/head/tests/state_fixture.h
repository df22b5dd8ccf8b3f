// A HeadState whose follow-ups are written down instead of sent, and frames
// with sequence 0 as the head sends them, for the state and report tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame.h"
#include "head_state.h"
#include "store.h"

namespace cdlib::head {

// Each command as "XY 01 02"; a level re-send as "FC*"; deferred actions as
// "defer N", all in the order the state machine asked for them.
class RecordingFollowUps final : public HeadFollowUps {
 public:
  void Send(const HeadMessage& message) override {
    std::string line(message.letters());
    for (uint8_t b : message.params()) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", b);
      line += hex;
    }
    sent.push_back(line);
  }
  void ResendLevel() override { sent.push_back("FC*"); }
  void Defer(Deferred action) override {
    running = action;
    defers.push_back(static_cast<int>(action));
  }
  Deferred RunningDeferredAction() override { return running; }

  std::vector<std::string> sent;
  std::vector<int> defers;
  Deferred running = Deferred::kNone;
};

// A whole frame with sequence 0 (checksums included) and its view.
class UnsolicitedFrame {
 public:
  UnsolicitedFrame(const char* pair, std::vector<uint8_t> params) {
    bytes_.push_back(static_cast<uint8_t>(params.size() + 5));
    bytes_.push_back(0);
    bytes_.push_back(static_cast<uint8_t>(pair[0]));
    bytes_.push_back(static_cast<uint8_t>(pair[1]));
    bytes_.push_back(static_cast<uint8_t>(bytes_[0] + bytes_[1] + bytes_[2] + bytes_[3]));
    bytes_.insert(bytes_.end(), params.begin(), params.end());
    uint8_t sum = 0;
    for (uint8_t b : bytes_) sum = static_cast<uint8_t>(sum + b);
    bytes_.push_back(sum);
  }
  HeadFrameView view() const { return {bytes_}; }

 private:
  std::vector<uint8_t> bytes_;
};

class HeadStateFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetStore();
    for (int e = 0; e < static_cast<int>(FrameEvent::kCount); ++e) {
      GetEvent(static_cast<FrameEvent>(e)).Reset();
    }
    state_.Reset();
    follow_.sent.clear();
    follow_.defers.clear();
    follow_.running = Deferred::kNone;
  }
  void TearDown() override { ResetStore(); }

  void Report(const char* pair, std::vector<uint8_t> params) {
    state_.HandleUnsolicited(UnsolicitedFrame(pair, std::move(params)).view());
  }
  static bool IsSet(FrameEvent id) { return GetEvent(id).IsSet(); }

  RecordingFollowUps follow_;
  HeadState state_{follow_};
};

}  // namespace cdlib::head

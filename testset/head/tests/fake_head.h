// A fake head in place of the serial link: records every frame written and,
// in auto mode, answers each at once as the reader thread would deliver it.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "exchange.h"
#include "head_codes.h"

namespace cdlib::head {

using Bytes = std::vector<uint8_t>;

inline Bytes Encode(const HeadMessage& m, uint8_t sequence) {
  HeadFrame frame;
  EXPECT_TRUE(EncodeHeadFrame(m, sequence, &frame));
  return Bytes(frame.bytes.begin(), frame.bytes.begin() + frame.size);
}

// The automatic answer: the command's letters and one parameter byte, the
// frame's sequence number.
class FakeHead : public FrameWriter {
 public:
  explicit FakeHead(HeadExchange& exchange, bool auto_reply = true)
      : exchange_(exchange), auto_reply_(auto_reply) {
    exchange_.SetWriter(this);
  }
  ~FakeHead() override { exchange_.SetWriter(nullptr); }

  int SendHeadFrame(std::span<const uint8_t> frame) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      frames_.emplace_back(frame.begin(), frame.end());
    }
    cv_.notify_all();
    if (auto_reply_) {
      HeadMessage reply(std::string_view(reinterpret_cast<const char*>(&frame[2]), 2));
      reply.Byte(frame[1]);
      if (responder_) reply = responder_(frame);
      Deliver(Encode(reply, frame[1]));
    }
    return result_;
  }

  void Deliver(const Bytes& bytes) {
    size_t at = 0;
    while (size_t k = exchange_.ParseHeadFrames(bytes.data() + at, bytes.size() - at)) at += k;
  }
  void Reply(uint8_t sequence, const HeadMessage& m) { Deliver(Encode(m, sequence)); }

  // Waits (real time, bounded) until `n` frames were written.
  bool WaitFrames(size_t n) {
    std::unique_lock<std::mutex> lock(mu_);
    return cv_.wait_for(lock, std::chrono::seconds(5), [&] { return frames_.size() >= n; });
  }
  std::vector<Bytes> frames() {
    std::lock_guard<std::mutex> lock(mu_);
    return frames_;
  }
  std::string LettersSent() {
    std::string out;
    for (const Bytes& f : frames()) out += std::string{char(f[2]), char(f[3]), ' '};
    return out;
  }
  void set_result(int r) { result_ = r; }
  // Answers in auto mode with what `responder` makes of each frame.
  void set_responder(std::function<HeadMessage(std::span<const uint8_t>)> responder) {
    responder_ = std::move(responder);
  }

 private:
  HeadExchange& exchange_;
  const bool auto_reply_;
  int result_ = kOk;
  std::function<HeadMessage(std::span<const uint8_t>)> responder_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Bytes> frames_;
};

}  // namespace cdlib::head

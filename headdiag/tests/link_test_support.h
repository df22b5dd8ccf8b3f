// Helpers shared by the head link tests: a byte port that plays a scripted
// byte stream and records what is sent, and access to dictionary values.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "dictionary.h"
#include "link_serial.h"

namespace headdiag {

using Bytes = std::vector<uint8_t>;

class FakePort : public BytePort {
 public:
  std::deque<uint8_t> incoming;
  Bytes sent;
  int polls = 0;
  // Called at every empty poll (e.g. to set an abort bit after a while).
  std::function<void(int)> on_empty_poll;

  bool ByteAvailable() override {
    if (!incoming.empty()) return true;
    ++polls;
    if (on_empty_poll) on_empty_poll(polls);
    return false;
  }
  uint8_t ReadByte() override {
    const uint8_t b = incoming.front();
    incoming.pop_front();
    return b;
  }
  void SendByte(uint8_t byte) override { sent.push_back(byte); }
  void Feed(const Bytes& bytes) { incoming.insert(incoming.end(), bytes.begin(), bytes.end()); }
};

// A frame as the head sends it, its sums worked out here: L, S, the
// letters, H (with `header_sum`), the body, C.
inline Bytes Framed(uint8_t sequence, const char* letters, const Bytes& body,
                    bool header_sum = true) {
  Bytes frame = {static_cast<uint8_t>(body.size() + (header_sum ? 5 : 4)), sequence,
                 static_cast<uint8_t>(letters[0]), static_cast<uint8_t>(letters[1])};
  if (header_sum) frame.push_back(static_cast<uint8_t>(frame[0] + frame[1] + frame[2] + frame[3]));
  frame.insert(frame.end(), body.begin(), body.end());
  unsigned sum = 0;
  for (uint8_t b : frame) sum += b;
  frame.push_back(static_cast<uint8_t>(sum));
  return frame;
}

inline const ValueDescriptor& Value(const char* message, const char* value) {
  return *FindValue(FindMessage(message), value)->value;
}
inline MessageRecord& Record(const char* message) { return *FindMessage(message)->message; }
inline int32_t Get(const ValueDescriptor& d) { return d.type->get(d); }
inline void SetValue(const char* message, const char* value, int32_t v) {
  const ValueDescriptor& d = Value(message, value);
  d.type->set(d, v);
}
inline void SetSetting(const char* name, int32_t v) { SetValue("Settings", name, v); }

}  // namespace headdiag

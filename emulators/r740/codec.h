// The emulated R740 head's own frame codec, written from the wire format and
// kept apart from the test-set library's (a fixture that shared the code it
// tests would agree with every mistake in it).
//
// Frame: L, sequence, two letters, header sum (of the four bytes before it),
// L - 5 parameter bytes, total sum (of all L bytes before it). L + 1 bytes.
// Without header sum: L, sequence, two letters, L - 4 parameter bytes, total
// sum; L is then at least 4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace r740 {

struct Frame {
  uint8_t sequence = 0;
  char letters[2] = {0, 0};
  std::vector<uint8_t> params;

  std::string Letters() const { return std::string(letters, 2); }
};

// The bytes of `frame` on the wire. Parameters beyond what L can count (250
// bytes, 251 without header sum) are cut.
std::vector<uint8_t> EncodeFrame(const Frame& frame, bool header_sum = true);

// Collects frames from a byte stream. Bytes that cannot start a frame (bad
// header sum, L below 5; without header sum, L below 4) are skipped one at a
// time; a frame whose total sum
// is wrong is counted as bad and skipped by one byte too.
class FrameDecoder {
 public:
  explicit FrameDecoder(bool header_sum = true) : header_sum_(header_sum) {}
  void Feed(const uint8_t* data, size_t size);
  // The next whole frame, if any.
  bool Next(Frame* out);
  size_t skipped_bytes() const { return skipped_; }
  size_t bad_frames() const { return bad_; }
  size_t pending() const { return buffer_.size() - start_; }

 private:
  bool header_sum_;
  std::vector<uint8_t> buffer_;
  size_t start_ = 0;
  size_t skipped_ = 0;
  size_t bad_ = 0;
};

std::string Hex(const std::vector<uint8_t>& bytes);

}  // namespace r740

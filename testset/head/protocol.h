// The R740 test head's frame format: messages as the library builds them,
// frames as they travel, the scan that finds frames in a received byte stream,
// and the judgement of a reply. Pure code, no I/O and no locks beyond the
// sequence counter: the transaction machinery is exchange.h, the port is
// link_serial.h. The firmware download tool and the diagnostic program use
// this file as it stands.
//
// HeadMessage (the form commands are built in and replies handed back in):
//
//   offset  size  meaning
//   0       1     n: number of bytes that follow (2 letters + parameters)
//   1       2     the command's two ASCII letters
//   3       n-2   parameters; multi-byte integers big-endian
//
// HeadFrame (on the wire, L + 1 bytes):
//
//   offset  size  meaning
//   0       1     L = n + 3: bytes before the total sum
//   1       1     sequence: 1..31 on commands and their replies, 0 unsolicited
//   2       2     the letters
//   4       1     header sum: (byte 0 + 1 + 2 + 3) mod 256
//   5       L-5   parameters, unchanged from the message
//   L       1     total sum: (byte 0 + ... + byte L-1) mod 256
//
// The diagnostic program also speaks an older variant without the header
// sum (L = n + 2); EncodeHeadFrame offers it, the scan does not, because a
// frame without a header sum cannot be resynchronised on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string_view>

namespace cdlib::head {

inline constexpr size_t kHeadMessageBytes = 500;
// L is one byte, so a frame is at most 256 bytes and carries at most 250
// parameter bytes. The download tool sends frames up to L = 254, so sending
// is not held to the receive limit below.
inline constexpr size_t kMaxFrameBytes = 256;
inline constexpr size_t kMaxParamBytes = 250;
inline constexpr size_t kFrameHeaderBytes = 5;
// Frames from the head: 5 <= L <= 199 (at most 200 bytes on the wire).
inline constexpr uint8_t kMinFrameLength = 5;
inline constexpr uint8_t kMaxReceivedFrameLength = 199;
inline constexpr int kSequenceSlots = 32;  // sequence numbers 0..31
inline constexpr int kMaxSequence = 31;

class HeadMessage {
 public:
  HeadMessage() = default;
  // A message with two letters and no parameters yet.
  explicit HeadMessage(std::string_view letters);

  // Appenders for parameters, big-endian. Appending past kMaxParamBytes marks
  // the message as overflowed; framing then refuses it.
  HeadMessage& Byte(uint8_t value);
  HeadMessage& Word(uint16_t value);
  HeadMessage& Long(uint32_t value);
  HeadMessage& Bytes(std::span<const uint8_t> data);

  uint8_t count() const { return bytes_[0]; }            // n
  size_t size() const { return size_t{bytes_[0]} + 1; }  // n + 1
  bool overflowed() const { return overflowed_; }
  // Well-formed: two letters present, parameters within a frame.
  bool Valid() const;
  char letter(int i) const { return static_cast<char>(bytes_[1 + i]); }
  std::string_view letters() const { return {reinterpret_cast<const char*>(&bytes_[1]), 2}; }
  bool Is(std::string_view two_letters) const;  // without regard to case

  // Parameters of a reply, counted from 0. Out of range reads give 0; check
  // param_count() first where a missing value matters.
  size_t param_count() const { return bytes_[0] >= 2 ? bytes_[0] - 2u : 0u; }
  std::span<const uint8_t> params() const { return {&bytes_[3], param_count()}; }
  uint8_t ParamByte(size_t i) const;
  uint16_t ParamWord(size_t i) const;
  uint32_t ParamLong(size_t i) const;

  // The raw 500-byte buffer, as the C interface hands it to callers.
  const std::array<uint8_t, kHeadMessageBytes>& raw() const { return bytes_; }
  std::array<uint8_t, kHeadMessageBytes>& raw() { return bytes_; }

 private:
  std::array<uint8_t, kHeadMessageBytes> bytes_{};
  bool overflowed_ = false;
};

enum class FrameVariant {
  kHeaderSum,    // the head's current protocol
  kNoHeaderSum,  // the older variant the diagnostic program can send
};

struct HeadFrame {
  std::array<uint8_t, kMaxFrameBytes> bytes{};
  size_t size = 0;
  std::span<const uint8_t> view() const { return {bytes.data(), size}; }
};

// Frames `message` with sequence `sequence`. False for a malformed message
// (fewer than two letters, or too long for one frame).
[[nodiscard]] bool EncodeHeadFrame(const HeadMessage& message, uint8_t sequence, HeadFrame* out,
                                   FrameVariant variant = FrameVariant::kHeaderSum);

// A whole, checked frame inside a receive buffer (L + 1 bytes).
struct HeadFrameView {
  std::span<const uint8_t> bytes;
  uint8_t length() const { return bytes[0]; }  // L
  uint8_t sequence() const { return bytes[1]; }
  char letter(int i) const { return static_cast<char>(bytes[2 + i]); }
  std::span<const uint8_t> params() const {
    return bytes.subspan(kFrameHeaderBytes, bytes[0] - kFrameHeaderBytes);
  }
  bool Is(std::string_view two_letters) const;  // without regard to case
};

// One step of the frame scan over the front of a receive buffer: `discarded`
// junk bytes, then, when `has_frame`, one frame up to `consumed`. The caller
// drops `consumed` bytes and scans again until `consumed` is 0.
struct HeadScan {
  size_t consumed = 0;
  size_t discarded = 0;
  bool has_frame = false;
  HeadFrameView Frame(std::span<const uint8_t> buffer) const {
    return {buffer.subspan(discarded, consumed - discarded)};
  }
};

// The junk-skipping scan. A position is a frame when, tested in this order,
// its header sum checks, 5 <= L <= 199, (all L + 1 bytes are there, else the
// scan stops and keeps them), the sequence is below 32 and the total sum
// checks. A position failing a test costs one discarded byte. A kept partial
// frame gives way to a whole frame that starts later in the buffer: the
// bytes before that frame are discarded and the frame is taken. Every length
// comes from bytes already bounded here, so callers may copy a frame into a
// 200-byte buffer without checking again.
HeadScan ScanHeadFrames(std::span<const uint8_t> buffer);

// The TestSetError of an "XC" error byte (the head's AlertCmdErr).
int XcErrorMap(uint8_t head_error);

// Judges a reply to `command`: an "XC" reply by XcErrorMap of its first
// parameter; otherwise 0 when the letters match without regard to case,
// else 5 ("Incorrect Response").
int JudgeHeadReply(const HeadMessage& command, const HeadMessage& reply);

// A stored reply (its first L bytes, without the total sum) as a message:
// n = L - 3, the letters, the L - 5 parameters. False when `frame` is not at
// least a header or shorter than its L.
bool FrameToMessage(std::span<const uint8_t> frame, HeadMessage* out);

// The process-wide frame counter: 1, 2, ..., 31, 1, ...; 0 is never used.
class FrameSequence {
 public:
  uint8_t Next();

 private:
  std::mutex mu_;
  uint8_t last_ = 0;
};

bool LettersEqual(char a, char b);  // ASCII, without regard to case or locale

// The frame sums: (sum of `bytes`) mod 256. A receiver that reads a frame
// byte by byte checks its header and total sums with it.
uint8_t HeadSum(std::span<const uint8_t> bytes);

}  // namespace cdlib::head

// Frame format of the R740 test head; see protocol.h for the byte layouts.
#include "protocol.h"

#include "head_codes.h"

namespace cdlib::head {

namespace {

uint8_t Sum(std::span<const uint8_t> bytes) {
  unsigned sum = 0;
  for (uint8_t b : bytes) sum += b;
  return static_cast<uint8_t>(sum);
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool HeaderPlausible(std::span<const uint8_t> b, size_t at) {
  const uint8_t length = b[at];
  return Sum(b.subspan(at, 4)) == b[at + 4] && length >= kMinFrameLength &&
         length <= kMaxReceivedFrameLength;
}

// The size of a whole frame that passes every test at `at` (at least a
// header's worth of bytes there), or 0.
size_t WholeFrameAt(std::span<const uint8_t> b, size_t at) {
  if (!HeaderPlausible(b, at)) return 0;
  const uint8_t length = b[at];
  if (b.size() - at < size_t{length} + 1) return 0;
  if (b[at + 1] >= kSequenceSlots || Sum(b.subspan(at, length)) != b[at + length]) return 0;
  return size_t{length} + 1;
}

}  // namespace

bool LettersEqual(char a, char b) { return AsciiUpper(a) == AsciiUpper(b); }

uint8_t HeadSum(std::span<const uint8_t> bytes) { return Sum(bytes); }

HeadMessage::HeadMessage(std::string_view letters) {
  bytes_[0] = 2;
  bytes_[1] = letters.size() > 0 ? static_cast<uint8_t>(letters[0]) : 0;
  bytes_[2] = letters.size() > 1 ? static_cast<uint8_t>(letters[1]) : 0;
}

HeadMessage& HeadMessage::Byte(uint8_t value) {
  if (param_count() >= kMaxParamBytes || bytes_[0] < 2) {
    overflowed_ = true;
    return *this;
  }
  bytes_[size()] = value;
  ++bytes_[0];
  return *this;
}

HeadMessage& HeadMessage::Word(uint16_t value) {
  return Byte(static_cast<uint8_t>(value >> 8)).Byte(static_cast<uint8_t>(value));
}

HeadMessage& HeadMessage::Long(uint32_t value) {
  return Word(static_cast<uint16_t>(value >> 16)).Word(static_cast<uint16_t>(value));
}

HeadMessage& HeadMessage::Bytes(std::span<const uint8_t> data) {
  for (uint8_t b : data) Byte(b);
  return *this;
}

bool HeadMessage::Valid() const {
  return !overflowed_ && bytes_[0] >= 2 && param_count() <= kMaxParamBytes;
}

bool HeadMessage::Is(std::string_view two_letters) const {
  return two_letters.size() == 2 && bytes_[0] >= 2 && LettersEqual(letter(0), two_letters[0]) &&
         LettersEqual(letter(1), two_letters[1]);
}

uint8_t HeadMessage::ParamByte(size_t i) const { return i < param_count() ? bytes_[3 + i] : 0; }

uint16_t HeadMessage::ParamWord(size_t i) const {
  return static_cast<uint16_t>(ParamByte(i) << 8 | ParamByte(i + 1));
}

uint32_t HeadMessage::ParamLong(size_t i) const {
  return uint32_t{ParamWord(i)} << 16 | ParamWord(i + 2);
}

bool HeadFrameView::Is(std::string_view two_letters) const {
  return two_letters.size() == 2 && LettersEqual(letter(0), two_letters[0]) &&
         LettersEqual(letter(1), two_letters[1]);
}

bool EncodeHeadFrame(const HeadMessage& message, uint8_t sequence, HeadFrame* out,
                     FrameVariant variant) {
  if (!message.Valid()) return false;
  const bool header_sum = variant == FrameVariant::kHeaderSum;
  const size_t params = message.param_count();
  const size_t length = params + (header_sum ? 5 : 4);  // L
  if (length > 255) return false;
  auto& b = out->bytes;
  size_t at = 0;
  b[at++] = static_cast<uint8_t>(length);
  b[at++] = sequence;
  b[at++] = static_cast<uint8_t>(message.letter(0));
  b[at++] = static_cast<uint8_t>(message.letter(1));
  if (header_sum) {
    b[at] = Sum({b.data(), at});
    ++at;
  }
  for (uint8_t p : message.params()) b[at++] = p;
  b[at] = Sum({b.data(), at});
  out->size = at + 1;
  return true;
}

HeadScan ScanHeadFrames(std::span<const uint8_t> b) {
  size_t i = 0;
  while (b.size() - i >= kFrameHeaderBytes) {
    if (HeaderPlausible(b, i)) {
      if (b.size() - i < size_t{b[i]} + 1) {
        // The rest of a plausible frame may still be on its way: keep it.
        // But noise passes the header tests about once in 340 positions,
        // and its length then holds back whatever follows; a whole valid frame
        // behind it shows that the head has moved on (it sends one frame
        // after another), so the false start goes and that frame is taken.
        // The price: a partial frame whose own bytes hold a whole valid frame
        // (about one chance in 700,000 per position) loses its front.
        for (size_t j = i + 1; b.size() - j >= kFrameHeaderBytes; ++j) {
          if (const size_t size = WholeFrameAt(b, j)) return {j + size, j, true};
        }
        return {i, i, false};
      }
      if (const size_t size = WholeFrameAt(b, i)) return {i + size, i, true};
    }
    ++i;
  }
  return {i, i, false};
}

int XcErrorMap(uint8_t head_error) {
  switch (head_error) {
    case 1:
      return kErrInvalidCommand;
    case 2:
      return kErrCommandLength;
    case 3:
      return kErrParameterRange;
    case 5:
    case 6:
      return kErrUnrecognisedCommand;
    case 7:
      return kErrLevelCalibration;
    case 8:
      return kErrFrequencyCalibration;
    case 9:
      return kErrOutputLevel;
    case 10:
      return kErrInsufficientHardware;
    default:
      return kErrCommand;
  }
}

int JudgeHeadReply(const HeadMessage& command, const HeadMessage& reply) {
  if (reply.Is("XC")) return XcErrorMap(reply.ParamByte(0));
  if (reply.count() >= 2 && LettersEqual(reply.letter(0), command.letter(0)) &&
      LettersEqual(reply.letter(1), command.letter(1))) {
    return kOk;
  }
  return kErrIncorrectResponse;
}

bool FrameToMessage(std::span<const uint8_t> frame, HeadMessage* out) {
  if (frame.size() < kFrameHeaderBytes || frame[0] < kMinFrameLength || frame.size() < frame[0]) {
    return false;
  }
  const uint8_t length = frame[0];
  *out = HeadMessage();
  auto& raw = out->raw();
  raw[0] = static_cast<uint8_t>(length - 3);
  raw[1] = frame[2];
  raw[2] = frame[3];
  for (size_t k = kFrameHeaderBytes; k < length; ++k) raw[k - 2] = frame[k];
  return true;
}

uint8_t FrameSequence::Next() {
  std::lock_guard<std::mutex> lock(mu_);
  last_ = last_ >= kMaxSequence ? 1 : last_ + 1;
  return last_;
}

}  // namespace cdlib::head

// Frame codec of the emulated head; see codec.h.
#include "codec.h"

#include <algorithm>

namespace r740 {

// L counts the header and parameter bytes but not the closing sum. Parameters are capped at 255 -
// head so that L fits in one byte. For example, three parameters with a header sum give L = 8 and
// nine bytes on the wire.
std::vector<uint8_t> EncodeFrame(const Frame& frame, bool header_sum) {
  const size_t head = header_sum ? 5 : 4;
  const size_t params = std::min<size_t>(frame.params.size(), 255 - head);
  std::vector<uint8_t> out;
  out.reserve(params + head + 1);
  out.push_back(static_cast<uint8_t>(params + head));
  out.push_back(frame.sequence);
  out.push_back(static_cast<uint8_t>(frame.letters[0]));
  out.push_back(static_cast<uint8_t>(frame.letters[1]));
  // The header sum is the low byte of the sum of the four bytes before it.
  if (header_sum) out.push_back(static_cast<uint8_t>(out[0] + out[1] + out[2] + out[3]));
  out.insert(out.end(), frame.params.begin(), frame.params.begin() + static_cast<long>(params));
  unsigned sum = 0;
  // The total sum covers every byte so far, the header sum included, and it keeps only the low
  // byte.
  for (uint8_t b : out) sum += b;
  out.push_back(static_cast<uint8_t>(sum));
  return out;
}

void FrameDecoder::Feed(const uint8_t* data, size_t size) {
  // Consumed bytes are dropped only once more than 4096 have built up, so a steady stream does not
  // erase data on every feed.
  if (start_ > 4096) {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<long>(start_));
    start_ = 0;
  }
  buffer_.insert(buffer_.end(), data, data + size);
}

bool FrameDecoder::Next(Frame* out) {
  const size_t head = header_sum_ ? 5 : 4;
  // A bad header or a too-small L moves on by one byte, so the decoder can find a frame starting
  // anywhere in the noise.
  while (buffer_.size() - start_ >= head) {
    const uint8_t* p = buffer_.data() + start_;
    const uint8_t length = p[0];
    const bool header_bad = header_sum_ && static_cast<uint8_t>(p[0] + p[1] + p[2] + p[3]) != p[4];
    if (header_bad || length < head) {
      ++start_;
      ++skipped_;
      continue;
    }
    // A frame that is not yet complete stays in the buffer and returns false. A later Feed can
    // then complete it.
    if (buffer_.size() - start_ < size_t{length} + 1) return false;
    unsigned sum = 0;
    for (size_t k = 0; k < length; ++k) sum += p[k];
    if (static_cast<uint8_t>(sum) != p[length]) {
      ++start_;
      ++bad_;
      continue;
    }
    out->sequence = p[1];
    out->letters[0] = static_cast<char>(p[2]);
    out->letters[1] = static_cast<char>(p[3]);
    out->params.assign(p + head, p + length);
    start_ += size_t{length} + 1;
    return true;
  }
  return false;
}

// Writes two upper-case hex digits per byte, separated by single spaces. For example, {0x02, 0xAF}
// gives "02 AF", and an empty vector gives "".
std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (k > 0) out += ' ';
    out += kDigits[bytes[k] >> 4];
    out += kDigits[bytes[k] & 15];
  }
  return out;
}

}  // namespace r740

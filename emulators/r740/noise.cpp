// Line noise before a reply; see noise.h.
#include "noise.h"

#include <algorithm>

namespace r740 {

namespace {

constexpr size_t kHeaderBytes = 5;
constexpr size_t kMaxLength = 199;  // the largest L a receiver takes

uint8_t Sum(const uint8_t* bytes, size_t count) {
  unsigned sum = 0;
  for (size_t k = 0; k < count; ++k) sum += bytes[k];
  return static_cast<uint8_t>(sum);
}

// Whether a frame with both sums right and every byte present starts at
// `at`. Wider than what a receiver takes (any sequence, any L of 5 or more),
// so noise that passes is no frame for any receiver.
bool WholeFrameAt(const std::vector<uint8_t>& b, size_t at) {
  if (b.size() - at < kHeaderBytes) return false;
  const uint8_t length = b[at];
  if (length < kHeaderBytes || Sum(&b[at], 4) != b[at + 4]) return false;
  return b.size() - at > length && Sum(&b[at], length) == b[at + length];
}

// Puts a plausible header at a random place of `noise`, with a length that
// reaches past the end of `frame`: late enough for that length to be one a
// receiver takes. Nothing when the frame alone is too long for any.
void PlantFalseHeader(std::vector<uint8_t>* noise, size_t frame_size, std::mt19937& rng) {
  const size_t count = noise->size();
  if (count < kHeaderBytes || frame_size + kHeaderBytes > kMaxLength) return;
  const size_t earliest = count + frame_size > kMaxLength ? count + frame_size - kMaxLength : 0;
  const size_t at = std::uniform_int_distribution<size_t>(earliest, count - kHeaderBytes)(rng);
  const size_t following = count - at + frame_size;  // bytes from `at` on
  uint8_t* h = noise->data() + at;
  h[0] = static_cast<uint8_t>(std::uniform_int_distribution<size_t>(following, kMaxLength)(rng));
  h[1] = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 31)(rng));
  h[2] = static_cast<uint8_t>(std::uniform_int_distribution<int>('A', 'Z')(rng));
  h[3] = static_cast<uint8_t>(std::uniform_int_distribution<int>('A', 'Z')(rng));
  h[4] = Sum(h, 4);
}

}  // namespace

std::vector<uint8_t> NoiseBefore(const std::vector<uint8_t>& frame, size_t count,
                                 std::mt19937& rng) {
  std::uniform_int_distribution<int> random_byte(0, 255);
  std::vector<uint8_t> line;
  for (;;) {
    line.clear();
    for (size_t k = 0; k < count; ++k) line.push_back(static_cast<uint8_t>(random_byte(rng)));
    PlantFalseHeader(&line, frame.size(), rng);
    line.insert(line.end(), frame.begin(), frame.end());
    bool clean = true;
    for (size_t at = 0; at < count && clean; ++at) clean = !WholeFrameAt(line, at);
    // Chance makes a whole frame now and then: drawn again.
    if (clean) break;
  }
  line.resize(count);
  return line;
}

}  // namespace r740

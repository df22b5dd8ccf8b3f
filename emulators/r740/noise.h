// Line noise for the emulated head's "noise" fault: random bytes sent just
// before a reply, as a line picks up when a cable is moved or a relay
// switches nearby. Worst-case noise on purpose: where it has room, it holds a
// header that passes a receiver's header tests and whose length reaches past
// the reply, so a receiver that waits for the rest of every plausible frame
// misses the reply. It never holds a whole frame (then it would be a frame,
// not noise), not even together with the front of the reply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace r740 {

// `count` noise bytes to go before `frame` (its bytes on the wire), drawn
// from `rng`.
std::vector<uint8_t> NoiseBefore(const std::vector<uint8_t>& frame, size_t count,
                                 std::mt19937& rng);

}  // namespace r740

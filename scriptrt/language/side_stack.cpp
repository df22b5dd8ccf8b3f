// The side pools' stack of chunks; see side_stack.h.
#include "language/side_stack.h"

#include <new>

namespace kmorv {

// Push keeps the chunks that an earlier pop left in place, so a loop that pushes and pops reuses
// them.
unsigned char* SideStack::Push(size_t bytes) {
  if (bytes > kChunkBytes) return nullptr;
  if (chunks_.empty() || offset_ + bytes > kChunkBytes) {
    // When the top's chunk is full, the next chunk is used: a new one is allocated only if the top
    // is already in the last chunk held.
    const size_t next = chunks_.empty() ? 0 : chunk_ + 1;
    if (next == chunks_.size()) {
      std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[kChunkBytes]);
      if (!chunk) return nullptr;
      chunks_.push_back(std::move(chunk));
    }
    chunk_ = next;
    offset_ = 0;
  }
  unsigned char* at = chunks_[chunk_].get() + offset_;
  offset_ += bytes;
  return at;
}

// Cuts the vector to the chunk the top is in plus the one after it, as PopTo does.
void SideStack::FreeChunksPastTheNext() { chunks_.resize(chunk_ + 2); }

}  // namespace kmorv

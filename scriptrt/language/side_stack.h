// Storage for the blocks of side pools (value_store.h, note 6): a stack of
// bytes in large heap chunks. Calls that take side storage one above the
// other push their blocks in that order and pop them at their release, so
// such storage costs no heap allocation of its own per block and a loop of
// such calls takes nothing from the heap after its first pass.
//
// NOTES
//  1. The stack counts nothing: what is pushed onto it is counted by the
//     store, as the blocks of the pool that pushed it.
//  2. A pop keeps the chunk the top is left in and the one after it, for
//     the next pushes; the chunks past those go back to the heap, so after
//     a deep recursion the stack holds two chunks.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kmorv {

class SideStack {
 public:
  // What one chunk holds; no push may be larger.
  static constexpr size_t kChunkBytes = 64 * 1024;

  struct Position {
    size_t chunk = 0;
    size_t offset = 0;
  };

  Position top() const { return {chunk_, offset_}; }
  // `bytes` (a multiple of 8) at the top, in the next chunk when this one
  // has no room for them; nullptr when the heap has no chunk to give.
  unsigned char* Push(size_t bytes) {
    if (bytes > kChunkBytes) return nullptr;
    if (chunks_.empty() || offset_ + bytes > kChunkBytes) {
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
  // What the last push may still grow by in its chunk.
  size_t Room() const { return kChunkBytes - offset_; }
  // Grows the last push by `bytes`, at most Room().
  void Extend(size_t bytes) { offset_ += bytes; }
  // Goes back to `position`, a top taken earlier (note 2).
  void PopTo(Position position) {
    chunk_ = position.chunk;
    offset_ = position.offset;
    if (chunks_.size() > chunk_ + 2) [[unlikely]] chunks_.resize(chunk_ + 2);
  }
  // The chunks held, for tests.
  size_t chunks() const { return chunks_.size(); }

 private:
  std::vector<std::unique_ptr<unsigned char[]>> chunks_;
  size_t chunk_ = 0;   // where the top is; chunks_.size() is 0 or more
  size_t offset_ = 0;
};

}  // namespace kmorv

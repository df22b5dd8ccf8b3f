// The value store: every node, variable, name and string of the run-time is
// allocated from value pools of 8000-byte blocks, whose block count is the
// script's %B. The frame pool holds a function call's variables and is rewound
// to a mark at every return; strings of variable elements live in cells of 15
// size classes (multiples of 8 up to 120 bytes) with free lists, or on the heap
// when longer.
//
// NOTES
//  1. Blocks are never returned to the heap before the store itself goes;
//     rewinding only moves a pool's position back and frees the string cells
//     whose owning node lies in the released storage.
//  2. A cell is listed on the home block of the variable that owns it, so a
//     rewind finds every cell it must free by walking the released blocks.
//  3. A frame mark carries a keep flag. A call whose storage must outlive it
//     (an array of the caller grew through a by-reference parameter, or the
//     caller's frame list grew) sets the flag; its release then does nothing,
//     and the storage goes with the enclosing call's release or a reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "node.h"

namespace kmorv {

constexpr size_t kPoolBlockBytes = 8000;
constexpr int kCellClasses = 16;  // class 0: heap; 1-15: 8..120 bytes

struct PoolBlock;
class ValueStore;

// A string cell: this header, then the characters and their terminator.
struct StringCell {
  StringCell* next = nullptr;   // in its block's list, or in a free list
  StringCell* prev = nullptr;
  ValueNode* owner = nullptr;
  PoolBlock* block = nullptr;   // whose list holds it
  uint8_t size_class = 0;
  uint32_t capacity = 0;        // characters it can hold
  char* chars() { return reinterpret_cast<char*>(this + 1); }
};

struct PoolBlock {
  PoolBlock* next = nullptr;
  StringCell* cells = nullptr;  // cells of variables allocated in this block
  size_t capacity = 0;          // kPoolBlockBytes, more for one oversized request
  unsigned char* data = nullptr;
};

struct PoolPosition {
  PoolBlock* block = nullptr;
  size_t offset = 0;
};

class ValuePool {
 public:
  explicit ValuePool(ValueStore& store) : store_(store) {}
  ValuePool(const ValuePool&) = delete;
  ValuePool& operator=(const ValuePool&) = delete;

  // `size` bytes, 8-aligned, after one 0xFF marker byte. Inline: every call
  // of a script function allocates its frame here.
  void* Allocate(size_t size) {
    // The marker byte sits just before the (aligned) start of the data.
    size_t start = (offset_ + 1 + 7) & ~size_t{7};
    if (current_ == nullptr || start + size > current_->capacity) [[unlikely]] return AllocateInNextBlock(size);
    current_->data[start - 1] = 0xFF;
    offset_ = start + size;
    return current_->data + start;
  }
  // What one Allocate(size) takes of a block: the data, its marker and the
  // alignment.
  static constexpr size_t Cost(size_t size) { return (size + 1 + 7) & ~size_t{7}; }
  char* CopyText(const char* text);
  template <typename T>
  T* New() { return new (Allocate(sizeof(T))) T(); }

  PoolPosition position() const { return {current_, offset_}; }
  PoolBlock* current_block() const { return current_; }
  // Moves back to `mark`, freeing the cells owned by nodes after it. Inline
  // for a frame's return: when the mark lies in the chain's last block and
  // no cell is listed there, there is nothing to free.
  void Rewind(PoolPosition mark) {
    if (mark.block == current_ && mark.block != nullptr && mark.offset != 0 && current_->next == nullptr &&
        current_->cells == nullptr) [[likely]] {
      offset_ = mark.offset;
      return;
    }
    RewindAndFree(mark);
  }
  // Back to the start of the chain (the blocks stay for reuse).
  void Reset() { Rewind({first_, 0}); }
  bool Holds(const void* p, PoolPosition from) const;
  // What the pool could still hand out: the rest of its block, the blocks
  // ahead of it (a rewind keeps them) and the blocks the store may still
  // make. Requests pay a marker and alignment on top, so this is an upper
  // bound: a request larger than it cannot be met.
  size_t BytesAvailable() const;

 private:
  PoolBlock* BlockFor(size_t need);
  void* AllocateInNextBlock(size_t size);
  void RewindAndFree(PoolPosition mark);

  ValueStore& store_;
  PoolBlock* first_ = nullptr;
  PoolBlock* current_ = nullptr;
  size_t offset_ = 0;
};

// A frame pool mark: allocated in the frame pool itself.
struct FrameMark {
  PoolPosition position;
  bool keep = false;
};

class ValueStore {
 public:
  // `max_blocks` bounds the heap the pools may take; past it every request is
  // the fatal "No more memory left", as on a machine whose heap ran out.
  explicit ValueStore(size_t max_blocks = 32768);
  ~ValueStore();
  ValueStore(const ValueStore&) = delete;
  ValueStore& operator=(const ValueStore&) = delete;

  ValuePool& main_pool() { return main_; }
  ValuePool& frame_pool() { return frame_; }
  ValuePool& buffer_pool(int i) { return *buffers_[i]; }
  // Script text compiled by the headless runner; NEW leaves it alone.
  ValuePool& program_pool() { return program_; }
  // Allocations outside the frame pool go here (the main pool, or a database
  // buffer's pool while its records are built).
  ValuePool& current_pool() { return *current_; }
  void set_current_pool(ValuePool& pool) { current_ = &pool; }

  // %B: value-pool blocks in use times 8000.
  int64_t BytesInBlocks() const { return static_cast<int64_t>(blocks_) * kPoolBlockBytes; }
  size_t BlocksLeft() const { return max_blocks_ - blocks_; }

  // A cell for `length` characters owned by `owner` and listed on `home`;
  // returns the characters (terminator included) and sets owner->cell.
  char* AllocateCell(size_t length, ValueNode* owner, PoolBlock* home);
  void FreeCell(StringCell* cell);
  size_t FreeCellsInClass(int size_class) const;

  FrameMark* MarkFramePool() {
    const PoolPosition here = frame_.position();
    FrameMark* mark = frame_.New<FrameMark>();
    mark->position = here;
    return mark;
  }
  // Rewinds the frame pool to `mark` unless the mark is kept; says whether it
  // did. The mark itself is released too.
  bool ReleaseFramePool(FrameMark* mark) {
    if (mark->keep) return false;
    frame_.Rewind(mark->position);
    return true;
  }

 private:
  friend class ValuePool;
  PoolBlock* NewBlock(size_t capacity);
  void Unlist(StringCell* cell);

  size_t max_blocks_;
  size_t blocks_ = 0;
  std::vector<std::unique_ptr<unsigned char[]>> heap_;
  ValuePool main_{*this};
  ValuePool frame_{*this};
  ValuePool cells_{*this};
  ValuePool program_{*this};
  std::unique_ptr<ValuePool> buffers_[4];
  ValuePool* current_ = &main_;
  StringCell* free_[kCellClasses] = {};
};

}  // namespace kmorv

// The value store: every node, variable, name and string of the run-time is
// allocated from value pools of 8000-byte blocks, whose block count is the
// script's %B. The frame pool holds a function call's variables and is rewound
// to a mark at every return; strings of variable elements live in cells of 15
// size classes (multiples of 8 up to 120 bytes) with free lists, or on the heap
// when longer.
//
// NOTES
//  1. Rewinding only moves a pool's position back; its blocks stay for
//     reuse. Blocks go back to the heap in two cases only: a side pool's
//     at its call's release (notes 5 and 6), and the frame pool's blocks
//     past its position (what returned calls held) when a request would
//     pass the store's limit otherwise. So whatever a returned call held
//     serves any later growth, and %B counts what the pools hold.
//  2. Storage lives as long as the variable it was taken for, whichever call
//     takes it. A global's nodes and cells come from the current pool and go
//     at its reset. A call's variables live in the frame pool after the
//     call's mark; what the call's variables need while later calls stand
//     above that mark (an array grown while another call's arguments are
//     evaluated, or through a by-reference parameter, a variable made in an
//     argument list) comes from a side pool of the mark instead, since the
//     frame pool there belongs to the later calls. A side pool takes a
//     block sized to each request until its blocks together would pass one
//     pool block, and whole blocks after that: a recursion whose every level
//     grows a local that way pays for the elements, not for a block a
//     level.
//  3. Every string cell is listed where its variable's storage is: on the
//     pool of a global, on the mark of a call's variable. A release frees
//     the mark's own cells and nothing else, so its cost does not depend on
//     how many blocks deeper calls left ahead.
//  4. Marks form a stack (each knows the one below), so the top-level point
//     can release the frames that a jump or a restart abandoned.
//  5. A released side pool's heap blocks go back to the heap, unless the
//     side pools kept so far hold less than one pool block: then it keeps
//     them, uncounted, for the next call that needs a side pool, which
//     counts them again.
//  6. The blocks a side pool sizes to its requests are not heap blocks of
//     their own: they are pushed onto one side stack (side_stack.h), and the
//     last one grows in place while it is the stack's top, each request
//     counted as the block sized to it would be. Side pools of calls that
//     stand one above the other push in the order of their calls, and a
//     release pops the storage of the deepest call standing, which is the
//     top. A side pool whose call is under the call whose storage is at the
//     top (a caller's array grown again after a later call took side
//     storage) takes heap blocks sized to its requests instead, so the
//     stack never holds storage of a released call under a standing one.
//     A recursion whose levels grow locals that way, or a loop of calls
//     growing a caller's array, so costs one run of memory, reused from
//     one pass to the next, and no heap allocation per element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "language/node.h"
#include "language/side_stack.h"

namespace kmorv {

constexpr size_t kPoolBlockBytes = 8000;
// The blocks all pools together may take, as much heap as the program had.
constexpr size_t kPoolBlockLimit = 32768;
// What a block of `capacity` data bytes counts against that limit: a block
// sized to one request its size, any other whole pool blocks.
constexpr size_t CountedBytes(size_t capacity) {
  return capacity < kPoolBlockBytes ? capacity
                                    : (capacity + kPoolBlockBytes - 1) / kPoolBlockBytes * kPoolBlockBytes;
}
constexpr int kCellClasses = 16;  // class 0: heap; 1-15: 8..120 bytes

struct PoolBlock;
class ValueStore;

// A string cell: this header, then the characters and their terminator.
struct StringCell {
  StringCell* next = nullptr;   // in its list, or in a free list
  StringCell* prev = nullptr;
  ValueNode* owner = nullptr;
  StringCell** list = nullptr;  // the head of the list that holds it
  uint8_t size_class = 0;
  uint32_t capacity = 0;        // characters it can hold
  char* chars() { return reinterpret_cast<char*>(this + 1); }
};

struct PoolBlock {
  PoolBlock* next = nullptr;
  // kPoolBlockBytes; more for one oversized request; less for one request
  // of a side pool (ValuePool::Blocks::kSizedToFit).
  size_t capacity = 0;
  unsigned char* data = nullptr;
  // Its place in the chain, set as the pool moves into it: blocks that hold
  // standing calls' frames keep it (ValueStore::StandingOrder).
  uint32_t place = 0;
  bool stacked = false;  // on the side stack, not a heap allocation of its own
};

struct PoolPosition {
  PoolBlock* block = nullptr;
  size_t offset = 0;
};

class ValuePool {
 public:
  // kSizedToFit: blocks sized to each request while the pool's blocks
  // together stay within one pool block (a side pool).
  enum class Blocks { kWhole, kSizedToFit };
  explicit ValuePool(ValueStore& store, Blocks blocks = Blocks::kWhole)
      : store_(store), sized_to_fit_(blocks == Blocks::kSizedToFit) {}
  ~ValuePool();
  ValuePool(const ValuePool&) = delete;
  ValuePool& operator=(const ValuePool&) = delete;

  // `size` bytes, 8-aligned, after one 0xFF marker byte. Inline: every call
  // of a script function allocates its frame here.
  void* Allocate(size_t size) {
    const size_t start = DataStart(offset_);
    if (current_ == nullptr || start + size > current_->capacity) [[unlikely]] return AllocateInNextBlock(size);
    current_->data[start - 1] = 0xFF;
    offset_ = start + size;
    return current_->data + start;
  }
  // Where the data of a request goes when the block is used up to `offset`:
  // the marker byte sits just before its aligned start.
  static constexpr size_t DataStart(size_t offset) { return (offset + 1 + 7) & ~size_t{7}; }
  // What one Allocate(size) takes of a block: the data, its marker and the
  // alignment.
  static constexpr size_t Cost(size_t size) { return (size + 1 + 7) & ~size_t{7}; }
  char* CopyText(const char* text);
  template <typename T>
  T* New() { return new (Allocate(sizeof(T))) T(); }

  PoolPosition position() const { return {current_, offset_}; }
  // Moves back to `mark` (a position taken earlier); the blocks after it
  // stay for reuse. Inline for a frame's return.
  void Rewind(PoolPosition mark) {
    current_ = mark.block;
    offset_ = mark.offset;
  }
  // Frees the cells listed on the pool and goes back to the start of the
  // chain.
  void Reset();
  // The string cells of the variables whose storage this pool is.
  StringCell** cell_list() { return &cells_; }

 private:
  friend class PoolForecast;
  friend class ValueStore;
  // The capacity of the block that a pool holding `held` counted bytes
  // makes for a request of `need` bytes (its data, marker and alignment).
  static size_t NewBlockCapacity(size_t need, size_t held, bool sized_to_fit) {
    const size_t aligned = (need + 7) & ~size_t{7};
    if (sized_to_fit && held + aligned <= kPoolBlockBytes) return aligned;
    return need > kPoolBlockBytes ? need : kPoolBlockBytes;
  }
  PoolBlock* LinkNewBlock(size_t need);
  void* AllocateInNextBlock(size_t size);
  // The block a request moves to when the current one is used up.
  PoolBlock* Following() const { return current_ == nullptr ? first_ : current_->next; }
  // The counted bytes of the blocks past the position, which hold nothing.
  size_t BytesPastPosition() const;
  // Returns those blocks to the heap.
  void FreeBlocksPastPosition();

  ValueStore& store_;
  const bool sized_to_fit_;
  bool parked_ = false;           // a spare side pool whose blocks are kept, not counted
  PoolBlock* first_ = nullptr;
  PoolBlock* current_ = nullptr;  // none: nothing allocated since the start
  size_t offset_ = 0;
  size_t held_ = 0;               // the counted bytes of the chain's blocks
  StringCell* cells_ = nullptr;
  // A side pool in use: the capacity its current block may grow to in
  // place, at the side stack's top (0: none); where its mark stands among
  // the marks; and whether it has blocks on the side stack, from where,
  // above whose.
  size_t open_room_ = 0;
  std::pair<uint32_t, size_t> mark_order_;
  bool on_stack_ = false;
  SideStack::Position stack_start_;
  ValuePool* stack_below_ = nullptr;
};

// A dry run of allocations from a pool: says whether they could all be met,
// placing each as Allocate would, without taking anything.
class PoolForecast {
 public:
  explicit PoolForecast(const ValuePool& pool);
  // One request of `size` bytes; false when the store could not make the
  // block it would need.
  bool Take(size_t size);
  // `count` requests of `size` bytes each.
  bool TakeMany(size_t count, size_t size);

 private:
  bool NextBlock(size_t need);
  bool FitsHere(size_t size) const;
  // As the store does when a block would pass its limit: counts the frame
  // pool's blocks past its position as free, once; false when that was done.
  bool Reclaim();

  const ValuePool& pool_;
  PoolBlock* following_;  // the next block of the chain that a request may move to
  size_t capacity_;       // of the block the requests go to; 0 before the first
  size_t offset_;
  size_t held_;           // counted bytes of the pool's blocks, new ones included
  size_t bytes_left_;     // counted bytes the store may still make
  bool reclaimed_ = false;
};

// A frame pool mark: allocated in the frame pool itself.
struct FrameMark {
  PoolPosition position;
  FrameMark* below = nullptr;   // the mark of the call under this one
  StringCell* cells = nullptr;  // the string cells of the call's variables
  ValuePool* side = nullptr;    // storage taken while later calls stood above
};

class ValueStore {
 public:
  // `max_blocks` bounds the heap the pools may take; past it every request is
  // the fatal "No more memory left", as on a machine whose heap ran out.
  explicit ValueStore(size_t max_blocks = kPoolBlockLimit);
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

  // %B: value-pool blocks in use times 8000 (the side pools' blocks sized
  // to a request summed up and counted in whole blocks).
  int64_t BytesInBlocks() const {
    return static_cast<int64_t>((bytes_ + kPoolBlockBytes - 1) / kPoolBlockBytes * kPoolBlockBytes);
  }
  // The counted bytes of blocks the pools may still make.
  size_t BytesLeft() const { return max_bytes_ - bytes_; }

  // A cell for `length` characters owned by `owner` and listed on `list`;
  // returns the characters (terminator included) and sets owner->cell.
  char* AllocateCell(size_t length, ValueNode* owner, StringCell** list);
  void FreeCell(StringCell* cell);
  size_t FreeCellsInClass(int size_class) const;

  // A new mark on top of the frame pool, for a call about to begin.
  FrameMark* MarkFramePool() {
    const PoolPosition here = frame_.position();
    FrameMark* mark = frame_.New<FrameMark>();
    mark->position = here;
    mark->below = top_;
    top_ = mark;
    return mark;
  }
  // Ends the call of the top mark: frees its cells and its side storage and
  // rewinds the frame pool to it.
  void ReleaseFramePool(FrameMark* mark) {
    top_ = mark->below;
    if (mark->cells != nullptr || mark->side != nullptr) [[unlikely]] ReleaseFrameStorage(mark);
    frame_.Rewind(mark->position);
  }
  // Releases every mark still standing (calls that a jump or a restart
  // abandoned) and rewinds the frame pool to its start.
  void ReleaseAllFrames();
  FrameMark* top_frame() const { return top_; }
  // Where the call of `mark` takes storage now: the frame pool while the
  // mark is on top, else the mark's side pool.
  ValuePool& FramePoolFor(FrameMark* mark) { return mark == top_ ? frame_ : SidePool(mark); }

 private:
  friend class ValuePool;
  friend class PoolForecast;
  // Makes sure `counted` more bytes stay within the limit, giving back what
  // returned calls held if need be; else the fatal "No more memory left".
  void MakeRoomFor(size_t counted);
  PoolBlock* NewBlock(size_t capacity);
  // A block of `pool`, a side pool, on the side stack; nullptr when
  // another call's side storage is on top of it (note 6).
  PoolBlock* StackedBlock(ValuePool& pool, size_t capacity);
  void FreeBlock(PoolBlock* block);
  void Unlist(StringCell* cell);
  ValuePool& SidePool(FrameMark* mark);
  // Orders the marks standing: a later one stands above an earlier one.
  // A mark's block of the frame pool and its offset there give it, as the
  // pool stamps each block with its place as it moves into it; a standing
  // mark's block is never stamped again while it stands.
  static std::pair<uint32_t, size_t> StandingOrder(const FrameMark* mark) {
    return mark->position.block == nullptr ? std::pair<uint32_t, size_t>{0, 0}
                                           : std::pair<uint32_t, size_t>{mark->position.block->place, mark->position.offset};
  }
  void ReleaseFrameStorage(FrameMark* mark);
  // Takes a released side pool's blocks off the side stack.
  void DropStacked(ValuePool& side);
  void ParkOrFree(ValuePool* side);
  void FreeCells(StringCell** list);

  size_t max_bytes_;
  size_t bytes_ = 0;  // counted bytes of all pools' blocks
  ValuePool main_{*this};
  ValuePool frame_{*this};
  ValuePool cells_{*this};
  ValuePool program_{*this};
  std::unique_ptr<ValuePool> buffers_[4];
  ValuePool* current_ = &main_;
  StringCell* free_[kCellClasses] = {};
  FrameMark* top_ = nullptr;
  // Side pools, each reused once its mark is released (note 5).
  std::vector<std::unique_ptr<ValuePool>> sides_;
  std::vector<ValuePool*> spare_sides_;
  size_t parked_bytes_ = 0;  // of the spare side pools' blocks
  SideStack side_stack_;
  ValuePool* stack_owner_ = nullptr;  // whose blocks are at the side stack's top
};

}  // namespace kmorv

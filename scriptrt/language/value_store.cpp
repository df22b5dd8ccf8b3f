// Value pools, string cells and frame marks; see value_store.h.
#include "language/value_store.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "language/errors.h"

namespace kmorv {
namespace {

constexpr size_t kAlign = 8;
constexpr size_t kMaxClassBytes = 119;  // larger cells come from the heap

size_t AlignUp(size_t n) { return (n + kAlign - 1) & ~(kAlign - 1); }

// Size class of a cell holding `bytes` (characters and terminator).
int SizeClass(size_t bytes) {
  if (bytes > kMaxClassBytes) return 0;
  return static_cast<int>((bytes + kAlign - 1) / kAlign);
}

// A block's header and data are one heap allocation.
unsigned char* BlockBytes(PoolBlock* block) { return reinterpret_cast<unsigned char*>(block); }

}  // namespace

ValuePool::~ValuePool() {
  while (first_ != nullptr) {
    PoolBlock* next = first_->next;
    if (!first_->stacked) delete[] BlockBytes(first_);
    first_ = next;
  }
}

void* ValuePool::AllocateInNextBlock(size_t size) {
  if (open_room_ != 0) {
    // A side pool's block at the side stack's top grows by what a block
    // sized to the request would count, the marker where that block's
    // would be: the limit and the forecast see one block per request, and
    // the request costs no heap block of its own.
    const size_t add = AlignUp(size + kAlign);
    if (current_->capacity + add <= open_room_ && add <= store_.BytesLeft()) [[likely]] {
      const size_t start = current_->capacity + kAlign;
      current_->capacity += add;
      held_ += add;
      store_.bytes_ += add;
      store_.side_stack_.Extend(add);
      current_->data[start - 1] = 0xFF;
      offset_ = start + size;
      return current_->data + start;
    }
    open_room_ = 0;
  }
  PoolBlock* next = Following();
  if (next == nullptr || next->capacity < size + kAlign) [[unlikely]] next = LinkNewBlock(size + kAlign);
  next->place = current_ == nullptr ? 0 : current_->place + 1;
  current_ = next;
  const size_t start = kAlign;
  current_->data[start - 1] = 0xFF;
  offset_ = start + size;
  return current_->data + start;
}

// Out of line, so that the step to a block the chain already has stays
// small: every call made from the top level starts its frame through it,
// at the chain's first block.
[[gnu::noinline]] PoolBlock* ValuePool::LinkNewBlock(size_t need) {
  const size_t capacity = NewBlockCapacity(need, held_, sized_to_fit_);
  PoolBlock* block = nullptr;
  if (sized_to_fit_ && held_ + capacity <= kPoolBlockBytes) block = store_.StackedBlock(*this, capacity);
  if (block == nullptr) block = store_.NewBlock(capacity);
  held_ += CountedBytes(block->capacity);
  // Making it may have freed the frame pool's blocks past its position,
  // `next` among them when this is the frame pool.
  block->next = Following();
  if (current_ == nullptr) {
    first_ = block;
  } else {
    current_->next = block;
  }
  // A side pool's last block grows in place while it is the stack's top,
  // within its chunk and one pool block.
  if (block->stacked && block->next == nullptr) {
    open_room_ = block->capacity + std::min(store_.side_stack_.Room(), kPoolBlockBytes - held_);
  }
  return block;
}

char* ValuePool::CopyText(const char* text) {
  const size_t n = std::strlen(text);
  char* copy = static_cast<char*>(Allocate(n + 1));
  std::memcpy(copy, text, n + 1);
  return copy;
}

void ValuePool::Reset() {
  store_.FreeCells(&cells_);
  open_room_ = 0;
  current_ = nullptr;
  offset_ = 0;
}

size_t ValuePool::BytesPastPosition() const {
  size_t bytes = 0;
  for (const PoolBlock* block = Following(); block != nullptr; block = block->next) {
    bytes += CountedBytes(block->capacity);
  }
  return bytes;
}

void ValuePool::FreeBlocksPastPosition() {
  PoolBlock* block = Following();
  if (current_ == nullptr) {
    first_ = nullptr;
  } else {
    current_->next = nullptr;
  }
  while (block != nullptr) {
    PoolBlock* next = block->next;
    held_ -= CountedBytes(block->capacity);
    store_.FreeBlock(block);
    block = next;
  }
}

PoolForecast::PoolForecast(const ValuePool& pool)
    : pool_(pool),
      following_(pool.Following()),
      capacity_(pool.current_ == nullptr ? 0 : pool.current_->capacity),
      offset_(pool.offset_),
      held_(pool.held_),
      bytes_left_(pool.store_.BytesLeft()) {}

bool PoolForecast::Reclaim() {
  if (reclaimed_) return false;
  reclaimed_ = true;
  const ValuePool& frame = pool_.store_.frame_;
  if (&pool_ != &frame) {
    bytes_left_ += frame.BytesPastPosition();
    return true;
  }
  // The frame pool frees its own blocks ahead of where the requests are.
  for (; following_ != nullptr; following_ = following_->next) {
    bytes_left_ += CountedBytes(following_->capacity);
  }
  return true;
}

bool PoolForecast::FitsHere(size_t size) const {
  return capacity_ != 0 && ValuePool::DataStart(offset_) + size <= capacity_;
}

// As ValuePool::BlockFor: the chain's next block when it is large enough,
// else a new one put in front of it.
bool PoolForecast::NextBlock(size_t need) {
  if (following_ != nullptr && following_->capacity >= need) {
    capacity_ = following_->capacity;
    following_ = following_->next;
    return true;
  }
  const size_t capacity = ValuePool::NewBlockCapacity(need, held_, pool_.sized_to_fit_);
  const size_t counted = CountedBytes(capacity);
  if (counted > bytes_left_ && !(Reclaim() && counted <= bytes_left_)) return false;
  bytes_left_ -= counted;
  held_ += counted;
  capacity_ = capacity;
  return true;
}

bool PoolForecast::Take(size_t size) {
  if (FitsHere(size)) {
    offset_ = ValuePool::DataStart(offset_) + size;
    return true;
  }
  if (!NextBlock(size + kAlign)) return false;
  offset_ = kAlign + size;
  return true;
}

bool PoolForecast::TakeMany(size_t count, size_t size) {
  const size_t stride = ValuePool::Cost(size);
  while (count > 0) {
    if (FitsHere(size)) {
      // From an aligned start, each request moves the next start by the
      // same stride.
      const size_t start = ValuePool::DataStart(offset_);
      const size_t n = std::min(count, (capacity_ - size - start) / stride + 1);
      offset_ = start + (n - 1) * stride + size;
      count -= n;
      continue;
    }
    const size_t sized = AlignUp(size + kAlign);
    if (following_ == nullptr && pool_.sized_to_fit_ && held_ + sized <= kPoolBlockBytes) {
      // Blocks sized to each request lie ahead, until they would pass one
      // pool block: count them at once.
      const size_t n = std::min(count, (kPoolBlockBytes - held_) / sized);
      const size_t bytes = n * sized;
      if (bytes > bytes_left_ && !(Reclaim() && bytes <= bytes_left_)) return false;
      bytes_left_ -= bytes;
      held_ += bytes;
      capacity_ = sized;
      offset_ = kAlign + size;
      count -= n;
      continue;
    }
    if (following_ == nullptr &&
        ValuePool::NewBlockCapacity(size + kAlign, held_, pool_.sized_to_fit_) == kPoolBlockBytes) {
      // Only new whole blocks lie ahead: count them at once.
      const size_t per_block = (kPoolBlockBytes - kAlign - size) / stride + 1;
      const size_t bytes = (count + per_block - 1) / per_block * kPoolBlockBytes;
      if (bytes > bytes_left_ && !(Reclaim() && bytes <= bytes_left_)) return false;
      const size_t blocks = bytes / kPoolBlockBytes;
      bytes_left_ -= bytes;
      held_ += bytes;
      capacity_ = kPoolBlockBytes;
      offset_ = kAlign + (count - (blocks - 1) * per_block - 1) * stride + size;
      return true;
    }
    if (!Take(size)) return false;
    --count;
  }
  return true;
}

ValueStore::ValueStore(size_t max_blocks) : max_bytes_(max_blocks * kPoolBlockBytes) {
  for (auto& pool : buffers_) pool = std::make_unique<ValuePool>(*this);
}

ValueStore::~ValueStore() {
  // Heap cells (class 0) are owned one by one; blocks go with their pools.
  ReleaseAllFrames();
  for (ValuePool* pool : {&main_, &program_, &cells_}) FreeCells(pool->cell_list());
  for (auto& pool : buffers_) FreeCells(pool->cell_list());
}

void ValueStore::MakeRoomFor(size_t counted) {
  // What returned calls held goes back before the run counts as out of
  // memory.
  if (counted > BytesLeft()) frame_.FreeBlocksPastPosition();
  if (counted > BytesLeft()) ThrowFatal("No more memory left");
}

PoolBlock* ValueStore::NewBlock(size_t capacity) {
  const size_t counted = CountedBytes(capacity);
  MakeRoomFor(counted);
  auto* bytes = new (std::nothrow) unsigned char[AlignUp(sizeof(PoolBlock)) + capacity];
  if (bytes == nullptr) ThrowFatal("No more memory left");
  auto* block = new (bytes) PoolBlock();
  block->capacity = capacity;
  block->data = bytes + AlignUp(sizeof(PoolBlock));
  bytes_ += counted;
  return block;
}

PoolBlock* ValueStore::StackedBlock(ValuePool& pool, size_t capacity) {
  if (stack_owner_ != nullptr && stack_owner_ != &pool && stack_owner_->mark_order_ >= pool.mark_order_) return nullptr;
  MakeRoomFor(capacity);
  const SideStack::Position before = side_stack_.top();
  unsigned char* bytes = side_stack_.Push(AlignUp(sizeof(PoolBlock)) + capacity);
  if (bytes == nullptr) ThrowFatal("No more memory left");
  if (stack_owner_ != &pool && stack_owner_ != nullptr) stack_owner_->open_room_ = 0;  // no longer the top
  if (!pool.on_stack_) {
    pool.on_stack_ = true;
    pool.stack_start_ = before;
    pool.stack_below_ = stack_owner_;
    stack_owner_ = &pool;
  }
  auto* block = new (bytes) PoolBlock();
  block->capacity = capacity;
  block->data = bytes + AlignUp(sizeof(PoolBlock));
  block->stacked = true;
  bytes_ += capacity;
  return block;
}

void ValueStore::FreeBlock(PoolBlock* block) {
  bytes_ -= CountedBytes(block->capacity);
  if (!block->stacked) delete[] BlockBytes(block);
}

char* ValueStore::AllocateCell(size_t length, ValueNode* owner, StringCell** list) {
  const int size_class = SizeClass(length + 1);
  StringCell* cell = nullptr;
  size_t capacity = 0;
  if (size_class == 0) {
    void* raw = ::operator new(sizeof(StringCell) + length + 1, std::nothrow);
    if (raw == nullptr) ThrowFatal("No more memory left");
    cell = new (raw) StringCell();
    capacity = length;
  } else {
    capacity = static_cast<size_t>(size_class) * kAlign - 1;
    if (free_[size_class] != nullptr) {
      cell = free_[size_class];
      free_[size_class] = cell->next;
      *cell = StringCell();
    } else {
      cell = new (cells_.Allocate(sizeof(StringCell) + capacity + 1)) StringCell();
    }
  }
  cell->size_class = static_cast<uint8_t>(size_class);
  cell->capacity = static_cast<uint32_t>(capacity);
  cell->owner = owner;
  cell->list = list;
  cell->next = *list;
  if (*list != nullptr) (*list)->prev = cell;
  *list = cell;
  owner->cell = cell;
  cell->chars()[0] = '\0';
  return cell->chars();
}

void ValueStore::Unlist(StringCell* cell) {
  if (cell->prev != nullptr) {
    cell->prev->next = cell->next;
  } else {
    *cell->list = cell->next;
  }
  if (cell->next != nullptr) cell->next->prev = cell->prev;
}

void ValueStore::FreeCell(StringCell* cell) {
  Unlist(cell);
  if (cell->size_class == 0) {
    cell->~StringCell();
    ::operator delete(cell);
    return;
  }
  cell->prev = nullptr;
  cell->owner = nullptr;
  cell->list = nullptr;
  cell->next = free_[cell->size_class];
  free_[cell->size_class] = cell;
}

size_t ValueStore::FreeCellsInClass(int size_class) const {
  size_t n = 0;
  for (const StringCell* c = free_[size_class]; c != nullptr; c = c->next) ++n;
  return n;
}

// Frees every cell of `list`, whose owners are going; the owners' nodes are
// not touched (their storage is being rewound).
void ValueStore::FreeCells(StringCell** list) {
  while (*list != nullptr) FreeCell(*list);
}

ValuePool& ValueStore::SidePool(FrameMark* mark) {
  if (mark->side == nullptr) {
    if (spare_sides_.empty()) {
      sides_.push_back(std::make_unique<ValuePool>(*this, ValuePool::Blocks::kSizedToFit));
      mark->side = sides_.back().get();
    } else {
      ValuePool* side = spare_sides_.back();
      spare_sides_.pop_back();
      if (side->parked_) {
        side->parked_ = false;
        parked_bytes_ -= side->held_;
        bytes_ += side->held_;
        if (bytes_ > max_bytes_) side->FreeBlocksPastPosition();
      }
      mark->side = side;
    }
    mark->side->mark_order_ = StandingOrder(mark);
  }
  return *mark->side;
}

void ValueStore::ReleaseFrameStorage(FrameMark* mark) {
  FreeCells(&mark->cells);
  if (mark->side != nullptr) {
    mark->side->Reset();
    DropStacked(*mark->side);
    ParkOrFree(mark->side);
    spare_sides_.push_back(mark->side);
    mark->side = nullptr;
  }
}

// The side pool being released is the deepest one standing, so its blocks
// are the top of the side stack (note 6).
void ValueStore::DropStacked(ValuePool& side) {
  for (PoolBlock** link = &side.first_; *link != nullptr;) {
    PoolBlock* block = *link;
    if (!block->stacked) {
      link = &block->next;
      continue;
    }
    *link = block->next;
    side.held_ -= block->capacity;
    bytes_ -= block->capacity;
  }
  if (side.on_stack_) {
    side_stack_.PopTo(side.stack_start_);
    stack_owner_ = side.stack_below_;
    side.on_stack_ = false;
  }
}

// `side`, reset, keeps its blocks when they and those kept before stay
// within one pool block, and gives them back to the heap otherwise.
void ValueStore::ParkOrFree(ValuePool* side) {
  if (side->held_ == 0) return;
  if (side->held_ > kPoolBlockBytes - parked_bytes_) {
    side->FreeBlocksPastPosition();
    return;
  }
  side->parked_ = true;
  parked_bytes_ += side->held_;
  bytes_ -= side->held_;
}

void ValueStore::ReleaseAllFrames() {
  for (FrameMark* mark = top_; mark != nullptr; mark = mark->below) ReleaseFrameStorage(mark);
  top_ = nullptr;
  frame_.Reset();
}


}  // namespace kmorv

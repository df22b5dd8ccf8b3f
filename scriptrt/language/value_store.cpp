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

}  // namespace

void* ValuePool::AllocateInNextBlock(size_t size) {
  current_ = BlockFor(size + kAlign);
  const size_t start = kAlign;
  current_->data[start - 1] = 0xFF;
  offset_ = start + size;
  return current_->data + start;
}

// The next block of the chain that can take `need` bytes; a new one is linked
// in when the chain ends or the next block is too small for an oversized
// request.
PoolBlock* ValuePool::BlockFor(size_t need) {
  PoolBlock* next = current_ == nullptr ? first_ : current_->next;
  if (next != nullptr && next->capacity >= need) return next;
  PoolBlock* block = store_.NewBlock(need > kPoolBlockBytes ? need : kPoolBlockBytes);
  block->next = next;
  if (current_ == nullptr) {
    first_ = block;
  } else {
    current_->next = block;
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
  current_ = nullptr;
  offset_ = 0;
}

PoolForecast::PoolForecast(const ValuePool& pool)
    : following_(pool.current_ == nullptr ? pool.first_ : pool.current_->next),
      capacity_(pool.current_ == nullptr ? 0 : pool.current_->capacity),
      offset_(pool.offset_),
      blocks_left_(pool.store_.BlocksLeft()) {}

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
  const size_t capacity = need > kPoolBlockBytes ? need : kPoolBlockBytes;
  const size_t counted = (capacity + kPoolBlockBytes - 1) / kPoolBlockBytes;
  if (counted > blocks_left_) return false;
  blocks_left_ -= counted;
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
    if (following_ == nullptr && size + kAlign <= kPoolBlockBytes) {
      // Only new blocks lie ahead: count them at once.
      const size_t per_block = (kPoolBlockBytes - kAlign - size) / stride + 1;
      const size_t blocks = (count + per_block - 1) / per_block;
      if (blocks > blocks_left_) return false;
      blocks_left_ -= blocks;
      capacity_ = kPoolBlockBytes;
      offset_ = kAlign + (count - (blocks - 1) * per_block - 1) * stride + size;
      return true;
    }
    if (!Take(size)) return false;
    --count;
  }
  return true;
}

ValueStore::ValueStore(size_t max_blocks) : max_blocks_(max_blocks) {
  for (auto& pool : buffers_) pool = std::make_unique<ValuePool>(*this);
}

ValueStore::~ValueStore() {
  // Heap cells (class 0) are owned one by one; pool blocks go with heap_.
  ReleaseAllFrames();
  for (ValuePool* pool : {&main_, &program_, &cells_}) FreeCells(pool->cell_list());
  for (auto& pool : buffers_) FreeCells(pool->cell_list());
}

PoolBlock* ValueStore::NewBlock(size_t capacity) {
  const size_t counted = (capacity + kPoolBlockBytes - 1) / kPoolBlockBytes;
  if (blocks_ + counted > max_blocks_) ThrowFatal("No more memory left");
  auto bytes = std::unique_ptr<unsigned char[]>(
      new (std::nothrow) unsigned char[AlignUp(sizeof(PoolBlock)) + capacity]);
  if (!bytes) ThrowFatal("No more memory left");
  auto* block = new (bytes.get()) PoolBlock();
  block->capacity = capacity;
  block->data = bytes.get() + AlignUp(sizeof(PoolBlock));
  heap_.push_back(std::move(bytes));
  blocks_ += counted;
  return block;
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
      sides_.push_back(std::make_unique<ValuePool>(*this));
      mark->side = sides_.back().get();
    } else {
      mark->side = spare_sides_.back();
      spare_sides_.pop_back();
    }
  }
  return *mark->side;
}

void ValueStore::ReleaseFrameStorage(FrameMark* mark) {
  FreeCells(&mark->cells);
  if (mark->side != nullptr) {
    mark->side->Reset();
    spare_sides_.push_back(mark->side);
    mark->side = nullptr;
  }
}

void ValueStore::ReleaseAllFrames() {
  for (FrameMark* mark = top_; mark != nullptr; mark = mark->below) ReleaseFrameStorage(mark);
  top_ = nullptr;
  frame_.Reset();
}


}  // namespace kmorv

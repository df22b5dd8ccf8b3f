// Value pools, string cells and frame marks; see value_store.h.
#include "value_store.h"

#include <cstring>
#include <new>

#include "errors.h"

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

bool ValuePool::Holds(const void* p, PoolPosition from) const {
  const auto* byte = static_cast<const unsigned char*>(p);
  for (PoolBlock* b = from.block; b != nullptr; b = b->next) {
    if (byte >= b->data && byte < b->data + b->capacity) {
      return b != from.block || byte >= b->data + from.offset;
    }
  }
  return false;
}

size_t ValuePool::BytesAvailable() const {
  size_t n = current_ == nullptr ? 0 : current_->capacity - offset_;
  for (PoolBlock* b = current_ == nullptr ? first_ : current_->next; b != nullptr; b = b->next) n += b->capacity;
  return n + store_.BlocksLeft() * kPoolBlockBytes;
}

void ValuePool::RewindAndFree(PoolPosition mark) {
  if (mark.block == nullptr) {
    // A mark taken before the first allocation stands for the chain's start.
    mark = {first_, 0};
    if (first_ == nullptr) return;
  }
  for (PoolBlock* b = mark.block; b != nullptr; b = b->next) {
    for (StringCell* cell = b->cells; cell != nullptr;) {
      StringCell* next = cell->next;
      if (Holds(cell->owner, mark)) store_.FreeCell(cell);
      cell = next;
    }
  }
  // Position 0 of a block means nothing allocated in it yet; the next request
  // then starts there instead of moving on.
  current_ = mark.offset == 0 && mark.block == first_ ? nullptr : mark.block;
  offset_ = mark.offset;
  if (current_ == nullptr) offset_ = 0;
}

ValueStore::ValueStore(size_t max_blocks) : max_blocks_(max_blocks) {
  for (auto& pool : buffers_) pool = std::make_unique<ValuePool>(*this);
}

ValueStore::~ValueStore() {
  // Heap cells (class 0) are owned one by one; pool blocks go with heap_.
  auto drop = [](StringCell* cell) {
    if (cell->size_class == 0) ::operator delete(cell);
  };
  for (auto& block_bytes : heap_) {
    auto* block = reinterpret_cast<PoolBlock*>(block_bytes.get());
    for (StringCell* cell = block->cells; cell != nullptr;) {
      StringCell* next = cell->next;
      drop(cell);
      cell = next;
    }
  }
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

char* ValueStore::AllocateCell(size_t length, ValueNode* owner, PoolBlock* home) {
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
  cell->block = home;
  if (home != nullptr) {
    cell->next = home->cells;
    if (home->cells != nullptr) home->cells->prev = cell;
    home->cells = cell;
  }
  owner->cell = cell;
  cell->chars()[0] = '\0';
  return cell->chars();
}

void ValueStore::Unlist(StringCell* cell) {
  if (cell->block == nullptr) return;
  if (cell->prev != nullptr) {
    cell->prev->next = cell->next;
  } else {
    cell->block->cells = cell->next;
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
  cell->block = nullptr;
  cell->next = free_[cell->size_class];
  free_[cell->size_class] = cell;
}

size_t ValueStore::FreeCellsInClass(int size_class) const {
  size_t n = 0;
  for (const StringCell* c = free_[size_class]; c != nullptr; c = c->next) ++n;
  return n;
}


}  // namespace kmorv

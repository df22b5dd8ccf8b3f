#include "large_buffer.h"

#include <sys/mman.h>

#include <cstring>
#include <new>
#include <utility>

namespace kplatform {

LargeBuffer::LargeBuffer(LargeBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

LargeBuffer& LargeBuffer::operator=(LargeBuffer&& other) noexcept {
  if (this != &other) {
    Release();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
  }
  return *this;
}

LargeBuffer::~LargeBuffer() { Release(); }

void LargeBuffer::Release() {
  if (data_ != nullptr) ::munmap(data_, capacity_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

void LargeBuffer::Resize(size_t size) {
  if (size <= capacity_) {
    // Anonymous pages start as zero; bytes given up earlier may not be.
    if (size > size_) std::memset(data_ + size_, 0, size - size_);
    size_ = size;
    return;
  }
  void* fresh = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (fresh == MAP_FAILED) throw std::bad_alloc();
  // Advice only: where huge pages are off the buffer works as well, slower.
  (void)::madvise(fresh, size, MADV_HUGEPAGE);
  if (size_ > 0) std::memcpy(fresh, data_, size_);
  Release();
  data_ = static_cast<char*>(fresh);
  size_ = size;
  capacity_ = size;
}

}  // namespace kplatform

// Memory for whole files of tens of MB (registry hives). It is asked for
// huge pages: first touching fifteen thousand small pages costs more than
// reading the file, tenths of a second on a virtual machine.
#pragma once

#include <cstddef>
#include <string_view>

namespace kplatform {

class LargeBuffer {
 public:
  LargeBuffer() = default;
  LargeBuffer(LargeBuffer&& other) noexcept;
  LargeBuffer& operator=(LargeBuffer&& other) noexcept;
  LargeBuffer(const LargeBuffer&) = delete;
  LargeBuffer& operator=(const LargeBuffer&) = delete;
  ~LargeBuffer();

  // Makes the buffer `size` bytes long, keeping what it held up to there;
  // new bytes are zero. Throws std::bad_alloc.
  void Resize(size_t size);

  char* data() { return data_; }
  const char* data() const { return data_; }
  size_t size() const { return size_; }
  std::string_view view() const { return {data_, size_}; }

 private:
  void Release();

  char* data_ = nullptr;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

}  // namespace kplatform

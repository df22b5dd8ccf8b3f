// File steps of the TCH test-mode store: opening under the share-mode
// locks, reading a small file whole through its descriptor, and replacing a
// list through its ".new" file. Internal to the store.
#pragma once

#include <string>
#include <string_view>

namespace kestrova {

// A descriptor that is closed (and its lock released) with the object.
class TchFile {
 public:
  TchFile() = default;
  explicit TchFile(int fd) : fd_(fd) {}
  ~TchFile();
  TchFile(TchFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  TchFile& operator=(TchFile&& other) noexcept;
  TchFile(const TchFile&) = delete;
  TchFile& operator=(const TchFile&) = delete;

  int fd() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  // Closes now; false when close reported an error.
  bool Close();

 private:
  int fd_ = -1;
};

// Opens for reading under a shared lock ("reader denies writers"). Not open
// on failure, errno set (EAGAIN when the lock was not granted).
TchFile OpenForRead(const std::string& path);
// Opens an existing file for update under an exclusive lock ("update denies
// all"). ENOENT when it does not exist.
TchFile OpenForUpdate(const std::string& path);
// Creates or opens `path` under an exclusive lock, then empties it (after
// the lock, so another writer's file is never cut).
TchFile CreateForWrite(const std::string& path);

// Reads at most `max_bytes` from the start of the file.
bool ReadUpTo(const TchFile& file, size_t max_bytes, std::string* out);
// Writes every byte; false on a short write.
bool WriteAllBytes(const TchFile& file, std::string_view data);

// How a replacement through the next file ended.
enum class ReplaceStep { kDone, kCreateFailed, kWriteFailed, kRenameFailed };

// Writes `data` to `next_path` (created under its lock), syncs and closes
// it, then renames it over `list_path`, which is never removed first. A
// failed write removes the next file; a failed rename leaves it holding the
// new lines.
ReplaceStep ReplaceThroughNext(const std::string& list_path, const std::string& next_path,
                               std::string_view data);

void SetTchReplaceFaultCountdownForIo(int n);

}  // namespace kestrova

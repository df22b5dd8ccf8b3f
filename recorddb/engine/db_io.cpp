#include "engine/db_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace krecdb {
namespace {
int g_writes_until_failure = 0;
int g_writes_until_kill = 0;
}  // namespace

void FailNthWriteForTesting(int n) { g_writes_until_failure = n; }
void KillBeforeNthWriteForTesting(int n) { g_writes_until_kill = n; }

bool ReadAt(int fd, uint64_t offset, size_t count, std::string* bytes) {
  bytes->assign(count, '\0');
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, bytes->data() + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes->clear();
      return false;
    }
    if (n == 0) break;
    done += size_t(n);
  }
  bytes->resize(done);
  return true;
}

bool WriteAt(int fd, uint64_t offset, std::string_view bytes, bool sync) {
  if (g_writes_until_kill > 0 && --g_writes_until_kill == 0) ::raise(SIGKILL);
  if (g_writes_until_failure > 0 && --g_writes_until_failure == 0) {
    errno = EIO;
    return false;
  }
  return WriteTextAt(fd, offset, bytes, sync);
}

bool WriteTextAt(int fd, uint64_t offset, std::string_view bytes, bool sync) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    done += size_t(n);
  }
  if (sync && ::fsync(fd) != 0) return false;
  return true;
}

int64_t FileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

bool ReadWordAt(int fd, uint64_t offset, ByteOrder order, uint32_t* value) {
  std::string bytes;
  if (!ReadAt(fd, offset, 4, &bytes) || bytes.size() != 4) return false;
  *value = GetWord(reinterpret_cast<const unsigned char*>(bytes.data()), order);
  return true;
}

bool WriteWordAt(int fd, uint64_t offset, ByteOrder order, uint32_t value, bool sync) {
  unsigned char b[4];
  PutWord(value, order, b);
  return WriteAt(fd, offset, std::string_view(reinterpret_cast<char*>(b), 4), sync);
}

bool WriteTextIfShort(int fd, std::string_view text, bool sync) {
  const int64_t size = FileSize(fd);
  if (size < 0) return false;
  if (uint64_t(size) >= kSharedTextMinBytes) return true;
  return WriteTextAt(fd, 0, text, sync);
}

}  // namespace krecdb

/*
 * Positioned file I/O on raw descriptors: reads and writes loop over short transfers, retry on
 * EINTR, and report failure as false rather than throwing. WriteAt is the one path for
 * database-file writes: it bumps a process-wide write counter, runs the test countdowns (kill,
 * stop, fail), and then hands off to WriteTextAt, which traces and writes. Shared text files call
 * WriteTextAt directly, so they are neither counted nor subject to the seams. Tracing records
 * events only while a vector is set, and names each file by resolving its descriptor through
 * /proc/self/fd.
 */
#include "engine/db_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace krecdb {
namespace {
// Countdowns for the test seams, where 0 means off; each WriteAt decrements any positive one and
// acts when it reaches 0, so n = 1 hits the very next write.
int g_writes_until_failure = 0;
int g_writes_until_kill = 0;
int g_writes_until_stop = 0;
bool g_skip_syncs = false;
std::vector<IoEvent>* g_trace = nullptr;
// Incremented before the seams run, so a write that a seam then fails or kills still counts, and
// kept index blocks treat it as a write they did not see.
uint64_t g_database_writes = 0;

std::string BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Runs before the pwrite, so the size it records is the file's size before the write; a failed
// readlink leaves the file name empty.
void Trace(char kind, int fd, uint64_t offset, std::string_view bytes = {}) {
  if (g_trace == nullptr) return;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  const int64_t size = FileSize(fd);
  g_trace->push_back({kind, BaseName(std::string(target, n > 0 ? size_t(n) : 0)), offset,
                      size < 0 ? 0 : uint64_t(size), std::string(bytes)});
}

}  // namespace

void FailNthWriteForTesting(int n) { g_writes_until_failure = n; }
void KillBeforeNthWriteForTesting(int n) { g_writes_until_kill = n; }
void StopBeforeNthWriteForTesting(int n) { g_writes_until_stop = n; }
void SkipSyncsForTesting(bool on) { g_skip_syncs = on; }
void TraceIoForTesting(std::vector<IoEvent>* events) { g_trace = events; }

bool ReadAt(int fd, uint64_t offset, size_t count, std::string* bytes) {
  bytes->assign(count, '\0');
  size_t done = 0;
  while (done < count) {
    // A short pread only advances `done`, so the next pass asks for the rest from the new offset.
    const ssize_t n = ::pread(fd, bytes->data() + done, count - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes->clear();
      return false;
    }
    // End of file: the result shrinks to what was read and the call still succeeds.
    if (n == 0) break;
    done += size_t(n);
  }
  bytes->resize(done);
  return true;
}

uint64_t DatabaseWritesSoFar() { return g_database_writes; }

bool WriteAt(int fd, uint64_t offset, std::string_view bytes, bool sync) {
  ++g_database_writes;
  if (g_writes_until_kill > 0 && --g_writes_until_kill == 0) ::raise(SIGKILL);
  if (g_writes_until_stop > 0 && --g_writes_until_stop == 0) ::raise(SIGSTOP);
  if (g_writes_until_failure > 0 && --g_writes_until_failure == 0) {
    errno = EIO;
    return false;
  }
  return WriteTextAt(fd, offset, bytes, sync);
}

bool WriteTextAt(int fd, uint64_t offset, std::string_view bytes, bool sync) {
  Trace('w', fd, offset, bytes);
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A pwrite that makes no progress is taken as failure, which keeps the loop from spinning
    // forever.
    if (n == 0) return false;
    done += size_t(n);
  }
  return !sync || SyncFile(fd);
}

// fdatasync: the data and what reading it back needs (an appended file's
// size), without a journal commit for a time stamp alone.
bool SyncFile(int fd) {
  Trace('s', fd, 0);
  return g_skip_syncs || ::fdatasync(fd) == 0;
}

bool RemoveFile(const std::string& path) {
  if (g_trace != nullptr) g_trace->push_back({'u', BaseName(path), 0, 0, {}});
  return ::unlink(path.c_str()) == 0;
}

int64_t FileSize(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return -1;
  return int64_t(st.st_size);
}

bool ReadWordAt(int fd, uint64_t offset, ByteOrder order, uint32_t* value) {
  std::string bytes;
  // A word cut off by the end of the file reads short and gives false.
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
  // A file that already has at least kSharedTextMinBytes is left alone and counts as success; a
  // shorter one is overwritten from offset 0 but not truncated.
  if (uint64_t(size) >= kSharedTextMinBytes) return true;
  return WriteTextAt(fd, 0, text, sync);
}

}  // namespace krecdb

// Whole-file text reading and the atomic replace of store files.

#include "kplatform/textfile.h"

#include "whole_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <random>

namespace kplatform {
namespace {

constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

std::atomic<int> g_fault_countdown{0};
std::atomic<AtomicWriteFault> g_fault_kind{AtomicWriteFault::kFail};

// One step of AtomicWriteFile: true when the fault seam says this step fails.
bool InjectedFault() {
  int n = g_fault_countdown.load();
  while (n > 0) {
    if (g_fault_countdown.compare_exchange_weak(n, n - 1)) {
      if (n == 1 && g_fault_kind.load() == AtomicWriteFault::kKill) ::kill(::getpid(), SIGKILL);
      return n == 1;
    }
  }
  return false;
}

int CloseFd(int fd) {
  // Linux releases the descriptor even when close reports EINTR: never retry.
  return ::close(fd) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::string_view data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    done += static_cast<size_t>(n);
  }
  return 0;
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string TempNameFor(const std::string& path) {
  static thread_local std::mt19937_64 rng{std::random_device{}() ^ static_cast<uint64_t>(::getpid())
                                                                       << 32};
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(rng()));
  return dir + AtomicWriteTempNamePrefix(base) + suffix;
}

// Creates the temporary file; a name collision (another writer) tries again.
int CreateTemp(const std::string& path, mode_t mode, std::string* tmp, int* fd) {
  if (InjectedFault()) return EIO;
  for (int attempt = 0; attempt < 16; ++attempt) {
    *tmp = TempNameFor(path);
    *fd = ::open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (*fd >= 0) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

int SyncDirectory(const std::string& dir) {
  if (InjectedFault()) return EIO;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int rc = ::fsync(fd) == 0 ? 0 : errno;
  // Some file systems cannot sync a directory; the rename is then as durable
  // as they make it, which is all we can ask.
  if (rc == EINVAL || rc == EROFS) rc = 0;
  int close_rc = CloseFd(fd);
  return rc != 0 ? rc : close_rc;
}

// Writes and syncs the open temporary file; closes it in every case.
int FillTemp(int fd, const std::string& path, std::string_view data) {
  int rc = 0;
  struct stat old_st;
  if (::stat(path.c_str(), &old_st) == 0 && ::fchmod(fd, old_st.st_mode & 07777) != 0) {
    rc = errno;
  }
  if (rc == 0) rc = InjectedFault() ? EIO : WriteAll(fd, data);
  if (rc == 0) rc = InjectedFault() ? EIO : (::fsync(fd) == 0 ? 0 : errno);
  int close_rc = CloseFd(fd);
  if (rc == 0) rc = InjectedFault() ? EIO : close_rc;
  return rc;
}

// The size of the open file; refuses anything but a regular file.
int RegularFileSize(int fd, size_t* size) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return ENODEV;
  *size = static_cast<size_t>(st.st_size);
  return 0;
}

// Reads to the end of the file into `resize`'s memory, expecting `size`
// bytes; EFBIG when the file grows past `max_bytes` while it is read.
int ReadToEnd(int fd, size_t size, size_t max_bytes, const detail::ResizeBuffer& resize) {
  // One byte more than expected sees the end of the file without growing.
  size_t capacity = size + 1;
  char* data = resize(capacity);
  size_t used = 0;
  for (;;) {
    if (used == capacity) {
      if (used > max_bytes) return EFBIG;
      capacity = std::min(used * 2, max_bytes + 1);
      data = resize(capacity);
    }
    ssize_t n = ::read(fd, data + used, capacity - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  if (used > max_bytes) return EFBIG;
  resize(used);
  return 0;
}

}  // namespace

namespace detail {

int ReadWholeFileWith(const std::string& path, size_t max_bytes, const ResizeBuffer& resize) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer
  // for ever. For a regular file the flag changes nothing.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  size_t size = 0;
  int rc = RegularFileSize(fd, &size);
  if (rc == 0 && size > max_bytes) rc = EFBIG;
  try {
    if (rc == 0) rc = ReadToEnd(fd, size, max_bytes, resize);
  } catch (...) {  // no memory for the buffer
    CloseFd(fd);
    throw;
  }
  CloseFd(fd);
  return rc;
}

}  // namespace detail

int ReadWholeFile(const std::string& path, std::string* out, size_t max_bytes) {
  out->clear();
  int rc = detail::ReadWholeFileWith(path, max_bytes, [out](size_t size) {
    out->resize(size);
    return out->data();
  });
  if (rc != 0) out->clear();
  return rc;
}

int ReadFileHead(const std::string& path, std::string* out, size_t count) {
  out->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  size_t size = 0;
  int rc = RegularFileSize(fd, &size);
  if (rc == 0) {
    out->resize(std::min(size, count));
    size_t used = 0;
    while (used < out->size()) {
      ssize_t n = ::read(fd, out->data() + used, out->size() - used);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) rc = errno;
      if (n <= 0) break;
      used += static_cast<size_t>(n);
    }
    out->resize(rc == 0 ? used : 0);
  }
  CloseFd(fd);
  return rc;
}

int ReadTextFile(const std::string& path, std::string* text, size_t max_bytes) {
  int rc = ReadWholeFile(path, text, max_bytes);
  // Windows editors start UTF-8 files with a byte-order mark; no reader of
  // the suite's files expects one in its first line.
  if (rc == 0 && text->starts_with(kUtf8ByteOrderMark)) text->erase(0, kUtf8ByteOrderMark.size());
  return rc;
}

TextLineSplitter::TextLineSplitter(std::string_view text) : rest_(text) {
  if (!rest_.empty() && rest_.back() == '\x1a') rest_.remove_suffix(1);
}

bool TextLineSplitter::Next(TextLine* line) {
  if (rest_.empty()) return false;
  const char* p = rest_.data();
  const size_t n = rest_.size();
  size_t end = 0;
  bool nul = false;
  for (; end < n && p[end] != '\n' && p[end] != '\r'; ++end) nul = nul || p[end] == '\0';
  line->text = rest_.substr(0, end);
  line->number = ++number_;
  line->has_nul = nul;
  size_t next = end;
  if (end < n) next = (p[end] == '\r' && end + 1 < n && p[end + 1] == '\n') ? end + 2 : end + 1;
  rest_.remove_prefix(next);
  return true;
}

std::string JoinTextLines(const std::vector<std::string>& lines, std::string_view eol) {
  std::string out;
  size_t total = 0;
  for (const std::string& line : lines) total += line.size() + eol.size();
  out.reserve(total);
  for (const std::string& line : lines) {
    out += line;
    out += eol;
  }
  return out;
}

int AtomicWriteFile(const std::string& path, std::string_view data, mode_t mode) {
  return AtomicWriteFile(path, data, mode, nullptr);
}

int AtomicWriteFile(const std::string& path, std::string_view data, mode_t mode,
                    const std::function<int(const std::string&)>& before_rename) {
  if (path.empty()) return ENOENT;
  std::string tmp;
  int fd = -1;
  int rc = CreateTemp(path, mode, &tmp, &fd);
  if (rc != 0) return rc;
  rc = FillTemp(fd, path, data);
  if (rc == 0 && before_rename) rc = before_rename(tmp);
  if (rc == 0) rc = InjectedFault() ? EIO : (::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : errno);
  if (rc != 0) {
    ::unlink(tmp.c_str());
    return rc;
  }
  // The new file is in place; a failed directory sync is still reported so
  // the caller knows durability is not proven.
  return SyncDirectory(DirectoryOf(path));
}

int WriteTextLinesAtomic(const std::string& path, const std::vector<std::string>& lines,
                         mode_t mode) {
  return AtomicWriteFile(path, JoinTextLines(lines, "\r\n"), mode);
}

std::string AtomicWriteTempNamePrefix(std::string_view file_name) {
  // A leading dot keeps half-written files out of the suite's listings.
  return "." + std::string(file_name) + ".tmp.";
}

void SetAtomicWriteFaultCountdown(int n, AtomicWriteFault fault) {
  g_fault_kind.store(fault);
  g_fault_countdown.store(n < 0 ? 0 : n);
}

}  // namespace kplatform

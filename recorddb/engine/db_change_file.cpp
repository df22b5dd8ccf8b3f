#include "engine/db_change_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "engine/db_io.h"
#include "engine/db_open.h"
#include "engine/krecdb.h"

namespace krecdb {
namespace {

constexpr std::string_view kMagic = "KRBK";
constexpr size_t kHeaderBytes = 20;

// The descriptor on the file and which file it is.
struct OpenFile {
  std::string path;
  int fd = -1;
  bool writable = false;
  uint64_t device = 0, inode = 0;
  uint64_t id = 0;  // ChangeStamp::file
};
OpenFile g_file;
uint64_t g_next_id = 1;

// The header as last read or written while this process holds the global
// lock (nobody else can change it then).
struct FileHeader {
  bool stamped = false;   // the file exists with its header
  bool whole_file = false;  // a record without the header
  uint64_t count = 0;
  uint64_t length = 0;
};
bool g_locked_known = false;
FileHeader g_locked;

std::string FilePath() { return std::string(DbDirectory(nullptr)) + "/rollback"; }

void CloseFile() {
  if (g_file.fd >= 0) ::close(g_file.fd);
  g_file = OpenFile();
  g_locked_known = false;
}

void PutBig(uint64_t value, std::string* out) {
  for (int i = 7; i >= 0; --i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

uint64_t GetBig(std::string_view in, size_t at) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

std::string HeaderBytes(uint64_t count, uint64_t length) {
  std::string h(kMagic);
  PutBig(count, &h);
  PutBig(length, &h);
  return h;
}

// A first stamp no earlier file of this name is likely to have reached.
uint64_t FirstCount() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return (uint64_t(ts.tv_sec) << 32) ^ uint64_t(ts.tv_nsec) ^ (uint64_t(::getpid()) << 40);
}

// Makes g_file the file the path names now; a writer creates it. False
// when there is none (or it cannot be opened).
bool OpenNamed(bool for_write) {
  const std::string path = FilePath();
  struct stat named {};
  const bool exists = ::stat(path.c_str(), &named) == 0;
  if (exists && g_file.fd >= 0 && g_file.path == path && uint64_t(named.st_dev) == g_file.device &&
      uint64_t(named.st_ino) == g_file.inode && (g_file.writable || !for_write)) {
    return true;
  }
  CloseFile();
  if (!exists && !for_write) return false;
  int fd = OpenRegular(path, for_write ? O_RDWR | O_CREAT : O_RDWR);
  const bool writable = fd >= 0;
  if (fd < 0 && !for_write) fd = OpenRegular(path, O_RDONLY);
  struct stat held {};
  if (fd < 0 || ::fstat(fd, &held) != 0) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  g_file = {path, fd, writable, uint64_t(held.st_dev), uint64_t(held.st_ino), g_next_id++};
  return true;
}

// Reads the header; a writer gives a new or empty file its header.
bool ReadHeader(bool for_write, FileHeader* header) {
  *header = FileHeader();
  if (!OpenNamed(for_write)) return !PathExists(FilePath());
  std::string bytes;
  if (!ReadAt(g_file.fd, 0, kHeaderBytes, &bytes)) return false;
  if (bytes.size() == kHeaderBytes && bytes.compare(0, 4, kMagic) == 0) {
    header->stamped = true;
    header->count = GetBig(bytes, 4);
    header->length = GetBig(bytes, 12);
    return true;
  }
  if (!bytes.empty()) {
    header->whole_file = true;
    return true;
  }
  if (!for_write) return true;  // being made by a writer: no record yet
  header->count = FirstCount();
  if (!WriteTextAt(g_file.fd, 0, HeaderBytes(header->count, 0), false)) return false;
  header->stamped = true;
  return true;
}

// The header under the global lock, read once per tenure.
bool LockedHeader() {
  if (g_locked_known) return true;
  g_locked_known = ReadHeader(true, &g_locked);
  return g_locked_known;
}

}  // namespace

ChangeState ReadChangeState() {
  FileHeader h;
  bool read = false;
  if (EngineState().lockHeld) {
    read = LockedHeader();
    h = g_locked;
  } else {
    read = ReadHeader(false, &h);
  }
  ChangeState state;
  if (!read) {
    state.pending = true;  // unknown: never trusted
    return state;
  }
  state.pending = h.whole_file || h.length > 0;
  state.stamped = h.stamped;
  state.stamp = {g_file.id, h.count};
  return state;
}

bool ReadPendingRecord(std::string* record, bool* whole_file) {
  record->clear();
  *whole_file = false;
  FileHeader h;
  const bool locked = EngineState().lockHeld != 0;
  if (!(locked ? LockedHeader() : ReadHeader(false, &h))) return false;
  if (locked) h = g_locked;
  if (h.whole_file) {
    *whole_file = true;
    const int64_t size = FileSize(g_file.fd);
    return size >= 0 && ReadAt(g_file.fd, 0, size_t(size), record);
  }
  if (!h.stamped || h.length == 0) return true;
  const int64_t size = FileSize(g_file.fd);
  if (size < int64_t(kHeaderBytes)) return false;
  const uint64_t have = uint64_t(size) - kHeaderBytes;
  return ReadAt(g_file.fd, kHeaderBytes, size_t(h.length < have ? h.length : have), record);
}

bool WriteChangeRecord(std::string_view record, bool sync) {
  if (!LockedHeader() || !g_locked.stamped) return false;
  std::string bytes = HeaderBytes(g_locked.count, record.size());
  bytes += record;
  g_locked.length = record.size();  // unknown whether it got there: treat as pending
  return WriteAt(g_file.fd, 0, bytes, sync);
}

bool EndChange(bool keep_record, ChangeStamp* before, ChangeStamp* after) {
  if (!LockedHeader() || !g_locked.stamped) return false;
  const uint64_t length = keep_record ? g_locked.length : 0;
  *before = {g_file.id, g_locked.count};
  *after = {g_file.id, g_locked.count + 1};
  if (!WriteAt(g_file.fd, 0, HeaderBytes(g_locked.count + 1, length), false)) {
    g_locked_known = false;
    return false;
  }
  g_locked.count += 1;
  g_locked.length = length;
  return true;
}

bool RemoveWholeFileRecord() {
  CloseFile();
  return RemoveFile(FilePath());
}

void ForgetLockedStamp() { g_locked_known = false; }

}  // namespace krecdb

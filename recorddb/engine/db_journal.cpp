#include "engine/db_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "engine/db_io.h"
#include "engine/db_open.h"

namespace krecdb {
namespace {

struct Journal {
  int depth = 0;
  int fd = -1;  // the record, open from the first save to the end
  uint64_t size = 0;
  DatabaseSlot* slot = nullptr;
  bool failed = false;
};
Journal g_journal;

std::string RecordPath() { return std::string(DbDirectory(nullptr)) + "/rollback"; }

uint32_t Fnv(std::string_view bytes) {
  uint32_t h = 2166136261u;
  for (unsigned char c : bytes) h = (h ^ c) * 16777619u;
  return h;
}

void PutBig(uint64_t value, int bytes, std::string* out) {
  for (int i = bytes - 1; i >= 0; --i) out->push_back(char((value >> (8 * i)) & 0xFF));
}

uint64_t GetBig(std::string_view in, size_t at, int bytes) {
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(in[at + i]);
  return v;
}

struct Saved {
  char file = 'I';
  std::string name;
  uint64_t offset = 0;
  std::string bytes;
};

// The whole entries of a record, in the order they were saved.
std::vector<Saved> ParseRecord(std::string_view record) {
  std::vector<Saved> saved;
  size_t at = 0;
  while (at + 2 <= record.size()) {
    const size_t start = at;
    Saved s;
    s.file = record[at];
    const size_t n = static_cast<unsigned char>(record[at + 1]);
    at += 2;
    if ((s.file != 'I' && s.file != 'D') || at + n + 12 > record.size()) break;
    s.name.assign(record.substr(at, n));
    at += n;
    s.offset = GetBig(record, at, 8);
    const uint64_t length = GetBig(record, at + 8, 4);
    at += 12;
    if (length > record.size() - at || record.size() - at - length < 4) break;
    s.bytes.assign(record.substr(at, size_t(length)));
    at += size_t(length);
    if (GetBig(record, at, 4) != Fnv(record.substr(start, at - start))) break;
    at += 4;
    if (CheckDatabaseName(s.name.c_str()) != 0) break;
    saved.push_back(std::move(s));
  }
  return saved;
}

// Writes the saved bytes back, newest first, so the oldest save of a range
// (the bytes before the change) is what stays.
bool Apply(const std::vector<Saved>& saved) {
  bool ok = true;
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    const int fd = OpenRegular(DatabasePath(it->name, it->file == 'I' ? ".fdb" : ".fti"), O_RDWR);
    if (fd < 0) {
      ok = false;
      continue;
    }
    if (!WriteAt(fd, it->offset, it->bytes, true)) ok = false;
    ::close(fd);
  }
  return ok;
}

void ReloadHeads(DatabaseSlot* slot) {
  if (slot == nullptr || slot->indexFd < 0) return;
  for (int b = 0; b < kBuckets; ++b) {
    uint32_t w = 0;
    slot->heads[b] = ReadWordAt(slot->indexFd, kHeadsOffset + 4 * uint32_t(b), slot->order, &w)
                         ? w
                         : 0;
  }
}

void EndJournal(bool ok) {
  Journal& j = g_journal;
  if (j.fd >= 0) {
    if (!ok) {
      std::string record;
      if (ReadAt(j.fd, 0, size_t(j.size), &record)) Apply(ParseRecord(record));
      ReloadHeads(j.slot);
    } else if (EngineState().flushAfterWrite && j.slot != nullptr && j.slot->indexFd >= 0) {
      // Writes made without forcing (a rebalance) reach the disk before
      // the record that could undo them goes.
      ::fsync(j.slot->indexFd);
      ::fsync(j.slot->dataFd);
    }
    ::close(j.fd);
    ::unlink(RecordPath().c_str());
  }
  j = Journal();
}

}  // namespace

JournalScope::JournalScope(DatabaseSlot* slot) : slot_(slot) {
  if (g_journal.depth++ == 0) g_journal.slot = slot;
}

JournalScope::~JournalScope() {
  if (!done_) Commit(-1);
}

int JournalScope::Commit(int result) {
  if (done_) return result;
  done_ = true;
  if (result < 0) g_journal.failed = true;  // an inner failure fails the whole change
  if (--g_journal.depth == 0) EndJournal(!g_journal.failed);
  return result;
}

bool JournalSave(const DatabaseSlot& slot, bool index_file,
                 const std::vector<std::pair<uint64_t, uint64_t>>& ranges) {
  Journal& j = g_journal;
  if (j.depth == 0) return true;
  const int fd = index_file ? slot.indexFd : slot.dataFd;
  const int64_t size = FileSize(fd);
  if (size < 0 || slot.name.size() > 255) return false;
  std::string entries;
  for (const auto& [offset, length] : ranges) {
    if (offset >= uint64_t(size) || length == 0) continue;  // appended bytes
    const uint64_t n = std::min<uint64_t>(length, uint64_t(size) - offset);
    std::string old;
    if (!ReadAt(fd, offset, size_t(n), &old) || old.size() != n) return false;
    std::string e;
    e.push_back(index_file ? 'I' : 'D');
    e.push_back(char(slot.name.size()));
    e += slot.name;
    PutBig(offset, 8, &e);
    PutBig(n, 4, &e);
    e += old;
    PutBig(Fnv(e), 4, &e);
    entries += e;
  }
  if (entries.empty()) return true;
  if (j.fd < 0) {
    j.fd = OpenRegular(RecordPath(), O_RDWR | O_CREAT | O_TRUNC);
    if (j.fd < 0) return false;
    j.size = 0;
  }
  if (!WriteAt(j.fd, j.size, entries, EngineState().flushAfterWrite != 0)) return false;
  j.size += entries.size();
  return true;
}

bool RollbackPending() { return PathExists(RecordPath()); }

bool RecoverRollback() {
  if (g_journal.depth != 0) return true;  // our own change in progress
  const std::string path = RecordPath();
  const int fd = OpenRegular(path, O_RDONLY);
  if (fd < 0) return !PathExists(path);
  std::string record;
  const int64_t size = FileSize(fd);
  const bool read = size >= 0 && ReadAt(fd, 0, size_t(size), &record);
  ::close(fd);
  if (!read || !Apply(ParseRecord(record))) return false;
  return ::unlink(path.c_str()) == 0;
}

}  // namespace krecdb

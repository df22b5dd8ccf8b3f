#include "engine/db_journal.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/db_change_file.h"
#include "engine/db_index_cache.h"
#include "engine/db_io.h"
#include "engine/db_open.h"

namespace krecdb {
namespace {

struct PendingWrite {
  DatabaseSlot* slot = nullptr;
  bool index_file = true;
  uint64_t offset = 0;
  std::string bytes;
};

// A file's size when the change first touched it, and its end counting the
// change's appends.
struct FileEnd {
  int fd = -1;
  int64_t size = 0;
  int64_t end = 0;
};

struct Journal {
  int depth = 0;
  DatabaseSlot* slot = nullptr;
  bool failed = false;
  std::string record;  // the entries saved so far
  std::vector<PendingWrite> writes;
  std::vector<FileEnd> ends;
};
Journal g_journal;

bool Flushing() { return EngineState().flushAfterWrite != 0; }

int FileOf(const DatabaseSlot& slot, bool index_file) {
  return index_file ? slot.indexFd : slot.dataFd;
}

FileEnd* EndOf(int fd) {
  for (FileEnd& f : g_journal.ends) {
    if (f.fd == fd) return &f;
  }
  const int64_t size = FileSize(fd);
  if (size < 0) return nullptr;
  g_journal.ends.push_back({fd, size, size});
  return &g_journal.ends.back();
}

// Writes the saved bytes back, newest first, so the oldest save of a range
// (the bytes before the change) is what stays.
bool PutBack(const std::vector<SavedRange>& saved) {
  bool ok = true;
  for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
    if (it->bytes.empty()) continue;  // a record's opening mark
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

// Puts the record's old bytes back after a failed change; false when some
// could not be (the record then stays for the next taker).
bool Undo(Journal& j) {
  const bool done = PutBack(ParseChangeRecord(j.record));
  ReloadHeads(j.slot);
  ForgetIndexBlocks(nullptr);  // they may hold bytes of the undone change
  return done;
}

// Makes the gathered writes of a finished change as the notes in
// db_journal.h say; 0, or the error (1 ".fti", 2 ".fdb") after putting the
// old bytes back.
int Apply(Journal& j) {
  const bool sync = Flushing();
  const uint64_t writes_before = DatabaseWritesSoFar();
  ChangeStamp before, after;
  if (!j.record.empty() && !WriteChangeRecord(j.record, sync)) {
    (void)EndChange(false, &before, &after);  // no overwrite was made
    return kErrWriteFdb;
  }
  int error = 0;
  std::vector<std::pair<int, bool>> written;  // descriptor, index file
  for (const PendingWrite& w : j.writes) {
    const int fd = FileOf(*w.slot, w.index_file);
    if (!WriteAt(fd, w.offset, w.bytes, false)) {
      error = w.index_file ? kErrWriteFdb : kErrWriteFti;
      break;
    }
    if (std::find(written.begin(), written.end(), std::pair{fd, w.index_file}) == written.end()) {
      written.push_back({fd, w.index_file});
    }
  }
  // The data before the index that links it.
  for (const bool index_file : {false, true}) {
    for (const auto& [fd, index] : written) {
      if (error == 0 && sync && index == index_file && !SyncFile(fd)) {
        error = index ? kErrWriteFdb : kErrWriteFti;
      }
    }
  }
  // A record that could not be put back stays for the next taker. The
  // stamp moves on either way: other processes may have read our writes.
  const bool record_done = error == 0 || Undo(j);
  if (!EndChange(!record_done, &before, &after)) {
    if (error == 0 && !j.record.empty()) {
      // The record still says "undo": undo now rather than be undone later,
      // then try once more to mark it done (it now matches the files).
      error = kErrWriteFdb;
      if (Undo(j)) (void)EndChange(false, &before, &after);
    }
    ForgetIndexBlocks(nullptr);
    return error;
  }
  if (error == 0) {
    for (const PendingWrite& w : j.writes) {
      if (w.index_file) PatchIndexBlocks(*w.slot, w.offset, w.bytes);
    }
    AdvanceIndexBlocks(before, writes_before, after);
  }
  return error;
}

int EndJournal(bool ok) {
  Journal& j = g_journal;
  int error = 0;
  if (!ok) {
    if (!j.writes.empty()) ReloadHeads(j.slot);  // heads words were gathered, not written
  } else if (!j.writes.empty()) {
    error = Apply(j);
  }
  j = Journal();
  return error;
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
  if (--g_journal.depth == 0) {
    if (const int error = EndJournal(!g_journal.failed)) return Fail(error, -1);
  }
  return result;
}

bool JournalWrite(DatabaseSlot* slot, bool index_file, uint64_t offset, std::string_view bytes) {
  Journal& j = g_journal;
  const int fd = slot != nullptr ? FileOf(*slot, index_file) : -1;
  if (fd < 0) return false;
  if (j.depth == 0) {
    if (!index_file) return WriteAt(fd, offset, bytes, Flushing());
    // Outside a change: still seen by processes that keep index bytes.
    ForgetIndexBlocks(slot);
    const bool written = WriteAt(fd, offset, bytes, Flushing());
    ChangeStamp before, after;
    if (!EngineState().lockHeld) return written;
    return EndChange(false, &before, &after) && written;
  }
  FileEnd* file = EndOf(fd);
  if (file == nullptr || slot->name.size() > 255) return false;
  if (offset < uint64_t(file->size) && !bytes.empty()) {
    const uint64_t n = std::min<uint64_t>(bytes.size(), uint64_t(file->size) - offset);
    std::string old;
    const bool read = index_file ? ReadIndexBytes(*slot, offset, size_t(n), &old)
                                 : ReadAt(fd, offset, size_t(n), &old);
    if (!read || old.size() != n) return false;
    j.record += EncodeSavedRange({index_file ? 'I' : 'D', slot->name, offset, std::move(old)});
  }
  j.writes.push_back({slot, index_file, offset, std::string(bytes)});
  file->end = std::max<int64_t>(file->end, int64_t(offset + bytes.size()));
  return true;
}

int64_t JournalFileEnd(const DatabaseSlot& slot, bool index_file) {
  const int fd = FileOf(slot, index_file);
  if (fd < 0) return -1;
  if (g_journal.depth == 0) return FileSize(fd);
  const FileEnd* file = EndOf(fd);
  return file != nullptr ? file->end : -1;
}

bool RollbackPending() { return ReadChangeState().pending; }

bool RecoverRollback() {
  if (g_journal.depth != 0) return true;  // our own change in progress
  std::string record;
  if (!ReadPendingRecord(&record)) return false;
  if (!ReadChangeState().pending) return true;
  if (!PutBack(ParseChangeRecord(record))) return false;
  ForgetIndexBlocks(nullptr);
  return SettleChangeFile();
}

}  // namespace krecdb

// The rollback record: what makes a change to existing bytes all-or-nothing
// against a writer killed half-way.
//
// Before a change overwrites bytes of a ".fdb" or ".fti", it saves their old
// contents in the file "rollback" of the database directory (on disk first
// while flushAfterWrite is on); the finished change deletes the record before
// the global lock is let go. A record found by the next taker of the global
// lock therefore belongs to a writer that died: the taker puts the old bytes
// back, newest save first, and deletes it. Appended bytes are never saved:
// nothing reaches them until a link overwrites something.
//
// Record: entries, each
//   1 byte  'I' (".fdb") or 'D' (".fti")
//   1 byte  n, then n bytes of the database name
//   8 bytes offset, 4 bytes length (big-endian), then the old bytes
//   4 bytes checksum (FNV-1a over the entry so far)
// An entry cut short or with a wrong sum was being written when the writer
// died, before its overwrite: it and anything after it are ignored.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/krecdb.h"

namespace krecdb {

// A change in progress; changes nest (a removal rebalances), and only the
// outermost one ends the record. `ok` false at the end puts the old bytes
// back at once (a failed write leaves nothing behind either).
class JournalScope {
 public:
  explicit JournalScope(DatabaseSlot* slot);
  ~JournalScope();  // ends as failed unless Commit was called
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;
  // Ends the change; passes `result` through.
  int Commit(int result);

 private:
  DatabaseSlot* slot_;
  bool done_ = false;
};

// Saves the old bytes of the ranges that are about to be overwritten (bytes
// past the file's end need none). No-op outside a JournalScope. False when the
// record cannot be written: the overwrite must not happen then.
[[nodiscard]] bool JournalSave(const DatabaseSlot& slot, bool index_file,
                               const std::vector<std::pair<uint64_t, uint64_t>>& ranges);
// Puts back what a dead writer's record saved and deletes it. The caller holds
// the global lock. False when a record stays (it could not be applied).
bool RecoverRollback();
// True when a record exists in the directory.
bool RollbackPending();

}  // namespace krecdb

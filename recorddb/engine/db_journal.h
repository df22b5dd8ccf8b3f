// A change to a database's files, made all-or-nothing against a writer
// killed half-way, with one sync per file.
//
// Inside a change (JournalScope), writes to a slot's ".fdb" and ".fti" are
// gathered, not made; reads see the files as they were before the change.
// The outermost scope's Commit then:
//   1. writes the old contents of every range about to be overwritten as
//      the pending record of the file "rollback" of the database directory
//      (db_change_file.h), and syncs it;
//   2. makes the gathered writes in the order they were asked for, so data
//      appended to the ".fti" is in the file before the index words that
//      link it;
//   3. syncs the ".fti" and then the ".fdb";
//   4. marks the record done and moves the change stamp on, in one write
//      (the file stays for the next change), and syncs it: the change is
//      made once that write is on the disk, and the next change's record
//      is written over it.
// Syncs happen only while flushAfterWrite is on: four per change however
// many words it touches. A record found by the next taker of the global
// lock therefore belongs to a writer that died (or a machine that stopped)
// between 1 and 4: the taker puts the old bytes back, newest save first,
// and marks it done. A writer that cannot mark its record done puts the
// old bytes back itself and reports the change failed. Appended bytes are
// never saved: nothing reaches them until a link overwrites something.
// Until 4 the record's old bytes are the files as they were before the
// change, which is what a reader without the lock sees through them
// (db_index_cache.h).
//
// Record: entries, each
//   1 byte  'I' (".fdb") or 'D' (".fti")
//   1 byte  n, then n bytes of the database name
//   8 bytes offset, 4 bytes length (big-endian), then the old bytes
//   4 bytes checksum (FNV-1a over the entry so far)
// An entry cut short or with a wrong sum was being written when the writer
// died, before its overwrite: it and anything after it are ignored. The
// file adds a mark and the change's number before the entries and a
// trailer after them (db_change_file.h); a record not shown whole and its
// own by them is never put back.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/krecdb.h"

namespace krecdb {

// A change in progress; changes nest (a removal rebalances), and only the
// outermost one ends it. A change that fails before its Commit writes nothing.
class JournalScope {
 public:
  explicit JournalScope(DatabaseSlot* slot);
  ~JournalScope();  // ends as failed unless Commit was called
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;
  // Ends the change; passes `result` through, or -1 with error 1 or 2 when
  // the outermost change could not be made (its old bytes are then back).
  int Commit(int result);

 private:
  DatabaseSlot* slot_;
  bool done_ = false;
};

// Writes `bytes` at `offset` of the slot's index (or data) file: gathered
// inside a JournalScope, written at once (synced with flushAfterWrite)
// outside one. False when the old bytes cannot be saved or the write fails.
[[nodiscard]] bool JournalWrite(DatabaseSlot* slot, bool index_file, uint64_t offset,
                                std::string_view bytes);
// The file's end, counting what the change in progress appends; -1 when the
// size cannot be asked.
int64_t JournalFileEnd(const DatabaseSlot& slot, bool index_file);
// Puts back what a dead writer's record saved and marks it done. The caller holds
// the global lock. False when a record stays (it could not be applied).
bool RecoverRollback();
// True when a record waits in the directory.
bool RollbackPending();

}  // namespace krecdb

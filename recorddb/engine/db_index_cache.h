// Index bytes a slot keeps between searches, so a lookup in a large
// database reads the file once per search instead of once per tree level.
//
// The bytes are whole 4 KiB blocks of the ".fdb" as read; a block cut by
// the end of the file is never kept (appends go there). They are trusted
//   1. under the global lock, while the change stamp (db_change_file.h)
//      is the one this process last read or wrote: no one else writes then,
//      and our own changes patch the blocks they touch;
//   2. without the lock, inside an IndexSearchScope whose start found the
//      stamp unchanged and no record pending.
// Any other read goes to the file. A stamp that moved, a pending record, a
// write of this process made outside a change (db_io.h counts them), and
// opening or closing the slot drop the slot's blocks.
//
// A search without the lock races the writes of other processes' changes,
// which rebuild subtrees and unlink entries word by word. Inside an
// IndexSearchScope it reads one state of the files: while a record is
// pending, its old bytes are laid over what is read from the file (the
// state before the change), and Settled() tells whether the change file
// still reads as it did at the start; a search that read across the start
// or the end of a change is made again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/db_change_file.h"
#include "engine/krecdb.h"

namespace krecdb {

// ReadAt on the slot's index file, through the kept blocks when trusted.
[[nodiscard]] bool ReadIndexBytes(const DatabaseSlot& slot, uint64_t offset, size_t count,
                                  std::string* bytes);

// One search without the global lock: reads the change file at its start.
class IndexSearchScope {
 public:
  explicit IndexSearchScope(const DatabaseSlot& slot);
  ~IndexSearchScope();
  IndexSearchScope(const IndexSearchScope&) = delete;
  IndexSearchScope& operator=(const IndexSearchScope&) = delete;

  // True when every read made inside the scope saw one state of the files:
  // the change file reads as it did at the start (always true under the
  // global lock, and for a scope inside another).
  bool Settled() const;
  // False when the change file could not be read at the start: Settled()
  // can then never be true.
  bool Known() const { return outer_ ? start_.known : true; }

 private:
  int index_;
  bool outer_ = false;
  ChangeSnapshot start_;
};

// Drops the blocks of `slot` (nullptr: of every slot).
void ForgetIndexBlocks(const DatabaseSlot* slot);
// Our own write of `bytes` at `offset`, made to the file: kept blocks follow.
void PatchIndexBlocks(const DatabaseSlot& slot, uint64_t offset, std::string_view bytes);
// Our own change, which began after `writes_before` writes, moved the stamp
// from `before` to `after`: blocks kept at `before` that had seen every
// write until then (and were patched by the change) stay trusted.
void AdvanceIndexBlocks(ChangeStamp before, uint64_t writes_before, ChangeStamp after);

}  // namespace krecdb

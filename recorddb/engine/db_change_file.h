// The directory's "rollback" file, made once and reused. It holds the old
// bytes of the change in progress (db_journal.h), and a stamp that every
// change moves on after its writes, so a process that keeps index bytes
// between searches (db_index_cache.h) knows when another process changed
// any database of the directory. Reusing the file spares every change a
// create and a delete.
//
// The file has one of two shapes:
//
//   no change pending                       change pending
//   offset  size  meaning                   offset  size  meaning
//   0       4     "KRBK"                    0       L     the record: its mark, its number,
//   4       8     change stamp, big-endian                then its entries
//   12      8     0, big-endian             L       4     "KRBK"
//   20      8     seal: FNV-1a (64-bit)     L+4     8     change stamp, big-endian
//                 of bytes 0-19             L+12    8     L, big-endian
//   28      519   zeros                     L+20    8     FNV-1a (64-bit) of the record
//   547     ...   leftovers, never read     L+28    ...   leftovers, never read
//
// A pending record starts at offset 0 because that is where every reader
// of the record looks: one that knows only the entries (db_journal.h)
// parses them from offset 0 and stops at the "K" of the trailer, and
// finds nothing to put back in the other shape. The mark is an entry that
// saves nothing (length 0, offset 0, the first entry's file), which such a
// reader puts back as the nothing it is; so is the change's number after
// it (length 0, the offset the low 30 bits of the stamp the record was
// written under). A record longer than a page is written from its second
// page on first and its first page last, so a writer killed half-way
// leaves the last change's header in place and no reader meets entries of
// an older record after the new ones.
//
// A record is put back only when it shows itself whole and its own: by a
// trailer whose length and sum are exactly its, and whose stamp gives its
// number. A power cut while a record is written can leave it whole only
// up to some byte with an older record's bytes after the cut, whose
// entries may even line up with the new ones; its writer had overwritten
// nothing yet, so such a record is dropped, never put back. The older
// record must not show itself whole instead. Every record of a database
// opens with the same mark, so a change ends with one write of the
// header, its seal and zeros up to the first entry of the longest opening
// a record can have, synced when changes are: that write is the change's
// commit, and once it is on the disk no cut of a later record can give an
// older one its opening back (a cut before the new record's number leaves
// a zero where the older record has its first entry's "I" or "D"; a cut
// after it leaves the new number, one more than the older record's).
// A record is written only over such a whole done write. Any other
// opening with no record pending (a new file, one whose maker was killed,
// a done write a power cut tore, which may still read as the change made
// with its record's opening behind it, or an older engine's 20-byte
// header over its records) gets the done write whole, synced, first. A
// whole done write this process did not sync itself is synced before a
// record goes over it: its writer may have been killed before its sync,
// leaving it in the page cache alone over a record still whole on the
// disk. A dead writer's record, once put back, goes wholly with the
// file's new stamp.
//
// Older shapes are still put back when whole: a record with its trailer
// but no number (marked or not); a header "KRBK", stamp, L > 0 with the
// record at 20, whose entries fill exactly L, whatever lies after them;
// and a record alone from offset 0 (no mark, no trailer), saved entry by
// entry in a file made for it, whose whole entries run to the file's end
// or to one entry the end cuts short. The mark tells this engine's
// records from that last shape, which its torn records would otherwise
// look like. A file its maker was killed making, empty or with its header
// cut short, holds no change.
//
// A done write torn after its first 4 to 19 bytes (any of its sectors
// landed or not) reads as a header whose L is bytes of the record it
// ended, over the rest of that record from 20. That is never the
// header-then-record shape: the engine that wrote it saved only bytes it
// overwrote, while at 20 this engine's record holds its number (an empty
// save, for a 2-character name) or bytes inside its mark or number, which
// begin no whole entry: the length byte of a 1-character name's number;
// from 19 characters on the name's own, where an entry would need a
// length of printable bytes; in between the mark's sum or zeros, where an
// entry would need its own sum to match by chance. Nothing is put back:
// the change it ended was made whole before it.
//
// The file takes the lockfile's permission bits and group, whichever
// database a change is to: every process that may take the global lock may
// write it, and its owner widens a file an older engine narrowed to one
// database's bits. A writer that cannot write the file it finds replaces
// it with its own once no record in it is pending (in a sticky directory
// only its owner may). A pending record that a process may not put back
// (it may not write that database) stays for one that may.
//
// Only a holder of the global lock writes the file. Readers take no lock:
// a reader compares what it read of the file before and after its reads
// (ChangeSnapshot); while a record is pending its old bytes are the state
// of the files before the change. A reader may meet a record its writer
// is still writing: only one whose trailer shows it whole is used so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/krecdb.h"

namespace krecdb {

// A stamp is only compared for equality. `file` changes when the file is
// another one than before (deleted and made again, another directory).
struct ChangeStamp {
  uint64_t file = 0;
  uint64_t count = 0;
  bool operator==(const ChangeStamp&) const = default;
};

struct ChangeState {
  bool pending = false;  // a record waits to be put back
  bool stamped = false;  // `stamp` is known (the file exists with no record pending)
  ChangeStamp stamp;
};
// Under the global lock, the file as this process last read or wrote it;
// otherwise ReadChangeSnapshot().state.
ChangeState ReadChangeState();

// What a reader without the global lock saw of the file at one moment.
// Two snapshots are equal only when nothing was written to the file in
// between (the stamp moves on with every change, and a pending record is
// compared whole).
struct ChangeSnapshot {
  bool known = false;   // read without error (a missing file is known)
  bool whole = false;   // no record pending, or one whose trailer shows it whole
  uint64_t file = 0;    // which file, 0 for none
  std::string bytes;    // its header and seal, or its whole contents while a record is pending
  ChangeState state;
  std::string record;   // the pending record's entries
  bool operator==(const ChangeSnapshot& other) const {
    return known && other.known && whole && other.whole && file == other.file &&
           bytes == other.bytes;
  }
};
const ChangeSnapshot& ReadChangeSnapshot();
// The snapshot this process read last, kept until it takes or lets go of
// the global lock (its own changes move the file on); read anew when none
// is kept. A search compares the one it starts from with one read at its
// end, so one read per search is enough when searches follow each other.
const ChangeSnapshot& LatestChangeSnapshot();

// One entry of a record: the old bytes of a range of a database's file.
struct SavedRange {
  char file = 'I';  // 'I' the ".fdb", 'D' the ".fti"
  std::string name;
  uint64_t offset = 0;
  std::string bytes;
};
// The whole entries of a record from its start, in the order they were
// saved; `end` (when given) is where the first byte that is not one lies.
std::vector<SavedRange> ParseChangeRecord(std::string_view record, size_t* end = nullptr);
// One entry in the record's form.
std::string EncodeSavedRange(const SavedRange& range);

// The pending record, "" when none. Global lock. False when the file
// cannot be read.
[[nodiscard]] bool ReadPendingRecord(std::string* record);
// Writes `record` as the pending one (then syncs when `sync`), making or
// replacing the file first when needed. False, writing nothing, while a
// record another process left is pending. Global lock.
[[nodiscard]] bool WriteChangeRecord(std::string_view record, bool sync);
// Ends a change: moves the stamp on and marks the record done, unless
// `keep_record`, which leaves a pending record for the next taker. A record
// another process left, which this one could not put back, is never marked
// done here (the stamp then stays). Global lock. `before`/`after`: the
// stamp either side.
[[nodiscard]] bool EndChange(bool keep_record, ChangeStamp* before, ChangeStamp* after);
// A dead writer's record was put back: the file shows no pending record
// any more (a new stamp, or the file deleted when it cannot be written).
// Global lock.
[[nodiscard]] bool SettleChangeFile();
// The global lock was let go: the stamp must be read from the file again.
void ForgetLockedStamp();

}  // namespace krecdb

// The directory's "rollback" file, made once and reused. It holds the old
// bytes of the change in progress (db_journal.h), and a stamp that every
// change moves on after its writes, so a process that keeps index bytes
// between searches (db_index_cache.h) knows when another process changed
// any database of the directory. Reusing the file spares every change a
// create and a delete.
//
//   offset  size  meaning                                   order
//   0       4     "KRBK"                                    bytes
//   4       8     change stamp                              big-endian
//   12      8     record length L; 0: no record pending     big-endian
//   20      L     the record (entries as db_journal.h says)
// Bytes past 20 + L are a longer record of an earlier change: never read.
// A file that does not start with "KRBK" but holds bytes is a record
// written whole from offset 0 (the layout before the header): it is read
// from offset 0 and deleted once put back.
//
// Only a holder of the global lock writes the file. Readers take no lock:
// the stamp is written after a change's writes, so bytes read after a
// stamp was read are stale only once the stamp has moved on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
  bool stamped = false;  // `stamp` is known (the file exists with its header)
  ChangeStamp stamp;
};
// The file as it is now (a stat and one read); under the global lock, the
// stamp as this process last read or wrote it, without asking the file.
ChangeState ReadChangeState();

// The pending record, "" when none; `whole_file` for a record without the
// header. False when the file cannot be read.
[[nodiscard]] bool ReadPendingRecord(std::string* record, bool* whole_file);
// Writes `record` as the pending one (then syncs when `sync`). Global lock.
[[nodiscard]] bool WriteChangeRecord(std::string_view record, bool sync);
// Ends a change: moves the stamp on and, unless `keep_record`, marks the
// record done. Global lock. `before`/`after`: the stamp either side.
[[nodiscard]] bool EndChange(bool keep_record, ChangeStamp* before, ChangeStamp* after);
// Deletes a record file without the header after it was put back.
bool RemoveWholeFileRecord();
// The global lock was let go: the stamp must be read from the file again.
void ForgetLockedStamp();

}  // namespace krecdb

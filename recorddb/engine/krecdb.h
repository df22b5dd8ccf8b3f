// The record database engine: one process-wide state, the database
// directory, a cache of six open databases, error codes and time
// conversions. kdbm and kmorv link it; any number of such processes share
// one directory and meet only in its files (db_format.h) and lock files.
//
// Plain flat operations: integer results, none/negative on failure, and
// the reason in DbLastError(). Nothing here shows anything to a user.
//
// NOTES ON THE CACHE
//   A slot is free (indexFd -1), open read-only, or open for update;
//   open slots may be pinned.
//     free --DbOpenFiles--> open --DbCloseSlot--> free
//   1. A slot opened while this process holds the global lock is forUpdate;
//      a read-only slot found by name under the lock is opened again.
//   2. Every DbOpen of an open slot re-reads the header word and the 512
//      heads words, so a write by another process since is seen. A header
//      that no longer reads DATE (DATO: replaced by kdbm) reopens by name.
//   3. When six slots are open, the unpinned slot with the smallest 8-bit
//      serial is closed (the first of equals); when all six are pinned,
//      DbOpen fails with error 6 and closes nothing under its user.
//   4. DbOpen creates a database only when neither of its files exists: a
//      lone ".fti" or ".fdb" is damage (a crash, a half-done replacement),
//      not an empty database, and is left untouched. It decides and creates
//      under the global lock (taken for the moment when the caller does not
//      hold it), so a replacement's renames are over before it looks again.
//      Files holding no more than a beginning of the headers DbCreate
//      writes, one of them short of it, are what a process killed while it
//      made the database leaves: DbOpen finishes them the same way.
//   5. A slot reused for another database, or whose reopen fails, first
//      gives up the lock files it still holds, so no lock outlives its
//      handle. A slot stands for its database's name as slot->name.c_str().
//   6. A DbOpen without the global lock that finds a rollback record takes
//      the lock for the moment when it is free, which undoes a dead
//      writer's change; when another process holds it, that one has.
//   7. A DbOpen in mode 1 without the global lock that meets a replacement
//      (a file away, or DATO) waits for the lock, at most 10 seconds, and
//      looks again: a reader never fails for an optimise's swap.
//   The state belongs to the one thread that runs the engine in a process.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "engine/db_format.h"

namespace krecdb {

inline constexpr int kSlotCount = 6;
inline constexpr size_t kMaxDirectory = 195;
inline constexpr size_t kMaxSlotName = 127;

// DbError codes.
enum DbError : int {
  kErrWriteFti = 1,
  kErrWriteFdb = 2,
  kErrAdifQuotes = 3,
  kErrIllegalMode = 4,
  kErrUnexpected = 5,
  kErrOpen = 6,
  kErrLock = 7,
  kErrNoKey = 8,
  kErrCreate = 9,
  kErrAdifParens = 10,
  kErrNameTooLong = 12,
  kErrBadHeader = 13,
  kErrIllegalName = 14,
};

struct DatabaseSlot {
  std::string name;                   // first, as callers pass a slot where a name is wanted
  int indexFd = -1;                   // the ".fdb"; -1 when the slot is free
  int dataFd = -1;                    // the ".fti"
  ByteOrder order = ByteOrder::kBig;  // word order of this ".fdb"
  uint32_t heads[kBuckets] = {};
  uint32_t entryPos = 0;
  uint32_t parentLink = 0;
  uint32_t dataHead = 0, dataTail = 0, instanceCount = 0, time = 0, flags = 0;
  unsigned char status = 0;
  int forUpdate = 0;
  uint8_t serial = 0;
  int pinned = 0;
  int dbLockHandle = -1;
  std::string dbLockPath;
  int keyLockHandle = -1;
  std::string keyLockPath;
  uint32_t format = kHeaderDate;
  int64_t anonEntry = -1;
  int64_t anonHead = -1;
  // Keys per bucket as last counted, trusted while the bucket's tails word
  // still is bucketKeysTail (0: not counted); only for keeping trees
  // balanced (db_balance.h).
  uint32_t bucketKeys[kBuckets] = {};
  uint32_t bucketKeysTail[kBuckets] = {};
};

struct DatabaseEngineState {
  DatabaseSlot slots[kSlotCount];
  int lockHeld = 0;
  int lockFileHandle = -1;
  int logFileHandle = -1;
  uint8_t serial = 0;
  int lastError = 0;
  int flushAfterWrite = 1;
  std::string directory = ".";
  int directoryKnown = 0;
  uint64_t logDevice = 0;  // logIdentity: device and inode of the log file
  uint64_t logInode = 0;   // when it was opened (ctime moves on every append)
  uint64_t lockDevice = 0;  // the same of "lockfile", checked at every take
  uint64_t lockInode = 0;
  std::string errorText;
  int nameLimit = -1;  // -1: not asked yet
};

// The one state of the process.
DatabaseEngineState& EngineState();

// Sets lastError and returns `result`, for failure paths.
int Fail(int error, int result);

// --- directory, errors, flags ------------------------------------------------

// With a directory: take at most 195 characters of it, close the lock and
// log files, forget the name limit. With nullptr: on first use take $KDBASE
// (at most 195 characters). Returns the directory ("." by default). Open
// slots are the caller's to close.
const char* DbDirectory(const char* directory);
// The directory's file-name limit (pathconf) less 4, 8 when it cannot be
// asked; cached until the directory is set.
int DbMaxNameLength();
void DbSetFlush(int on);
int DbLastError();
const char* DbErrorText(int code);
int DbInit();

// 0 for a usable database name; else 12 (longer than the limit or 127) or
// 14 (empty, ".", "..", a "/" or "\", or a byte at or below blank or at or
// above 0x80). A database is a plain name inside the directory.
int CheckDatabaseName(const char* name);
// <directory>/<name><extension>
std::string DatabasePath(std::string_view name, std::string_view extension);

// --- files ---------------------------------------------------------------

// Opens (creating, never truncating) both files and writes the data header
// line and "DATE" with 3 x 512 zero words. 0, or -1 with error 14, 12 or 9.
int DbCreate(const char* name);
// 0 when the file exists: 'A' ".acv", 'E' ".fdb", 'X' ".xpt"; 'D' when the
// ".fdb" may be written. -1 otherwise and for any other letter.
int DbFileExists(const char* name, char what);
// The lowest "op%06.6d"/"db%06.6d" name for which neither file exists.
std::string FreeTemporaryName(std::string_view prefix);
// Opens "lockfile" or "logfile" for reading and writing, creating it when
// missing, and writes `text` at offset 0 when it is shorter than 10 bytes.
// The descriptor, or -1.
int OpenSharedTextFile(const std::string& path, std::string_view text);
// Opens a database or key lock file below "locks.lck", creating it and the
// directories on the way when missing, and writes "KCOL" into a new one.
// The descriptor (not locked yet), or -1.
int OpenLockFile(const std::string& path);

// --- the cache -------------------------------------------------------------

// The open slot of `name`, opened or created as the notes above say. Mode 1
// needs the ".fti" to exist (else error 6). nullptr on failure.
DatabaseSlot* DbOpen(const char* name, int mode);
// 0, -5 (bad name or header), -6 (slot in use) or -7 (files missing).
int DbOpenFiles(const char* name, DatabaseSlot* slot, int reopen);
// Closes the slot's files (every slot for nullptr) and forgets its
// anonymous entry; with release also gives up and deletes the lock files
// it holds.
void DbCloseSlot(DatabaseSlot* slot, int release);
void DbClose(DatabaseSlot* slot);
void DbPinSlot(DatabaseSlot* slot, int on);

// --- locks and the log (db_lock.cpp) -----------------------------------------
//
// The global lock is bytes 0-9 of "lockfile"; database and key locks bytes
// 0-3 of locks.lck/<name> and locks.lck/keys.key/<name>/<key>. A slot's
// dbLockHandle or keyLockHandle is open only while it holds that lock: a
// probe closes its handle again, and only a holder deletes a lock file
// (before it unlocks), so a file at a lock path is never one nobody can
// take while another process holds its twin.

// 1: take (1 at once when held already; 0 when "lockfile" cannot be opened,
// -1 when locking fails, both error 7). A take also undoes the change of a
// writer that died (db_journal.h). 0: release; 0, or -1 when the unlock fails.
int DbGlobalLock(int take);
// Operation 0 probes the database lock (key none), 1 takes the key lock of
// `key` or the database lock (key none), 2 releases one. 0 success, 1 held
// elsewhere after `retries` further one-second attempts (negative: no limit)
// with error 7, -1 failure with error 7. The caller holds the global lock.
int DbLockOp(DatabaseSlot* slot, int operation, int retries, const char* key);
// DbLockOp inside the global lock; -1 when that cannot be taken.
int DbLock(DatabaseSlot* slot, int operation, int retries, const char* key);
// The key's lock file name: bytes other than letters, digits, '-', '_' and
// '.', and a leading '.', as %XX.
std::string KeyLockFileName(std::string_view key);
// The log's descriptor, opened again when "logfile" was deleted or replaced;
// -1 on failure. The caller holds the global lock.
int DbOpenLog();
// Appends an instance (DbWriteInstance) under the global lock, creating the
// database, and logs it when type is 32 or above. The index or -1.
int DbWriteLogged(const char* database, const char* key, const void* buffer, int bufferLength,
                  FILE* stream, int streamLength, int type, int mode);
// DbWriteLogged with `data` a FILE* when mode has 0x1000, a buffer otherwise.
int DbWriteRecord(const char* database, const char* key, const void* data, int length, int mode,
                  int type);

// --- keys (db_keys.cpp) ----------------------------------------------------

inline constexpr int kModeStream = 0x1000;
inline constexpr int kModeEscaped = 0x2000;
inline constexpr int kModeAnonymous = 0x4000;
inline constexpr int kModeNewAnonymous = 0x8000;

// 1 empty bucket, 2 not found (entryPos: the link word to fill), 3 found
// (entryPos, parentLink and the entry's fields in the slot). A damaged tree
// reads as not found with entryPos 0.
int DbFindKey(DatabaseSlot* slot, const char* key);
// Appends an instance of `key` (data from the buffer, then the stream) and
// links it; the new instance's index within its key, or -1 with error 1, 2,
// 3, 4 (also for a key over 255 bytes) or 8, 10. The caller holds the global
// lock. All-or-nothing against a killed process.
int DbWriteInstance(DatabaseSlot* slot, const char* key, const void* buffer, int bufferLength,
                    FILE* stream, int streamLength, int type, int mode, uint32_t time,
                    uint32_t flags);
int DbWriteInstanceEx(DatabaseSlot* slot, const char* key, const void* data, int length,
                      int type, int mode, uint32_t time, uint32_t flags);
// `target` names the key data of `source` ("" : the last anonymous entry,
// consumed). 0 or -1 (7, 8, 2, 4).
int DbLinkKey(DatabaseSlot* slot, const char* source, const char* target);
int DbLinkKeyLocked(const char* database, const char* source, const char* target);
// New status and time; status -1 removes the key from its bucket. 0 or -1.
int DbSetStatus(DatabaseSlot* slot, const char* key, int status, uint32_t time);
int DbSetStatusLocked(const char* database, const char* key, int status);
// Flags: 0 set, 1 add, 2 subtract, 3 or, 4 clear bits; time now. 0 or -1.
int DbModifyFlags(const char* database, const char* key, int operation, uint32_t value);
int DbSetTime(const char* database, const char* key, uint32_t time);
// Sets a key's time and flags together in an open slot for update; the
// caller holds the global lock (kdbm's optimise keeps it across calls).
// 0 or -1 (error 4, 7 or 8).
int DbSetTimeAndFlags(DatabaseSlot* slot, const char* key, uint32_t time, uint32_t flags);
// Rebuilds the bucket's tree balanced by midpoints, without `excluded`
// (-1: none). 0 or -1 (error 2, the tree unchanged).
int DbRebalanceBucket(DatabaseSlot* slot, int bucket, int64_t excluded);

// --- times -----------------------------------------------------------------

// Stored times are clock times: the argument comes back unchanged.
time_t DbLocalTime(time_t t, int to_stored);
// Local broken-down date (tm_sec..tm_year) to clock seconds, -1 when no
// time breaks down to it within 100 rounds.
time_t DbDateToTime(const struct tm& date);

// --- host hook -------------------------------------------------------------

// Called with 1 between lock attempts. Each program installs its own (kdbm
// pumps its window, kmorv serves its message queue); without one the engine
// sleeps through the clock seam.
using WaitSecondsHook = void (*)(int seconds);
void SetWaitSecondsHook(WaitSecondsHook hook);
void WaitSeconds(int seconds);

}  // namespace krecdb

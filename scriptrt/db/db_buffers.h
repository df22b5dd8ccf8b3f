// The four database buffers of a run and the process-wide state of the
// database commands: which buffer is current, the log follower of RTENTRY,
// the BUILD state and the scratch file that INSERT and BUILD write record
// text into before the engine stores it.
//
// A buffer with an active entry holds its database's engine slot pinned, so
// the engine's cache never reuses it, and descriptors of its own on the pair
// of files the slot held when the entry was found (`view`, a slot outside the
// cache) with a copy of the heads words taken then. Reads go through the
// engine's bounded readers on that pair and take no lock: other processes'
// writes are seen whenever the buffer reads. A replacement of the files by
// kdbm leaves the pair whole and readable; the next ENTRY takes the new one.
//
// NOTES
//  1. Each buffer keeps its own NEXT cursor. With one cursor for all four,
//     walks of two databases in two buffers would skip and repeat keys.
//  2. Names and keys are held whole (at most 255 bytes from the engine, 199
//     from a script's arguments), never cut by a fixed field.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/krecdb.h"
#include "language/node.h"
#include "language/runtime.h"
#include "outside/script_files.h"

namespace kmorv {

class ValuePool;

constexpr int kDatabaseBuffers = 4;
constexpr int kRecordLevels = 64;  // nested levels above the loaded record
constexpr size_t kDatabaseNameLimit = 199;

struct DatabaseBuffer {
  ValuePool* pool = nullptr;
  // NEXT: 0 start, 1 look for the next non-empty bucket, 2 inside a chain.
  int next_state = 0;
  int next_bucket = 0;
  uint32_t next_entry = 0;

  unsigned char status = 0;
  krecdb::DatabaseSlot* slot = nullptr;  // pinned while set
  krecdb::DatabaseSlot view;             // the private streams; not in the cache
  std::string database;
  std::string key;
  uint32_t first_instance = 0;  // 0: no entry active
  int32_t match_index = 0;
  int32_t field_counter = 0;
  int level = 0;
  CallRecord* levels[kRecordLevels + 1] = {};
  uint32_t current = 0, next = 0, prev = 0;
  int32_t instance_index = -1;
  uint32_t time = 0, flags = 0;
  uint32_t last_instance = 0, instance_count = 0;

  CallRecord* record() const { return levels[level]; }
  CallRecord* loaded() const { return levels[0]; }
};

struct LogFollower {
  std::FILE* file = nullptr;
  bool start_at_end = false;
  std::string partial;  // a line read in part, kept for the next call
};

// ILOAD's text file, kept open between calls: what was read of it so far
// and where the last record ended.
struct RecordFile {
  std::unique_ptr<ScriptFile> file;
  std::string name;
  std::string text;
  size_t pos = 0;
};

struct DatabaseState : RoomState {
  DatabaseBuffer buffers[kDatabaseBuffers];
  int current = 0;
  LogFollower log;
  RecordFile record_file;
  bool building = false;
  int open_clauses = 0;
  std::FILE* scratch = nullptr;  // the run's; made on first use when none was given
  std::string own_scratch_name;  // set when this state made it

  // The buffers take their records from `rt`'s buffer pools.
  explicit DatabaseState(Runtime& rt);
  DatabaseState(const DatabaseState&) = delete;
  DatabaseState& operator=(const DatabaseState&) = delete;
  ~DatabaseState() override;
  DatabaseBuffer& buffer() { return buffers[current]; }
};

inline DatabaseState& Databases(Runtime& rt) { return rt.room_state<DatabaseState>(); }

// Empties every buffer (streams closed, slots unpinned, records gone) and
// closes every database; buffer 0 becomes current.
void ResetDatabaseBuffers(Runtime& rt);
// Deactivates the buffer's entry: private streams closed, slot unpinned.
void DeactivateBuffer(DatabaseState& s, DatabaseBuffer& b);
// Makes `key` of `database` the buffer's active entry as ENTRY does (one
// retry with the database opened again). nullptr on success, else the
// failure text ("" for a missing key).
const char* ActivateEntry(DatabaseBuffer& b, const std::string& database, const std::string& key);
// Reads one record form from `text` into the buffer's pool as its loaded
// record; false (level 0 empty) when the reader's error exit was taken.
bool LoadRecordText(DatabaseBuffer& b, const std::string& text);
// The run's scratch file, rewound; fatal when it cannot be made.
std::FILE* ScratchFile(Runtime& rt);

}  // namespace kmorv

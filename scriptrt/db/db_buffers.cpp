// The database buffers: activating an entry (ENTRY, NEXT), moving among its
// instances and loading them (LOAD, LOADNEXT, LOADPREV), SWAP_BUFS. See
// db_buffers.h.
#include "db/db_buffers.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iterator>

#include "db/db_args.h"
#include "db/db_commands.h"
#include "engine/db_reader.h"
#include "language/errors.h"
#include "language/reader.h"
#include "language/runtime.h"
#include "db/scratch_file.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

using namespace dbargs;

void CloseView(krecdb::DatabaseSlot* view) {
  if (view->indexFd >= 0) ::close(view->indexFd);
  if (view->dataFd >= 0) ::close(view->dataFd);
  view->indexFd = view->dataFd = -1;
}

// The buffer's own pair: the engine slot's two files as the slot holds them,
// the pair the entry was just found in. The names are not opened again: a
// replacement (kdbm's optimise or delete) can move them between two opens or
// after the lookup, and its data would then be read at another pair's
// offsets. The engine's open took the wait for a replacement in progress.
//
// The pair stays readable after kdbm renames and deletes it, and kdbm
// changes nothing in it but the header word; instances never move. So the
// entry's instances read the same through it to the end, and it is not
// opened again when marked replaced: the next ENTRY or NEXT from the start
// takes the new files, as the engine's slot does at its next open.
bool OpenView(krecdb::DatabaseSlot* view, const krecdb::DatabaseSlot& slot) {
  CloseView(view);
  view->indexFd = ::fcntl(slot.indexFd, F_DUPFD_CLOEXEC, 0);
  view->dataFd = ::fcntl(slot.dataFd, F_DUPFD_CLOEXEC, 0);
  if (view->indexFd < 0 || view->dataFd < 0) {
    CloseView(view);
    return false;
  }
  view->name = slot.name;
  view->order = slot.order;
  view->format = slot.format;
  std::copy(std::begin(slot.heads), std::end(slot.heads), std::begin(view->heads));
  return true;
}

bool PinnedByAnother(const DatabaseState& s, const DatabaseBuffer& b, const krecdb::DatabaseSlot* slot) {
  for (const DatabaseBuffer& other : s.buffers) {
    if (&other != &b && other.slot == slot) return true;
  }
  return false;
}

void ResetRecord(DatabaseBuffer& b) {
  for (CallRecord*& level : b.levels) level = nullptr;
  b.level = 0;
}

void ActivateFrom(DatabaseBuffer& b, unsigned char status, uint32_t head, uint32_t tail, uint32_t count,
                  uint32_t time, uint32_t flags) {
  b.status = status;
  b.first_instance = head;
  b.last_instance = tail;
  b.instance_count = count;
  b.time = time;
  b.flags = flags;
  b.instance_index = -1;
  b.current = 0;
  b.next = head;
  b.prev = 0;
}

// Reads the record names of the entry's "U" instances into the array.
int ListRecordNames(Runtime& rt, DatabaseBuffer& b, ValueNode* arg) {
  if (arg->kind != kName) return rt.Fail("#3");
  ScriptVariable* v = rt.FindVariable(arg->text, FindMode::kFind);
  if (v == nullptr) return rt.Fail("Require a variable");
  *v->extent = 0;
  uint32_t at = b.first_instance;
  uint32_t n = 0;
  for (uint32_t i = 0; i < b.instance_count && at != 0; ++i) {
    krecdb::Instance inst;
    if (!krecdb::ReadInstance(b.view, at, &inst)) return rt.Fail("Database unseekable");
    if (inst.header.type == 'U') {
      const size_t open = inst.data.find('(');
      std::string name;
      for (size_t k = open == std::string::npos ? inst.data.size() : open + 1;
           k < inst.data.size() && name.size() < kDatabaseNameLimit && std::isalnum(static_cast<unsigned char>(inst.data[k]));
           ++k) {
        name += inst.data[k];
      }
      ValueNode* element = WalkToElement(rt, v, n++);
      if (element == nullptr) ThrowFatal("No more memory left");
      rt.result().text = name;
      rt.StoreResult(element, kString, v);
    }
    at = inst.header.next;
  }
  return kInteger;
}

// The instance at `at` of the entry and its header, or false.
bool ReadAtOffset(const DatabaseBuffer& b, uint32_t at, krecdb::Instance* inst) {
  return at != 0 && krecdb::ReadInstance(b.view, at, inst);
}

// Walks from the nearest known place to instance `target`.
bool FindByIndex(const DatabaseBuffer& b, int32_t target, krecdb::Instance* found) {
  const int32_t last = static_cast<int32_t>(b.instance_count) - 1;
  int32_t at_index = 0;
  uint32_t at = b.first_instance;
  const bool have_current = b.instance_index >= 0 && b.current != 0;
  const int32_t from_current = have_current ? std::abs(target - b.instance_index) : INT32_MAX;
  if (have_current && from_current <= target && from_current <= last - target) {
    at_index = b.instance_index;
    at = b.current;
  } else if (last - target < target) {
    at_index = last;
    at = b.last_instance;
  }
  krecdb::Instance inst;
  for (;;) {
    if (!ReadAtOffset(b, at, &inst)) return false;
    if (at_index == target) break;
    if (at_index < target) {
      at = inst.header.next;
      ++at_index;
    } else {
      at = inst.header.prev;
      --at_index;
    }
  }
  *found = std::move(inst);
  return true;
}

// The n-th instance (negative: the last) whose "U" record is named `name`.
enum class NameSearch { kFound, kNone };
NameSearch FindByName(Runtime& rt, const DatabaseBuffer& b, int32_t n, const std::string& name,
                      krecdb::Instance* found, int32_t* match, int32_t* index) {
  uint32_t at = b.first_instance;
  int32_t matches = 0;
  bool any = false;
  for (uint32_t i = 0; i < b.instance_count && at != 0; ++i) {
    krecdb::Instance inst;
    if (!krecdb::ReadInstance(b.view, at, &inst)) break;
    if (inst.header.type == 'U') {
      const size_t open = inst.data.find('(');
      if (open == std::string::npos) rt.Fatal("Corrupt entry in database");
      const std::string_view after = std::string_view(inst.data).substr(open + 1);
      const bool named = after.starts_with(name) &&
                         (after.size() == name.size() || static_cast<unsigned char>(after[name.size()]) < '0');
      if (named) {
        *match = matches++;
        *index = static_cast<int32_t>(i);
        *found = inst;
        any = true;
        if (n >= 0 && *match == n) return NameSearch::kFound;
      }
    }
    at = inst.header.next;
  }
  return n < 0 && any ? NameSearch::kFound : NameSearch::kNone;
}

}  // namespace

DatabaseState::DatabaseState(Runtime& rt) : scratch(rt.options().scratch) {
  for (int i = 0; i < kDatabaseBuffers; ++i) buffers[i].pool = &rt.store().buffer_pool(i);
}

DatabaseState::~DatabaseState() {
  for (DatabaseBuffer& b : buffers) {
    CloseView(&b.view);
    if (b.slot != nullptr) krecdb::DbPinSlot(b.slot, 0);
  }
  if (log.file != nullptr) std::fclose(log.file);
  if (!own_scratch_name.empty()) {
    std::fclose(scratch);
    std::remove(own_scratch_name.c_str());
  }
}

void DeactivateBuffer(DatabaseState& s, DatabaseBuffer& b) {
  b.first_instance = 0;
  if (b.slot != nullptr) {
    CloseView(&b.view);
    if (!PinnedByAnother(s, b, b.slot)) krecdb::DbPinSlot(b.slot, 0);
    b.slot = nullptr;
  }
  b.next_state = 0;
}

void ResetDatabaseBuffers(Runtime& rt) {
  DatabaseState& s = Databases(rt);
  for (DatabaseBuffer& b : s.buffers) {
    DeactivateBuffer(s, b);
    ValuePool* pool = b.pool;
    CloseView(&b.view);
    b = DatabaseBuffer();
    b.pool = pool;
    b.pool->Reset();
  }
  krecdb::DbClose(nullptr);
  s.current = 0;
}

const char* ActivateEntry(DatabaseBuffer& b, const std::string& database, const std::string& key) {
  b.database = database;
  b.key = key;
  krecdb::DatabaseSlot* slot = krecdb::DbOpen(database.c_str(), 1);
  if (slot == nullptr) return "Database not opened";
  if (krecdb::DbFindKey(slot, key.c_str()) != 3) {
    // The cached heads may be stale: look once more in the database opened afresh.
    if (!slot->pinned) krecdb::DbClose(slot);
    slot = krecdb::DbOpen(database.c_str(), 1);
    if (slot == nullptr || krecdb::DbFindKey(slot, key.c_str()) != 3) return "";
  }
  if (!OpenView(&b.view, *slot)) return "Database access problem";
  krecdb::DbPinSlot(slot, 1);
  b.slot = slot;
  ActivateFrom(b, slot->status, slot->dataHead, slot->dataTail, slot->instanceCount, slot->time, slot->flags);
  return nullptr;
}

bool LoadRecordText(DatabaseBuffer& b, const std::string& text) {
  b.pool->Reset();
  ResetRecord(b);
  Reader reader;
  reader.PushText(text);
  try {
    b.levels[0] = reader.ReadForm(*b.pool);
  } catch (const ReaderError&) {
    b.levels[0] = nullptr;
  } catch (const FatalExit&) {
    // An unclosed comment inside stored text is damage of that record only.
    b.levels[0] = nullptr;
  }
  return b.levels[0] != nullptr;
}

std::FILE* ScratchFile(Runtime& rt) {
  DatabaseState& s = Databases(rt);
  if (s.scratch == nullptr) {
    std::string name;
    s.scratch = CreateScratchFile(&name);
    if (s.scratch == nullptr) rt.Fatal("Cannot create temporary file: " + name);
    s.own_scratch_name = name;
  }
  std::rewind(s.scratch);
  return s.scratch;
}

int CmdSwapBufs(Runtime& rt, ValueNode* args, int /*op*/) {
  DatabaseState& s = Databases(rt);
  if (args != nullptr && rt.Evaluate(args) == kInteger) {
    const int32_t n = rt.result().integer;
    if (n < 0 || n >= kDatabaseBuffers) return rt.Fail("Out Of Range");
    s.current = n;
  } else {
    s.current = s.current == 0 ? 1 : 0;
  }
  return IntegerResult(rt, s.current);
}

int CmdEntry(Runtime& rt, ValueNode* args, int /*op*/) {
  if (args == nullptr) {
    ResetDatabaseBuffers(rt);
    return StringResult(rt, "All databases closed");
  }
  DatabaseState& s = Databases(rt);
  DatabaseBuffer& b = s.buffer();
  DeactivateBuffer(s, b);
  std::string database, key;
  if (!Name(rt, args, &database)) return rt.Fail("#1");
  if (!Name(rt, args->next, &key)) return rt.Fail("#2");
  if (const char* why = ActivateEntry(b, database, key)) return rt.Fail(*why == '\0' ? nullptr : why);
  if (ValueNode* names = Nth(args, 2)) {
    if (ListRecordNames(rt, b, names) == kFailed) return kFailed;
  }
  return IntegerResult(rt, b.status);
}

int CmdNext(Runtime& rt, ValueNode* args, int /*op*/) {
  DatabaseState& s = Databases(rt);
  DatabaseBuffer& b = s.buffer();
  if (args == nullptr) {
    b.next_state = 0;
    return IntegerResult(rt, 0);
  }
  std::string database;
  if (!Name(rt, args, &database)) return rt.Fail("#1");
  if (database != b.database) {
    b.database = database;
    b.next_state = 0;
  }
  if (b.next_state == 0) {
    DeactivateBuffer(s, b);
    krecdb::DatabaseSlot* slot = krecdb::DbOpen(database.c_str(), 1);
    if (slot == nullptr) return rt.Fail("Couldn't open database");
    if (!OpenView(&b.view, *slot)) {
      if (!slot->pinned) krecdb::DbClose(slot);
      return rt.Fail("Database access problem");
    }
    krecdb::DbPinSlot(slot, 1);
    b.slot = slot;
    b.next_bucket = 0;
    b.next_state = 1;
  }
  if (b.next_state == 1) {
    while (b.next_bucket < krecdb::kBuckets && b.view.heads[b.next_bucket] == 0) ++b.next_bucket;
    if (b.next_bucket >= krecdb::kBuckets) {
      b.next_state = 0;
      return rt.Fail(nullptr);
    }
    b.next_entry = b.view.heads[b.next_bucket++];
    b.next_state = 2;
  }
  if (b.next_state != 2) rt.Fatal("state table mixup in 'next'");
  krecdb::KeyEntry entry;
  // The engine stores keys of up to 255 bytes; only an empty one is damage.
  if (!krecdb::ReadKeyEntry(b.view, b.next_entry, &entry) || entry.key.empty()) {
    rt.Fatal("Database tables suspect - Verify");
  }
  b.key = entry.key;
  ActivateFrom(b, entry.status, entry.head, entry.tail, entry.count, entry.time, entry.flags);
  b.next_entry = entry.next;
  if (b.next_entry == 0) b.next_state = 1;
  return IntegerResult(rt, b.status);
}

int CmdLoad(Runtime& rt, ValueNode* args, int op) {
  DatabaseBuffer& b = Databases(rt).buffer();
  if (b.slot == nullptr) return rt.Fail("No database active");
  if (b.first_instance == 0) return rt.Fail("No entry active");
  int32_t target = 0;
  std::string name;
  bool by_name = false;
  if (op == kOpLoad) {
    if (!Integer(rt, args, &target)) return rt.Fail("#1");
    if (args->next != nullptr) {
      if (!String(rt, args->next, &name)) return rt.Fail("#2");
      by_name = true;
    }
  } else {
    target = b.instance_index + (op == kOpLoadNext ? 1 : -1);
    if (target < 0) return rt.Fail(nullptr);
  }
  krecdb::Instance inst;
  int32_t index = target;
  if (by_name) {
    int32_t match = 0;
    if (FindByName(rt, b, target, name, &inst, &match, &index) != NameSearch::kFound) {
      ResetRecord(b);
      return rt.Fail(nullptr);
    }
    b.match_index = match;
  } else {
    if (target < 0) target = static_cast<int32_t>(b.instance_count) - 1;
    if (target < 0 || static_cast<uint32_t>(target) >= b.instance_count) return rt.Fail(nullptr);
    if (!FindByIndex(b, target, &inst)) return rt.Fail(nullptr);
    index = target;
    b.match_index = index;
  }
  if (inst.header.type != 'U') return rt.Fail("Record Not ADIF");
  if (!LoadRecordText(b, inst.data)) return rt.Fail("Corrupt Database Record");
  b.current = inst.offset;
  b.next = inst.header.next;
  b.prev = inst.header.prev;
  b.instance_index = index;
  return IntegerResult(rt, index);
}

}  // namespace kmorv

// Key search, instance writing and key maintenance. Every change runs in a
// JournalScope, so a writer killed half-way leaves it wholly undone.
#include <unistd.h>

#include <cstring>
#include <unordered_set>
#include <vector>

#include "engine/db_balance.h"
#include "engine/db_io.h"
#include "engine/db_journal.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/krecdb.h"

namespace krecdb {
namespace {

uint32_t Now() { return uint32_t(::time(nullptr)); }

std::string_view KeyOf(const char* key) { return key != nullptr ? key : std::string_view(); }

// The heads, roots and tails tables are arrays of 4-byte words, one per bucket; for bucket 3 the
// head word is at kHeadsOffset + 12.
uint32_t HeadsWord(int b) { return kHeadsOffset + 4 * uint32_t(b); }
uint32_t RootsWord(int b) { return kRootsOffset + 4 * uint32_t(b); }
uint32_t TailsWord(int b) { return kTailsOffset + 4 * uint32_t(b); }

struct Found {
  int f = 1;  // 1 empty bucket, 2 not in it, 3 found
  KeySearch search;
};

// DbFindKey without touching the slot; a damaged tree gives 0. With `path`,
// the entries passed on the way (see SearchKey).
int Find(const DatabaseSlot& slot, std::string_view key, KeySearch* search,
         std::vector<PathStep>* path = nullptr) {
  // Cleared first, so a caller never sees a stale path, even when an empty bucket returns before
  // any search.
  if (path != nullptr) path->clear();
  // A zero head word means the bucket is empty, and the tree is not walked at all.
  if (slot.heads[DbKeyHash(key)] == 0) return 1;
  *search = SearchKey(slot, key, path);
  if (search->found) return 3;
  // A miss counts as "not in bucket" only when the walk ended normally; any other end is treated
  // as damage and gives 0.
  return search->end == WalkEnd::kComplete ? 2 : 0;
}

void CopyToSlot(DatabaseSlot* slot, const KeySearch& search) {
  slot->entryPos = search.entryPos;
  slot->parentLink = search.parentLink;
  slot->status = search.entry.status;
  slot->dataHead = search.entry.head;
  slot->dataTail = search.entry.tail;
  slot->instanceCount = search.entry.count;
  slot->time = search.entry.time;
  slot->flags = search.entry.flags;
}

// Appends `entry` and links it under its bucket (f 1 or 2; for 2 `link` is
// the word that gets it, at the end of the search `path`), keeping the
// bucket's tree balanced, or keeps it as the anonymous entry.
int AddEntry(DatabaseSlot* slot, const KeyEntry& entry, int f, uint32_t link,
             const std::vector<PathStep>& path, bool anonymous, uint32_t* at) {
  // The entry is appended before anything links it, and its offset `e` is the value every link
  // word then receives.
  uint32_t e = 0;
  if (AppendKeyEntry(slot, entry, &e) != 0) return -1;
  *at = e;
  // The anonymous entry goes into no bucket; only the slot's in-memory anonEntry and anonHead
  // remember it.
  if (anonymous) {
    slot->anonEntry = e;
    slot->anonHead = entry.head;
    return 0;
  }
  const int u = DbKeyHash(entry.key);
  // In an empty bucket the new entry becomes head, root and tail at once, so it is balanced with
  // an empty path.
  if (f == 1) {
    if (WriteIndexWord(slot, HeadsWord(u), e) != 0 || WriteIndexWord(slot, RootsWord(u), e) != 0 ||
        WriteIndexWord(slot, TailsWord(u), e) != 0) {
      return -1;
    }
    return BalanceAfterInsert(slot, u, {}, RootsWord(u), e, 0);
  }
  // For f 2 the entry is linked twice: into the tree at `link`, and onto the end of the bucket's
  // chain through the old tail's next word, after which the tails word moves to it.
  uint32_t tail = 0;
  KeyEntry last;
  if (!ReadWordAt(slot->indexFd, TailsWord(u), slot->order, &tail) ||
      !ReadKeyEntry(*slot, tail, &last)) {
    return Fail(kErrWriteFdb, -1);  // a chain that cannot take one more
  }
  if (WriteIndexWord(slot, link, e) != 0 || WriteIndexWord(slot, tail + kEntryNext, e) != 0 ||
      WriteIndexWord(slot, TailsWord(u), e) != 0) {
    return -1;
  }
  return BalanceAfterInsert(slot, u, path, link, e, tail);
}

// The data of a write: the buffer, then `length` data bytes of the stream
// (stored form with 0x2000). False when the stream ends first.
bool GatherData(const void* buffer, int buffer_length, FILE* stream, int stream_length, int mode,
                std::string* data) {
  if (buffer != nullptr && buffer_length > 0) {
    data->assign(static_cast<const char*>(buffer), size_t(buffer_length));
  }
  if (stream == nullptr || stream_length <= 0) return true;
  for (int i = 0; i < stream_length; ++i) {
    int c = std::fgetc(stream);
    // With kModeEscaped a backslash is dropped and the character after it is taken as is, so an
    // escaped pair counts as one of `stream_length`; EOF anywhere means false.
    if (c == '\\' && (mode & kModeEscaped)) c = std::fgetc(stream);
    if (c == EOF) return false;
    data->push_back(char(c));
  }
  return true;
}

// ADIF text: quotes pair up, and parentheses outside strings balance.
int CheckAdif(std::string_view data) {
  // A quote toggles string state, and parentheses count only outside strings. In `(a")"` the `)`
  // sits inside a string, leaving depth 1 and giving kErrAdifParens. An unclosed quote is reported
  // before any parenthesis error.
  bool in_string = false;
  long depth = 0;
  for (char c : data) {
    if (c == '"') {
      in_string = !in_string;
    } else if (!in_string) {
      depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    }
  }
  if (in_string) return kErrAdifQuotes;
  return depth != 0 ? kErrAdifParens : 0;
}

// The last instance of the anonymous chain and how many it holds; false on
// damage (a loop, an offset outside the file).
bool AnonymousTail(const DatabaseSlot& slot, uint32_t* last, uint32_t* count) {
  // `seen` stops a looping chain, and the final check makes an empty chain (anonHead 0) fail too.
  std::unordered_set<uint32_t> seen;
  *count = 0;
  for (uint32_t at = uint32_t(slot.anonHead); at != 0;) {
    Instance instance;
    if (!seen.insert(at).second || !ReadInstance(slot, at, &instance)) return false;
    *last = at;
    ++*count;
    at = instance.header.next;
  }
  return *count > 0;
}

int ProbeDatabase(DatabaseSlot* slot) {
  // Any nonzero result from DbLockOp becomes kErrLock.
  const int r = DbLockOp(slot, 0, 0, nullptr);
  return r == 0 ? 0 : Fail(kErrLock, -1);
}

bool KeyUsable(std::string_view key) { return !key.empty() && key.size() <= kMaxKeyBytes; }

// Opens `database` under the global lock, probes it and finds `key`.
DatabaseSlot* OpenLockedKey(const char* database, int mode, const char* key, KeySearch* search) {
  DatabaseSlot* slot = DbOpen(database, mode);
  if (slot == nullptr || ProbeDatabase(slot) != 0) return nullptr;
  // The comma discards Fail's return value so that the function yields nullptr.
  if (Find(*slot, KeyOf(key), search) != 3) return Fail(kErrNoKey, 0), nullptr;
  return slot;
}

}  // namespace

int DbFindKey(DatabaseSlot* slot, const char* key) {
  // Without a slot or an index file, the result is the same as for an empty bucket.
  if (slot == nullptr || slot->indexFd < 0) return 1;
  KeySearch search;
  const int f = Find(*slot, KeyOf(key), &search);
  // Reset on every call, so a miss never leaves the previous key's position behind; on 2, entryPos
  // keeps the place where the search stopped, and a damaged tree (0) is reported as 2.
  slot->entryPos = 0;
  slot->parentLink = 0;
  if (f == 3) CopyToSlot(slot, search);
  if (f == 2) slot->entryPos = search.entryPos;
  return f == 0 ? 2 : f;
}

int DbWriteInstance(DatabaseSlot* slot, const char* key_arg, const void* buffer, int bufferLength,
                    FILE* stream, int streamLength, int type, int mode, uint32_t time,
                    uint32_t flags) {
  const std::string_view key = KeyOf(key_arg);
  const bool anonymous = (mode & kModeAnonymous) != 0;
  // An anonymous write may have an empty key, but any key is still bounded. The total length is
  // summed in 64 bits with negatives counted as 0, so two large ints cannot overflow into a
  // positive size.
  if (slot == nullptr || slot->indexFd < 0 || !slot->forUpdate ||
      (!anonymous && !KeyUsable(key)) || key.size() > kMaxKeyBytes ||
      int64_t(std::max(bufferLength, 0)) + std::max(streamLength, 0) <= 0) {
    return Fail(kErrIllegalMode, -1);
  }
  std::string data;
  if (!GatherData(buffer, bufferLength, stream, streamLength, mode, &data)) {
    return Fail(kErrWriteFti, -1);
  }
  // Where it goes, before anything is written: the new instance's prev is
  // then known when it is appended.
  KeySearch search;
  std::vector<PathStep> path;
  int f = 3;
  uint32_t last = 0, count = 0, entry_at = 0;
  KeyEntry entry;
  if (!anonymous) {
    // A damaged tree is refused here, before anything has been appended.
    f = Find(*slot, key, &search, &path);
    if (f == 0) return Fail(kErrWriteFdb, -1);
    if (f == 3) {
      entry = search.entry;
      entry_at = search.entryPos;
      last = entry.tail;
      count = entry.count;
      // A found entry whose tail is 0 has no last instance to chain after, so it is treated as
      // damage.
      if (last == 0) return Fail(kErrWriteFdb, -1);
    }
  } else if (mode & kModeNewAnonymous) {
    f = 1;
  } else {
    // Continuing the anonymous chain needs the entry that this slot remembered from an earlier
    // write.
    if (slot->anonEntry < 0) return Fail(kErrNoKey, -1);
    entry_at = uint32_t(slot->anonEntry);
    if (!ReadKeyEntry(*slot, entry_at, &entry) || !AnonymousTail(*slot, &last, &count)) {
      return Fail(kErrWriteFdb, -1);
    }
  }

  uint32_t p = 0;
  // Only an instance added to an existing chain gets a prev (the old last); the first instance of
  // a new entry gets 0.
  InstanceHeader header{0, f == 3 ? last : 0, 0, static_cast<unsigned char>(type)};
  // Type 'U' data is checked before the change begins; a failed check appends the data outside any
  // JournalScope.
  if (unsigned(type & 0xFF) == 'U') {
    if (const int bad = CheckAdif(data)) {
      // Written all the same, and left unreachable: nothing links it.
      if (AppendInstance(slot, header, data, &p) != 0) return -1;
      return Fail(bad, -1);
    }
  }

  // One change from here: the data appended first, then what links it.
  JournalScope change(slot);
  // Saved because AddEntry sets these slot fields before Commit; a failed commit puts them back.
  const int64_t anon_entry = slot->anonEntry, anon_head = slot->anonHead;
  if (AppendInstance(slot, header, data, &p) != 0) return change.Commit(-1);
  const unsigned char status = static_cast<unsigned char>(mode & 0xFF);
  int result = 0;
  // A new entry has this instance as both head and tail with count 1, and the call returns 0.
  if (f != 3) {
    KeyEntry fresh;
    fresh.time = time;
    fresh.flags = flags;
    fresh.key.assign(anonymous ? std::string_view() : key);
    fresh.status = status;
    fresh.head = fresh.tail = p;
    fresh.count = 1;
    uint32_t e = 0;
    if (AddEntry(slot, fresh, f, search.entryPos, path, anonymous, &e) != 0) {
      return change.Commit(-1);
    }
  } else {
    // An existing chain gets the old tail's next word pointed at the new instance. The result is
    // the count before the write, so a key that held 3 instances returns 3.
    if (WriteInstanceNumber(slot, last, kInstanceNext, p) != 0) return change.Commit(-1);
    entry.time = time;
    entry.status = status;
    entry.tail = p;
    entry.count = count + 1;
    if (WriteKeyEntry(slot, entry_at, entry) != 0) return change.Commit(-1);
    slot->time = time;
    slot->status = status;
    result = int(count);
  }
  if (change.Commit(result) < 0) {
    slot->anonEntry = anon_entry;  // the new anonymous entry was never written
    slot->anonHead = anon_head;
    return -1;
  }
  // The serial moves on only after a change that committed.
  slot->serial = ++EngineState().serial;
  return result;
}

int DbWriteInstanceEx(DatabaseSlot* slot, const char* key, const void* data, int length, int type,
                      int mode, uint32_t time, uint32_t flags) {
  // With kModeStream, `data` is a FILE* and `length` is read from it as the stream's byte count.
  if (mode & kModeStream) {
    return DbWriteInstance(slot, key, nullptr, 0, static_cast<FILE*>(const_cast<void*>(data)),
                           length, type, mode, time, flags);
  }
  return DbWriteInstance(slot, key, data, length, nullptr, 0, type, mode, time, flags);
}

int DbLinkKey(DatabaseSlot* slot, const char* source_arg, const char* target_arg) {
  if (slot == nullptr || slot->indexFd < 0 || !slot->forUpdate) return Fail(kErrIllegalMode, -1);
  if (ProbeDatabase(slot) != 0) return -1;
  const std::string_view source = KeyOf(source_arg), target = KeyOf(target_arg);
  if (!KeyUsable(target)) return Fail(kErrIllegalMode, -1);
  KeyEntry from;
  KeySearch search;
  // An empty source names the slot's anonymous entry.
  if (source.empty()) {
    if (slot->anonEntry < 0 || !ReadKeyEntry(*slot, uint32_t(slot->anonEntry), &from)) {
      return Fail(kErrNoKey, -1);
    }
  } else {
    if (Find(*slot, source, &search) != 3) return Fail(kErrNoKey, -1);
    from = search.entry;
  }
  std::vector<PathStep> path;
  // A target that exists is rewritten in place; otherwise a new entry is added. Either way it
  // points at the source's instance chain, so both keys share the same instances and nothing is
  // copied.
  const int f = Find(*slot, target, &search, &path);
  if (f == 0) return Fail(kErrWriteFdb, -1);
  JournalScope change(slot);
  KeyEntry to = f == 3 ? search.entry : KeyEntry();
  to.key.assign(target);
  to.time = Now();
  to.flags = from.flags;
  to.status = from.status;
  to.head = from.head;
  to.tail = from.tail;
  to.count = from.count;
  uint32_t e = 0;
  const int r = f == 3 ? WriteKeyEntry(slot, search.entryPos, to)
                       : AddEntry(slot, to, f, search.entryPos, path, false, &e);
  if (r != 0 || change.Commit(0) != 0) return -1;
  // Once linked to a named key, the anonymous entry is forgotten, so a later write that continues
  // the anonymous chain fails with kErrNoKey.
  if (source.empty()) slot->anonEntry = -1;
  return 0;
}

int DbLinkKeyLocked(const char* database, const char* source, const char* target) {
  // The global lock must report 1 before the slot is opened, and it is released on every path
  // after the link.
  if (DbGlobalLock(1) != 1) return -1;
  DatabaseSlot* slot = DbOpen(database, 1);
  const int r = slot != nullptr ? DbLinkKey(slot, source, target) : -1;
  DbGlobalLock(0);
  return r;
}

int DbSetStatus(DatabaseSlot* slot, const char* key_arg, int status, uint32_t time) {
  if (slot == nullptr || slot->indexFd < 0 || !slot->forUpdate) return Fail(kErrIllegalMode, -1);
  if (ProbeDatabase(slot) != 0) return -1;
  const std::string_view key = KeyOf(key_arg);
  KeySearch search;
  if (Find(*slot, key, &search) != 3) return Fail(kErrNoKey, -1);
  JournalScope change(slot);
  // A status of -1 removes the key from its bucket; any other value only rewrites the status and
  // time.
  if (status != -1) {
    KeyEntry entry = search.entry;
    entry.time = time;
    entry.status = static_cast<unsigned char>(status);
    if (WriteKeyEntry(slot, search.entryPos, entry) != 0) return change.Commit(-1);
    slot->time = time;
    slot->status = entry.status;
    return change.Commit(0);
  }
  const int u = DbKeyHash(key);
  const uint32_t entry_at = search.entryPos, n = search.entry.next;
  std::vector<ChainEntry> chain;
  ReadBucketChain(*slot, u, &chain);  // damage ends it: then the entry is not on it
  size_t i = 0;
  while (i < chain.size() && chain[i].offset != entry_at) ++i;
  // An entry missing from its chain fails the whole change through Commit.
  if (i == chain.size()) return change.Commit(Fail(kErrWriteFdb, -1));
  const uint32_t pred = i == 0 ? 0 : chain[i - 1].offset;
  ForgetBucketKeys(slot, u);
  // The predecessor's next word (or the head word) takes the entry's successor, and the tails word
  // takes the predecessor when the entry was last. For chain A→B→C, removing B sets A.next = C,
  // while removing C sets A.next = 0 and tails = A; the tree is then rebalanced without the entry.
  if (WriteIndexWord(slot, pred == 0 ? HeadsWord(u) : pred + kEntryNext, n) != 0 ||
      (n == 0 && WriteIndexWord(slot, TailsWord(u), pred) != 0) ||
      DbRebalanceBucket(slot, u, entry_at) != 0) {
    return change.Commit(-1);
  }
  return change.Commit(0);
}

int DbSetStatusLocked(const char* database, const char* key, int status) {
  if (DbGlobalLock(1) != 1) return -1;
  DatabaseSlot* slot = DbOpen(database, 1);
  const int r = slot != nullptr ? DbSetStatus(slot, key, status, Now()) : -1;
  DbGlobalLock(0);
  return r;
}

namespace {

// Rewrites a found key's time, and its flags when `flags` is given.
int RewriteLocked(const char* database, const char* key, uint32_t time, int operation,
                  uint32_t value, bool flags) {
  if (DbGlobalLock(1) != 1) return -1;
  KeySearch search;
  DatabaseSlot* slot = OpenLockedKey(database, 2, key, &search);
  int r = -1;
  if (slot != nullptr) {
    JournalScope change(slot);
    KeyEntry entry = search.entry;
    entry.time = time;
    if (flags) {
      // Operations 0 to 4 set, add, subtract, set bits and clear bits. Any other operation leaves
      // the flags unchanged, but the time is still rewritten.
      switch (operation) {
        case 0: entry.flags = value; break;
        case 1: entry.flags += value; break;
        case 2: entry.flags -= value; break;
        case 3: entry.flags |= value; break;
        case 4: entry.flags &= ~value; break;
        default: break;
      }
    }
    // WriteKeyEntry's result goes through Commit, so a negative one fails the whole change.
    r = change.Commit(WriteKeyEntry(slot, search.entryPos, entry));
  }
  DbGlobalLock(0);
  return r;
}

}  // namespace

int DbModifyFlags(const char* database, const char* key, int operation, uint32_t value) {
  return RewriteLocked(database, key, Now(), operation, value, true);
}

int DbSetTime(const char* database, const char* key, uint32_t time) {
  return RewriteLocked(database, key, time, 0, 0, false);
}

int DbSetTimeAndFlags(DatabaseSlot* slot, const char* key, uint32_t time, uint32_t flags) {
  if (slot == nullptr || slot->indexFd < 0 || !slot->forUpdate) return Fail(kErrIllegalMode, -1);
  if (ProbeDatabase(slot) != 0) return -1;
  KeySearch search;
  if (Find(*slot, KeyOf(key), &search) != 3) return Fail(kErrNoKey, -1);
  JournalScope change(slot);
  KeyEntry entry = search.entry;
  entry.time = time;
  // Unlike DbModifyFlags, this replaces the flags outright and takes no lock of its own beyond the
  // probe.
  entry.flags = flags;
  return change.Commit(WriteKeyEntry(slot, search.entryPos, entry));
}

}  // namespace krecdb

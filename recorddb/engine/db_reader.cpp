#include "engine/db_reader.h"

#include <unordered_set>

#include "engine/db_index_cache.h"
#include "engine/db_io.h"
#include "engine/db_open.h"

namespace krecdb {
namespace {

// A first read of an instance takes its header and this much data with it,
// so a short instance costs one read.
constexpr size_t kInstanceFirstRead = 512;

}  // namespace

// One read, no size asked: a read stops only at the end of the file, so an
// entry cut by the end comes back short and does not decode.
bool ReadKeyEntry(const DatabaseSlot& slot, uint32_t offset, KeyEntry* entry) {
  if (slot.indexFd < 0 || offset < kIndexHeaderBytes) return false;
  std::string bytes;
  if (!ReadIndexBytes(slot, offset, kKeyEntryFixedBytes + kMaxKeyBytes, &bytes)) return false;
  return DecodeKeyEntry(bytes, slot.order, entry);
}

WalkEnd ReadBucketChain(const DatabaseSlot& slot, int bucket, std::vector<ChainEntry>* entries) {
  entries->clear();
  if (bucket < 0 || bucket >= kBuckets) return WalkEnd::kUnreachable;
  std::unordered_set<uint32_t> seen;
  for (uint32_t at = slot.heads[bucket]; at != 0;) {
    if (!seen.insert(at).second) return WalkEnd::kLoop;
    ChainEntry e{at, {}};
    if (!ReadKeyEntry(slot, at, &e.entry)) return WalkEnd::kUnreachable;
    at = e.entry.next;
    entries->push_back(std::move(e));
  }
  return WalkEnd::kComplete;
}

namespace {

// A search that reads one state of the files seldom needs a second try: a
// change is made in a few writes. These many tries are met only when
// changes keep crossing one search; it is then made under the global lock.
constexpr int kSearchTries = 16;
// How long such a search waits for the global lock.
constexpr uint32_t kSearchLockWaitMs = 10000;

KeySearch SearchTree(const DatabaseSlot& slot, std::string_view key, std::vector<PathStep>* path) {
  KeySearch result;
  const uint32_t root_link = kRootsOffset + 4 * uint32_t(DbKeyHash(key));
  uint32_t link = root_link;
  uint32_t at = 0;
  std::string word;
  if (path != nullptr) path->clear();
  if (slot.indexFd < 0 || !ReadIndexBytes(slot, link, 4, &word) || word.size() != 4) {
    result.end = WalkEnd::kUnreachable;
    return result;
  }
  at = GetWord(reinterpret_cast<const unsigned char*>(word.data()), slot.order);
  std::unordered_set<uint32_t> seen;
  while (at != 0) {
    if (!seen.insert(at).second) {
      result.end = WalkEnd::kLoop;
      return result;
    }
    KeyEntry entry;
    if (!ReadKeyEntry(slot, at, &entry)) {
      result.end = WalkEnd::kUnreachable;
      return result;
    }
    const int c = DbCompareKeys(key, entry.key);
    if (c == 0) {
      result.found = true;
      result.entryPos = at;
      result.parentLink = link == root_link ? 0 : link;
      result.entry = std::move(entry);
      return result;
    }
    if (path != nullptr) path->push_back({at, link, entry.left, entry.right});
    link = at + (c < 0 ? kEntryLeft : kEntryRight);
    at = c < 0 ? entry.left : entry.right;
  }
  result.entryPos = link;
  return result;
}

}  // namespace

KeySearch SearchKey(const DatabaseSlot& slot, std::string_view key, std::vector<PathStep>* path) {
  if (EngineState().lockHeld) return SearchTree(slot, key, path);
  KeySearch result;
  for (int tries = 0; tries < kSearchTries; ++tries) {
    const IndexSearchScope view(slot);
    result = SearchTree(slot, key, path);
    if (view.Settled()) return result;
    if (!view.Known()) break;
  }
  if (DbGlobalLockWithin(kSearchLockWaitMs) == 1) {
    result = SearchTree(slot, key, path);
    DbGlobalLock(0);
  }
  return result;
}

bool ReadInstance(const DatabaseSlot& slot, uint32_t offset, Instance* instance, WalkEnd* why) {
  WalkEnd ignored;
  WalkEnd& end = why != nullptr ? *why : ignored;
  end = WalkEnd::kUnreachable;
  std::string bytes;
  if (slot.dataFd < 0 || offset < kDataHeaderBytes ||
      !ReadAt(slot.dataFd, offset, kInstanceFirstRead, &bytes) ||
      bytes.size() < kInstanceHeaderBytes) {
    return false;
  }
  if (!DecodeInstanceHeader(bytes, &instance->header)) {
    end = WalkEnd::kBadRecord;
    return false;
  }
  std::string_view stored = std::string_view(bytes).substr(kInstanceHeaderBytes);
  std::string rest;
  if (!UnescapeData(stored, instance->header.length, &instance->data)) {
    // Longer than the first read: the rest, never more than the file holds
    // (escaping at most doubles the data).
    const int64_t size = FileSize(slot.dataFd);
    const uint64_t data_at = uint64_t(offset) + kInstanceHeaderBytes;
    if (bytes.size() < kInstanceFirstRead || size < 0 || uint64_t(size) < data_at) return false;
    const uint64_t want = 2 * uint64_t(instance->header.length);
    const uint64_t have = uint64_t(size) - data_at;
    if (!ReadAt(slot.dataFd, data_at, size_t(want < have ? want : have), &rest)) return false;
    if (!UnescapeData(rest, instance->header.length, &instance->data)) return false;
  }
  instance->offset = offset;
  end = WalkEnd::kComplete;
  return true;
}

WalkEnd ReadInstanceChain(const DatabaseSlot& slot, uint32_t head, uint32_t count,
                          std::vector<Instance>* instances) {
  instances->clear();
  std::unordered_set<uint32_t> seen;
  uint32_t at = head;
  for (uint32_t i = 0; i < count; ++i) {
    if (at == 0) return WalkEnd::kShort;
    if (!seen.insert(at).second) return WalkEnd::kLoop;
    Instance instance;
    WalkEnd why;
    if (!ReadInstance(slot, at, &instance, &why)) return why;
    at = instance.header.next;
    instances->push_back(std::move(instance));
  }
  return WalkEnd::kComplete;
}

}  // namespace krecdb

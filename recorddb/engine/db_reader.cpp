#include "engine/db_reader.h"

#include <unordered_set>

#include "engine/db_io.h"

namespace krecdb {
namespace {

bool EntryOffsetPlausible(const DatabaseSlot& slot, uint32_t offset) {
  const int64_t size = FileSize(slot.indexFd);
  return offset >= kIndexHeaderBytes && size >= 0 &&
         uint64_t(offset) + kKeyEntryFixedBytes <= uint64_t(size);
}

}  // namespace

bool ReadKeyEntry(const DatabaseSlot& slot, uint32_t offset, KeyEntry* entry) {
  if (slot.indexFd < 0 || !EntryOffsetPlausible(slot, offset)) return false;
  std::string bytes;
  if (!ReadAt(slot.indexFd, offset, kKeyEntryFixedBytes + kMaxKeyBytes, &bytes)) return false;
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

KeySearch SearchKey(const DatabaseSlot& slot, std::string_view key) {
  KeySearch result;
  const uint32_t root_link = kRootsOffset + 4 * uint32_t(DbKeyHash(key));
  uint32_t link = root_link;
  uint32_t at = 0;
  if (slot.indexFd < 0 || !ReadWordAt(slot.indexFd, link, slot.order, &at)) {
    result.end = WalkEnd::kUnreachable;
    return result;
  }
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
    link = at + (c < 0 ? kEntryLeft : kEntryRight);
    at = c < 0 ? entry.left : entry.right;
  }
  result.entryPos = link;
  return result;
}

bool ReadInstance(const DatabaseSlot& slot, uint32_t offset, Instance* instance, WalkEnd* why) {
  WalkEnd ignored;
  WalkEnd& end = why != nullptr ? *why : ignored;
  end = WalkEnd::kUnreachable;
  const int64_t size = slot.dataFd >= 0 ? FileSize(slot.dataFd) : -1;
  if (offset < kDataHeaderBytes || size < 0 ||
      uint64_t(offset) + kInstanceHeaderBytes > uint64_t(size)) {
    return false;
  }
  std::string bytes;
  if (!ReadAt(slot.dataFd, offset, kInstanceHeaderBytes, &bytes)) return false;
  if (!DecodeInstanceHeader(bytes, &instance->header)) {
    end = WalkEnd::kBadRecord;
    return false;
  }
  // Escaping at most doubles the data; never read more than the file holds.
  const uint64_t data_at = uint64_t(offset) + kInstanceHeaderBytes;
  const uint64_t want = 2 * uint64_t(instance->header.length);
  const uint64_t have = uint64_t(size) - data_at;
  if (!ReadAt(slot.dataFd, data_at, size_t(want < have ? want : have), &bytes)) return false;
  if (!UnescapeData(bytes, instance->header.length, &instance->data)) return false;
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

// Bounded readers of a slot's files. Files come from other processes, from
// crashes and from disks, so every offset is checked against the file
// before it is followed: an offset below the first record or past the end
// of its file is unreachable, and a chain or tree that comes back to an
// entry already seen ends there. Every walk ends, whatever the bytes are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/db_format.h"
#include "engine/krecdb.h"

namespace krecdb {

// How a walk ended: at its natural end, or at the first damage.
enum class WalkEnd {
  kComplete,
  kUnreachable,  // an offset outside the file, or a record cut by its end
  kLoop,         // back at a record already seen
  kBadRecord,    // a record that cannot be decoded (invalid number characters)
  kShort,        // an instance chain ending before its count
};

// The KeyEntry at `offset`, in one read; false when it is not wholly inside
// the index file past its headers.
[[nodiscard]] bool ReadKeyEntry(const DatabaseSlot& slot, uint32_t offset, KeyEntry* entry);

struct ChainEntry {
  uint32_t offset = 0;
  KeyEntry entry;
};
// The bucket's chain from the slot's heads word, in insertion order, up to
// its end or its first damage.
WalkEnd ReadBucketChain(const DatabaseSlot& slot, int bucket, std::vector<ChainEntry>* entries);

struct KeySearch {
  bool found = false;
  // Found: the entry's offset. Not found: the offset of the link word (a
  // roots word, or an entry's left or right) where a new entry belongs.
  uint32_t entryPos = 0;
  // Found: the link word pointing at the entry; 0 for the bucket's root.
  uint32_t parentLink = 0;
  KeyEntry entry;
  WalkEnd end = WalkEnd::kComplete;
};
// One entry of a search path: where it is, the link word that points at it
// (a roots word, or an entry's left or right) and its children.
struct PathStep {
  uint32_t offset = 0;
  uint32_t link = 0;
  uint32_t left = 0;
  uint32_t right = 0;
};
// Searches the key's bucket tree (roots word from the file). A damaged
// tree gives found false and the damage in `end`. With `path`, the entries
// passed on the way, root first (the found entry included).
KeySearch SearchKey(const DatabaseSlot& slot, std::string_view key,
                    std::vector<PathStep>* path = nullptr);

struct Instance {
  uint32_t offset = 0;
  InstanceHeader header;
  std::string data;  // unescaped
};
// The instance at `offset` with its data; false when it lies outside the
// data file, is cut by its end, or holds an invalid number.
[[nodiscard]] bool ReadInstance(const DatabaseSlot& slot, uint32_t offset, Instance* instance,
                                WalkEnd* why = nullptr);
// At most `count` instances from `head` along next.
WalkEnd ReadInstanceChain(const DatabaseSlot& slot, uint32_t head, uint32_t count,
                          std::vector<Instance>* instances);

}  // namespace krecdb

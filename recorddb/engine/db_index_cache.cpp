#include "engine/db_index_cache.h"

#include <array>
#include <cstring>
#include <unordered_map>

#include "engine/db_io.h"

namespace krecdb {
namespace {

constexpr uint64_t kBlockBytes = 4096;
// Per slot: 8 MiB, an index of about 190,000 short keys. Past it the slot
// starts again from nothing (still correct, only slower).
constexpr size_t kMaxBlocks = 2048;

struct SlotBlocks {
  bool trusted = false;  // blocks belong to `stamp`
  ChangeStamp stamp;
  uint64_t writes = 0;  // DatabaseWritesSoFar() the blocks have seen
  int scopes = 0;
  std::unordered_map<uint64_t, std::string> blocks;
};
std::array<SlotBlocks, kSlotCount> g_slots;

int IndexOf(const DatabaseSlot* slot) {
  const DatabaseSlot* first = EngineState().slots;
  if (slot == nullptr || slot < first || slot >= first + kSlotCount) return -1;
  return int(slot - first);
}

void Drop(SlotBlocks& s) {
  s.blocks.clear();
  s.trusted = false;
}

// Brings the slot's blocks to `state`; true when they may be used.
bool Follow(SlotBlocks& s, const ChangeState& state) {
  if (!state.stamped || state.pending) {
    Drop(s);
    return false;
  }
  if (!s.trusted || !(s.stamp == state.stamp) || s.writes != DatabaseWritesSoFar()) {
    s.blocks.clear();
    s.stamp = state.stamp;
    s.writes = DatabaseWritesSoFar();
    s.trusted = true;
  }
  return true;
}

SlotBlocks* Trusted(const DatabaseSlot& slot) {
  const int i = IndexOf(&slot);
  if (i < 0 || slot.indexFd < 0) return nullptr;
  SlotBlocks& s = g_slots[size_t(i)];
  if (EngineState().lockHeld) return Follow(s, ReadChangeState()) ? &s : nullptr;
  return s.scopes > 0 && s.trusted ? &s : nullptr;
}

// The block, read and kept when whole; nullptr on a read error.
const std::string* Block(const DatabaseSlot& slot, SlotBlocks& s, uint64_t number,
                         std::string* scratch) {
  const auto it = s.blocks.find(number);
  if (it != s.blocks.end()) return &it->second;
  if (!ReadAt(slot.indexFd, number * kBlockBytes, kBlockBytes, scratch)) return nullptr;
  if (scratch->size() != kBlockBytes) return scratch;
  if (s.blocks.size() >= kMaxBlocks) s.blocks.clear();
  return &s.blocks.emplace(number, std::move(*scratch)).first->second;
}

}  // namespace

bool ReadIndexBytes(const DatabaseSlot& slot, uint64_t offset, size_t count, std::string* bytes) {
  SlotBlocks* s = Trusted(slot);
  if (s == nullptr) return ReadAt(slot.indexFd, offset, count, bytes);
  bytes->clear();
  std::string scratch;
  while (bytes->size() < count) {
    const uint64_t at = offset + bytes->size();
    const std::string* block = Block(slot, *s, at / kBlockBytes, &scratch);
    if (block == nullptr) {
      bytes->clear();
      return false;
    }
    const uint64_t from = at % kBlockBytes;
    if (from >= block->size()) break;  // the end of the file
    const size_t n = size_t(std::min<uint64_t>(block->size() - from, count - bytes->size()));
    bytes->append(*block, size_t(from), n);
    if (block->size() != kBlockBytes) break;
  }
  return true;
}

IndexSearchScope::IndexSearchScope(const DatabaseSlot& slot) : index_(IndexOf(&slot)) {
  if (index_ < 0) return;
  SlotBlocks& s = g_slots[size_t(index_)];
  if (s.scopes++ == 0 && !EngineState().lockHeld) Follow(s, ReadChangeState());
}

IndexSearchScope::~IndexSearchScope() {
  if (index_ >= 0) --g_slots[size_t(index_)].scopes;
}

void ForgetIndexBlocks(const DatabaseSlot* slot) {
  if (slot == nullptr) {
    for (SlotBlocks& s : g_slots) Drop(s);
    return;
  }
  const int i = IndexOf(slot);
  if (i >= 0) Drop(g_slots[size_t(i)]);
}

void PatchIndexBlocks(const DatabaseSlot& slot, uint64_t offset, std::string_view bytes) {
  const int i = IndexOf(&slot);
  if (i < 0 || bytes.empty()) return;
  SlotBlocks& s = g_slots[size_t(i)];
  for (uint64_t b = offset / kBlockBytes; b <= (offset + bytes.size() - 1) / kBlockBytes; ++b) {
    const auto it = s.blocks.find(b);
    if (it == s.blocks.end()) continue;
    const uint64_t start = std::max<uint64_t>(offset, b * kBlockBytes);
    const uint64_t end = std::min<uint64_t>(offset + bytes.size(), (b + 1) * kBlockBytes);
    std::memcpy(it->second.data() + (start - b * kBlockBytes), bytes.data() + (start - offset),
                size_t(end - start));
  }
}

void AdvanceIndexBlocks(ChangeStamp before, uint64_t writes_before, ChangeStamp after) {
  for (SlotBlocks& s : g_slots) {
    if (s.trusted && s.stamp == before && s.writes == writes_before) {
      s.stamp = after;
      s.writes = DatabaseWritesSoFar();
    } else {
      Drop(s);
    }
  }
}

}  // namespace krecdb

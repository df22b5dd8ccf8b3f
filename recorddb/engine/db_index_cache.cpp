#include "engine/db_index_cache.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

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
  // Inside a scope without the lock, while a record is pending: its saved
  // ranges of this slot's index file, oldest first.
  std::vector<SavedRange> overlay;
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

// Lays the old bytes of a pending record over `bytes` read at `offset`,
// newest save first so the oldest (the bytes before the change) stays.
void LayOver(const std::vector<SavedRange>& overlay, uint64_t offset, std::string* bytes) {
  for (auto it = overlay.rbegin(); it != overlay.rend(); ++it) {
    const uint64_t from = std::max(offset, it->offset);
    const uint64_t to = std::min(offset + bytes->size(), it->offset + it->bytes.size());
    if (from >= to) continue;
    std::memcpy(bytes->data() + (from - offset), it->bytes.data() + (from - it->offset),
                size_t(to - from));
  }
}

}  // namespace

bool ReadIndexBytes(const DatabaseSlot& slot, uint64_t offset, size_t count, std::string* bytes) {
  SlotBlocks* s = Trusted(slot);
  if (s == nullptr) {
    if (!ReadAt(slot.indexFd, offset, count, bytes)) return false;
    const int i = IndexOf(&slot);
    if (i >= 0 && !EngineState().lockHeld) LayOver(g_slots[size_t(i)].overlay, offset, bytes);
    return true;
  }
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
  if (s.scopes++ != 0 || EngineState().lockHeld) return;
  outer_ = true;
  start_ = LatestChangeSnapshot();
  if (!start_.known) start_.state.pending = true;  // never trusted
  Follow(s, start_.state);
  s.overlay.clear();
  if (start_.state.pending && start_.whole) {
    for (SavedRange& range : ParseChangeRecord(start_.record)) {
      if (range.file == 'I' && range.name == slot.name) s.overlay.push_back(std::move(range));
    }
  }
}

IndexSearchScope::~IndexSearchScope() {
  if (index_ < 0) return;
  SlotBlocks& s = g_slots[size_t(index_)];
  if (--s.scopes == 0) s.overlay.clear();
}

bool IndexSearchScope::Settled() const {
  if (!outer_ || EngineState().lockHeld) return true;
  return ReadChangeSnapshot() == start_;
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

// The image copy; see image_copy.h.
#include "image_copy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kplatform/clock.h"

namespace download {
namespace {

constexpr int64_t kMarginNs = kplatform::kSettleMarginNs;
constexpr int64_t kNsPerMs = 1'000'000;
// One round may wait for the file's times and the next reads; more only when
// the clock moved less than the wait asked of it.
constexpr int kConfirmRounds = 4;

// Whether a write made between `began` and `ended` (file clock) may have
// been stamped with the time `t`: file systems stamp times in steps of up to
// the margin, and may take them a little ahead of the clock read here. A
// time outside is one no such write gives, whether long past or (a clock
// set wrong where the file was made) still to come.
bool MayHide(int64_t t, int64_t began, int64_t ended) {
  return t >= began - kMarginNs && t <= ended + kMarginNs;
}

// Nanoseconds until neither time of `version` may hide a write made from
// then on; 0 when neither does now.
int64_t NsUntilSettled(const kplatform::FileVersion& version, int64_t now) {
  int64_t wait = 0;
  for (const int64_t t : {version.modified_ns, version.changed_ns}) {
    if (MayHide(t, now, now)) wait = std::max(wait, t + kMarginNs - now + kNsPerMs);
  }
  return wait;
}

}  // namespace

ImageCopy::ImageCopy(const std::string& path) : file_(path) {
  if (!file_.is_open()) return;  // "Can not Load File"
  if (SectorsOf(file_.size()) > kMaxSectors) {
    // Never read: only its header, which says it is the wrong format.
    header_ = ReadImageHeader(file_);
    return;
  }
  bytes_.resize(static_cast<size_t>(file_.size()));
  bytes_.resize(static_cast<size_t>(file_.ReadAt(0, bytes_.data(), file_.size())));
  header_ = ParseImageHeader(bytes_.data(), bytes_.size(), size());
}

int64_t ImageCopy::CopyAt(int64_t offset, void* buffer, int64_t count) const {
  if (offset < 0 || offset >= size() || count <= 0) return 0;
  const int64_t n = std::min(count, size() - offset);
  std::memcpy(buffer, bytes_.data() + offset, static_cast<size_t>(n));
  return n;
}

bool ImageCopy::FileHoldsTheCopy() const {
  std::vector<uint8_t> chunk(kSectorBytes);
  const int64_t chunk_bytes = static_cast<int64_t>(chunk.size());
  for (int64_t offset = 0;; offset += chunk_bytes) {
    const int64_t want = std::min(chunk_bytes, size() - offset);
    // One byte past the copy's end: the file must end there.
    const int64_t asked = want < chunk_bytes ? want + 1 : want;
    const int64_t got = file_.ReadAt(offset, chunk.data(), asked);
    if (got != want || std::memcmp(chunk.data(), bytes_.data() + offset, want) != 0) return false;
    if (want < chunk_bytes) return true;
  }
}

bool ImageCopy::Confirm() const {
  if (!file_.is_open() || !header_.usable()) return false;
  for (int round = 0; round < kConfirmRounds; ++round) {
    const int64_t began = kplatform::FileClockNowNs();
    kplatform::FileVersion before;
    if (began == INT64_MIN || !file_.VersionNow(&before)) return false;
    if (const int64_t wait = NsUntilSettled(before, began); wait > 0) {
      const int64_t ms = std::min<int64_t>(wait / kNsPerMs + 1, UINT32_MAX - 1);
      kplatform::SleepMs(static_cast<uint32_t>(ms));
      continue;
    }
    const bool same = before.size == size() && FileHoldsTheCopy();
    kplatform::FileVersion after;
    if (!file_.VersionNow(&after)) return false;
    const int64_t ended = kplatform::FileClockNowNs();
    if (!same || !(after == before)) return false;
    if (!MayHide(before.modified_ns, began, ended) && !MayHide(before.changed_ns, began, ended)) {
      return true;
    }
  }
  return false;
}

}  // namespace download

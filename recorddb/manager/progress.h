// The counters and text of kdbm's progress display, without a window: the
// dialog shows Text() and asks Tick() whether it is time to redraw.
#pragma once

#include <cstdint>
#include <string>

namespace kdbm {

// What an operation counts.
enum class ProgressKind { kEntries = 0, kKeys = 1, kBuckets = 2 };

// ShowProgress flags.
constexpr unsigned kProgressTotal = 1;  // a total is known
constexpr unsigned kProgressPasses = 2;  // the pass number is shown

// The number of buckets a bucket walk visits.
constexpr uint32_t kBucketTotal = 512;

class ProgressCounter {
 public:
  // A new operation. `keyTotal` is the key count for kKeys (0: unknown).
  void Start(ProgressKind kind, unsigned flags, uint32_t keyTotal);
  // One more entry; true when the display is due (the counter is a multiple
  // of the interval, or reached the total).
  bool Tick();
  // The next pass: with `setTotal` the last pass's count becomes the total.
  void NextPass(bool setTotal);
  std::string Text() const;

  // At least 1: Tick divides by it.
  void SetInterval(unsigned interval) { interval_ = interval > 0 ? interval : 1; }
  unsigned interval() const { return interval_; }
  uint32_t counter() const { return counter_; }

 private:
  ProgressKind kind_ = ProgressKind::kEntries;
  bool has_total_ = false;
  uint32_t total_ = 0;
  bool show_pass_ = false;
  int pass_ = 1;
  uint32_t counter_ = 0;
  unsigned interval_ = 50;
};

// The Progress indicator dialog's check: decimal digits only, above 0.
bool ParseProgressInterval(const std::string& text, unsigned* interval);

// The Extract dialog's check of an instance: an optional "-", then at
// least one digit and nothing else.
bool IsInstanceText(const std::string& text);

}  // namespace kdbm

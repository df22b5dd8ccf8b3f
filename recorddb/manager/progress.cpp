// kdbm's progress counters and their text.
#include "progress.h"

#include "kdbm.h"

namespace kdbm {

// A total is known only when kProgressTotal is set: for keys only if keyTotal is above 0, for
// buckets always kBucketTotal (512), and for entries never here. Entries can get a total only from
// NextPass.
void ProgressCounter::Start(ProgressKind kind, unsigned flags, uint32_t keyTotal) {
  kind_ = kind;
  has_total_ = false;
  total_ = 0;
  if ((flags & kProgressTotal) != 0) {
    if (kind == ProgressKind::kKeys && keyTotal > 0) has_total_ = true, total_ = keyTotal;
    if (kind == ProgressKind::kBuckets) has_total_ = true, total_ = kBucketTotal;
  }
  show_pass_ = (flags & kProgressPasses) != 0;
  counter_ = 0;
  pass_ = 1;
}

// With interval 50 and total 120, this returns true at 50, 100 and 120.
bool ProgressCounter::Tick() {
  ++counter_;
  return counter_ % interval_ == 0 || (has_total_ && counter_ == total_);
}

// If a first pass counts 800 entries and then calls NextPass(true), the second pass reads "Pass 2:
// Processed 10 of 800 entries".
void ProgressCounter::NextPass(bool setTotal) {
  if (setTotal) has_total_ = true, total_ = counter_;
  counter_ = 0;
  ++pass_;
}

std::string ProgressCounter::Text() const {
  const std::string pass = show_pass_ ? Format("Pass %d: ", pass_) : std::string();
  const unsigned long n = counter_;
  if (kind_ == ProgressKind::kKeys) {
    return has_total_ ? Format("%sProcessed %lu of %lu keys", pass.c_str(), n,
                               static_cast<unsigned long>(total_))
                      : Format("%sProcessed %lu keys", pass.c_str(), n);
  }
  return has_total_ ? Format("%sProcessed %lu of %u entries", pass.c_str(), n, unsigned(total_))
                    : Format("%sProcessed %lu entries", pass.c_str(), n);
}

// Allows at most 9 digits, so the largest value, 999999999, fits in unsigned without overflow. "0"
// and "000" are refused, and *interval is left untouched on any refusal.
bool ParseProgressInterval(const std::string& text, unsigned* interval) {
  if (text.empty() || text.size() > 9) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + unsigned(c - '0');
  }
  if (value == 0) return false;
  *interval = value;
  return true;
}

// "" and "-" are refused, "-12" and "007" are accepted, and a leading "+" is refused.
bool IsInstanceText(const std::string& text) {
  const size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() <= start) return false;
  for (size_t i = start; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

}  // namespace kdbm

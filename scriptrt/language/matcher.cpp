// The MATCHES matcher; see matcher.h.
#include "language/matcher.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

namespace kmorv {
namespace {

// The budget of the compiled form, in BSD bytes: 1 for the end mark, 1 for a leading ^, 1 for each
// . or $, 2 for each character, group mark or back-reference, and 17 for each set; a trailing *
// costs nothing.
constexpr size_t kCompiledLimit = 512;
constexpr int kMaxGroups = 9;

// A search state: item, position, and the groups that still matter.
using StateKey = std::array<int32_t, 2 + 2 * kMaxGroups>;
struct StateKeyHash {
  size_t operator()(const StateKey& k) const {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const int32_t v : k) h = (h ^ static_cast<uint32_t>(v)) * 1099511628211ull;
    return static_cast<size_t>(h);
  }
};

// Bytes each item takes in the BSD compiled form.
size_t CompiledSize(bool set, bool any) { return set ? 17 : any ? 1 : 2; }

}  // namespace

// Translates the expression into items_ and counts BSD bytes as it goes. On an error it clears the
// items and returns the text. Example: "^a*[xy]" costs 1 (end) + 1 (^) + 2 (a) + 17 (set) = 21
// bytes.
const char* CompiledPattern::Compile(std::string_view re) {
  items_.clear();
  anchored_ = false;
  has_refs_ = false;
  size_t size = 1;  // the end mark
  size_t i = 0;
  if (!re.empty() && re[0] == '^') {
    anchored_ = true;
    ++size;
    ++i;
  }
  int groups = 0;
  std::vector<int> open;
  bool star_ordinary = true;  // at the start and after a group mark
  // Every accepted item passes through add, so the limit is checked before the item is kept.
  auto add = [&](Item item, size_t bytes) -> const char* {
    size += bytes;
    if (size > kCompiledLimit) return "Regular expression too long";
    items_.push_back(item);
    return nullptr;
  };
  for (; i < re.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(re[i]);
    Item item;
    const char* error = nullptr;
    // A star marks the item before it. star_ordinary guarantees that such an item exists, because
    // it is false only after an item has been added.
    if (c == '*' && !star_ordinary) {
      items_.back().star = true;
      continue;
    }
    // $ is an anchor only as the last character; anywhere else it falls through to a literal.
    if (c == '$' && i + 1 == re.size()) {
      item.op = Op::kEnd;
      error = add(item, 1);
    } else if (c == '.') {
      item.op = Op::kAny;
      error = add(item, 1);
    } else if (c == '[') {
      item.op = Op::kSet;
      size_t k = i + 1;
      bool negate = false;
      if (k < re.size() && re[k] == '^') {
        negate = true;
        ++k;
      }
      const size_t first = k;
      for (;; ++k) {
        if (k >= re.size()) return items_.clear(), "missing ]";
        const unsigned char x = static_cast<unsigned char>(re[k]);
        // A ] directly after [ or [^ is a member, not the end, so []] is the set holding only ].
        if (x == ']' && k != first) break;
        // A - between two members spans the range from the byte before it to the byte after it, so
        // a-c sets a, b and c. A - first, or right before ], is a member.
        if (x == '-' && k != first && k + 1 < re.size() && re[k + 1] != ']') {
          const unsigned char low = static_cast<unsigned char>(re[k - 1]);
          const unsigned char high = static_cast<unsigned char>(re[k + 1]);
          for (unsigned v = low; v <= high; ++v) item.set.set(v);
          ++k;
          continue;
        }
        item.set.set(x);
      }
      if (negate) item.set.flip();
      // Byte 0 is never in the set, even after a complement.
      item.set.reset(0);
      i = k;
      error = add(item, CompiledSize(true, false));
    } else if (c == '\\' && i + 1 < re.size()) {
      const unsigned char e = static_cast<unsigned char>(re[++i]);
      if (e == '(') {
        if (groups == kMaxGroups) return items_.clear(), "too many \\(\\) pairs";
        item.op = Op::kOpen;
        item.group = ++groups;
        open.push_back(groups);
        error = add(item, 2);
        if (error == nullptr) {
          star_ordinary = true;
          continue;
        }
      } else if (e == ')') {
        if (open.empty()) return items_.clear(), "unmatched \\)";
        item.op = Op::kClose;
        // A close belongs to the innermost open group, so nested groups are numbered in their
        // opening order.
        item.group = open.back();
        open.pop_back();
        error = add(item, 2);
        if (error == nullptr) {
          star_ordinary = true;
          continue;
        }
      } else if (e >= '1' && e <= '9') {
        item.op = Op::kRef;
        item.group = e - '0';
        has_refs_ = true;
        error = add(item, 2);
      } else {
        item.c = e;
        error = add(item, 2);
      }
    } else {
      item.c = c;
      error = add(item, 2);
    }
    if (error != nullptr) return items_.clear(), error;
    star_ordinary = false;
  }
  if (!open.empty()) return items_.clear(), "unmatched \\(";
  // referenced_from_[k] holds the groups referred to by any back-reference at or after item k. For
  // \(a\)b\1 the five items get 2 (bit 1) at indexes 0-4, and the end slot gets 0.
  referenced_from_.assign(items_.size() + 1, 0);
  for (size_t k = items_.size(); k-- > 0;) {
    referenced_from_[k] = referenced_from_[k + 1];
    if (items_[k].op == Op::kRef) referenced_from_[k] |= 1u << items_[k].group;
  }
  return nullptr;
}

// A depth-first search over the items (its depth is bounded by the number of
// items, never by the subject's length) with a memory of failed states.
struct CompiledPattern::Search {
  const CompiledPattern& p;
  std::string_view s;
  int start[kMaxGroups + 1] = {};
  int end[kMaxGroups + 1] = {};
  std::vector<bool> failed;                     // without back-references
  std::unordered_set<StateKey, StateKeyHash> failed_with;  // with them: the groups count too

  Search(const CompiledPattern& pattern, std::string_view subject) : p(pattern), s(subject) {
    for (int g = 0; g <= kMaxGroups; ++g) start[g] = end[g] = -1;
    // One flag per (item, position) pair. Positions run from 0 to size inclusive, so the end of
    // the subject has a slot too.
    if (!p.has_refs_) failed.assign((p.items_.size() + 1) * (s.size() + 1), false);
  }

  // Only the groups that a back-reference at or after item i refers to
  // decide what can still match from there.
  StateKey Key(size_t i, size_t pos) const {
    StateKey key{};
    key[0] = static_cast<int32_t>(i);
    key[1] = static_cast<int32_t>(pos);
    for (int g = 1; g <= kMaxGroups; ++g) {
      if ((p.referenced_from_[i] >> g & 1) == 0) continue;
      // Bounds are stored plus one, so an unset group (-1) gives 0, the same as a group that does
      // not matter.
      key[2 * g] = start[g] + 1;
      key[2 * g + 1] = end[g] + 1;
    }
    return key;
  }

  bool One(const Item& item, size_t pos) const {
    if (pos >= s.size()) return false;
    const unsigned char c = static_cast<unsigned char>(s[pos]);
    switch (item.op) {
      case Op::kAny: return true;
      case Op::kSet: return item.set.test(c);
      default: return item.c == c;
    }
  }

  bool From(size_t i, size_t pos) {
    if (i == p.items_.size()) return true;
    const size_t slot = i * (s.size() + 1) + pos;
    if (!p.has_refs_ && failed[slot]) return false;
    StateKey key{};
    if (p.has_refs_) {
      key = Key(i, pos);
      if (failed_with.count(key) != 0) return false;
    }
    // Only failures are remembered. A success returns at once up the whole search, so it is never
    // asked again.
    const bool ok = Step(i, pos);
    if (!ok) {
      if (p.has_refs_) {
        failed_with.insert(std::move(key));
      } else {
        failed[slot] = true;
      }
    }
    return ok;
  }

  bool Step(size_t i, size_t pos) {
    const Item& item = p.items_[i];
    switch (item.op) {
      case Op::kEnd: return pos == s.size() && From(i + 1, pos);
      case Op::kOpen:
      case Op::kClose: {
        // Group bounds are restored after the rest of the search, so a failed branch leaves no
        // stale group behind for the next alternative.
        const int saved_start = start[item.group], saved_end = end[item.group];
        if (item.op == Op::kOpen) {
          start[item.group] = static_cast<int>(pos);
          // Opening a group clears its end, so a back-reference to a group that is still open
          // fails.
          end[item.group] = -1;
        } else {
          end[item.group] = static_cast<int>(pos);
        }
        const bool ok = From(i + 1, pos);
        start[item.group] = saved_start;
        end[item.group] = saved_end;
        return ok;
      }
      case Op::kRef: {
        if (start[item.group] < 0 || end[item.group] < 0) return false;
        const std::string_view text = s.substr(start[item.group], end[item.group] - start[item.group]);
        size_t count = 0;
        // Counts repeats of the group text. Without a star, or for an empty text, the count stops
        // at one.
        while (pos + (count + 1) * text.size() <= s.size() && s.substr(pos + count * text.size(), text.size()) == text) {
          ++count;
          if (!item.star || text.empty()) break;
        }
        if (!item.star) return count == 1 && From(i + 1, pos + text.size());
        // Tries the most repeats first, then fewer, down to none.
        for (size_t k = count + 1; k-- > 0;) {
          if (From(i + 1, pos + k * text.size())) return true;
        }
        return false;
      }
      default: {
        if (!item.star) return One(item, pos) && From(i + 1, pos + 1);
        // Greedy: the longest run of matching characters is tried first, then shorter ones down to
        // zero.
        size_t run = 0;
        while (One(item, pos + run)) ++run;
        for (size_t k = run + 1; k-- > 0;) {
          if (From(i + 1, pos + k)) return true;
        }
        return false;
      }
    }
  }
};

bool CompiledPattern::Matches(std::string_view subject) const {
  Search search(*this, subject);
  // When unanchored, each start position is tried in turn. The failure memory is shared between
  // starts, because a failed state fails from any start.
  if (anchored_) return search.From(0, 0);
  for (size_t pos = 0; pos <= subject.size(); ++pos) {
    if (search.From(0, pos)) return true;
  }
  return false;
}

}  // namespace kmorv

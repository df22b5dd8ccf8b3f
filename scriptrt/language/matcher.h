// The regular expressions of MATCHES: basic expressions in the old BSD
// re_comp style (glibc's re_comp speaks GNU syntax with other error texts).
//
//   c      itself              .      any character
//   [set]  one of the set: ranges a-z, a leading ^ for the complement, a
//          "-" first or last and a "]" first standing for themselves
//   x*     zero or more of x (at the start or after a group mark, "*" is
//          an ordinary character)
//   ^ $    anchors at the very start and end only; elsewhere ordinary
//   \( \)  a group, at most 9      \1-\9  the text that group matched
//   \c     c itself
//
// The compiled form is bounded at 512 bytes, counted as the BSD layout counts
// them. Matching never recurses per subject character and never backtracks
// exponentially: a failed (item, position) pair is remembered, together with
// the group texts when the expression has back-references. A back-reference
// to a group that has not matched does not match.
#pragma once

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace kmorv {

class CompiledPattern {
 public:
  // nullptr on success, else the error text.
  const char* Compile(std::string_view expression);
  bool Matches(std::string_view subject) const;

 private:
  enum class Op { kChar, kAny, kSet, kEnd, kOpen, kClose, kRef };
  struct Item {
    Op op = Op::kChar;
    bool star = false;
    unsigned char c = 0;
    int group = 0;  // kOpen, kClose, kRef: 1-9
    std::bitset<256> set;
  };
  struct Search;

  std::vector<Item> items_;
  std::vector<unsigned> referenced_from_;  // bit g: group g is referred to at or after item k
  bool anchored_ = false;
  bool has_refs_ = false;
};

}  // namespace kmorv

// The selection description file: a condition on key, status, flags and
// time that list, export and archive apply to every entry.
//
//   ((STATUS == 'U') && (FLAG[3] == 1))
//   ((KEY == AB?) || (TIME > 1.0.0.0))
//
// A chain t1 op1 t2 op2 t3 ... is evaluated as t1 op1 (t2 op2 (t3 ...)).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kdbm {

struct Selection {
  enum class Keyword { kTime, kFlag, kStatus, kKey };
  enum class Op { kEqual, kNotEqual, kGreater, kLess };

  // A comparison when `terms` is empty, else a chain.
  Keyword keyword = Keyword::kKey;
  Op op = Op::kEqual;
  int flagBit = -1;  // FLAG[n]; -1 the whole word
  uint32_t number = 0;
  std::string pattern;  // KEY
  std::vector<std::unique_ptr<Selection>> terms;
  std::vector<bool> orOps;  // between terms: true "||", false "&&"

  bool Matches(std::string_view key, uint32_t time, uint32_t flags, unsigned char status) const;
};

// Parses a description file's bytes. `now` is the time ages count back from.
// Null with the error text in `error` when it does not parse.
std::unique_ptr<Selection> ParseSelection(std::string_view text, int64_t now, std::string* error);

}  // namespace kdbm

// ResultTypeTable: for each ordinary result kind (the producing step's id),
// the text that names it, the name it is logged under, its unit, and which
// fields the result line shows and data logging writes and reads back.
//
// Kinds 1, 2, 3, 31, 32 and 94 have formatters of their own; kind 2's row
// serves data logging only. Rows 119 and 120 share their names with 106 and
// 107, so a logged result reads back as the first of the two.
#pragma once

#include <span>
#include <string_view>

namespace kestrova {

// Flag bits, the same in both flag words.
inline constexpr int RTF_CHANNEL = 0x0001;
inline constexpr int RTF_POWER_LEVEL = 0x0002;
inline constexpr int RTF_TIMING_ADVANCE = 0x0004;
inline constexpr int RTF_GENERATOR_LEVEL = 0x0008;
inline constexpr int RTF_RANGE_LIMITS = 0x0010;
inline constexpr int RTF_UPPER_LIMIT = 0x0020;
inline constexpr int RTF_REAL_VALUE = 0x0100;
inline constexpr int RTF_INT_VALUE = 0x0200;
inline constexpr int RTF_DIGITS = 0x0400;
inline constexpr int RTF_MESSAGE = 0x0800;
inline constexpr int RTF_TEST_MODE = 0x1000;
inline constexpr int RTF_CODING_SCHEME = 0x2000;
inline constexpr int RTF_SAMPLE_COUNT = 0x10000;
inline constexpr int RTF_NO_VERDICT = 0x20000;
inline constexpr int RTF_SPLIT_OFFSETS = 0x40000;

struct ResultTypeDef {
  int step_id;
  int display_text_id;
  const char* log_name;
  int unit_text_id;  // 0: none
  int display_flags;
  int log_flags;
};

inline constexpr size_t kResultTypeRowCount = 37;

// The 37 rows in table order.
std::span<const ResultTypeDef> ResultTypeTable();
// First row of the kind; nullptr when the kind has none.
const ResultTypeDef* FindResultType(int step_id);
// First row with that data-log name, compared with case; nullptr when none.
const ResultTypeDef* FindResultTypeByLogName(std::string_view log_name);

}  // namespace kestrova

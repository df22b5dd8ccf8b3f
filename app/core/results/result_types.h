// ResultTypeTable: for each ordinary result kind (the producing step's id),
// the text that names it, the name it is logged under, its unit, which
// fields the result line shows and data logging writes and reads back, and
// what recording and judging a result of the kind must know of it. Code asks
// the table about a kind rather than testing the kind itself.
//
// The system type, registration, header, summary and GPRS registration kinds
// have no row and formatters of their own; the cable gain (Set_RF_Cable_Gain)
// has a formatter of its own and a row for data logging only. The rows of
// GPRS_Measure_RxBER_IF_B and GPRS_Measure_RxBLER_IF_A share their names with
// those of GPRS_Measure_RxBER and GPRS_Measure_RxBLER, so a logged result
// reads back as the first of the two.
#pragma once

#include <span>
#include <string_view>

#include "authoring/steps/step_id.h"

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

// What a kind's recorder and verdict need beyond the flag words.
// The result's channel and timeslot are the ones the step moved the call to
// (its arguments), not those the test set reports afterwards.
inline constexpr int kKindChannelOfStep = 0x1;
// A failed result without a test-set error has the verdict letter "H" when
// the value lies above its upper limit, else "L" (other failures: "F").
inline constexpr int kKindHighLowVerdict = 0x2;

struct ResultTypeDef {
  StepId step_id;
  int display_text_id;
  const char* log_name;
  int unit_text_id;  // 0: none
  int display_flags;
  int log_flags;
  int kind_flags = 0;  // kKind* bits
};

inline constexpr size_t kResultTypeRowCount = 37;

// The 37 rows in table order.
std::span<const ResultTypeDef> ResultTypeTable();
// First row of the kind; nullptr when the kind has none. Any number: kinds
// come from stored results.
const ResultTypeDef* FindResultType(int step_id);
// Whether the kind's row has any of the given kKind* flags; false for a
// kind without a row.
bool ResultKindHas(int kind, int kind_flags);
// First row with that data-log name, compared with case; nullptr when none.
const ResultTypeDef* FindResultTypeByLogName(std::string_view log_name);

}  // namespace kestrova

// Shared fixtures of the claim-form tests: a sample unit with job details
// and repair data, and a run of the engine on a template text that
// collects the boxes it showed.
#pragma once

#include <string>
#include <vector>

#include "core/bridge/message_box_recorder.h"
#include "ktest/temp_dir.h"
#include "repair/repair_records.h"

namespace kestrova::testing {

// A unit with job details and the repair sections:
//  Fault  [Faults]: one code entry, path A (value ": 3"), B2, C;
//                   its child section Sub [Sub faults] with entries s1, s2
//  Parts  [Parts fitted]: two parts P1 (DESC "Display") and P2 (DESC empty)
//  Empty  [No entries]: no entries
DatalogRecord ClaimUnit();

RepairEntry CodeEntry(std::vector<std::pair<std::string, std::string>> codes_and_values);
RepairEntry PartEntry(const std::string& id, const std::string& desc);

// What one engine call showed: the boxes' texts, captions and its result.
struct ClaimRun {
  int result = 0;
  std::vector<RecordedBox> boxes;
  std::string first_text() const { return boxes.empty() ? "" : boxes.front().text; }
};

// Writes `text` as "form.wcf" in `dir` and returns its path.
std::string WriteTemplate(const ktest::TempDir& dir, const std::string& text);

ClaimRun Validate(const std::string& path, const DatalogRecord& unit);
ClaimRun Print(const std::string& path, const DatalogRecord& unit);

// A text form as a reader checks it. The file's lines (CR LF ends); whether
// they are UTF-8, as the C library's converter reads it.
std::vector<std::string> TextLines(const std::string& file_text);
bool IsUtf8(const std::string& text);

// What goes wrong in the frames of the tables of `lines` (lines that start
// with "+" or "|"): every "|" must stand in a column of a "+" of the frame
// line above it, and every line of a table must end in the same column.
// Empty: nothing. `cells` receives, for each table, the text of each column
// between frame columns over its lines, with every blank taken out.
std::vector<std::string> FrameProblems(const std::vector<std::string>& lines,
                                       std::vector<std::string>* cells = nullptr);
// `text` without blanks.
std::string Unblanked(std::string text);
// The text of `line` from the character in column `column` on, in the
// columns a reader sees ("" past its end).
std::string FromColumn(const std::string& line, size_t column);

}  // namespace kestrova::testing

/*
 * Builds a fixed claim unit and runs PrintClaimForm or ValidateClaimForm with a
 * MessageBoxRecorder, so each run returns its result together with every message box it showed.
 * The rest reads rendered text the way a reader sees it. The C library's converter turns each line
 * into code points, and Columns splits those into screen columns using its own width table.
 * FrameProblems then checks that every '|' stands in a '+' column of the frame lines above and
 * below it. On request it also collects each top-level cell's text.
 */
#include "claim_test_support.h"

#include <iconv.h>

#include <algorithm>
#include <optional>
#include <set>

#include "repair/claim/claim_form.h"

namespace kestrova::testing {
namespace {

// The text's code points as the C library's converter reads them; nullopt
// when it is not UTF-8.
std::optional<std::u32string> CodePoints(const std::string& text) {
  // Converts from UTF-8 to UTF-32LE; iconv_open signals failure with (iconv_t)-1, which is
  // reported as not UTF-8.
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // iconv takes a non-const input pointer, so it works on a copy.
  std::string in = text;
  // Every code point takes at least one UTF-8 byte, so one slot per input byte is enough.
  std::u32string out(text.size(), U'\0');
  char* from = in.data();
  size_t from_left = in.size();
  char* to = reinterpret_cast<char*>(out.data());
  size_t to_left = out.size() * sizeof(char32_t);
  const size_t done = iconv(cd, &from, &from_left, &to, &to_left);
  iconv_close(cd);
  // iconv returns (size_t)-1 on an invalid or incomplete sequence, and any unread input also means
  // the text is not whole UTF-8.
  if (done == static_cast<size_t>(-1) || from_left != 0) return std::nullopt;
  // to_left is the unused space in bytes. For "é" (2 bytes) two slots are made and one is used, so
  // to_left is 4 and the string shrinks to one code point.
  out.resize(out.size() - to_left / sizeof(char32_t));
  return out;
}

// Columns of the characters these tests print: Chinese, full-width forms
// and Hangul two, the combining accents none, the rest one. Kept apart from
// the layout's own table on purpose.
int ColumnsOf(char32_t c) {
  // U+0300 to U+036F are the combining diacritical marks.
  if (c >= 0x300 && c <= 0x36F) return 0;
  const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                    (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                    (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                    (c >= 0xFFE0 && c <= 0xFFE6);
  return wide ? 2 : 1;
}

// A line as the columns a reader sees: each column's text ("" for the
// second half of a wide character; marks go with the character before).
std::vector<std::u32string> Columns(const std::u32string& line) {
  std::vector<std::u32string> columns;
  for (char32_t c : line) {
    const int width = ColumnsOf(c);
    if (width == 0 && !columns.empty()) {
      (columns.back().empty() ? columns[columns.size() - 2] : columns.back()) += c;
      continue;
    }
    columns.push_back(std::u32string(1, c));
    if (width == 2) columns.emplace_back();
  }
  return columns;
}

// Only columns holding exactly that one character count, so a '+' carrying a combining mark does
// not.
std::set<size_t> ColumnsHolding(const std::vector<std::u32string>& columns, char32_t mark) {
  std::set<size_t> found;
  for (size_t i = 0; i < columns.size(); ++i) {
    if (columns[i] == std::u32string(1, mark)) found.insert(i);
  }
  return found;
}

// Encodes each code point in 1 to 4 bytes chosen by its range; é (0xE9) is below 0x800, giving
// 0xC3 then 0xA9.
std::string Utf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// One path element per pair, with code_text derived from the code; an empty value leaves the
// element's value unset.
RepairEntry CodeEntry(std::vector<std::pair<std::string, std::string>> codes_and_values) {
  RepairEntry entry;
  for (auto& [code, value] : codes_and_values) {
    RepairPathElement element;
    element.code = code;
    element.code_text = "text of " + code;
    if (!value.empty()) element.value = value;
    entry.path.push_back(element);
  }
  return entry;
}

RepairEntry PartEntry(const std::string& id, const std::string& desc) {
  RepairEntry entry;
  RepairPathElement element;
  element.part = RepairPart{id, "M-" + id, "U-" + id, "1.50", "LCD", desc};
  entry.path.push_back(element);
  return entry;
}

// The values the tests read come from here: repair_seconds 125 is end_time minus start_time, and
// "J. Smith" is what initfield=%NAME% yields.
DatalogRecord ClaimUnit() {
  DatalogRecord unit;
  unit.imei = "350000000000001";
  unit.status_code = "C";
  unit.status_text = "Completed";
  unit.start_time = 1700000000;
  unit.end_time = 1700000125;
  unit.repair_seconds = 125;
  unit.operator_name = "Ann";
  unit.manufacturer = "Nokter";
  unit.type = "N100";
  unit.notes = "a++++b";
  JobRecord job;
  job.name = "J. Smith";
  job.address = "1 High St";
  job.job_number = "J42";
  unit.job = job;

  RepairSection fault{"Faults", {}, "Fault", 0};
  // The Fault section's single entry has codes A, B2 and C, and its child Sub section holds s1 and
  // s2; the loop tests walk these.
  RepairEntry code = CodeEntry({{"A", ": 3"}, {"B2", ""}, {"C", ": x"}});
  RepairSection sub{"Sub faults", {CodeEntry({{"s1", ""}}), CodeEntry({{"s2", ""}})}, "Sub", 1};
  code.children.push_back(sub);
  fault.entries.push_back(code);
  // P1 has a description and P2 an empty one; the Empty section has no entries, so loops over it
  // run zero times.
  RepairSection parts{"Parts fitted", {PartEntry("P1", "Display"), PartEntry("P2", "")},
                      "Parts", 0};
  RepairSection empty{"No entries", {}, "Empty", 0};
  unit.repair = {fault, parts, empty};
  return unit;
}

std::string WriteTemplate(const ktest::TempDir& dir, const std::string& text) {
  // Always the same file name, so a second template in one directory replaces the first.
  return dir.Write("form.wcf", text);
}

ClaimRun Validate(const std::string& path, const DatalogRecord& unit) {
  // Made before the call so every box shown during it is captured, then copied out while the
  // recorder still lives.
  MessageBoxRecorder recorder;
  ClaimRun run;
  run.result = ValidateClaimForm(path, unit, true);
  run.boxes = recorder.boxes();
  return run;
}

ClaimRun Print(const std::string& path, const DatalogRecord& unit) {
  MessageBoxRecorder recorder;
  ClaimRun run;
  run.result = PrintClaimForm(path, unit);
  run.boxes = recorder.boxes();
  return run;
}

// Splits on CR LF and keeps a trailing piece without CR LF as a last line; empty text gives no
// lines.
std::vector<std::string> TextLines(const std::string& file_text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = file_text.find("\r\n", at)) != std::string::npos; at = end + 2) {
    lines.push_back(file_text.substr(at, end - at));
  }
  if (at < file_text.size()) lines.push_back(file_text.substr(at));
  return lines;
}

bool IsUtf8(const std::string& text) { return CodePoints(text).has_value(); }

std::string Unblanked(std::string text) {
  // Removes spaces only; other blanks stay.
  text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
  return text;
}

std::string FromColumn(const std::string& line, size_t column) {
  // A line that isn't UTF-8 reads as empty, and a column past the end gives "". Starting at the
  // second half of a wide character skips that character.
  const std::vector<std::u32string> columns = Columns(CodePoints(line).value_or(U""));
  std::u32string rest;
  for (size_t i = column; i < columns.size(); ++i) rest += columns[i];
  return Utf8(rest);
}

std::vector<std::string> FrameProblems(const std::vector<std::string>& lines,
                                       std::vector<std::string>* cells) {
  std::vector<std::string> problems;
  std::vector<std::vector<std::u32string>> read;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::optional<std::u32string> points = CodePoints(lines[i]);
    // Such a line is reported and read as empty, which also keeps it out of any frame block.
    if (!points) problems.push_back("line " + std::to_string(i) + " is not UTF-8");
    read.push_back(Columns(points.value_or(U"")));
  }
  auto framed = [&](size_t i) {
    return !read[i].empty() && (read[i][0] == U"+" || read[i][0] == U"|");
  };
  for (size_t first = 0; first < read.size(); ++first) {
    // Handles each block of consecutive framed lines once, starting from its first line.
    if (!framed(first) || (first > 0 && framed(first - 1))) continue;
    size_t last = first;
    while (last + 1 < read.size() && framed(last + 1)) ++last;
    // The '+' columns of the block's top line mark the cell edges used when collecting cells.
    const std::set<size_t> top = ColumnsHolding(read[first], U'+');
    // Each "|" stands in a "+" column of the frame lines above and below.
    std::set<size_t> above = top;
    for (size_t i = first; i <= last; ++i) {
      if (read[i][0] == U"+") {
        above = ColumnsHolding(read[i], U'+');
        continue;
      }
      size_t below_at = i;
      while (below_at <= last && read[below_at][0] != U"+") ++below_at;
      const std::set<size_t> below =
          below_at <= last ? ColumnsHolding(read[below_at], U'+') : std::set<size_t>{};
      for (size_t column : ColumnsHolding(read[i], U'|')) {
        if (!above.count(column) || !below.count(column)) {
          problems.push_back("line " + std::to_string(i) + ": \"|\" in column " +
                             std::to_string(column) + ": " + lines[i]);
        }
      }
    }
    if (cells == nullptr) continue;
    // Each pair of neighbouring '+' columns of the top line bounds one cell. For "+--------+----+"
    // those columns are 0, 9 and 14, giving columns 1–8 and 10–13.
    for (auto stop = top.begin(); stop != top.end() && std::next(stop) != top.end(); ++stop) {
      std::u32string cell;
      for (size_t i = first; i <= last; ++i) {
        for (size_t c = *stop + 1; c < *std::next(stop) && c < read[i].size(); ++c) {
          // Frame lines are skipped, and a line shorter than the cell contributes only what it
          // has.
          if (read[i][0] != U"+") cell += read[i][c];
        }
      }
      // With blanks removed, padding, gutters and where the text wrapped don't change the result.
      cells->push_back(Unblanked(Utf8(cell)));
    }
  }
  return problems;
}

}  // namespace kestrova::testing

// Readers of the repair reference files.
#include "repair/reference_files.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include "core/config/config_dirs.h"
#include "core/unit/gprs_mode.h"
#include "core/bridge/string_table.h"
#include "core/bridge/test_seams.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kestrova {
namespace {

// Texts for the syntax error box, keyed by the kStrCfg message ids; RegisterReferenceFileStrings
// adds them to the string table on first use.
constexpr StringEntry kReferenceFileStrings[] = {
    {28102, "Invalid entry in [Options] section"},
    {28104, "Section not found in file:"},
    {28105, "Expecting parameter after comma. "},
    {28106, "Missing parameter in $RANGE, a, b$"},
    {28107, "$RANGE, a, b$ requires two parameters separated by commas."},
    {28108, "Expecting a closing $."},
    {28109, "Expecting =."},
    {28110, "Lookup File should have [Main] section following [Options] section, found: "},
    {28111, "Lookup File should have [Options] section first, found: "},
    {28112, "File not found:"},
    {28115, "Duplicate Repair Code"},
    {28162, "Expecting comma"},
    {28163, "Illegal Repair Code Type (C, P)"},
    {28164, "No Repair Section Name Specified"},
    {28165, "No Repair Code Filename Specified"},
    {28166, "Illegal Single/Multiple Specifier (S, M)"},
    {28167, "Parent Section Not Found"},
    {28168, "Unknown entry in [Options] section"},
    {28170, "No Repair Section Key Specified"},
    {28177, "Sub-section refers back to itself through its codes:"},
    {28178, "Sub-sections nested too deeply, from:"},
    {28179, "Too many repair code paths to number, in:"},
};

// Longest piece of a line read at once; Status.Ref and Forms lists use kMaxShortPiece. A longer
// line goes on as further pieces, each with its own number.
constexpr size_t kMaxPiece = 511;
constexpr size_t kMaxShortPiece = 127;

// Only space and tab count as blanks, so a CR or any other white space stays part of a word.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Drops leading blanks only; a piece of blanks alone gives an empty view.
std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// Blanks are cut from both ends; inner blanks stay, so "a b " gives "a b".
std::string_view TrimBlanks(std::string_view s) {
  s = SkipBlanks(s);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The next word of `*rest`, which then starts at the white space after it.
std::string_view TakeWord(std::string_view* rest) {
  // The word ends at the first blank. If `*rest` already starts with a blank, the word is empty
  // and `*rest` is left as it was, which is why callers skip blanks first.
  size_t end = 0;
  while (end < rest->size() && !IsBlank((*rest)[end])) ++end;
  std::string_view word = rest->substr(0, end);
  rest->remove_prefix(end);
  return word;
}

// The lines of a text as fixed-size reads take them: pieces of at most
// `max` characters, each numbered; a NUL ends a piece's text as it ended the
// C string.
class PieceLines {
 public:
  // `lines_` and `rest_` view into `text`, so the text must outlive the reader.
  PieceLines(std::string_view text, size_t max) : lines_(text), max_(max) {}

  // Returns false only when the splitter has no further line. A line of 1100 characters with max
  // 511 gives pieces of 511, 511 and 78 characters, numbered n, n+1 and n+2. An empty line still
  // gives one empty, numbered piece.
  bool Next(std::string_view* piece, int* number) {
    if (!in_line_) {
      kplatform::TextLine line;
      if (!lines_.Next(&line)) return false;
      rest_ = line.text;
      in_line_ = true;
    }
    std::string_view p = rest_.substr(0, max_);
    rest_.remove_prefix(p.size());
    in_line_ = !rest_.empty();
    // Characters after a NUL within the piece are dropped. The next piece still starts at the
    // `max_` boundary, not after the NUL.
    if (size_t nul = p.find('\0'); nul != std::string_view::npos) p = p.substr(0, nul);
    *piece = p;
    *number = ++number_;
    return true;
  }

 private:
  // Yields whole lines; `rest_` holds what of the current line has not been handed out yet.
  kplatform::TextLineSplitter lines_;
  size_t max_;
  std::string_view rest_;
  // True while the current line still has characters left for a further piece.
  bool in_line_ = false;
  // Counts pieces, not physical lines, and is the number shown in syntax errors.
  int number_ = 0;
};

enum class Open { kRead, kMissing };

// Reads a file found without regard to case; `*found` names it as on disk.
Open ReadFile(const std::string& path, std::string* found, std::string* text) {
  // The name found on disk is both read and used in later messages. Any nonzero result of the read
  // counts as kMissing, not only a missing file.
  kplatform::FindPathNoCase(path, found);
  return kplatform::ReadTextFile(*found, text) == 0 ? Open::kRead : Open::kMissing;
}

void FileNotFound(const std::string& path) {
  // The path is the detail of the message; no path or line number is passed.
  ShowConfigSyntaxError(kStrCfgSyntaxError, kStrCfgFileNotFound, &path, nullptr, 0);
}

void SyntaxError(int message_id, std::string_view detail, const std::string& path, int line) {
  // Copied because the box takes the detail by pointer to a string.
  const std::string d(detail);
  ShowConfigSyntaxError(kStrCfgSyntaxError, message_id, &d, &path, line);
}

bool IsCommentLine(std::string_view piece) {
  // A piece that begins with a blank is skipped whole. That also holds for a continuation piece of
  // a long line that happens to start with a blank.
  return piece.empty() || piece[0] == '#' || IsBlank(piece[0]);
}

// Index of code sets or parts sets: "name directory" a line.
template <typename Set>
std::optional<std::vector<Set>> ReadSetIndex(const std::string& path) {
  // A file that cannot be read gives none without any message. Words after the directory are
  // ignored.
  std::string found, text;
  if (ReadFile(path, &found, &text) != Open::kRead) return std::nullopt;
  std::vector<Set> sets;
  PieceLines lines(text, kMaxPiece);
  std::string_view piece;
  for (int number = 0; lines.Next(&piece, &number);) {
    if (IsCommentLine(piece)) continue;
    std::string_view rest = piece;
    // Lines starting with a blank were skipped above, so the name is never empty here.
    std::string_view name = TakeWord(&rest);
    rest = SkipBlanks(rest);
    if (rest.empty()) {
      SyntaxError(kStrCfgExpectingParameter, piece, found, number);
      return std::nullopt;
    }
    Set set;
    set.name = std::string(name);
    set.directory = std::string(TakeWord(&rest));
    sets.push_back(std::move(set));
  }
  return sets;
}

RepairIndexNode* FindSection(RepairIndexTree& tree, std::string_view key) {
  // Depth-first, parent before children, with an exact (case-sensitive) key compare; the first
  // match in tree order wins.
  for (RepairIndexNode& node : tree) {
    if (node.key == key) return &node;
    if (RepairIndexNode* hit = FindSection(node.children, key)) return hit;
  }
  return nullptr;
}

// Saturates at kMaxLeafCount + 1, so a count over the limit stays detectable and sums never
// overflow. Both inputs are at most that bound, so a + b fits in int64_t. For example, INT32_MAX +
// 5 gives INT32_MAX + 1.
int64_t AddLeaves(int64_t a, int64_t b) { return std::min(a + b, kMaxLeafCount + 1); }

// What one walk over the sub-sections finds out, each sub-section visited
// once: its leaves, the levels of its deepest chain (itself 1), and the
// first sub-section that reaches itself (-1 none), in the order a
// depth-first walk from each sub-section in list order meets it.
struct SubsectionSurvey {
  // Leaves per sub-section, saturated by AddLeaves.
  std::vector<int64_t> leaves;
  // Levels per sub-section; a sub-section with only leaves has 1.
  std::vector<int> levels;
  int ring = -1;
};

// The sub-section a code names, or -1 (a leaf; also for a number that
// names no sub-section, as only a file built by hand has).
int SubsectionIndex(const RepairCodeFile& file, const RepairCodeDef& code) {
  // Only an index inside `subsections` counts as a sub-section; anything else, including -1, is
  // treated as a leaf.
  return code.subsection >= 0 && static_cast<size_t>(code.subsection) < file.subsections.size()
             ? code.subsection
             : -1;
}

// Iterative, so that a long chain does not use up the stack.
SubsectionSurvey SurveySubsections(const RepairCodeFile& file) {
  const size_t n = file.subsections.size();
  SubsectionSurvey survey;
  survey.leaves.assign(n, 0);
  survey.levels.assign(n, 0);
  // kOnWalk marks sub-sections on the current path of the walk; meeting one again from below means
  // a ring.
  enum : uint8_t { kNew, kOnWalk, kDone };
  std::vector<uint8_t> mark(n, kNew);
  struct Frame {
    size_t sub;
    size_t next_code;
  };
  std::vector<Frame> walk;
  // Each sub-section starts a walk only if no earlier walk reached it, so each is finished exactly
  // once.
  for (size_t start = 0; start < n; ++start) {
    if (mark[start] != kNew) continue;
    mark[start] = kOnWalk;
    walk.push_back({start, 0});
    while (!walk.empty()) {
      // The reference is taken anew on each pass because push_back below may move the frames.
      Frame& top = walk.back();
      const std::vector<RepairCodeDef>& codes = file.subsections[top.sub].codes;
      if (top.next_code < codes.size()) {
        CountCodeWalkStep();
        const int below = SubsectionIndex(file, codes[top.next_code++]);
        if (below < 0) continue;
        const auto b = static_cast<size_t>(below);
        // Only the first ring met is recorded; the walk carries on without descending into it.
        if (mark[b] == kOnWalk && survey.ring < 0) survey.ring = below;
        if (mark[b] == kNew) {
          mark[b] = kOnWalk;
          walk.push_back({b, 0});
        }
        continue;
      }
      // Every sub-section below is done now, or on the walk (a ring: no leaves).
      int64_t leaves = 0;
      int levels = 0;
      for (const RepairCodeDef& code : codes) {
        CountCodeWalkStep();
        const int below = SubsectionIndex(file, code);
        if (below < 0) {
          leaves = AddLeaves(leaves, 1);
        } else if (mark[static_cast<size_t>(below)] == kDone) {
          leaves = AddLeaves(leaves, survey.leaves[static_cast<size_t>(below)]);
          levels = std::max(levels, survey.levels[static_cast<size_t>(below)]);
        }
      }
      survey.leaves[top.sub] = leaves;
      survey.levels[top.sub] = levels + 1;
      mark[top.sub] = kDone;
      walk.pop_back();
    }
  }
  return survey;
}

// --- code definition files ------------------------------------------------

class CodeFileReader {
 public:
  // Keeps references to the file and the path, so both must outlive the reader. `state_` is 0
  // before [OPTIONS], 1 inside it, 2 in [Main] and 3 in a sub-section.
  CodeFileReader(RepairCodeFile* file, const std::string& path) : file_(*file), path_(path) {}

  // False after a reported error.
  bool Line(std::string_view piece, int number) {
    number_ = number;
    line_ = piece;
    std::string_view s = SkipBlanks(piece);
    // A header is recognised in any state before the state is looked at. In state 0, any line that
    // is not a header fails.
    if (!s.empty() && s[0] == '[') return Header(s.substr(1));
    switch (state_) {
      case 0:
        return Fail(kStrCfgOptionsExpected, piece);
      case 1:
        return Option(s);
      default:
        return CodeLine(s);
    }
  }

  // `lines_read` is the number of the last piece and is the line shown for these errors. The
  // checks run in a fixed order: empty sub-sections, a ring, depth, leaves per sub-section, then
  // the total.
  bool End(int lines_read) {
    number_ = lines_read;
    for (const RepairCodeSubsection& sub : file_.subsections) {
      // A sub-section named by a code but never given a header, or given a header but no codes,
      // ends up here.
      if (sub.codes.empty()) return Fail(kStrCfgSectionNotFound, sub.name);
    }
    const SubsectionSurvey survey = SurveySubsections(file_);
    const auto name = [&](int i) -> const std::string& {
      return file_.subsections[static_cast<size_t>(i)].name;
    };
    if (survey.ring >= 0) return Fail(kStrCfgSubsectionCycle, name(survey.ring));
    for (size_t i = 0; i < file_.subsections.size(); ++i) {
      // [Main] adds one more level. A chain of 64 sub-sections therefore gives 64 levels here and
      // fails, since that would be 65 levels with [Main].
      if (survey.levels[i] >= kMaxCodeLevels) {
        return Fail(kStrCfgNestedTooDeeply, name(static_cast<int>(i)));
      }
    }
    for (size_t i = 0; i < file_.subsections.size(); ++i) {
      if (survey.leaves[i] > kMaxLeafCount) {
        return Fail(kStrCfgTooManyCodes, name(static_cast<int>(i)));
      }
    }
    // Surveys the sub-sections again to count [Main]; the message names "Main" as the detail.
    if (LeafCounts(file_).Total() > kMaxLeafCount) return Fail(kStrCfgTooManyCodes, "Main");
    return true;
  }

 private:
  bool Fail(int message_id, std::string_view detail) {
    SyntaxError(message_id, detail, path_, number_);
    return false;
  }

  std::vector<RepairCodeDef>& Current() {
    // Called only from code lines, which occur in state 2 or 3.
    return state_ == 2 ? file_.main_codes : file_.subsections[current_].codes;
  }
  // The codes of the current list, for the duplicate check.
  std::unordered_set<std::string>& CurrentCodes() {
    return state_ == 2 ? main_codes_ : sub_codes_[current_];
  }

  // Looked up by name in constant time: a file of many sub-sections must
  // not cost the square of their number.
  size_t Subsection(std::string_view name) {
    // A new name gets the next index and an empty sub-section plus its own code set, so
    // `sub_codes_` stays parallel to `file_.subsections`. Names are case-sensitive.
    CountCodeWalkStep();
    const auto [at, added] = sub_index_.try_emplace(std::string(name), file_.subsections.size());
    if (added) {
      file_.subsections.push_back({std::string(name), {}});
      sub_codes_.emplace_back();
    }
    return at->second;
  }

  bool Header(std::string_view s) {
    // The name runs to the first ']' or, without one, to the end of the piece; text after ']' is
    // ignored.
    const std::string_view name = s.substr(0, s.find(']'));
    if (state_ == 0) {
      if (!kplatform::EqualNoCase(name, "OPTIONS")) return Fail(kStrCfgOptionsExpected, name);
      state_ = 1;
    } else if (state_ == 1) {
      if (!kplatform::EqualNoCase(name, "Main")) return Fail(kStrCfgMainExpected, name);
      state_ = 2;
    } else {
      current_ = Subsection(name);
      // A second header for the same name drops the codes given under the earlier one.
      file_.subsections[current_].codes.clear();
      sub_codes_[current_].clear();
      state_ = 3;
    }
    return true;
  }

  bool Option(std::string_view s) {
    const size_t eq = s.find('=');
    if (eq == std::string_view::npos) return Fail(kStrCfgExpectingEquals, line_);
    std::string_view key_part = s.substr(0, eq);
    // The key is the first word before "="; further words before "=" are ignored.
    const std::string_view key = TakeWord(&key_part);
    // The value keeps trailing blanks, so a PROMPT keeps them too.
    const std::string_view value = SkipBlanks(s.substr(eq + 1));
    if (kplatform::EqualNoCase(key, "PROMPT")) {
      file_.prompt = std::string(value);
    } else if (kplatform::EqualNoCase(key, "TYPE")) {
      std::string_view rest = value;
      // Only the first word of TYPE counts; case is ignored.
      const std::string_view word = TakeWord(&rest);
      if (kplatform::EqualNoCase(word, "Menu")) {
        file_.type = kCodeTypeMenu;
      } else if (kplatform::EqualNoCase(word, "List")) {
        file_.type = kCodeTypeList;
      } else {
        return Fail(kStrCfgInvalidOption, word);
      }
    } else {
      return Fail(kStrCfgUnknownOption, key);
    }
    return true;
  }

  // `s` has leading blanks removed already. Example: "A1 = Cable, $RANGE,1,5$, SUB" gives code
  // "A1", text "Cable", a range of 1 to 5 and sub-section SUB.
  bool CodeLine(std::string_view s) {
    // A line of blanks only has no code and no "=".
    if (s.empty()) return Fail(kStrCfgExpectingParameter, line_);
    const size_t eq = s.find('=');
    const std::string_view code = TrimBlanks(s.substr(0, eq));
    CountCodeWalkStep();
    // A code is a duplicate only within its own list; [Main] and each sub-section are checked
    // apart.
    if (CurrentCodes().contains(std::string(code))) return Fail(kStrCfgDuplicateCode, code);
    if (eq == std::string_view::npos) return Fail(kStrCfgExpectingEquals, code);
    RepairCodeDef def;
    def.code = std::string(code);
    std::string_view rest = SkipBlanks(s.substr(eq + 1));
    // An empty text directly before a comma is an error.
    if (!rest.empty() && rest[0] == ',') return Fail(kStrCfgParameterAfterComma, code);
    const size_t comma = rest.find(',');
    def.text = std::string(TrimBlanks(rest.substr(0, comma)));
    // `rest` keeps the comma so that the loop can step over it.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma);
    while (!rest.empty()) {  // at a comma
      rest = SkipBlanks(rest.substr(1));
      if (rest.empty()) return Fail(kStrCfgParameterAfterComma, line_);
      // A word not starting with "$" names the sub-section and ends the list; anything after that
      // word is ignored. Naming it creates the sub-section, and End fails unless a header later
      // gives it codes.
      if (rest[0] != '$') {
        def.subsection = static_cast<int>(Subsection(TakeWord(&rest)));
        break;
      }
      const size_t close = rest.find('$', 1);
      if (close == std::string_view::npos) return Fail(kStrCfgClosingDollar, line_);
      if (!ValueElement(rest.substr(1, close - 1), &def)) return false;
      rest = SkipBlanks(rest.substr(close + 1));
      // After a $..$ element, only a comma or the end of the line may follow.
      if (!rest.empty() && rest[0] != ',') return Fail(kStrCfgParameterAfterComma, line_);
    }
    // A code is recorded only once its whole line has parsed.
    CurrentCodes().insert(def.code);
    Current().push_back(std::move(def));
    return true;
  }

  // Optional blanks, an optional sign and decimal digits, as atoi reads them.
  static int32_t ReadInteger(std::string_view* s) {
    *s = SkipBlanks(*s);
    // No digits give 0. A positive value beyond INT32_MAX stops growing and is clamped, so
    // "99999999999" gives INT32_MAX.
    bool negative = false;
    if (!s->empty() && ((*s)[0] == '-' || (*s)[0] == '+')) {
      negative = (*s)[0] == '-';
      s->remove_prefix(1);
    }
    int64_t value = 0;
    while (!s->empty() && (*s)[0] >= '0' && (*s)[0] <= '9') {
      if (value <= INT32_MAX) value = value * 10 + ((*s)[0] - '0');
      s->remove_prefix(1);
    }
    if (value > INT32_MAX) value = negative ? -static_cast<int64_t>(INT32_MAX) - 1 : INT32_MAX;
    return static_cast<int32_t>(negative ? -value : value);
  }

  bool ValueElement(std::string_view word, RepairCodeDef* def) {
    // A later $..$ element overwrites the kind set by an earlier one. An unrecognised word leaves
    // the kind as it was and is not an error.
    if (kplatform::EqualNoCase(word, "TEXT")) {
      def->value_kind = CodeValueKind::kText;
    } else if (kplatform::EqualNoCase(word, "NUMBER")) {
      def->value_kind = CodeValueKind::kNumber;
    } else if (word.size() >= 6 && kplatform::EqualNoCase(word.substr(0, 6), "RANGE,")) {
      std::string_view bounds = word.substr(6);
      const int32_t low = ReadInteger(&bounds);
      bounds = SkipBlanks(bounds);
      // "RANGE,1" fails here because it has no second comma.
      if (bounds.empty() || bounds[0] != ',') return Fail(kStrCfgRangeTwoParameters, line_);
      bounds.remove_prefix(1);
      const int32_t high = ReadInteger(&bounds);
      // "RANGE,1,5,7" fails here because ",7" is left over after the high bound.
      if (!SkipBlanks(bounds).empty()) return Fail(kStrCfgRangeMissing, line_);
      def->value_kind = CodeValueKind::kRange;
      def->range_low = low;
      def->range_high = high;
    }
    return true;
  }

  RepairCodeFile& file_;
  // A reference, so the caller's path string must outlive the reader.
  const std::string& path_;
  int state_ = 0;
  size_t current_ = 0;
  int number_ = 0;
  // Views the piece being read, for messages; valid only during the Line call that set it.
  std::string_view line_;
  // Name to index into `file_.subsections`.
  std::unordered_map<std::string, size_t> sub_index_;
  std::vector<std::unordered_set<std::string>> sub_codes_;  // per sub-section
  std::unordered_set<std::string> main_codes_;
};

}  // namespace

void RegisterReferenceFileStrings() {
  // call_once registers the texts once, even when several threads report at the same time.
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kReferenceFileStrings); });
}

void ShowConfigSyntaxError(int caption_id, int message_id, const std::string* detail,
                           const std::string* path, int line_number) {
  // Registering first makes sure the message ids have texts when the box shows them.
  RegisterReferenceFileStrings();
  ShowSyntaxErrorBox(caption_id, message_id, detail, path, line_number);
}

// A missing file gives none without a message. The TAC and manufacturer are single words; the type
// is the rest of the line, trailing blanks kept.
std::optional<ImeiRefList> ReadImeiRef(const std::string& path) {
  std::string found, text;
  if (ReadFile(path, &found, &text) != Open::kRead) return std::nullopt;
  ImeiRefList list;
  PieceLines lines(text, kMaxPiece);
  std::string_view piece;
  for (int number = 0; lines.Next(&piece, &number);) {
    if (IsCommentLine(piece)) continue;
    std::string_view rest = piece;
    ImeiRefEntry entry;
    entry.tac = std::string(TakeWord(&rest));
    rest = SkipBlanks(rest);
    entry.manufacturer = std::string(TakeWord(&rest));
    rest = SkipBlanks(rest);
    if (entry.manufacturer.empty() || rest.empty()) {
      SyntaxError(kStrCfgExpectingParameter, piece, found, number);
      return std::nullopt;
    }
    entry.type = std::string(rest);
    list.push_back(std::move(entry));
  }
  return list;
}

std::optional<std::vector<RepairCodeSet>> ReadCodeSetIndex(const std::string& path) {
  return ReadSetIndex<RepairCodeSet>(path);
}

std::optional<std::vector<PartsSet>> ReadPartsIndex(const std::string& path) {
  return ReadSetIndex<PartsSet>(path);
}

std::optional<RepairIndexTree> ReadCodeIndex(const std::string& path) {
  std::string found, text;
  if (ReadFile(path, &found, &text) != Open::kRead) {
    FileNotFound(path);
    return std::nullopt;
  }
  RepairIndexTree tree;
  // Identities count down from -2 for each accepted line, across the whole file and regardless of
  // nesting.
  int32_t identity = -2;
  PieceLines lines(text, kMaxPiece);
  std::string_view piece;
  for (int number = 0; lines.Next(&piece, &number);) {
    if (IsCommentLine(piece)) continue;
    std::string_view fields[6];
    std::string_view rest = piece;
    // Four commas are required. The fifth field runs to the next comma, and an optional sixth (the
    // parent key) follows it; anything after a further comma is ignored.
    for (int i = 0; i < 4; ++i) {
      const size_t comma = rest.find(',');
      if (comma == std::string_view::npos) {
        SyntaxError(kStrCfgExpectingComma, piece, found, number);
        return std::nullopt;
      }
      fields[i] = TrimBlanks(rest.substr(0, comma));
      rest.remove_prefix(comma + 1);
    }
    const size_t comma = rest.find(',');
    fields[4] = TrimBlanks(rest.substr(0, comma));
    if (comma != std::string_view::npos) {
      rest.remove_prefix(comma + 1);
      fields[5] = TrimBlanks(rest.substr(0, rest.find(',')));
    }
    // Only the first character of the kind and the multiplicity is tested, so "Codes" is read as
    // C.
    const std::string_view kind = fields[0], multiplicity = fields[4], parent = fields[5];
    int error = 0;
    std::string_view detail = piece;
    if (kind.empty() || (kind[0] != 'C' && kind[0] != 'P')) {
      error = kStrCfgIllegalKind, detail = kind;
    } else if (fields[1].empty()) {
      error = kStrCfgNoSectionKey;
    } else if (fields[2].empty()) {
      error = kStrCfgNoSectionName;
    } else if (fields[3].empty()) {
      error = kStrCfgNoFileName;
    } else if (multiplicity.empty() || (multiplicity[0] != 'S' && multiplicity[0] != 'M')) {
      error = kStrCfgIllegalMultiplicity, detail = multiplicity;
    }
    RepairIndexTree* siblings = &tree;
    // The parent must appear on an earlier line and is searched in the whole tree; for a repeated
    // key, the first match in tree order is used.
    if (error == 0 && !parent.empty()) {
      RepairIndexNode* found_parent = FindSection(tree, parent);
      if (found_parent == nullptr) {
        error = kStrCfgParentNotFound, detail = parent;
      } else {
        siblings = &found_parent->children;
      }
    }
    if (error != 0) {
      SyntaxError(error, detail, found, number);
      return std::nullopt;
    }
    RepairIndexNode node;
    // Example: the first accepted line gets -2 and the second -3, whichever parent each has.
    node.identity = identity--;
    node.key = std::string(fields[1]);
    node.name = std::string(fields[2]);
    node.file = std::string(fields[3]);
    node.multiple = multiplicity[0] == 'M';
    node.part = kind[0] == 'P';
    siblings->push_back(std::move(node));
  }
  return tree;
}

// A missing file reports "File not found:" and gives an empty file.
RepairCodeFile ReadCodeDefinition(const std::string& path) {
  RepairCodeFile file;
  std::string found, text;
  if (ReadFile(path, &found, &text) != Open::kRead) {
    FileNotFound(path);
    return file;
  }
  CodeFileReader reader(&file, found);
  PieceLines lines(text, kMaxPiece);
  std::string_view piece;
  int number = 0;
  bool good = true;
  // Empty pieces never reach the reader; reading stops at the first failed line.
  while (good && lines.Next(&piece, &number)) {
    if (!piece.empty()) good = reader.Line(piece, number);
  }
  // End runs only if every line was accepted; its line number is that of the last piece.
  if (good) good = reader.End(number);
  if (!good) {
    // After any failure the codes are dropped, but the prompt and type read so far are kept.
    file.subsections.clear();
    file.main_codes.clear();
  }
  return file;
}

std::optional<std::vector<PartsFile>> ListPartsFiles(const std::string& directory) {
  std::vector<kplatform::DirEntry> entries;
  if (kplatform::ListDirectory(directory, &entries) != 0) return std::nullopt;
  std::vector<PartsFile> files;
  // Directory entries are taken as they are listed, with no check that they are files; parts are
  // read later.
  for (kplatform::DirEntry& e : entries) files.push_back({std::move(e.name), {}});
  return files;
}

std::optional<std::vector<PartRecord>> ReadPartsFile(const std::string& path) {
  std::string found, text;
  if (ReadFile(path, &found, &text) != Open::kRead) {
    FileNotFound(path);
    return std::nullopt;
  }
  std::vector<PartRecord> parts;
  PieceLines lines(text, kMaxPiece);
  std::string_view piece;
  for (int number = 0; lines.Next(&piece, &number);) {
    if (IsCommentLine(piece)) continue;
    std::string_view rest = piece;
    // Five single words, then the rest of the line as description. An empty fifth word means the
    // line had fewer than five words.
    std::string_view words[5];
    for (std::string_view& w : words) {
      rest = SkipBlanks(rest);
      w = TakeWord(&rest);
    }
    if (words[4].empty()) {
      SyntaxError(kStrCfgExpectingParameter, piece, found, number);
      return std::nullopt;
    }
    PartRecord part;
    part.id = std::string(words[0]);
    part.man_stock_code = std::string(words[1]);
    part.user_stock_code = std::string(words[2]);
    part.cost = std::string(words[3]);
    part.type = std::string(words[4]);
    part.desc = std::string(SkipBlanks(rest));
    parts.push_back(std::move(part));
  }
  return parts;
}

// No lines are skipped as comments here. A piece without a comma is ignored; the code is kept with
// any blanks, and only the text loses its leading blanks. Results are appended to the vectors.
bool ReadStatusFile(const std::string& path, std::vector<std::string>* codes,
                    std::vector<std::string>* texts) {
  std::string found, text;
  if (ReadFile(path, &found, &text) != Open::kRead) return false;
  PieceLines lines(text, kMaxShortPiece);
  std::string_view piece;
  for (int number = 0; lines.Next(&piece, &number);) {
    const size_t comma = piece.find(',');
    if (comma == std::string_view::npos) continue;
    codes->emplace_back(piece.substr(0, comma));
    texts->emplace_back(SkipBlanks(piece.substr(comma + 1)));
  }
  return true;
}

void ReadStatusRef(std::vector<std::string>* codes, std::vector<std::string>* texts) {
  static constexpr const char* kFile = "Status.Ref";
  // A file that opens stops the fallback, even one with no status in it.
  if (ReadStatusFile(kplatform::JoinPath(GetCustomConfigDir(0), kFile), codes, texts)) return;
  if (ReadStatusFile(kplatform::JoinPath(GetStandardConfigDir(0), kFile), codes, texts)) return;
  // Used only when neither Status.Ref can be opened.
  for (auto [code, text] : {std::pair{"P", "Repaired/Passed"}, std::pair{"S", "Scrapped"},
                            std::pair{"U", "Unfinished"}}) {
    codes->emplace_back(code);
    texts->emplace_back(text);
  }
}

std::optional<std::vector<std::string>> ReadFormsList(const std::string& path) {
  std::string found, text;
  if (ReadFile(path, &found, &text) != Open::kRead) return std::nullopt;
  std::vector<std::string> names;
  PieceLines lines(text, kMaxShortPiece);
  std::string_view piece;
  for (int number = 0; lines.Next(&piece, &number);) {
    // A line of blanks is not empty and is kept as a name.
    if (!piece.empty()) names.emplace_back(piece);
  }
  return names;
}

uint64_t CodeWalkSteps() {
  // Relaxed order is enough because the counter only counts and orders nothing else.
  return TestSeams().code_walk_steps.load(std::memory_order_relaxed);
}

void CountCodeWalkStep(uint64_t steps) {
  TestSeams().code_walk_steps.fetch_add(steps, std::memory_order_relaxed);
}

// The sub-sections are surveyed once here, so each later OfCode is a lookup.
LeafCounts::LeafCounts(const RepairCodeFile& file)
    : file_(file), below_(SurveySubsections(file).leaves) {
  total_ = OfList(file.main_codes);
}

const std::vector<RepairCodeDef>* LeafCounts::Below(const RepairCodeDef& code) const {
  const int below = SubsectionIndex(file_, code);
  // Points into the file, so it is valid only while the file is unchanged.
  return below < 0 ? nullptr : &file_.subsections[static_cast<size_t>(below)].codes;
}

int64_t LeafCounts::OfCode(const RepairCodeDef& code) const {
  const int below = SubsectionIndex(file_, code);
  // A sub-section inside a ring may count 0, because the survey adds no leaves there.
  return below < 0 ? 1 : below_[static_cast<size_t>(below)];
}

int64_t LeafCounts::OfList(const std::vector<RepairCodeDef>& codes) const {
  // Counts the whole list as steps at once, rather than one step per code.
  CountCodeWalkStep(codes.size());
  int64_t leaves = 0;
  for (const RepairCodeDef& code : codes) leaves = AddLeaves(leaves, OfCode(code));
  return leaves;
}

// Down from [Main]: at each level the code whose leaves hold the number.
// A path longer than the file has sub-sections can only go round a ring.
std::vector<const RepairCodeDef*> LeafCounts::Path(int64_t leaf) const {
  std::vector<const RepairCodeDef*> path;
  if (leaf < 0) return path;
  const std::vector<RepairCodeDef>* codes = &file_.main_codes;
  // A path through n sub-sections has n + 1 codes, so one entry more than the number of
  // sub-sections can only come from a ring.
  while (path.size() <= file_.subsections.size()) {
    const RepairCodeDef* chosen = nullptr;
    for (const RepairCodeDef& code : *codes) {
      CountCodeWalkStep();
      const int64_t leaves = OfCode(code);
      if (leaf < leaves) {
        chosen = &code;
        break;
      }
      leaf -= leaves;
    }
    // A number at or beyond the list's leaves ends the walk and gives an empty path.
    if (chosen == nullptr) break;
    path.push_back(chosen);
    codes = Below(*chosen);
    if (codes == nullptr) return path;
  }
  return {};
}

int LeafCount(const RepairCodeFile& file) {
  // Clamped so that the cast to int fits, even for a file over the limit that was not read through
  // ReadCodeDefinition.
  return static_cast<int>(std::min(LeafCounts(file).Total(), kMaxLeafCount));
}

int LeafCountOf(const RepairCodeFile& file, const std::vector<RepairCodeDef>& codes) {
  return static_cast<int>(std::min(LeafCounts(file).OfList(codes), kMaxLeafCount));
}

// The leaf is widened to int64_t, and a negative one gives an empty path.
std::vector<const RepairCodeDef*> LeafPath(const RepairCodeFile& file, int leaf) {
  return LeafCounts(file).Path(leaf);
}

}  // namespace kestrova

// The repair reference files of one configuration tree and their readers:
//
//   Imei.Ref                 TAC  manufacturer  type (rest of the line)
//   <kind>\Index, Parts\Index  set name  directory   (a TAC, a maker or "*")
//   <kind>\<set>\Index       kind,key,name,file,S|M[,parent key]
//   <kind>\<set>\<file>      [OPTIONS] PROMPT= TYPE=Menu|List, [Main] and
//                            sub-sections of "code = text[,$..$][,sub]"
//   Parts\<set>\<any file>   id  manstock  userstock  cost  type  description
//   Status.Ref               code,text
//   <kind>\<set>\Forms       one claim-form template name a line
//
// Lines are read in pieces of at most 511 characters (127 for Status.Ref and
// Forms lists); a longer line goes on as a further, separately numbered
// line. Imei.Ref, the Index files and parts files skip lines that are empty
// or begin with "#" or white space; code definition files skip only empty
// lines. A syntax error is shown in one box (ShowConfigSyntaxError) and the
// reader stops at that line.
//
// Plain C++ without Qt: records own their texts and children by value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "repair/repair_records.h"

namespace kestrova {

// Message ids of the syntax error box.
inline constexpr int kStrCfgSyntaxError = 28100;
inline constexpr int kStrCfgExpectingParameter = 28101;
inline constexpr int kStrCfgInvalidOption = 28102;
inline constexpr int kStrCfgSectionNotFound = 28104;
inline constexpr int kStrCfgParameterAfterComma = 28105;
inline constexpr int kStrCfgRangeMissing = 28106;
inline constexpr int kStrCfgRangeTwoParameters = 28107;
inline constexpr int kStrCfgClosingDollar = 28108;
inline constexpr int kStrCfgExpectingEquals = 28109;
inline constexpr int kStrCfgMainExpected = 28110;
inline constexpr int kStrCfgOptionsExpected = 28111;
inline constexpr int kStrCfgFileNotFound = 28112;
inline constexpr int kStrCfgDuplicateCode = 28115;
inline constexpr int kStrCfgExpectingComma = 28162;
inline constexpr int kStrCfgIllegalKind = 28163;
inline constexpr int kStrCfgNoSectionName = 28164;
inline constexpr int kStrCfgNoFileName = 28165;
inline constexpr int kStrCfgIllegalMultiplicity = 28166;
inline constexpr int kStrCfgParentNotFound = 28167;
inline constexpr int kStrCfgUnknownOption = 28168;
inline constexpr int kStrCfgNoSectionKey = 28170;
// Ours: sub-sections that name each other in a ring would make every walk of
// the codes endless.
inline constexpr int kStrCfgSubsectionCycle = 28177;
// Ours: a chain of sub-sections deeper than kMaxCodeLevels, and a file
// whose code paths cannot all be numbered by a leaf number (item data and
// dialog results are signed 32-bit). Each sub-section is counted once, but
// a few kilobytes that name the next sub-section twice per level still
// make more paths than any number holds.
inline constexpr int kStrCfgNestedTooDeeply = 28178;
inline constexpr int kStrCfgTooManyCodes = 28179;
inline constexpr int kMaxCodeLevels = 64;  // [Main] and 63 levels below it
inline constexpr int64_t kMaxLeafCount = INT32_MAX;

// Adds the texts above to the program's string table (once).
void RegisterReferenceFileStrings();

// The syntax error box: caption `caption_id`, then "File: <path>" when a
// path is given, "Line: <n>" when n > 0, the message and ":- <detail>" when
// there is a detail.
void ShowConfigSyntaxError(int caption_id, int message_id, const std::string* detail,
                           const std::string* path, int line_number);

struct ImeiRefEntry {
  std::string tac;
  std::string manufacturer;
  std::string type;

  bool operator==(const ImeiRefEntry&) const = default;
};
using ImeiRefList = std::vector<ImeiRefEntry>;

enum class CodeValueKind : int { kNone = 0, kText = 1, kNumber = 2, kRange = 3 };

struct RepairCodeDef {
  std::string code;
  std::string text;
  CodeValueKind value_kind = CodeValueKind::kNone;
  int32_t range_low = 0;   // kRange only
  int32_t range_high = 0;
  int subsection = -1;     // index into RepairCodeFile::subsections, -1 none
};

struct RepairCodeSubsection {
  std::string name;
  std::vector<RepairCodeDef> codes;
};

inline constexpr int kCodeTypeMenu = 0;
inline constexpr int kCodeTypeList = 1;

struct RepairCodeFile {
  std::optional<std::string> prompt;  // replaces "&Add Data" when given
  int type = kCodeTypeMenu;
  std::vector<RepairCodeSubsection> subsections;  // in order of first mention
  std::vector<RepairCodeDef> main_codes;
};

using PartRecord = RepairPart;

struct PartsFile {
  std::string name;
  std::vector<PartRecord> parts;
};

struct RepairIndexNode {
  int32_t identity = 0;  // -2 for the first line's section, -3 the next ...
  std::string key;
  std::string name;
  std::string file;
  bool multiple = false;  // "M"
  bool part = false;      // "P"
  std::vector<RepairIndexNode> children;
  RepairCodeFile codes;                         // C sections, once loaded
  const std::vector<PartRecord>* parts = nullptr;  // P sections, once attached
};
using RepairIndexTree = std::vector<RepairIndexNode>;

struct RepairCodeSet {
  std::string name;
  std::string directory;
  RepairIndexTree sections;
};

struct PartsSet {
  std::string name;
  std::string directory;
  std::vector<PartsFile> files;
};

// Missing file: none, without a message. A syntax error: none.
std::optional<ImeiRefList> ReadImeiRef(const std::string& path);
std::optional<std::vector<RepairCodeSet>> ReadCodeSetIndex(const std::string& path);
std::optional<std::vector<PartsSet>> ReadPartsIndex(const std::string& path);
// A file that cannot be opened: "File not found:" and none; a syntax error:
// none.
std::optional<RepairIndexTree> ReadCodeIndex(const std::string& path);
// Always a file: after a syntax error its prompt and type as read so far
// but no codes; a missing file ("File not found:") empty.
RepairCodeFile ReadCodeDefinition(const std::string& path);
// One entry with no parts per directory entry, in the platform's sorted
// order; none when the directory cannot be listed.
std::optional<std::vector<PartsFile>> ListPartsFiles(const std::string& directory);
// A file that cannot be opened: "File not found:" and none; a syntax error:
// none.
std::optional<std::vector<PartRecord>> ReadPartsFile(const std::string& path);
// Appends the statuses of the Custom Status.Ref, else the Standard one,
// else P, S and U. Nothing is reported.
void ReadStatusRef(std::vector<std::string>* codes, std::vector<std::string>* texts);
// The same from one file; false when it cannot be opened.
bool ReadStatusFile(const std::string& path, std::vector<std::string>* codes,
                    std::vector<std::string>* texts);
// The template names of a Forms list (empty lines left out); none when the
// file cannot be opened. Nothing is reported.
std::optional<std::vector<std::string>> ReadFormsList(const std::string& path);

// Leaf numbers: the codes without sub-section, numbered depth first from 0,
// a sub-section's leaves counted at each code that names it.
//
// The leaves below every list of one file, each sub-section counted once
// (time linear in the file's codes, not in its paths). Counts stop at
// kMaxLeafCount + 1. A sub-section reached again through itself (only a
// file built by hand can hold such a ring) adds no leaves there. The file
// must outlive the counts and stay unchanged.
class LeafCounts {
 public:
  explicit LeafCounts(const RepairCodeFile& file);

  // 1 for a leaf, else the leaves of its sub-section.
  int64_t OfCode(const RepairCodeDef& code) const;
  int64_t OfList(const std::vector<RepairCodeDef>& codes) const;
  int64_t Total() const { return total_; }
  // The sub-section's codes that a code continues with; none for a leaf.
  const std::vector<RepairCodeDef>* Below(const RepairCodeDef& code) const;
  // LeafPath in time linear in the path's lists.
  std::vector<const RepairCodeDef*> Path(int64_t leaf) const;

 private:
  const RepairCodeFile& file_;
  std::vector<int64_t> below_;  // per sub-section
  int64_t total_ = 0;
};

// Codes looked at by the readers and walks of code definition files since
// the program started: the hostile-input tests bound it by the file size.
uint64_t CodeWalkSteps();
void CountCodeWalkStep(uint64_t steps = 1);

int LeafCount(const RepairCodeFile& file);
// The leaves of one list of the file ([Main] or a sub-section's codes).
int LeafCountOf(const RepairCodeFile& file, const std::vector<RepairCodeDef>& codes);
// The chosen path of a leaf ([Main] code first, the leaf last); empty when
// the number is out of range.
std::vector<const RepairCodeDef*> LeafPath(const RepairCodeFile& file, int leaf);

}  // namespace kestrova

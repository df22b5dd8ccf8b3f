// The two list files of the TCH test-mode store, as text:
//   "Index"     one group a line:  number TAB system-type name TAB group name
//   "NNN.tgp"   one configuration: number TAB configuration name
// Written with CR LF; read with CR LF or LF. A line that is empty or starts
// with "#" is a comment, kept when the file is rewritten. Otherwise fields
// are separated by runs of white space (leading white space skipped) and the
// last field, the name, is the rest of the line byte for byte.
//
// Lines are read at most 511 characters at a time, as older readers did: a
// longer line reads as several. The number texts name files that are read,
// written and deleted, so only 1 to 9 decimal digits are taken (a line
// such as "../../x" is a syntax error and never reaches a path).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

inline constexpr size_t kMaxListLine = 511;
inline constexpr int kMaxListNumber = 999999999;  // 9 digits

// The system-type names of "Index", by GsmSystemType 0-6; nullptr past them.
const char* TchSystemTypeName(int system_type);
// The system type of a name (without regard to ASCII case); -1 when none.
int TchSystemTypeFromName(std::string_view name);

// One line of a list file as the reader splits it.
struct TchListLine {
  std::string text;
  bool comment = false;
  bool valid = false;  // not a comment and every field present and good
  std::string number;  // the number text as it stands
  int value = 0;       // its decimal value
  int system_type = -1;  // Index lines only
  std::string name;
};

// The lines of a list file (511-character pieces, NUL lines invalid).
// `with_type` selects the "Index" layout.
std::vector<TchListLine> ParseTchList(std::string_view file, bool with_type);

// The number text of a new entry: "%03.3d".
std::string TchNumberText(int value);

// True when a line holding `name` as its last field reads back as the same
// name: not empty, no leading white space, no CR, LF or NUL, and the line
// `prefix` + name within kMaxListLine characters.
bool NameReadsBack(std::string_view prefix, std::string_view name);

}  // namespace kestrova

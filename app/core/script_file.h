// Reading and writing test scripts ("*.seq") and test settings files
// ("*.stg"): text, one statement a line, no header and no section.
//
// Reading: lines end in CR LF or LF (a trailing 0x1A is dropped). A line is
// taken in pieces of at most kMaxScriptLineChars characters, and each piece
// after the first is a statement of its own: files from earlier releases
// were read that way. Leading white space is skipped; an empty line gives no
// step. The keyword runs to the next white space and is looked up without
// regard to case; the comment statement is a grave accent alone followed by
// white space. The row's parser gets the rest of the line.
//
// Writing: each step is its row's formatter's line and CR LF. A step whose
// line the reader would not take back as the same step (longer than a piece,
// or holding a line break) is refused before anything is written, and the
// file is replaced atomically, so a failed save never leaves half a script.
#pragma once

#include <string>
#include <string_view>

#include "core/script_step.h"

namespace kestrova {

// The longest line the reader takes as one statement.
inline constexpr size_t kMaxScriptLineChars = 254;

// Reads statements from the text of a whole file into `steps` (cleared
// first). 1: read to the end. 0: a statement was refused, its message has
// been shown (caption "Syntax Error ..."), `steps` is empty and
// `error_line` (optional) holds the 1-based line of the refused statement.
int ParseScript(std::string_view file_text, ScriptStepList* steps, int* error_line = nullptr);

// Reads the whole file at `path` (found without regard to case). False when
// it cannot be read; nothing is shown.
bool ReadScriptText(const std::string& path, std::string* text);

// The line of one step, without line end.
std::string FormatScriptStep(const ScriptStep& step);
// True when `line` reads back as the statement it was written from.
bool ScriptLineReadsBack(std::string_view line);
// FormatScriptStep + ScriptLineReadsBack: what an editor checks on entry.
bool StepFitsOnLine(const ScriptStep& step);

// Writes every step as one line and CR LF, replacing the file. 1 written;
// 0 after the message: a step that does not fit on a line (caption "Error
// While saving: ", our text and the keyword with the step's number), or a
// file that cannot be written ("Can not create File" and the path).
int WriteScriptFile(const ScriptStepList& steps, const std::string& path);

}  // namespace kestrova

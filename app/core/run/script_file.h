// Reading and writing test scripts ("*.seq") and test settings files
// ("*.stg"): text, one statement a line, no header and no section.
//
// Reading: the file is read and split by the platform's text-file reader
// (CR LF, LF or a lone CR end a line; a trailing 0x1A and a leading UTF-8
// byte-order mark are dropped; a file past kMaxTextFileBytes, or anything
// but a regular file, is refused). A line holding a NUL character is
// refused like any other unreadable line. A line is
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

#include "core/run/script_step.h"

namespace kestrova {

// The longest line the reader takes as one statement.
inline constexpr size_t kMaxScriptLineChars = 254;

// Reads statements from the text of a whole file into `steps` (cleared
// first). 1: read to the end. 0: a statement was refused, its message has
// been shown (caption "Syntax Error ..."), `steps` is empty and
// `error_line` (optional) holds the 1-based line of the refused statement
// (a line with a NUL character: "Line holds a NUL character ...:- line n").
int ParseScript(std::string_view file_text, ScriptStepList* steps, int* error_line = nullptr);

// Reads the whole file at `path` (found without regard to case). False when
// it cannot be read, with the errno value of kplatform::ReadTextFile in
// `error` (optional); nothing is shown.
bool ReadScriptText(const std::string& path, std::string* text, int* error = nullptr);

// ReadScriptText for a loader that shows why a file cannot be read (caption
// "Syntax Error ..."): "File too large ..." for a file past the limit, else
// "No such file: " (missing, a directory, a FIFO or a device), with
// `shown_name` (default: the path).
bool LoadScriptText(const std::string& path, std::string* text,
                    const std::string& shown_name = std::string());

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

// The reader and the writer of scripts and settings files.
//
// The reader keeps no fixed buffer: the lines are views into the file's text,
// and the parsers get a NUL-terminated copy of one piece of a line at a time.
#include "core/run/script_file.h"

#include <cassert>
#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "authoring/steps/value_scan.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kestrova {
namespace {

inline constexpr int kStrStatementNotRecognised = 27413;
inline constexpr int kStrCannotCreateFile = 27415;

enum class PieceResult { kEmpty, kStep, kRefused };

// One statement. `piece` is NUL-terminated and may be changed by the parser.
PieceResult ParsePiece(char* piece, ScriptStepList* steps) {
  char* keyword = SkipBlanks(piece);
  if (*keyword == '\0') return PieceResult::kEmpty;
  char* rest = keyword;
  while (*rest != '\0' && !IsScriptBlank(*rest)) ++rest;
  const std::string_view word(keyword, static_cast<size_t>(rest - keyword));
  const ScriptStepDef* def = FindScriptStepDef(word);
  if (def == nullptr) {
    const std::string detail(word);
    ShowMessageDetail(kStrSyntaxError, kStrStatementNotRecognised, detail.c_str());
    return PieceResult::kRefused;
  }
  auto step = std::make_unique<ScriptStep>();
  step->def = def;
  if (def->parser != nullptr && !def->parser(SkipBlanks(rest), step->params)) {
    return PieceResult::kRefused;
  }
  steps->Append(std::move(step));
  return PieceResult::kStep;
}

}  // namespace

int ParseScript(std::string_view file_text, ScriptStepList* steps, int* error_line) {
  steps->Clear();
  if (error_line != nullptr) *error_line = 0;
  auto refuse = [&](size_t number) {
    steps->Clear();
    if (error_line != nullptr) *error_line = static_cast<int>(number);
    return 0;
  };
  kplatform::TextLineSplitter lines(file_text);
  std::string piece;
  for (kplatform::TextLine line; lines.Next(&line);) {
    if (line.has_nul) {
      // The parsers stop at a NUL; the rest of the line would be lost on the
      // next save.
      const std::string where = "line " + std::to_string(line.number);
      ShowMessageDetail(kStrSyntaxError, kStrLineHoldsNul, where.c_str());
      return refuse(line.number);
    }
    for (size_t at = 0; at == 0 || at < line.text.size(); at += kMaxScriptLineChars) {
      piece.assign(line.text.substr(at, kMaxScriptLineChars));
      if (ParsePiece(piece.data(), steps) == PieceResult::kRefused) return refuse(line.number);
    }
  }
  return 1;
}

bool ReadScriptText(const std::string& path, std::string* text, int* error) {
  const int rc =
      path.empty() ? ENOENT : kplatform::ReadTextFile(kplatform::ResolvePathNoCase(path), text);
  if (error != nullptr) *error = rc;
  return rc == 0;
}

bool LoadScriptText(const std::string& path, std::string* text, const std::string& shown_name) {
  int error = 0;
  if (ReadScriptText(path, text, &error)) return true;
  const std::string& name = shown_name.empty() ? path : shown_name;
  ShowMessageDetail(kStrSyntaxError, error == EFBIG ? kStrFileTooLarge : kStrNoSuchFile,
                    name.c_str());
  return false;
}

std::string FormatScriptStep(const ScriptStep& step) {
  assert(step.def != nullptr);  // a step without a row never survives a load
  if (step.def == nullptr) return {};
  return step.def->formatter(step.def->keyword, step.params);
}

bool ScriptLineReadsBack(std::string_view line) {
  if (line.size() > kMaxScriptLineChars) return false;
  return line.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

bool StepFitsOnLine(const ScriptStep& step) {
  return step.def != nullptr && ScriptLineReadsBack(FormatScriptStep(step));
}

int WriteScriptFile(const ScriptStepList& steps, const std::string& path) {
  std::vector<std::string> lines;
  lines.reserve(steps.size());
  int number = 0;
  for (const ScriptStep* step = steps.head(); step != nullptr; step = step->next) {
    ++number;
    std::string line = FormatScriptStep(*step);
    if (step->def == nullptr || !ScriptLineReadsBack(line)) {
      // Written as it stands, the line would come back as another statement
      // or not at all; the script stays in memory for the text to be fixed.
      std::string detail = step->def != nullptr ? step->def->keyword : "?";
      detail += " (step " + std::to_string(number) + ")";
      ShowMessageDetail(kStrErrorWhileSaving, kStrStepLineTooLong, detail.c_str());
      return 0;
    }
    lines.push_back(std::move(line));
  }
  const std::string target = kplatform::ResolvePathNoCase(path);
  if (path.empty() || kplatform::WriteTextLinesAtomic(target, lines) != 0) {
    ShowMessageDetail(kStrErrorWhileSaving, kStrCannotCreateFile, path.c_str());
    return 0;
  }
  return 1;
}

}  // namespace kestrova

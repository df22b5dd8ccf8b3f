// The two text sinks that everything R740Test prints ends in: Output (the
// standard output stream of the script's PRINT) and Status (the standard
// error stream: diagnostics and every report of the message layer).
//
// The execution window plugs its two panes in; without a window (headless
// runs, tests) Output goes to stdout and Status to stderr.
//
// NOTES: the sinks are process-wide and unguarded. Only the script worker
// thread writes, and it installs or removes panes only while no run is on.
#pragma once

#include <initializer_list>
#include <string_view>

#include "format.h"

namespace headdiag {

enum class Stream { kOutput, kStatus };

// A pane receives a text cut at its line ends: each non-empty fragment goes to
// InsertText at the insertion point, each line end to InsertLineEnd.
class Pane {
 public:
  virtual ~Pane() = default;
  virtual void InsertText(std::string_view fragment) = 0;
  virtual void InsertLineEnd() = 0;
};

// Installs `pane` for `stream`; nullptr restores the stdio default.
void SetPane(Stream stream, Pane* pane);

void WriteOutputPane(std::string_view text);
void WriteStatusPane(std::string_view text);

// Formats with FormatToBuffer and writes the text to the stream's pane.
void StreamVPrintf(Stream stream, std::string_view format, FormatArgs args);
inline int StreamPrintf(Stream stream, std::string_view format,
                        std::initializer_list<FormatArg> args = {}) {
  StreamVPrintf(stream, format, FormatArgs(args.begin(), args.size()));
  return 0;
}

}  // namespace headdiag

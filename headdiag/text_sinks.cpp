/*
 * Sends text to one of two sinks, Output and Status: the Pane installed through SetPane, or else a
 * static pane over stdout or stderr. WritePane copies the text and cuts it at each '\n' into
 * fragments for InsertText and line ends for InsertLineEnd. StreamVPrintf formats the text first
 * and then takes the same path.
 */
#include "text_sinks.h"

#include <cstdio>
#include <string>

namespace headdiag {
namespace {

class StdioPane : public Pane {
 public:
  explicit StdioPane(std::FILE* file) : file_(file) {}
  void InsertText(std::string_view fragment) override {
    std::fwrite(fragment.data(), 1, fragment.size(), file_);
  }
  void InsertLineEnd() override {
    // Only a line end flushes, so a fragment written without one may stay buffered.
    std::fputc('\n', file_);
    std::fflush(file_);
  }

 private:
  std::FILE* file_;
};

Pane*& Target(Stream stream) {
  static Pane* output = nullptr;
  static Pane* status = nullptr;
  return stream == Stream::kOutput ? output : status;
}

Pane& PaneFor(Stream stream) {
  static StdioPane out(stdout);
  static StdioPane err(stderr);
  Pane* installed = Target(stream);
  if (installed != nullptr) return *installed;
  return stream == Stream::kOutput ? static_cast<Pane&>(out) : err;
}

void WritePane(Stream stream, std::string_view text) {
  // A copy first: the text may be the shared format buffer, which a pane
  // that formats on its own would overwrite while we still cut it.
  std::string staging(text);
  Pane& pane = PaneFor(stream);
  std::string_view rest = staging;
  // Example: "a\n\nb" gives InsertText("a"), two InsertLineEnd calls and then InsertText("b");
  // empty fragments are skipped.
  for (;;) {
    size_t end = rest.find('\n');
    std::string_view fragment = rest.substr(0, end);
    if (!fragment.empty()) pane.InsertText(fragment);
    if (end == std::string_view::npos) break;
    pane.InsertLineEnd();
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

void SetPane(Stream stream, Pane* pane) { Target(stream) = pane; }

void WriteOutputPane(std::string_view text) { WritePane(Stream::kOutput, text); }
void WriteStatusPane(std::string_view text) { WritePane(Stream::kStatus, text); }

void StreamVPrintf(Stream stream, std::string_view format, FormatArgs args) {
  WritePane(stream, FormatToBuffer(format, args));
}

}  // namespace headdiag

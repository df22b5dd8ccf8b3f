// Script files; see script_files.h.
#include "script_files.h"

#include <unistd.h>

namespace kmorv {

// Text mode unless the mode contains 'b'; a file that cannot open gives nullptr, and an opened one
// is closed by the destructor.
std::unique_ptr<ScriptFile> ScriptFile::Open(const std::string& name, std::string_view mode) {
  const bool text = mode.find('b') == std::string_view::npos;
  std::FILE* stream = std::fopen(name.c_str(), std::string(mode).c_str());
  if (stream == nullptr) return nullptr;
  return std::unique_ptr<ScriptFile>(new ScriptFile(stream, text, true));
}

// Binary, so no CR is added, and not owned: the destructor only flushes it.
std::unique_ptr<ScriptFile> ScriptFile::StandardOutput() {
  return std::unique_ptr<ScriptFile>(new ScriptFile(stdout, false, false));
}

ScriptFile::~ScriptFile() {
  if (owned_) {
    std::fclose(stream_);
  } else {
    std::fflush(stream_);
  }
}

void ScriptFile::Turn(bool writing) {
  // A C stream needs a seek between reading and writing; seeking 0 from the current place switches
  // without moving.
  if (writing_ != writing) std::fseek(stream_, 0, SEEK_CUR);
  writing_ = writing;
}

bool ScriptFile::Write(std::string_view bytes) {
  Turn(true);
  if (!text_) return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
  for (char c : bytes) {
    // Text files write CR before each LF, so "a\nb" becomes "a\r\nb".
    if (c == '\n' && std::fputc('\r', stream_) == EOF) return false;
    if (std::fputc(static_cast<unsigned char>(c), stream_) == EOF) return false;
  }
  return true;
}

bool ScriptFile::Flush() { return std::fflush(stream_) == 0; }

int ScriptFile::Get() {
  Turn(false);
  const int c = std::fgetc(stream_);
  if (!text_ || c == EOF) return c;
  // In text mode this byte ends the data; pushed back, every later Get sees it again.
  if (c == 0x1a) {
    std::ungetc(c, stream_);  // stays the end until the script seeks
    return EOF;
  }
  // A CR LF pair reads as one LF; a lone CR comes back as it is.
  if (c == '\r') {
    const int next = std::fgetc(stream_);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, stream_);
  }
  return c;
}

long ScriptFile::Seek(long offset) {
  std::fflush(stream_);
  const int failed = offset >= 0 ? std::fseek(stream_, offset, SEEK_SET) : std::fseek(stream_, 0, SEEK_END);
  writing_ = false;
  if (failed != 0) return -1;
  return std::ftell(stream_);
}

long ScriptFile::ModifiedTime() const {
  struct stat st = {};
  if (fstat(fileno(stream_), &st) != 0) return 0;
  return static_cast<long>(st.st_mtime);
}

}  // namespace kmorv

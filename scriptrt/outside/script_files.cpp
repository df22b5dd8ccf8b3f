// Script files; see script_files.h.
#include "outside/script_files.h"

#include <unistd.h>

#include <string>

namespace kmorv {

// Both service sockets wait through the runtime, so the runtime keeps serving its queue while a
// script waits. The lambda holds `rt` by reference, so these slots may only wait while that
// Runtime lives.
ScriptFiles::ScriptFiles(Runtime& rt) {
  const auto waiter = [&rt](int fd, short events, kplatform::TimePoint deadline) {
    return rt.WaitForSocket(fd, events, deadline);
  };
  service.set_waiter(waiter);
  service_listener.set_waiter(waiter);
}

std::unique_ptr<ScriptFile> ScriptFile::Open(const std::string& name, std::string_view mode) {
  // Any 'b' in the mode selects binary. Modes such as "r", "w+" or "a" give text mode with CR LF
  // conversion.
  const bool text = mode.find('b') == std::string_view::npos;
  std::FILE* stream = std::fopen(name.c_str(), std::string(mode).c_str());
  if (stream == nullptr) return nullptr;
  return std::unique_ptr<ScriptFile>(new ScriptFile(stream, text, true));
}

std::unique_ptr<ScriptFile> ScriptFile::StandardOutput() {
  return std::unique_ptr<ScriptFile>(new ScriptFile(stdout, false, false));
}

namespace {
// Text mode converts this many bytes at a time, so a long text needs no
// second copy of its size.
constexpr size_t kTextPiece = 64 * 1024;
}  // namespace

ScriptFile::~ScriptFile() { Close(); }

bool ScriptFile::Close() {
  if (stream_ == nullptr) return true;
  // An owned stream is closed, while standard output is only flushed so the console stays usable.
  // Either way stream_ becomes null, so a second Close (including the one in the destructor)
  // returns true without touching the stream.
  const bool ok = owned_ ? std::fclose(stream_) == 0 : std::fflush(stream_) == 0;
  stream_ = nullptr;
  return ok;
}

void ScriptFile::Turn(bool writing) {
  // A seek by zero from the current spot meets the C rule for switching between reading and
  // writing without moving the position. It is issued only when the direction actually changes.
  if (writing_ != writing) std::fseek(stream_, 0, SEEK_CUR);
  writing_ = writing;
}

bool ScriptFile::Put(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stream_) == bytes.size();
}

bool ScriptFile::Write(std::string_view bytes) {
  Turn(true);
  // Binary files, standard output among them, get the bytes unchanged.
  if (!text_) return Put(bytes);
  std::string piece;
  while (!bytes.empty()) {
    const std::string_view part = bytes.substr(0, kTextPiece);
    piece.clear();
    for (char c : part) {
      // "a\nb" goes out as "a\r\nb". A converted piece is at most twice kTextPiece bytes, when
      // every byte is a line feed.
      if (c == '\n') piece.push_back('\r');
      piece.push_back(c);
    }
    if (!Put(piece)) return false;
    bytes.remove_prefix(part.size());
  }
  return true;
}

bool ScriptFile::Flush() { return std::fflush(stream_) == 0; }

int ScriptFile::Get() {
  Turn(false);
  const int c = std::fgetc(stream_);
  if (!text_ || c == EOF) return c;
  // In text mode a Ctrl-Z ends the text even if more bytes follow it on disk. Binary mode has
  // already returned above.
  if (c == 0x1a) {
    std::ungetc(c, stream_);  // stays the end until the script seeks
    return EOF;
  }
  if (c == '\r') {
    const int next = std::fgetc(stream_);
    if (next == '\n') return '\n';
    // A lone CR is returned as itself, and the byte after it is put back for the next Get. "a\rb"
    // reads as 'a', '\r', 'b'.
    if (next != EOF) std::ungetc(next, stream_);
  }
  return c;
}

long ScriptFile::Seek(long offset) {
  // Flushing first lets buffered output reach the disk before the position changes.
  std::fflush(stream_);
  const int failed = offset >= 0 ? std::fseek(stream_, offset, SEEK_SET) : std::fseek(stream_, 0, SEEK_END);
  // The seek is itself the positioning call C requires, so the next Get or Write starts from a
  // known direction.
  writing_ = false;
  if (failed != 0) return -1;
  return std::ftell(stream_);
}

long ScriptFile::ModifiedTime() const {
  struct stat st = {};
  // The time is 0 when fstat fails.
  if (fstat(fileno(stream_), &st) != 0) return 0;
  return static_cast<long>(st.st_mtime);
}

}  // namespace kmorv

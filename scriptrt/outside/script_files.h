// The files and the service link a script works with: one output file (or
// the console), one input file, the FSTAT cache and the service connection
// with its listener. One set per Runtime (Files), closed with it.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "language/runtime.h"
#include "outside/socket_slot.h"

namespace kmorv {

// One file opened by OFILE, IFILE or CARFTRANS. Text mode keeps the files
// exchangeable with the Windows stations: LF goes to disk as CR LF, CR LF
// reads back as LF and a Ctrl-Z ends the text. Binary mode is byte-exact.
class ScriptFile {
 public:
  // `mode` is an fopen mode; a "b" in it asks for binary mode.
  static std::unique_ptr<ScriptFile> Open(const std::string& name, std::string_view mode);
  // The process's standard output, not owned (the console as output file).
  static std::unique_ptr<ScriptFile> StandardOutput();
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // False when the stream refused a byte (a full disk): buffered bytes may
  // fail only at a later Write, Flush, Seek or Close.
  bool Write(std::string_view bytes);
  bool Flush();
  // Closes the file (flushes standard output); false when buffered bytes
  // could not be written. Nothing else may be called afterwards.
  bool Close();
  // The next byte, or -1 at the end.
  int Get();
  // -1 when the stream cannot seek; `offset` < 0 moves to the end.
  long Seek(long offset);
  // The last modification time, UTC seconds.
  long ModifiedTime() const;

 private:
  ScriptFile(std::FILE* stream, bool text, bool owned) : stream_(stream), text_(text), owned_(owned) {}
  // C streams need a positioning call between a write and a read.
  void Turn(bool writing);
  bool Put(std::string_view bytes);

  std::FILE* stream_;
  bool text_;
  bool owned_;
  bool writing_ = false;
};

enum class OutputTarget { kNone, kConsole, kFile };

// The failure of OFILE, FWRITE and FPRINT when the output file cannot be
// opened or does not take what is written (a full disk).
inline constexpr char kFileUnwritable[] = "Un-writable";

// Service modes: the kinds of SFILE's second argument.
constexpr int kServiceClosed = 0;

struct ScriptFiles : RoomState {
  // The service sockets wait through `rt`, which serves its queue meanwhile.
  explicit ScriptFiles(Runtime& rt);

  OutputTarget output_target = OutputTarget::kNone;
  std::unique_ptr<ScriptFile> output;  // kFile: the file; kConsole: standard output
  std::unique_ptr<ScriptFile> input;
  bool input_line_end = false;  // FINPUT stopped at a line feed

  bool stat_cached = false;
  std::string stat_name;
  struct stat stat_record = {};

  SocketSlot service;           // the connection
  SocketSlot service_listener;  // incoming service connections
  int service_mode = kServiceClosed;
};

inline ScriptFiles& Files(Runtime& rt) { return rt.room_state<ScriptFiles>(); }

}  // namespace kmorv

// Whole-file reading and writing for the text files and small stores of the
// suite. Readers take what Windows programs wrote in text mode (CR LF, an
// end-of-file 0x1A, a UTF-8 byte-order mark from Windows editors), plain LF
// files and files of old editors that end lines with a lone CR; writers of
// files that Windows wrote in text mode use CR LF so the files stay
// exchangeable.
//
// Every reader of a text file takes the same two steps, so a fix to either
// holds for all of them:
//   ReadTextFile       the file whole: a regular file only, never blocking,
//                      at most kMaxTextFileBytes, the byte-order mark dropped
//   TextLineSplitter   its lines as views into that one buffer, each with its
//                      number and whether it holds a NUL; the reader decides
//                      what a NUL line means (it refuses it, never cuts it)
//
// AtomicWriteFile is the one way a store replaces its file: a reader or a
// crash sees either the old or the new file whole, never a mix. It does not
// lock; stores that several processes modify take their own lock around the
// read-modify-write (the registry does).
//
// Results are 0 or an errno value (strerror gives its text).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/export.h"

namespace kplatform {

// Files larger than this are refused with EFBIG by ReadWholeFile unless the
// caller gives its own limit: a stray device or huge file must not exhaust
// memory.
inline constexpr size_t kMaxWholeFileBytes = 256u << 20;

// The limit of ReadTextFile. Scripts, settings files and reference tables run
// to a few hundred KiB at most; a file past this is damaged or not one of
// them, and is refused before anything is read.
inline constexpr size_t kMaxTextFileBytes = 8u << 20;

// Reads the whole file into `out`, bytes as they are. Only a regular file is
// read: the open does not block (a FIFO or a device where a file should be
// would otherwise hang the caller) and anything else is refused. 0, or
// ENOENT missing, EISDIR a directory, ENODEV any other kind of file (FIFO,
// device, socket), EFBIG past `max_bytes`, or the errno of open or read.
// `out` is empty unless the result is 0.
[[nodiscard]] KP_API int ReadWholeFile(const std::string& path, std::string* out,
                                       size_t max_bytes = kMaxWholeFileBytes);

// The first `count` bytes of a file (all of it when it is shorter) by the
// rules of ReadWholeFile: a regular file only, never blocking; the rest of a
// large file is never read. For readers that need a header only.
[[nodiscard]] KP_API int ReadFileHead(const std::string& path, std::string* out, size_t count);

// ReadWholeFile for a text file, with the text-file limit, and one leading
// UTF-8 byte-order mark dropped.
[[nodiscard]] KP_API int ReadTextFile(const std::string& path, std::string* text,
                                      size_t max_bytes = kMaxTextFileBytes);

// One line of a text, without its line end.
struct TextLine {
  std::string_view text;  // a view into the text being split
  size_t number = 0;      // 1-based
  bool has_nul = false;   // holds a NUL character somewhere in `text`
};

// Splits a text into lines as the text-mode reader does, without copying:
// LF, CR LF and a lone CR each end a line; one trailing 0x1A, the end-of-file
// mark, is dropped (elsewhere it stays in the text); a last line without a
// line end is still a line; an empty text has no lines. The text must outlive
// the splitter and its lines.
//
//   TextLineSplitter lines(text);
//   for (TextLine line; lines.Next(&line);) { ... }
class KP_API TextLineSplitter {
 public:
  explicit TextLineSplitter(std::string_view text);
  // The next line; false after the last one.
  bool Next(TextLine* line);

 private:
  std::string_view rest_;
  size_t number_ = 0;
};

// Joins lines with `eol` after every line, the last one included (fputs of
// each line + "\n" in text mode).
KP_API std::string JoinTextLines(const std::vector<std::string>& lines,
                                 std::string_view eol = "\r\n");

// Replaces `path` with `data`: writes a temporary file in the same directory,
// fsyncs it, renames it over `path` and fsyncs the directory. A new file gets
// `mode` (less the umask); an existing one keeps its permission bits. On any
// failure the old file is untouched and the temporary file removed.
[[nodiscard]] KP_API int AtomicWriteFile(const std::string& path, std::string_view data,
                                         mode_t mode = 0644);
// The same, calling `before_rename(temporary_path)` once the temporary file is
// written, synced and closed, just before the rename. A non-zero result (an
// errno value) abandons the write as a failed step does. A store whose lock
// can be taken from it uses this to check the lock at the last moment.
[[nodiscard]] KP_API int AtomicWriteFile(
    const std::string& path, std::string_view data, mode_t mode,
    const std::function<int(const std::string& temporary_path)>& before_rename);

// How the names of AtomicWriteFile's temporary files for the file named
// `file_name` begin (".<file_name>.tmp.", 16 hex digits follow). A store that
// writes only under its own lock may remove such files while it holds the
// lock: they were left by a writer that died.
KP_API std::string AtomicWriteTempNamePrefix(std::string_view file_name);

// Writes lines with CR LF (JoinTextLines) through AtomicWriteFile.
[[nodiscard]] KP_API int WriteTextLinesAtomic(const std::string& path,
                                              const std::vector<std::string>& lines,
                                              mode_t mode = 0644);

// What the fault seam below does at its step.
enum class AtomicWriteFault {
  kFail,  // the step fails with EIO
  kKill,  // the process kills itself (SIGKILL) just before the step
};

// Tests only: the n-th step of the following AtomicWriteFile calls (create,
// write, fsync, close, rename, directory fsync, counted from 1 across calls)
// fails with EIO, or is never reached because the process is killed; 0
// turns the fault off. Lets a test prove a store stays whole whichever step
// fails or wherever a writer dies (a forked child killed at each step).
KP_API void SetAtomicWriteFaultCountdown(int n, AtomicWriteFault fault = AtomicWriteFault::kFail);

}  // namespace kplatform

// Whole-file reading and writing for the text files and small stores of the
// suite. Readers take what the original system wrote in text mode (CR LF, an
// end-of-file 0x1A) as well as plain LF files; writers of files the original
// system wrote in text mode use CR LF so the files stay exchangeable.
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

// Files larger than this are refused with EFBIG by the whole-file readers:
// every file of the suite is far smaller, and a stray device or huge file must
// not exhaust memory.
inline constexpr size_t kMaxWholeFileBytes = 256u << 20;

// Reads the whole file into `out` (fopen "rb" + fread to the end). ENOENT when
// missing, EISDIR for a directory, EFBIG past `max_bytes`.
[[nodiscard]] KP_API int ReadWholeFile(const std::string& path, std::string* out,
                                       size_t max_bytes = kMaxWholeFileBytes);

// Splits text into lines as the text-mode reader does: LF or CR LF ends a
// line (a CR just before the end of the text too); one trailing 0x1A, the
// end-of-file mark, is dropped; a last line without a line end is still a
// line; a CR or 0x1A elsewhere stays in the text, so nothing is lost.
KP_API std::vector<std::string> SplitTextLines(std::string_view text);

// ReadWholeFile + SplitTextLines.
[[nodiscard]] KP_API int ReadTextLines(const std::string& path, std::vector<std::string>* lines);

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

// Tests only: the n-th step of the following AtomicWriteFile calls (create,
// write, fsync, close, rename, directory fsync, counted from 1 across calls)
// fails with EIO; 0 turns the fault off. Lets a test prove a store stays whole
// whichever step fails.
KP_API void SetAtomicWriteFaultCountdown(int n);

}  // namespace kplatform

// Paths as the suite builds them, on a Linux file system.
//
// The suite joins paths with "\" (install directory + "\Config", "%s\%s",
// "\BITMAPS.INFO") and ran on a file system that ignored case; its reference
// files and scripts still name each other in whatever case their authors
// typed. This module turns such paths into '/' paths, finds a file whose name
// differs only in case, lists directories in a fixed order, and maps the few
// fixed Windows locations to Linux ones. File names keep their spelling: the
// lookup finds names, it never renames.
//
// Case is compared for ASCII letters only; other bytes (UTF-8) must match.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/export.h"

namespace kplatform {

// '\' becomes '/', runs of '/' become one, "." components go, a trailing '/'
// goes (except for "/" itself). ".." stays: resolving it by text would be
// wrong across symbolic links. "" stays "".
KP_API std::string NormalizePath(std::string_view path);

// dir + "\" + name as the suite concatenates them, normalised. A leading
// separator of `name` does not make it absolute ("\BITMAPS.INFO" is appended
// to `dir`); an empty `dir` gives `name` alone.
KP_API std::string JoinPath(std::string_view dir, std::string_view name);

// The file-name part after the last '/' or '\' (PathFindFileName).
KP_API std::string_view FileNamePart(std::string_view path);
// Everything before the last '/' or '\', without it; "" when there is none;
// "/" for a file in the root.
KP_API std::string_view DirectoryPart(std::string_view path);
// The extension with its dot, from the last '.' of the file-name part
// (_splitpath): "a.b.seq" -> ".seq", ".index" -> ".index", "README" -> "".
KP_API std::string_view Extension(std::string_view path);
// The file-name part without its extension: "a.b.seq" -> "a.b".
KP_API std::string_view Stem(std::string_view path);

// Compares without regard to ASCII case (lstrcmpi on the names the suite
// uses). EqualNoCase is the comparison of names; LessNoCase orders them as
// NTFS did, with the byte order breaking ties so the order is total.
KP_API bool EqualNoCase(std::string_view a, std::string_view b);
KP_API bool LessNoCase(std::string_view a, std::string_view b);

// Finds `path` on a file system that ignored case: normalised, then each
// component that does not exist exactly is replaced by an entry of its
// directory with the same name without regard to case (the exact name first,
// else the first in LessNoCase order). Returns true when the whole path
// exists; `found` then holds it with the names as they are on disk. When a
// component cannot be found, returns false and `found` holds the resolved
// directories followed by the rest as given, so that a new file is created
// beside its existing relatives.
KP_API bool FindPathNoCase(std::string_view path, std::string* found);
// FindPathNoCase, returning what it found (or the best guess) in every case.
KP_API std::string ResolvePathNoCase(std::string_view path);

struct DirEntry {
  std::string name;
  bool is_directory = false;
  bool is_regular = false;  // a regular file (after following a symbolic link)
};

// FindFirstFile/FindNextFile over `dir` (resolved without regard to case),
// sorted by LessNoCase, never in readdir order. "." and ".." are left out.
// `pattern` ("*.seq", "Script.?ndex"; '*' and '?' compared without case, "*"
// and "*.*" match every name, "" too) selects entries. Returns 0 or an errno
// value (ENOENT, ENOTDIR, EACCES).
[[nodiscard]] KP_API int ListDirectory(std::string_view dir, std::vector<DirEntry>* entries,
                                       std::string_view pattern = "");
// The wildcard rule of ListDirectory for one name.
KP_API bool MatchesWildcard(std::string_view name, std::string_view pattern);

// The directory for temporary files: $TMPDIR when set to an absolute path,
// else "/tmp" (GetTempPath).
KP_API std::string TempDirectory();

// Maps the fixed Windows locations the suite names: a path starting with
// "c:\tmp\" (any case, either separator) lies in TempDirectory(); any other
// path is only normalised. "c:\tmp\kestrovadebug.log" -> "/tmp/kestrovadebug.log".
KP_API std::string MapFixedPath(std::string_view windows_path);

// open(2) that never follows a symbolic link in the last component (shared
// temporary directories). With O_CREAT the file must also be a regular file
// owned by this user, else EPERM; O_TRUNC truncates only after that check.
// Returns the descriptor (close-on-exec) or -1 with errno set.
KP_API int OpenNoFollow(const std::string& path, int flags, mode_t mode = 0600);
// fopen for "r", "w", "a" (with optional "b" and "+") through OpenNoFollow;
// nullptr with errno set on failure.
KP_API std::FILE* FopenNoFollow(const std::string& path, const char* mode);

}  // namespace kplatform

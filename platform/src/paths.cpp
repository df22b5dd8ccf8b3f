// Path joining, case-insensitive lookup, sorted listings and fixed locations.

#include "kplatform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kplatform {
namespace {

// Only ASCII letters fold; every other byte, UTF-8 included, compares exactly.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Expects NormalizePath output: the leading '/' is skipped, so "/a/b" gives {"a","b"} and no part
// is empty.
std::vector<std::string> SplitComponents(std::string_view normalized) {
  std::vector<std::string> parts;
  size_t start = normalized.empty() || normalized[0] != '/' ? 0 : 1;
  while (start < normalized.size()) {
    size_t slash = normalized.find('/', start);
    size_t end = slash == std::string_view::npos ? normalized.size() : slash;
    parts.emplace_back(normalized.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink still counts as present.
  return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case; the
// first in LessNoCase order when several do.
bool FindEntryNoCase(const std::string& dir, const std::string& name, std::string* match) {
  // An empty dir is the current directory, which is where FindPathNoCase starts relative paths.
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (const dirent* e = ::readdir(d)) {
    std::string_view entry = e->d_name;
    if (entry == "." || entry == ".." || !EqualNoCase(entry, name)) continue;
    // Keeps the LessNoCase-smallest match so the choice does not hang on readdir order; with "Foo"
    // and "FOO" both present, "FOO" wins since equal folded names fall back to byte order.
    if (!found || LessNoCase(entry, *match)) *match = std::string(entry);
    found = true;
  }
  ::closedir(d);
  return found;
}

// Never doubles the root's slash: ("/","a") gives "/a" and ("","a") gives "a".
std::string Append(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  if (dir == "/") return "/" + std::string(name);
  return dir + "/" + std::string(name);
}

bool MatchFrom(std::string_view name, std::string_view pattern) {
  // Iterative glob with one back-tracking point: linear in practice and never
  // exponential on patterns such as "*a*a*a*b".
  size_t n = 0, p = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
      ++n;
      ++p;
    } else if (star != std::string_view::npos) {
      // Back-track: the last star absorbs one more name character and the pattern after it is
      // tried again.
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

// Accepts both separators, drops empty and "." parts and keeps ".." as written; "\\a//./b\\"
// becomes "/a/b", and an empty path stays empty.
std::string NormalizePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  bool absolute = !path.empty() && IsSeparator(path[0]);
  if (absolute) out = "/";
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && IsSeparator(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !IsSeparator(path[i])) ++i;
    std::string_view part = path.substr(start, i - start);
    if (part.empty() || part == ".") continue;
    // out ends in '/' only while it is the bare root.
    if (!out.empty() && out.back() != '/') out += '/';
    out += part;
  }
  // "." alone (or "./") stays meaningful as the current directory.
  if (out.empty() && !path.empty()) return ".";
  return out;
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  // With a non-empty dir a name starting with a separator is still placed below dir: ("a","/b")
  // gives "a/b".
  if (dir.empty()) return NormalizePath(name);
  std::string joined(dir);
  joined += '/';
  joined += name;
  return NormalizePath(joined);
}

std::string_view FileNamePart(std::string_view path) {
  // Both separators count: "c:\\dir\\f.txt" gives "f.txt".
  size_t sep = path.find_last_of("/\\");
  return sep == std::string_view::npos ? path : path.substr(sep + 1);
}

std::string_view DirectoryPart(std::string_view path) {
  size_t sep = path.find_last_of("/\\");
  if (sep == std::string_view::npos) return std::string_view();
  // A file directly under the root keeps the root: "/f" gives "/".
  if (sep == 0) return path.substr(0, 1);
  return path.substr(0, sep);
}

std::string_view Extension(std::string_view path) {
  std::string_view name = FileNamePart(path);
  size_t dot = name.rfind('.');
  // Taken from the last dot of the file name only, dot included: "a.b/c" has none and ".bashrc" is
  // all extension, leaving an empty Stem.
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view Stem(std::string_view path) {
  std::string_view name = FileNamePart(path);
  return name.substr(0, name.size() - Extension(name).size());
}

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

// Folded bytes first, then the shorter name, then plain bytes, so names differing only in case
// still have a fixed order: "a" < "B" < "b".
bool LessNoCase(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(FoldAscii(a[i]));
    auto cb = static_cast<unsigned char>(FoldAscii(b[i]));
    if (ca != cb) return ca < cb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

// Resolves one component at a time, preferring the exact name and falling back to a
// case-insensitive match; at the first missing component the rest is appended as given, so *found
// is the part that exists followed by that remainder.
bool FindPathNoCase(std::string_view path, std::string* found) {
  std::string normalized = NormalizePath(path);
  *found = normalized;
  if (normalized.empty()) return false;
  // An exact existing path needs no directory scans.
  if (Exists(normalized)) return true;
  std::vector<std::string> parts = SplitComponents(normalized);
  std::string current = normalized[0] == '/' ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    std::string exact = Append(current, parts[i]);
    std::string match;
    if (Exists(exact)) {
      current = std::move(exact);
    } else if (FindEntryNoCase(current, parts[i], &match)) {
      current = Append(current, match);
    } else {
      for (size_t j = i; j < parts.size(); ++j) current = Append(current, parts[j]);
      *found = current;
      return false;
    }
  }
  *found = current;
  return true;
}

std::string ResolvePathNoCase(std::string_view path) {
  std::string found;
  // The path is returned whether or not every component was found.
  FindPathNoCase(path, &found);
  return found;
}

bool MatchesWildcard(std::string_view name, std::string_view pattern) {
  // These three patterns match every name without running the matcher, names without a dot
  // included for "*.*".
  if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
  return MatchFrom(name, pattern);
}

int ListDirectory(std::string_view dir, std::vector<DirEntry>* entries, std::string_view pattern) {
  entries->clear();
  // The directory itself is resolved case-insensitively before it is opened.
  std::string resolved = ResolvePathNoCase(dir.empty() ? std::string_view(".") : dir);
  DIR* d = ::opendir(resolved.c_str());
  if (d == nullptr) return errno;
  int dir_fd = ::dirfd(d);
  // Cleared so that a nonzero errno after readdir returns null means a read error, not the end of
  // the listing.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || !MatchesWildcard(name, pattern)) continue;
    DirEntry entry;
    entry.name = std::string(name);
    struct stat st;
    // Flag 0 follows symlinks, so a link to a directory is listed as a directory; when stat fails
    // both flags stay as DirEntry sets them.
    if (::fstatat(dir_fd, e->d_name, &st, 0) == 0) {
      entry.is_directory = S_ISDIR(st.st_mode);
      entry.is_regular = S_ISREG(st.st_mode);
    }
    entries->push_back(std::move(entry));
  }
  // Read before closedir can change errno.
  int rc = errno;
  ::closedir(d);
  if (rc != 0) {
    entries->clear();
    return rc;
  }
  // The order is then the same on every run, whatever order readdir gave.
  std::sort(entries->begin(), entries->end(),
            [](const DirEntry& a, const DirEntry& b) { return LessNoCase(a.name, b.name); });
  return 0;
}

std::string TempDirectory() {
  const char* tmpdir = std::getenv("TMPDIR");
  // Only an absolute TMPDIR is honoured; relative or unset falls back to /tmp.
  if (tmpdir != nullptr && tmpdir[0] == '/') return NormalizePath(tmpdir);
  return "/tmp";
}

std::string MapFixedPath(std::string_view windows_path) {
  constexpr std::string_view kTmp = "c:/tmp";
  std::string slashed(windows_path);
  std::replace(slashed.begin(), slashed.end(), '\\', '/');
  std::string_view view = slashed;
  // "c:/tmp" matches in any case but only as a whole component: "C:\\Tmp\\x" maps to /tmp/x under
  // the default, "c:/tmpfile" is only normalized.
  if (view.size() >= kTmp.size() && EqualNoCase(view.substr(0, kTmp.size()), kTmp) &&
      (view.size() == kTmp.size() || view[kTmp.size()] == '/')) {
    return JoinPath(TempDirectory(), view.substr(kTmp.size()));
  }
  return NormalizePath(slashed);
}

int OpenNoFollow(const std::string& path, int flags, mode_t mode) {
  // O_TRUNC is held back until the checks pass, so a file that is rejected is never emptied.
  bool truncate = (flags & O_TRUNC) != 0;
  bool caller_nonblock = (flags & O_NONBLOCK) != 0;
  // Non-blocking while we look: opening a FIFO planted in /tmp must not hang.
  int fd = ::open(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, mode);
  if (fd < 0) return -1;
  int rc = 0;
  // With O_CREAT the path may already exist; only a regular file owned by this effective user is
  // accepted.
  if (flags & O_CREAT) {
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      rc = errno;
    } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
      rc = EPERM;
    }
  }
  // The O_NONBLOCK used for opening is cleared again unless the caller asked for it.
  if (rc == 0 && !caller_nonblock) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) rc = errno;
  }
  if (rc == 0 && truncate && ::ftruncate(fd, 0) != 0) rc = errno;
  // On any failure the descriptor is closed and errno set to the first error, since close may
  // change it.
  if (rc != 0) {
    ::close(fd);
    errno = rc;
    return -1;
  }
  return fd;
}

std::FILE* FopenNoFollow(const std::string& path, const char* mode) {
  if (mode == nullptr || mode[0] == '\0') {
    errno = EINVAL;
    return nullptr;
  }
  // A '+' anywhere in mode means read and write, so "rb+" and "r+b" both count.
  bool plus = std::string_view(mode).find('+') != std::string_view::npos;
  int flags = 0;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      break;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      break;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  // A file created here gets mode 0600, readable and writable by its owner only.
  int fd = OpenNoFollow(path, flags, 0600);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, mode);
  if (f == nullptr) {
    // Saved across close so the caller sees fdopen's error.
    int rc = errno;
    ::close(fd);
    errno = rc;
  }
  return f;
}

}  // namespace kplatform

// A fresh directory per test, removed with everything in it afterwards, and
// whole-file reads and writes whose failures fail the test.
#pragma once

#include <string>
#include <string_view>

namespace ktest {

// Made under the platform's temporary directory and named after the test
// program, so a directory left by a crashed run says who left it. Symbolic
// links inside are removed, never followed.
class TempDir {
 public:
  TempDir();  // aborts the program when no directory can be made
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string Join(std::string_view name) const;
  // Writes `bytes` to `name` below the directory; returns the full path.
  std::string Write(std::string_view name, std::string_view bytes) const;
  // Copies the file `from` in as `name`; returns the new path.
  std::string Copy(const std::string& from, std::string_view name) const;

 private:
  std::string path_;
};

// The file's bytes exactly as stored; a failed read fails the test.
std::string ReadFile(const std::string& path);
// Replaces the file with `bytes`; a failed write fails the test.
void WriteFile(const std::string& path, std::string_view bytes);

}  // namespace ktest

// A fresh directory per test, removed with everything in it afterwards, and
// an environment variable set for the length of a scope.
#pragma once

#include <ftw.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "kplatform/paths.h"
#include "kplatform/textfile.h"

namespace kplatform::testing {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = TempDirectory() + "/kplatform-test-XXXXXX";
    char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr) << "mkdtemp " << pattern;
    path_ = pattern;
  }
  ~ScratchDir() {
    ::nftw(
        path_.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes `bytes` to `name` below the directory; returns the full path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    std::string full = *this / name;
    EXPECT_EQ(AtomicWriteFile(full, bytes), 0) << full;
    return full;
  }

 private:
  std::string path_;
};

class ScopedEnv {
 public:
  // Sets `name` to `value`, or unsets it for std::nullopt.
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

inline std::string ReadAll(const std::string& path) {
  std::string data;
  EXPECT_EQ(ReadWholeFile(path, &data), 0) << path;
  return data;
}

}  // namespace kplatform::testing

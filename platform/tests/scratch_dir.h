// A fresh directory per test, removed with everything in it afterwards, an
// environment variable set for the length of a scope, and a FIFO that cannot
// hang the test that reads it.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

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

// A FIFO at `path` for readers that must refuse it at once. Should a reader
// block on it all the same, a guard thread opens the writing end once
// `bound` has passed (real time, but only when the reader is at fault), so
// the reader returns and the test fails instead of hanging.
class FifoTrap {
 public:
  explicit FifoTrap(std::string path,
                    std::chrono::milliseconds bound = std::chrono::milliseconds(5000))
      : path_(std::move(path)) {
    EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    guard_ = std::thread([this, bound] {
      std::unique_lock lock(mutex_);
      if (done_cv_.wait_for(lock, bound, [this] { return done_; })) return;
      sprung_ = true;
      while (!done_) {
        // Fails with ENXIO until the stuck reader has the FIFO open.
        int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        done_cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
      }
    });
  }
  ~FifoTrap() { Release(); }
  FifoTrap(const FifoTrap&) = delete;
  FifoTrap& operator=(const FifoTrap&) = delete;

  const std::string& path() const { return path_; }
  // Ends the guard; true when a reader had to be set free.
  bool Release() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    if (guard_.joinable()) guard_.join();
    return sprung_;
  }

 private:
  std::string path_;
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  bool sprung_ = false;
  std::thread guard_;
};

inline std::string ReadAll(const std::string& path) {
  std::string data;
  EXPECT_EQ(ReadWholeFile(path, &data), 0) << path;
  return data;
}

}  // namespace kplatform::testing

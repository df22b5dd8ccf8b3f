// A FIFO standing where a reader expects a file: the reader must refuse it
// at once, and a broken reader must fail its test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace ktest {

// A FIFO at `path` for readers (or writers) that must refuse it at once.
// Should one block on it all the same, a guard thread opens the other end
// once `bound` has passed (real time, but only when the code is at fault),
// so the call returns and the test fails instead of hanging.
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
      // Sets a stuck writer free; drained so that its writes never fill
      // the pipe.
      int reader = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      while (!done_) {
        // Fails with ENXIO until the stuck reader has the FIFO open.
        int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
        char drained[4096];
        while (reader >= 0 && ::read(reader, drained, sizeof drained) > 0) {
        }
        done_cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; });
      }
      if (reader >= 0) ::close(reader);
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

}  // namespace ktest

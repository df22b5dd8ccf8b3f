// File times under a test's control, for readers that keep what they read
// while a file's version is unchanged (kplatform/file_version.h), and a
// real file system that keeps its times in whole seconds.
//
// FakeFileTimes: a file system whose times move in steps of a given size
// on a clock the test moves. The files are real (readers read their bytes);
// what stat tells of their times, and of the inode of a file made again,
// comes from here. Every file the test looks at is written through it.
//
// LoopMountedFileSystem: a small file system made with mkfs.ext4 and the
// given options, loop-mounted below a test's temporary directory for the
// object's lifetime. Only root can mount, and a container may have no loop
// device: why_not() then says why, for a skip.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "kplatform/file_version.h"

namespace ktest {

class TempDir;

class FakeFileTimes {
 public:
  // Times are stamped in steps of `step` (1 ns: as fine as the clock),
  // starting at `start` (nanoseconds since 1970).
  FakeFileTimes(std::chrono::nanoseconds step, int64_t start_ns);
  ~FakeFileTimes();
  FakeFileTimes(const FakeFileTimes&) = delete;
  FakeFileTimes& operator=(const FakeFileTimes&) = delete;

  void Advance(std::chrono::nanoseconds d);
  int64_t now_ns() const;

  // Writes `text` into the file in place (its inode kept), stamped now.
  void Write(const std::string& path, std::string_view text);
  // Removes the file and makes it again; stat tells the inode it had, as a
  // file system that reuses the inode at once.
  void Recreate(const std::string& path, std::string_view text);
  // A new file renamed over `path` (a new inode), stamped now.
  void Replace(const std::string& path, std::string_view text);
  void Remove(const std::string& path);

 private:
  struct Stamp {
    int64_t time_ns = 0;
    uint64_t inode = 0;  // 0: the file's own
  };
  int64_t StampNow() const;  // with mutex_ held
  void Adjust(const std::string& path, kplatform::FileVersion* version) const;

  const int64_t step_ns_;
  mutable std::mutex mutex_;
  int64_t now_ns_;
  std::map<std::string, Stamp> stamps_;
  std::unique_ptr<kplatform::ScopedFileVersionSeams> seams_;
};

class LoopMountedFileSystem {
 public:
  // mkfs.ext4 with `mkfs_options` on an image of `megabytes` in `dir`,
  // mounted on a directory beside it.
  LoopMountedFileSystem(const TempDir& dir, const std::vector<std::string>& mkfs_options,
                        int megabytes = 8);
  ~LoopMountedFileSystem();  // unmounts
  LoopMountedFileSystem(const LoopMountedFileSystem&) = delete;
  LoopMountedFileSystem& operator=(const LoopMountedFileSystem&) = delete;

  // Empty once mounted, else why not.
  const std::string& why_not() const { return why_not_; }
  const std::string& path() const { return mount_point_; }

 private:
  std::string mount_point_;
  std::string why_not_;
  bool mounted_ = false;
};

}  // namespace ktest

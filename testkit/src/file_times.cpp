/*
 * Seams installed for the object's lifetime redirect the platform's file clock and stat results to
 * this object's map of per-path stamps, which Write, Recreate, Replace and Remove keep in step
 * with the real files; paths not in the map keep their real times. LoopMountedFileSystem runs
 * mkfs.ext4 and mount as child processes and unmounts in its destructor only if mounting
 * succeeded.
 */
#include "ktest/file_times.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "kplatform/clock.h"
#include "kplatform/process.h"
#include "ktest/temp_dir.h"

namespace ktest {

FakeFileTimes::FakeFileTimes(std::chrono::nanoseconds step, int64_t start_ns)
    : step_ns_(step.count() > 0 ? step.count() : 1), now_ns_(start_ns) {
  kplatform::FileVersionSeams seams;
  seams.file_clock_ns = [this] { return now_ns(); };
  // Called from whichever thread reads a file version, hence the locking in Adjust.
  seams.adjust_stat = [this](const std::string& path, kplatform::FileVersion* version) {
    Adjust(path, version);
  };
  seams_ = std::make_unique<kplatform::ScopedFileVersionSeams>(std::move(seams));
}

FakeFileTimes::~FakeFileTimes() = default;

void FakeFileTimes::Advance(std::chrono::nanoseconds d) {
  std::lock_guard<std::mutex> lock(mutex_);
  now_ns_ += d.count();
}

int64_t FakeFileTimes::now_ns() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return now_ns_;
}

// Rounds down to the step: with a 1 s step, now 2 500 000 000 ns stamps 2 000 000 000.
int64_t FakeFileTimes::StampNow() const { return now_ns_ - now_ns_ % step_ns_; }

void FakeFileTimes::Write(const std::string& path, std::string_view text) {
  WriteFile(path, text);
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the time changes, so an inode recorded by an earlier Recreate is kept.
  Stamp& stamp = stamps_[path];
  stamp.time_ns = StampNow();
}

void FakeFileTimes::Recreate(const std::string& path, std::string_view text) {
  struct stat st {};
  // Read before removal; a missing file gives 0, meaning the new file's own inode shows.
  const uint64_t inode = ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  Remove(path);
  WriteFile(path, text);
  std::lock_guard<std::mutex> lock(mutex_);
  stamps_[path] = Stamp{StampNow(), inode};
}

void FakeFileTimes::Replace(const std::string& path, std::string_view text) {
  // Written beside the target and renamed over it, so the path gets a new inode; the stamp is
  // recorded even when the rename fails.
  const std::string next = path + ".next";
  WriteFile(next, text);
  if (std::rename(next.c_str(), path.c_str()) != 0) {
    ADD_FAILURE() << "cannot rename over " << path << ": " << std::strerror(errno);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  stamps_[path] = Stamp{StampNow(), 0};
}

void FakeFileTimes::Remove(const std::string& path) {
  if (std::remove(path.c_str()) != 0 && errno != ENOENT) {
    ADD_FAILURE() << "cannot remove " << path << ": " << std::strerror(errno);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Once erased, the path's stat shows its real times again.
  stamps_.erase(path);
}

void FakeFileTimes::Adjust(const std::string& path, kplatform::FileVersion* version) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = stamps_.find(path);
  // Matched by exact path string only.
  if (it == stamps_.end()) return;
  version->modified_ns = it->second.time_ns;
  version->changed_ns = it->second.time_ns;
  if (it->second.inode != 0) version->inode = it->second.inode;
}

namespace {

// Runs a program to its end; its exit code, or -1 when it could not start.
int Run(const std::vector<std::string>& argv, std::string* why) {
  std::string message;
  std::unique_ptr<kplatform::Process> process =
      kplatform::Process::Start(argv, {}, nullptr, &message);
  if (!process) {
    *why = argv[0] + ": " + message;
    return -1;
  }
  process->Wait(kplatform::kInfinite);
  // A process with no exit code counts as -1, which also sets why.
  const int code = process->ExitCode().value_or(-1);
  if (code != 0) *why = argv[0] + " exited with " + std::to_string(code);
  return code;
}

}  // namespace

LoopMountedFileSystem::LoopMountedFileSystem(const TempDir& dir,
                                             const std::vector<std::string>& mkfs_options,
                                             int megabytes) {
  // Returns with mounted_ false, so the destructor does nothing.
  if (geteuid() != 0) {
    why_not_ = "mounting a file system needs root";
    return;
  }
  const std::string image = dir.Join("fs.img");
  mount_point_ = dir.Join("fs");
  std::ofstream(image).close();
  // The empty file is extended to megabytes << 20 bytes, so 8 gives 8 388 608.
  if (truncate(image.c_str(), static_cast<off_t>(megabytes) << 20) != 0 ||
      mkdir(mount_point_.c_str(), 0700) != 0) {
    why_not_ = std::string("cannot make the image: ") + std::strerror(errno);
    return;
  }
  // -F lets mkfs work on a regular file; the image goes last, after the caller's options.
  std::vector<std::string> mkfs = {"mkfs.ext4", "-q", "-F"};
  mkfs.insert(mkfs.end(), mkfs_options.begin(), mkfs_options.end());
  mkfs.push_back(image);
  // Run has already put the reason into why_not_.
  if (Run(mkfs, &why_not_) != 0) return;
  // A loop device is taken for the mount and given back when it ends.
  if (Run({"mount", "-o", "loop,nosuid,nodev,noexec", image, mount_point_}, &why_not_) != 0) {
    why_not_ = "cannot loop-mount the image (" + why_not_ + ")";
    return;
  }
  mounted_ = true;
}

LoopMountedFileSystem::~LoopMountedFileSystem() {
  // Only what the constructor mounted is unmounted; the image and directory are left to the
  // TempDir.
  if (!mounted_) return;
  std::string why;
  if (Run({"umount", mount_point_}, &why) != 0) {
    ADD_FAILURE() << "cannot unmount " << mount_point_ << ": " << why;
  }
}

}  // namespace ktest

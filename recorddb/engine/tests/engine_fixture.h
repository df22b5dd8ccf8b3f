// A fresh engine state over a fresh database directory, for each test.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/krecdb.h"
#include "ktest/temp_dir.h"

namespace krecdb {

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() {
    EngineState() = DatabaseEngineState();
    DbDirectory(dir_.path().c_str());
  }
  ~EngineTest() override {
    DbClose(nullptr);
    EngineState() = DatabaseEngineState();
  }

  std::string Path(const std::string& name) const { return dir_.Join(name); }

  ktest::TempDir dir_;
};

// True when the directory's "rollback" file holds a record still to be put
// back: a file without the "KRBK" header holding bytes, or a header whose
// record length (big-endian, bytes 12-19) is not 0. Read as another
// process would, without the engine.
inline bool RollbackRecordPending(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  char b[20];
  const size_t n = std::fread(b, 1, sizeof b, f);
  std::fclose(f);
  if (n < sizeof b || std::string(b, 4) != "KRBK") return n > 0;
  for (int i = 12; i < 20; ++i) {
    if (b[i] != 0) return true;
  }
  return false;
}

// The ".fdb" bytes of a new database.
inline std::string NewIndexFile() {
  std::string bytes(kIndexHeaderBytes, '\0');
  bytes.replace(0, 4, "DATE");
  return bytes;
}

// Writes `bytes` over the file in place, as the engine writes its files (a
// file truncated and written again costs a flush on some file systems).
inline void Overwrite(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  const bool written = fd >= 0 &&
                       ::pwrite(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()) &&
                       ::ftruncate(fd, off_t(bytes.size())) == 0;
  if (fd >= 0) ::close(fd);
  ASSERT_TRUE(written) << path;
}

}  // namespace krecdb

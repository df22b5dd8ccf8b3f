// A fresh engine state over a fresh database directory, for each test.
#pragma once

#include <gtest/gtest.h>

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

// The ".fdb" bytes of a new database.
inline std::string NewIndexFile() {
  std::string bytes(kIndexHeaderBytes, '\0');
  bytes.replace(0, 4, "DATE");
  return bytes;
}

}  // namespace krecdb

// Test fixtures of the core: a private registry in a temporary directory
// (KESTROVA_REGISTRY), the settings back at their defaults, and a recorder
// for the message boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/message_box_recorder.h"

namespace kestrova::testing {

// A temporary directory removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string Join(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Sets an environment variable for its lifetime (nullptr: unset).
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool had_old_;
};

// Each test starts with an empty registry, default settings, no profile,
// the install directory in a temporary directory, English, and a recorder
// answering the boxes.
class CoreTest : public ::testing::Test {
 protected:
  CoreTest();
  ~CoreTest() override;

  TempDir registry_dir_;
  TempDir install_dir_;
  ScopedEnv registry_env_;
  MessageBoxRecorder boxes_;
};

}  // namespace kestrova::testing

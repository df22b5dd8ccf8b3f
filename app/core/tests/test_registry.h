// Test fixtures of the core: a private registry in a temporary directory
// (KESTROVA_REGISTRY), the settings back at their defaults, and a recorder
// for the message boxes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/bridge/message_box_recorder.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kestrova::testing {

// The core's tests name the kit's helpers as their own.
using ktest::ScopedEnv;
using ktest::TempDir;

// Each test starts with an empty registry, default settings, the station and
// the test seams as a fresh program has them, the install directory in a
// temporary directory, English, and a recorder answering the boxes.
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

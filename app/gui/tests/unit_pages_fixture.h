// The fixture of the unit dialog and unit page tests: one offscreen
// QApplication, a private registry, English texts, the settings' defaults,
// recorded message boxes and scripted modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "core/bridge/message_box_recorder.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/test_mode.h"

namespace kestrova::testing {

class UnitPagesTest : public ::testing::Test {
 protected:
  UnitPagesTest();

  kui::ScriptedUi ui_;
  MessageBoxRecorder boxes_;

 private:
  ktest::TempDir registry_dir_;
  ktest::ScopedEnv registry_env_{"KESTROVA_REGISTRY", registry_dir_.path()};
};

}  // namespace kestrova::testing

// The fixture of the unit dialog and unit page tests: one offscreen
// QApplication, a private registry, English texts, the settings' defaults,
// recorded message boxes and scripted modal dialogs.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <string>

#include "core/message_box_recorder.h"
#include "kui/test_mode.h"

namespace kestrova::testing {

class UnitPagesTest : public ::testing::Test {
 protected:
  UnitPagesTest();
  ~UnitPagesTest() override;

  kui::ScriptedUi ui_;
  MessageBoxRecorder boxes_;

 private:
  std::string registry_dir_;
};

}  // namespace kestrova::testing

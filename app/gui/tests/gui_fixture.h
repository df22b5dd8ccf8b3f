// The GUI tests' fixture: a private registry, English texts, the program's
// kui wiring and the scripted box and dialog mode.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>
#include <string>

#include "kestrova_app.h"
#include "kui/test_mode.h"
#include "testset_link.h"

namespace kestrova::testing {

class GuiTest : public ::testing::Test {
 protected:
  GuiTest();
  ~GuiTest() override;

  kui::ScriptedUi ui_;

 private:
  std::string registry_dir_;
  std::string old_registry_;
  bool had_registry_ = false;
  QtMessageBoxSink sink_;
};

// A test-set link that records what it is asked.
class FakeLink final : public TestSetLink {
 public:
  bool Open(bool forced, bool report_errors) override {
    ++opens;
    last_forced = forced;
    last_report = report_errors;
    open = true;
    return true;
  }
  void Close() override { open = false; }
  bool IsOpen() const override { return open; }

  int opens = 0;
  bool last_forced = false;
  bool last_report = true;
  bool open = false;
};

}  // namespace kestrova::testing

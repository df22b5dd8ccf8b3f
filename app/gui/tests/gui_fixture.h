// The GUI tests' fixture: a private registry, English texts, the program's
// kui wiring and the scripted box and dialog mode.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>
#include <memory>
#include <string>

#include "gui/main/kestrova_app.h"
#include "gui/main/main_dlg.h"
#include "core/results/step_result.h"
#include "core/run/script_step.h"
#include "core/testkit/sim_test_set.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/test_mode.h"
#include "gui/main/model/testset_link.h"

namespace kestrova::testing {

class GuiTest : public ::testing::Test {
 protected:
  GuiTest();
  ~GuiTest() override;

  kui::ScriptedUi ui_;

 private:
  ktest::TempDir registry_dir_;
  ktest::ScopedEnv registry_env_{"KESTROVA_REGISTRY", registry_dir_.path()};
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
  void Close() override {
    ++closes;
    open = false;
  }
  bool IsOpen() const override { return open; }
  bool Reconfigure() override {
    ++reconfigures;
    return true;
  }

  int opens = 0;
  int closes = 0;
  int reconfigures = 0;
  bool last_forced = false;
  bool last_report = true;
  bool open = false;
};

// The main window as the application object brings it up, over a
// recording link (or the core's session with `link` nullptr).
class MainWindowTest : public GuiTest {
 protected:
  MainWindowTest();
  ~MainWindowTest() override;

  // Initialised, shown, start-up tasks done.
  std::unique_ptr<CMainDlg> StartWindow(int connect = 1, int gonogo = 0);
  std::unique_ptr<CMainDlg> StartWindowOn(TestSetLink* link, int connect = 1, int gonogo = 0);
  // Runs `work` on a thread of its own while the window thread serves
  // requests; returns when it has finished.
  void OnWorker(const std::function<void()>& work);

  FakeLink link_;
};

// A step that waits for the run's stop event (at most 5 s), so the run
// stays active until it is stopped.
StepResult WaitForStop(ScriptStep& step);

}  // namespace kestrova::testing

// Abort against the emulated head: a script waits for a reply that never
// comes, with no reply time-out, and the window's Abort ends the run.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTextEdit>
#include <memory>

#include "compiler.h"
#include "head.h"
#include "kplatform/serial.h"
#include "ktest/eventually.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/test_mode.h"
#include "link_actions.h"
#include "scanner.h"
#include "tasks.h"
#include "ui/execution_dlg.h"

namespace headdiag::ui {
namespace {

TEST(ExecutionWindowHead, Issue45_AbortEndsAScriptWaitingForTheHeadWithoutTimeOut) {
  kplatform::PtyPair pty;
  std::unique_ptr<r740::R740Head> head;
  std::string error;
  ASSERT_TRUE(r740::StartOnPty("drop 1\n", &pty, &head, &error)) << error;
  ktest::ScopedEnv port("KESTROVA_COM1", pty.device.c_str());
  ResetCatalogue();
  // Its own task list: the receiver task the link installs must not outlive
  // the session in the program's list.
  TaskList tasks;
  HeadSession session(tasks);
  session.Bind();

  ktest::TempDir dir;
  const std::string program = dir.Join("wait.vmd");
  ClearControl();
  CompileText("wait.vms",
              "Settings.SendReplyTimeOut := 0;\nSettings.SerialPort := 1;\n"
              "Settings.BaudRate := 9600;\nSEND(AccessCntrl);\nPRINT(\"after\");\n"
              "SAVE \"" + program + "\";\n");
  SourceScanner().Reset();
  ClearProgram();

  kui::ScriptedUi ui;
  {
    CExecutionDlg window(program, CExecutionDlg::Mode::kRun);
    window.OnInitDialog();
    ASSERT_TRUE(ktest::Eventually([&] {
      QCoreApplication::processEvents();
      return !head->Received().empty() || !window.Running();
    }));
    ASSERT_TRUE(window.Running()) << window.status()->toPlainText().toStdString();
    EXPECT_FALSE(window.GetDlgItem(kCloseButton)->isEnabled());
    ui.AnswerBoxes({kui::IDYES});
    window.OnCommand(kAbortButton);
    ASSERT_TRUE(ktest::Eventually([&] {
      QCoreApplication::processEvents();
      return !window.Running();
    }));
    EXPECT_TRUE(window.GetDlgItem(kCloseButton)->isEnabled());
    EXPECT_FALSE(window.output()->toPlainText().contains("after"));
    window.OnCommand(kCloseButton);
    EXPECT_EQ(window.ModalResult(), kui::IDCANCEL);
  }
  // The run has ended before the link and the head go away.
  session.Unbind();
  ClearControl();
  ResetCatalogue();
}

}  // namespace
}  // namespace headdiag::ui

// The execution window, offscreen, with real worker threads: a run at
// once with its text in the panes, Run again, Abort answered No and Yes,
// closing with and without an abort, and a script's dialog owned by the
// window. Waits are bounded waits for the worker's end, the window's loop
// turning meanwhile.
#include "ui/execution_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include "compiler.h"
#include "ktest/eventually.h"
#include "ktest/temp_dir.h"
#include "kui/test_mode.h"
#include "machine.h"
#include "scanner.h"
#include "text_sinks.h"
#include "ui/script_dialogs.h"

namespace headdiag::ui {
namespace {

// Sample program whose run prints "Hello from R740Test", then 42 and 1.5E+00 separated by a tab;
// several tests compare the output pane against exactly that text.
const std::string kHello = std::string(HEADDIAG_SAMPLES) + "/hello.vmd";

// Pumps Qt events on each poll, so text the worker posts reaches the panes and the window sees
// that the run has ended; returns false if Eventually's bound passes first.
bool EndsRun(CExecutionDlg& dialog) {
  return ktest::Eventually([&] {
    QCoreApplication::processEvents();
    return !dialog.Running();
  });
}

class ExecutionWindow : public ::testing::Test {
 protected:
  // Clears the compiled program and the scanner after each test, so CodeCount in the next test
  // starts without code left over from this one.
  ~ExecutionWindow() override {
    ClearProgram();
    SourceScanner().Reset();
  }
  // A program file compiled from `source`, in the test's folder.
  std::string Program(const std::string& source) {
    const std::string path = dir_.Join("p.vmd");
    ClearControl();  // an abort of an earlier test would stop the compilation
    // The appended SAVE statement makes the compilation itself write the program file to `path`.
    CompileText("p.vms", source + "\nSAVE \"" + path + "\";\n");
    // Empties memory after saving, so any code present later comes only from the window loading
    // the file.
    ClearProgram();
    return path;
  }
  bool Enabled(CExecutionDlg& d, int id) { return d.GetDlgItem(id)->isEnabled(); }

  ktest::TempDir dir_;
};

TEST_F(ExecutionWindow, RunsAtOnceShowingItsTextAndRunsAgain) {
  // Title and button text are set by the constructor; no worker runs until OnInitDialog.
  CExecutionDlg dialog(kHello, CExecutionDlg::Mode::kRun);
  EXPECT_EQ(dialog.windowTitle(),
            QString::fromStdString("R740Test  ---  " + kHello + "          Execution Window"));
  EXPECT_EQ(static_cast<QPushButton*>(dialog.GetDlgItem(kRunButton))->text(), "Run");
  EXPECT_TRUE(dialog.GetDlgItem(kTracingGroup)->isHidden());
  // Starts the worker at once, so Close and Run are disabled and Abort is enabled until the run
  // ends.
  dialog.OnInitDialog();
  EXPECT_TRUE(dialog.Running());
  EXPECT_FALSE(Enabled(dialog, kCloseButton));
  EXPECT_FALSE(Enabled(dialog, kRunButton));
  EXPECT_TRUE(Enabled(dialog, kAbortButton));
  ASSERT_TRUE(EndsRun(dialog));
  EXPECT_EQ(dialog.output()->toPlainText(), "Hello from R740Test\n42\t1.5E+00\n");
  EXPECT_EQ(dialog.status()->toPlainText(), "Loading Successful!\n");
  EXPECT_TRUE(Enabled(dialog, kCloseButton));
  EXPECT_FALSE(Enabled(dialog, kAbortButton));

  // A second run appends to the output pane rather than clearing it, so the text appears twice.
  dialog.OnCommand(kRunButton);
  ASSERT_TRUE(EndsRun(dialog));
  EXPECT_EQ(dialog.output()->toPlainText(),
            "Hello from R740Test\n42\t1.5E+00\nHello from R740Test\n42\t1.5E+00\n");
}

TEST_F(ExecutionWindow, ASourceIsCompiledInItsOwnWindow) {
  const std::string source = dir_.Write("s.vms", "PRINT(\"compiled\");\nRUN;\n");
  CExecutionDlg dialog(source, CExecutionDlg::Mode::kCompile);
  EXPECT_EQ(dialog.windowTitle(),
            QString::fromStdString("R740Test  ---  " + source + "          Compilation Window"));
  EXPECT_EQ(static_cast<QPushButton*>(dialog.GetDlgItem(kRunButton))->text(), "Compile");
  dialog.OnInitDialog();
  ASSERT_TRUE(EndsRun(dialog));
  EXPECT_EQ(dialog.output()->toPlainText(), "compiled\n");
}

TEST_F(ExecutionWindow, AbortAnsweredNoThenYesAndClosingAfterIt) {
  // Endless loop: this worker can end only through an abort.
  const std::string program = Program("FOR (;1;) x := 1;");
  kui::ScriptedUi ui;
  CExecutionDlg dialog(program, CExecutionDlg::Mode::kRun);
  dialog.OnInitDialog();
  // The answer is queued before the click that raises the question box.
  ui.AnswerBoxes({kui::IDNO});
  dialog.OnCommand(kAbortButton);
  EXPECT_EQ(ui.last_box().caption, "Abort Run");
  EXPECT_EQ(ui.last_box().text, "Clicking on YES will abort current execution.\nAre you sure ?");
  // Expected to time out after 200 ms: answering No leaves the worker running and Close disabled.
  EXPECT_FALSE(ktest::Eventually([&] {
    QCoreApplication::processEvents();
    return !dialog.Running();
  }, std::chrono::milliseconds(200)));
  EXPECT_FALSE(Enabled(dialog, kCloseButton));

  ui.AnswerBoxes({kui::IDYES});
  dialog.OnCommand(kAbortButton);
  ASSERT_TRUE(EndsRun(dialog));
  EXPECT_TRUE(Enabled(dialog, kCloseButton));
  // AbortedOnce stays set for the rest of the process, which is why
  // ClosingAfterARunWithoutAnyAbort skips itself.
  EXPECT_TRUE(CExecutionDlg::AbortedOnce());
  // After an abort the close box keeps the program.
  ui.AnswerBoxes({kui::IDYES});
  // After an abort, the close box still asks; answering Yes closes the window yet leaves CodeCount
  // above zero.
  dialog.OnCancel();
  EXPECT_EQ(dialog.ModalResult(), kui::IDCANCEL);
  EXPECT_GT(CodeCount(), 0);
}

TEST_F(ExecutionWindow, TheCloseBoxWhileRunningClosesOnlyOnceTheWorkerHasEnded) {
  const std::string program = Program("FOR (;1;) x := 1;");
  kui::ScriptedUi ui;
  CExecutionDlg dialog(program, CExecutionDlg::Mode::kRun);
  dialog.OnInitDialog();
  // The first OnCancel takes the No and stays open; the second takes the Yes.
  ui.AnswerBoxes({kui::IDNO, kui::IDYES});
  dialog.OnCancel();
  EXPECT_TRUE(dialog.Running());
  EXPECT_EQ(dialog.ModalResult(), 0);
  // Yes requests an abort and exit, but ModalResult stays 0 until EndsRun sees the worker end, and
  // only then becomes IDCANCEL.
  dialog.OnCancel();
  EXPECT_EQ(ui.last_box().text,
            "Clicking on YES will abort current execution and Exits this window.\nAre you sure ?");
  EXPECT_EQ(dialog.ModalResult(), 0) << "not closed under a running worker";
  dialog.OnCommand(kCloseButton);
  EXPECT_EQ(dialog.ModalResult(), 0) << "Close is no way around it";
  ASSERT_TRUE(EndsRun(dialog));
  EXPECT_EQ(dialog.ModalResult(), kui::IDCANCEL);
}

TEST_F(ExecutionWindow, ClosingAfterARunWithoutAnyAbort) {
  // Answers without any abort differ from those after one, so the cases need a process where
  // AbortedOnce is still false.
  if (CExecutionDlg::AbortedOnce())
    GTEST_SKIP() << "an earlier test of this process aborted a run; ctest runs each alone";
  struct Case {
    const char* what;
    bool close_box;  // else the Close button
    std::vector<int> answers;
    int result;
    bool program_kept;
    size_t boxes;
  };
  // Only the close box asks a question: Yes closes and discards the program, No stays open, and
  // the Close button closes with no box and keeps the program.
  const Case cases[] = {
      {"close box, Yes: closes and discards the program", true, {kui::IDYES}, kui::IDCANCEL,
       false, 1},
      {"close box, No: stays open with the program", true, {kui::IDNO}, 0, true, 1},
      {"Close: closes without a question, the program kept", false, {}, kui::IDCANCEL, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kui::ScriptedUi ui;
    // Each answer is queued by its own call; the Close case queues none, so any box it raised
    // would be counted.
    for (int answer : c.answers) ui.AnswerBoxes({answer});
    CExecutionDlg dialog(kHello, CExecutionDlg::Mode::kRun);
    dialog.OnInitDialog();
    ASSERT_TRUE(EndsRun(dialog));
    ASSERT_GT(CodeCount(), 0);
    if (c.close_box)
      dialog.OnCancel();
    else
      dialog.OnCommand(kCloseButton);
    EXPECT_EQ(dialog.ModalResult(), c.result);
    EXPECT_EQ(CodeCount() > 0, c.program_kept);
    EXPECT_EQ(ui.boxes().size(), c.boxes);
    EXPECT_FALSE(CExecutionDlg::AbortedOnce());
    // Empties memory so the next case's CodeCount comes from its own run alone.
    ClearProgram();
  }
}

TEST_F(ExecutionWindow, ADialogOfTheScriptIsOwnedByTheWindow) {
  const std::string program =
      Program("PRINT(SELECTONE(\"Pick\", \"one\", 1, \"x\", \"y\"));");
  kui::ScriptedUi ui;
  QWidget* owner = nullptr;
  // Runs when the script opens its dialog. It records the dialog's parent, then picks row 1 ("y")
  // and presses OK. The script prints 2, so SELECTONE returns the row plus one.
  ui.DriveDialog([&](kui::Dialog& d) {
    owner = d.parentWidget();
    auto& select = dynamic_cast<CSelectOneDlg&>(d);
    select.list()->setCurrentRow(1);
    d.OnCommand(kui::IDOK);
  });
  CExecutionDlg dialog(program, CExecutionDlg::Mode::kRun);
  dialog.OnInitDialog();
  ASSERT_TRUE(EndsRun(dialog));
  // The status pane is streamed into the failure message so a load or run error shows up.
  EXPECT_EQ(owner, &dialog) << dialog.status()->toPlainText().toStdString();
  EXPECT_EQ(dialog.output()->toPlainText(), "2\n");
}

TEST_F(ExecutionWindow, TheDevelopersControlsFollowAndSteerTheRun) {
  // Only the last assignment, 2, shows in the boxes after the run: Flow unchecked, Stack checked.
  const std::string program = Program("TRACING := 3; TRACING := 0; TRACING := 2;");
  // The third argument shows the tracing and program groups, which a plain window hides.
  CExecutionDlg dialog(program, CExecutionDlg::Mode::kRun, true);
  EXPECT_FALSE(dialog.GetDlgItem(kTracingGroup)->isHidden());
  EXPECT_FALSE(dialog.GetDlgItem(kProgramGroup)->isHidden());
  dialog.OnInitDialog();
  ASSERT_TRUE(EndsRun(dialog));
  auto* flow = static_cast<QCheckBox*>(dialog.GetDlgItem(kFlowCheck));
  auto* stack = static_cast<QCheckBox*>(dialog.GetDlgItem(kStackCheck));
  EXPECT_FALSE(flow->isChecked());
  EXPECT_TRUE(stack->isChecked());
  // Resets the process-wide trace flags so later tests do not run traced.
  TraceFlags().store(0);

  auto* stop = static_cast<QCheckBox*>(dialog.GetDlgItem(kStopCheck));
  EXPECT_FALSE(dialog.GetDlgItem(kStepButton)->isEnabled());
  // Checking Stop writes kControlStopped to the shared control flags at once and enables Step.
  // Step adds kControlStep, and unchecking Stop clears both to 0.
  stop->setChecked(true);
  EXPECT_EQ(ControlFlags().load(), kControlStopped);
  EXPECT_TRUE(dialog.GetDlgItem(kStepButton)->isEnabled());
  dialog.OnCommand(kStepButton);
  EXPECT_EQ(ControlFlags().load(), kControlStopped | kControlStep);
  stop->setChecked(false);
  EXPECT_EQ(ControlFlags().load(), 0);
  EXPECT_FALSE(dialog.GetDlgItem(kStepButton)->isEnabled());
}

TEST_F(ExecutionWindow, Issue45_AWindowGoneWhileItsWorkerRunsLeavesNoWaiter) {
  const std::string program = Program("FOR (;1;) PRINT(1);");
  // Held by a unique_ptr so the window can be destroyed while its worker is still printing.
  auto dialog = std::make_unique<CExecutionDlg>(program, CExecutionDlg::Mode::kRun);
  dialog->OnInitDialog();
  // Waits until printed text reaches the pane, which proves the worker is running and posting to
  // the window.
  ASSERT_TRUE(ktest::Eventually([&] {
    QCoreApplication::processEvents();
    return !dialog->output()->toPlainText().isEmpty();
  }));
  dialog.reset();  // aborts, serves what the worker posted, joins it
  // A request now answers as cancelled without a window.
  EXPECT_EQ(GetRequestHost(), nullptr);
  EXPECT_EQ(AskSelectOne("a", "b", 1, {"x"}), 0);
}

TEST_F(ExecutionWindow, AFailedSaveIsReportedAndThePaneKeepsItsText) {
  kui::ScriptedUi ui;
  CExecutionDlg dialog(kHello, CExecutionDlg::Mode::kRun);
  dialog.OnInitDialog();
  ASSERT_TRUE(EndsRun(dialog));
  // The folder does not exist, so creating the file fails, a File Save Error box is shown and the
  // pane keeps its text.
  dialog.SaveOutput(dir_.Join("missing/out.txt"));
  EXPECT_EQ(ui.last_box().text, "Failed to create output file");
  EXPECT_EQ(ui.last_box().caption, "File Save Error");
  EXPECT_EQ(dialog.output()->toPlainText(), "Hello from R740Test\n42\t1.5E+00\n");
  dialog.SaveOutput(dir_.Join("out.txt"));
  // The saved file has CRLF line endings where the pane has plain newlines.
  EXPECT_EQ(ktest::ReadFile(dir_.Join("out.txt")), "Hello from R740Test\r\n42\t1.5E+00\r\n");
}

}  // namespace
}  // namespace headdiag::ui

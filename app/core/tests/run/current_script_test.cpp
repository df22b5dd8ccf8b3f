// The current script and the script and settings-file commands, with the
// dialogs, wizard and engine replaced by the test's own services.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/run/current_script.h"
#include "core/bridge/message_box.h"
#include "core/run/script_file.h"
#include "core/config/settings.h"
#include "core/tests/test_registry.h"

namespace kestrova::testing {
namespace {

using ktest::ReadFile;
using ktest::WriteFile;

// Tests the current-script commands (load, close, save, save as, the new-script wizard and
// settings files) with the file dialog, wizard, step runner and settings builder replaced by the
// test's own services. The fixture clears the current script and the services before and after
// each test, points the script folder at a temporary folder, and installs a file dialog that
// records every request and hands back queued answers. Message boxes are checked through boxes_,
// so each test can assert both the files written and every question or error shown.
class CurrentScriptTest : public CoreTest {
 protected:
  // ScriptDir must name the temporary folder before any dialog opens, because the tests expect it
  // as the first dialog's initial folder.
  CurrentScriptTest() {
    Reset();
    cfg::ScriptDir = dir_.path();
    // With no queued answer, or an empty one, the hook returns false like a cancelled dialog;
    // otherwise it writes the path and removes that answer from the queue.
    ScriptServices().file_dialog = [this](const FileDialogRequest& request, std::string* path) {
      dialogs_.push_back(request);
      if (answers_.empty()) return false;
      *path = answers_.front();
      answers_.erase(answers_.begin());
      return !path->empty();
    };
  }
  // Reset runs again on the way out so no script or service hook set by one test stays for the
  // next.
  ~CurrentScriptTest() override { Reset(); }

  static void Reset() {
    TheScript().Reset();
    ScriptServices() = ScriptFileServices{};
  }

  // The dialog's next answers; "" cancels.
  void DialogAnswers(std::vector<std::string> answers) { answers_ = std::move(answers); }

  // Writes the text under the temporary folder and returns the full path, ready to load.
  std::string Script(const std::string& name, const std::string& text) {
    const std::string path = dir_.Join(name);
    WriteFile(path, text);
    return path;
  }

  TempDir dir_;
  std::vector<FileDialogRequest> dialogs_;
  std::vector<std::string> answers_;
};

TEST_F(CurrentScriptTest, LoadingMakesTheFileCurrent) {
  const std::string path = Script("a.seq", "Reset\r\nRegistration\r\n");
  EXPECT_EQ(LoadScriptFile(path), 1);
  EXPECT_EQ(TheScript().steps.size(), 2u);
  EXPECT_EQ(TheScript().path, path);
  EXPECT_EQ(TheScript().modified, 0);
  EXPECT_TRUE(dialogs_.empty());
  EXPECT_EQ(boxes_.count(), 0u);
}

TEST_F(CurrentScriptTest, FailedLoadsLeaveNoScript) {
  struct Case {
    const char* why;
    std::string path;
    std::string box;
  };
  // Each case first loads a good script, so the checks show that a failed load also drops the
  // script that was current; the box text quotes the missing path or the bad line.
  const std::string bad = Script("bad.seq", "Reset\r\nBogus\r\n");
  const Case kCases[] = {
      {"missing file", dir_.Join("none.seq"), "No such file: :- " + dir_.Join("none.seq")},
      {"unknown statement", bad, "Statement not recognised: :- Bogus"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(LoadScriptFile(Script("good.seq", "Reset\r\n")), 1);
    boxes_.Clear();
    EXPECT_EQ(LoadScriptFile(c.path), 0);
    EXPECT_TRUE(TheScript().steps.empty());
    EXPECT_EQ(TheScript().path, "");
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().caption, "Syntax Error ...");
    EXPECT_EQ(boxes_.last().text, c.box);
  }
}

TEST_F(CurrentScriptTest, LoadDialogStartsInScriptDirUntilAFileWasChosen) {
  const std::string path = Script("b.seq", "Reset\r\n");
  // The load takes the first answer; the empty second one cancels the next dialog.
  DialogAnswers({path, ""});
  EXPECT_EQ(LoadScriptFile(std::nullopt), 1);
  EXPECT_EQ(TheScript().path, path);
  EXPECT_EQ(TheScript().chosen_by_dialog, 1);
  // Cancelling the dialog itself leaves no script: the old one was dropped.
  EXPECT_EQ(LoadScriptFile(std::nullopt), 0);
  EXPECT_TRUE(TheScript().steps.empty());
  // The first dialog starts in the script folder; once a file was chosen through the dialog, the
  // next request leaves initial_dir empty.
  ASSERT_EQ(dialogs_.size(), 2u);
  const FileDialogRequest& first = dialogs_[0];
  EXPECT_FALSE(first.save);
  EXPECT_EQ(first.title, "Load Script File");
  using Filters = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(first.filters, (Filters{{"Test Scripts(*.seq)", "*.seq"}, {"All Files", "*.*"}}));
  EXPECT_EQ(first.initial_dir, dir_.path());
  EXPECT_EQ(first.default_ext, "seq");
  EXPECT_TRUE(first.must_exist);
  EXPECT_TRUE(first.hide_read_only);
  EXPECT_EQ(dialogs_[1].initial_dir, "") << "the platform's remembered folder";
}

TEST_F(CurrentScriptTest, ExecScriptMayNameTheNextScriptWithItsOwnText) {
  const std::string next = Script("next.seq", "Registration\r\n");
  ASSERT_EQ(LoadScriptFile(Script("first.seq", "Exec_Script " + next + "\r\n")), 1);
  // The executor hands over the text its step owns; loading frees that step.
  const std::string& own_text = *TheScript().steps.head()->params.text;
  EXPECT_EQ(LoadScriptFile(own_text), 1);
  EXPECT_EQ(TheScript().path, next);
  EXPECT_EQ(TheScript().steps.head()->def->step_id, 3);
}

TEST_F(CurrentScriptTest, SaveQuestionOnAModifiedScript) {
  struct Case {
    const char* why;
    int answer;
    int result;
    bool freed;
    bool saved;
  };
  const Case kCases[] = {
      {"Cancel keeps the script", kIdCancel, 0, false, false},
      {"No drops it unsaved", kIdNo, 1, true, false},
      {"Yes saves, then drops it", kIdYes, 1, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    const std::string path = Script("mod.seq", "Reset\r\n");
    ASSERT_EQ(LoadScriptFile(path), 1);
    // The added step makes the saved file differ from the loaded one, so the file contents show
    // whether Yes really saved.
    TheScript().steps.Append(*FindScriptStepDef("Registration"), {});
    TheScript().modified = 1;
    boxes_.Clear();
    boxes_.Answer({c.answer});
    EXPECT_EQ(CloseScript(1), c.result);
    ASSERT_GE(boxes_.count(), 1u);
    const RecordedBox box = boxes_.boxes()[0];
    EXPECT_EQ(box.caption, "Warning");
    EXPECT_EQ(box.text,
              "Current Script File has not been saved and will be lost.  Do you wish to save the "
              "file now ?");
    EXPECT_EQ(box.flags, kMbYesNoCancel);
    EXPECT_EQ(TheScript().steps.empty(), c.freed);
    EXPECT_EQ(ReadFile(path), c.saved ? "Reset\r\nRegistration\r\n" : "Reset\r\n");
    EXPECT_TRUE(dialogs_.empty()) << "a loaded script is saved without a dialog";
    // Cancel leaves the script loaded, so it is freed here before the next case loads mod.seq
    // again.
    FreeCurrentScript();
  }
}

TEST_F(CurrentScriptTest, FailedSaveKeepsTheModifiedScript) {
  ASSERT_EQ(LoadScriptFile(Script("keep.seq", "Reset\r\n")), 1);
  ScriptStepParams long_text;
  // With a 300-character prompt text the save fails in this test, and CloseScript is expected to
  // return 0 while keeping both steps, the modified flag and the old file.
  long_text.text = std::string(300, 'x');
  TheScript().steps.Append(*FindScriptStepDef("Prompt"), long_text);
  TheScript().modified = 1;
  boxes_.Answer({kIdYes});
  EXPECT_EQ(CloseScript(1), 0);
  EXPECT_EQ(TheScript().steps.size(), 2u);
  EXPECT_EQ(TheScript().modified, 1);
  EXPECT_EQ(ReadFile(dir_.Join("keep.seq")), "Reset\r\n");
  EXPECT_EQ(boxes_.last().caption, "Error While saving: ");
}

TEST_F(CurrentScriptTest, SavingWithoutAScript) {
  EXPECT_EQ(SaveScript(), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().caption, "Error While saving: ");
  EXPECT_EQ(boxes_.last().text, "Cannot run script as no script loaded.");
}

TEST_F(CurrentScriptTest, WizardScriptIsSavedThroughTheDialog) {
  // The wizard service fills the new list with Reset and a Wait whose first slot is 3, written
  // back as "Wait 3".
  ScriptServices().run_script_wizard = [](ScriptStepList* steps) {
    steps->Append(*FindScriptStepDef("Reset"), {});
    ScriptStepParams wait;
    wait.slots[0] = 3;
    steps->Append(*FindScriptStepDef("Wait"), wait);
    return true;
  };
  ASSERT_EQ(NewScriptWizard(), 1);
  EXPECT_EQ(TheScript().modified, 1);
  EXPECT_EQ(TheScript().path, "");

  const std::string path = dir_.Join("wizard.seq");
  DialogAnswers({path});
  // A script with no path is saved through the save dialog, offered no file name and the script
  // folder as its start.
  EXPECT_EQ(SaveScript(), 1);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_TRUE(dialogs_[0].save);
  EXPECT_EQ(dialogs_[0].title, "Save Script File");
  EXPECT_EQ(dialogs_[0].file, "");
  EXPECT_TRUE(dialogs_[0].overwrite_prompt);
  EXPECT_EQ(dialogs_[0].initial_dir, dir_.path());
  EXPECT_EQ(ReadFile(path), "Reset\r\nWait 3\r\n");
  EXPECT_EQ(TheScript().path, path);
  EXPECT_EQ(TheScript().modified, 0);
  EXPECT_EQ(TheScript().chosen_by_dialog, 1);

  // Save As offers the current path.
  DialogAnswers({""});
  // The empty answer cancels Save As, which returns 0; the dialog was offered the current path and
  // no initial folder.
  EXPECT_EQ(SaveScriptAs(), 0);
  EXPECT_EQ(dialogs_.back().file, path);
  EXPECT_EQ(dialogs_.back().initial_dir, "");
}

TEST_F(CurrentScriptTest, WizardWaitsForTheSaveQuestion) {
  ASSERT_EQ(LoadScriptFile(Script("old.seq", "Reset\r\n")), 1);
  TheScript().modified = 1;
  ScriptServices().run_script_wizard = [](ScriptStepList* steps) {
    steps->Append(*FindScriptStepDef("Registration"), {});
    return true;
  };
  // Cancel on the save question stops the wizard before it replaces anything, so the head is still
  // the loaded Reset step.
  boxes_.Answer({kIdCancel});
  EXPECT_EQ(NewScriptWizard(), 0);
  EXPECT_EQ(TheScript().steps.head()->def->step_id, 0) << "the old script stays";
  ScriptServices().run_script_wizard = [](ScriptStepList*) { return false; };
  EXPECT_EQ(NewScriptWizard(), 0) << "the wizard was not finished";
}

TEST_F(CurrentScriptTest, SettingsFilesRunAtOnceAndLeaveTheScript) {
  ASSERT_EQ(LoadScriptFile(Script("main.seq", "Reset\r\n")), 1);
  std::vector<std::string> ran;
  // The runner hook records each step as FormatScriptStep writes it instead of running it, and
  // reports success.
  ScriptServices().run_step_list = [&ran](ScriptStepList& steps) {
    for (const ScriptStep* s = steps.head(); s != nullptr; s = s->next) {
      ran.push_back(FormatScriptStep(*s));
    }
    return 1;
  };
  // This settings file uses LF line ends; the expected second line keeps the formatter's own
  // spacing for Set_MS_Power.
  const std::string settings = Script("bench.stg", "Set_BCCH_Arfcn 20\nSet_MS_Power 5\n");
  DialogAnswers({settings});
  ChooseAndLoadSettingsFile();
  EXPECT_EQ(ran, (std::vector<std::string>{"Set_BCCH_Arfcn 20", "Set_MS_Power  5"}));
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].title, "Load Settings File");
  EXPECT_EQ(dialogs_[0].filters[0].first, "Test Settings files(*.stg)");
  EXPECT_EQ(dialogs_[0].default_ext, "stg");
  EXPECT_EQ(TheScript().path, dir_.Join("main.seq"));
  EXPECT_EQ(TheScript().steps.size(), 1u);

  ran.clear();
  // A value the parser refuses gives 0 and the runner hook is never called; a missing file gives 0
  // and the no-such-file box.
  EXPECT_EQ(LoadSettingsFile(Script("bad.stg", "Set_MS_Power 99\n")), 0);
  EXPECT_TRUE(ran.empty()) << "a refused file runs nothing";
  EXPECT_EQ(LoadSettingsFile(dir_.Join("none.stg")), 0);
  EXPECT_EQ(boxes_.last().text, "No such file: :- " + dir_.Join("none.stg"));
  EXPECT_EQ(TheScript().steps.size(), 1u);
}

TEST_F(CurrentScriptTest, SavingSettingsWritesWhatTheBuilderReads) {
  // The builder hook supplies the steps to write; each is saved as one formatted line ending in
  // CRLF.
  ScriptServices().build_settings_steps = [](ScriptStepList* steps) {
    ScriptStepParams arfcn;
    arfcn.slots[0] = 62;
    steps->Append(*FindScriptStepDef("Set_BCCH_Arfcn"), arfcn);
    return true;
  };
  const std::string path = dir_.Join("saved.stg");
  DialogAnswers({path});
  SaveSettingsFile();
  EXPECT_EQ(ReadFile(path), "Set_BCCH_Arfcn 62\r\n");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].title, "Save Settings File");
  EXPECT_TRUE(dialogs_[0].overwrite_prompt);
  EXPECT_EQ(dialogs_[0].initial_dir, dir_.path());
  EXPECT_TRUE(TheScript().steps.empty()) << "the current script is not touched";
}

}  // namespace
}  // namespace kestrova::testing

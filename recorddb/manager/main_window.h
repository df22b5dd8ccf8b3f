// kdbm's main window: the menu, the log pane, the menu actions and the
// progress display the operations report to.
//
// One window per process: the operations' progress and lock-wait hooks are
// plain functions, so they reach the window through the one that is alive
// (TheWindowSide(), window_state.h).
#pragma once

// Before Qt: its "slots" macro would rename the engine's slot table.
#include "kdbm.h"

#include <QMainWindow>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dialogs.h"
#include "progress.h"

class QAction;
class QPlainTextEdit;

namespace kdbm {

// Menu command ids.
enum MenuId {
  kIdAbout = 100,
  kIdExit = 101,
  kIdHelpTopics = 102,
  kIdGeneralInfo = 110,
  kIdExtract = 111,
  kIdArchive = 112,
  kIdUnarchive = 113,
  kIdCreate = 114,
  kIdDelete = 115,
  kIdList = 116,
  kIdOptimise = 117,
  kIdExport = 118,
  kIdReconstitute = 119,
  kIdReorder = 120,
  kIdChangeDirectory = 121,
  kIdLogToDisplay = 122,
  kIdLogToFile = 123,
  kIdConfirm = 124,
  kIdDescriptionFile = 125,
  kIdShowErrors = 126,
  kIdProgressInterval = 127,
  kIdShowMessages = 128,
};

class KdbmWindow : public QMainWindow {
  Q_OBJECT

 public:
  KdbmWindow();
  ~KdbmWindow() override;

  QPlainTextEdit* pane() const { return pane_; }
  // The menu item of `id`, nullptr for none.
  QAction* Action(int id) const;
  // Check marks from the settings.
  void SyncChecks();

  // Boxes through kui and pane text into the log pane (instead of the
  // console).
  void UseWindowOutput();
  // A command-line run: the listing on standard output and the other texts
  // on standard error, as without a display, so a shell or script gets
  // them either way; questions are asked in boxes when `askInBoxes` (a
  // person is there to answer), else answered No.
  void UseCommandLineOutput(bool askInBoxes);

  // Parses the command line; with a command, shows the window (when
  // `showWindow`), runs it and hides the window again. -1 when the command
  // line was refused, else RunCommand's status. `hasCommand` tells whether
  // a command was given.
  int RunCommandLine(const std::vector<std::string>& args, bool showWindow, bool* hasCommand);

  // The menu command `id`; false for an id that is not ours.
  bool RunMenuCommand(int id);

  // Replaces the directory dialog (tests); it returns the chosen directory
  // or an empty text.
  using DirectoryChooser = std::function<QString(QWidget* parent, const QString& title,
                                                 const QString& start)>;
  void SetDirectoryChooser(DirectoryChooser chooser) { choose_directory_ = std::move(chooser); }

  // The progress display.
  void ShowProgress(const std::string& operation, const std::string& name, ProgressKind kind,
                    unsigned flags);
  bool TickProgress();
  void NextPass(bool setTotal);
  void HideProgress();
  ProgressCounter& counter() { return counter_; }
  ProgressDialog* progressDialog() const { return progress_; }
  bool progressInUse() const { return progress_in_use_; }

  // The living window, nullptr when none.
  static KdbmWindow* Current();

 private:
  void BuildMenu();
  // Empties and hides the pane, shows the wait cursor, runs `body`, then
  // shows the pane again.
  void RunOperations(const std::function<void()>& body);
  void RunSelection(int id);
  void ChangeDirectory();
  void WriteProgressText();

  QPlainTextEdit* pane_ = nullptr;
  std::map<int, QAction*> actions_;
  ProgressCounter counter_;
  ProgressDialog* progress_ = nullptr;
  bool progress_in_use_ = false;
  DirectoryChooser choose_directory_;
  std::unique_ptr<OutputHost> host_;
};

// kdbm's WaitSeconds: `seconds` one-second waits through the clock seam,
// serving only timers and posted events meanwhile.
void WaitSecondsInWindow(int seconds);

}  // namespace kdbm

// kdbm's main window, its menu actions and the progress display.
#include "main_window.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMenuBar>
#include <QPlainTextEdit>

#include "kplatform/clock.h"
#include "kui/help.h"
#include "kui/message_box.h"
#include "kui/window_fit.h"
#include "qt_text.h"
#include "window_state.h"

namespace kdbm {
namespace {

// Id 0 is a separator.
struct MenuItem {
  // The command RunMenuCommand receives for this item; BuildMenu also stores the item's action in
  // actions_ under it, so a repeated id would replace the earlier entry there.
  int id;
  // Shown as written, with "&" marking the letter Qt underlines and uses as the item's keyboard
  // mnemonic.
  const char* text;
};
struct Popup {
  const char* title;
  std::vector<MenuItem> items;
};

// Built once on the first call and kept for the program's life. BuildMenu walks it in order, so
// the popups appear on the menu bar left to right, and each popup's items appear top to bottom.
const std::vector<Popup>& MenuTable() {
  static const std::vector<Popup> table = {
      {"&File",
       {{kIdCreate, "&Create database..."},
        {kIdDelete, "&Delete database..."},
        {0, nullptr},
        {kIdGeneralInfo, "&General Info"},
        {kIdList, "&List contents..."},
        {0, nullptr},
        {kIdDescriptionFile, "Load Description &file..."},
        {kIdChangeDirectory, "C&hange database directory..."},
        {0, nullptr},
        {kIdExit, "E&xit"}}},
      {"&Database",
       {{kIdExport, "&Export..."},
        {kIdReconstitute, "&Reconstitute..."},
        {0, nullptr},
        {kIdArchive, "&Archive..."},
        {kIdUnarchive, "&Unarchive..."},
        {0, nullptr},
        {kIdOptimise, "&Optimise..."},
        {kIdReorder, "Reor&der..."},
        {0, nullptr},
        {kIdExtract, "E&xtract..."}}},
      {"&Options",
       {{kIdShowErrors, "Display &errors"},
        {kIdShowMessages, "Display &general messages"},
        {kIdConfirm, "&Confirm actions"},
        {0, nullptr},
        {kIdLogToDisplay, "Log to &display"},
        {kIdLogToFile, "Log to &file..."},
        {0, nullptr},
        {kIdProgressInterval, "&Progress indicator..."}}},
      {"&Help", {{kIdHelpTopics, "&Help Topics..."}, {kIdAbout, "&About KDBM..."}}},
  };
  return table;
}

// Read fresh from Manager() each time SyncChecks runs, and false for ids that have no setting. Log
// to file shows checked only while a log is open, so the item stays unchecked if no file was
// opened. The description file item shows checked whenever a selection name is set.
bool IsChecked(int id) {
  const ManagerState& m = Manager();
  switch (id) {
    case kIdLogToDisplay: return m.settings.listToWindow;
    case kIdLogToFile: return m.settings.listToFile && m.log != nullptr;
    case kIdConfirm: return m.settings.confirm;
    case kIdDescriptionFile: return !m.selectionName.empty();
    case kIdShowErrors: return m.settings.showErrors;
    case kIdShowMessages: return m.settings.showMessages;
    default: return false;
  }
}

// The menu actions that work on chosen files.
struct SelectionAction {
  int id;
  const char* caption;
  // The file filter the chooser starts with; reconstitute and unarchive pick their own kinds of
  // file rather than ".fti".
  const char* pattern;
  SelDatabaseDialog::Extra extra;
  const char* progress;  // nullptr: no progress display
  // What the counter counts; ShowProgress fetches a key total only for kKeys with kProgressTotal
  // set.
  ProgressKind kind;
  unsigned flags;
};

// RunMenuCommand's default case treats an id as a file action only if it appears here, and
// RunSelection then takes its caption, filter and progress settings from the matching entry.
constexpr SelectionAction kSelectionActions[] = {
    {kIdDelete, "Delete Database(s)", "*.fti", SelDatabaseDialog::Extra::kNone, nullptr,
     ProgressKind::kEntries, 0},
    {kIdList, "List Database(s)", "*.fti", SelDatabaseDialog::Extra::kDetails, "Listing",
     ProgressKind::kKeys, kProgressTotal},
    {kIdExport, "Export Database(s)", "*.fti", SelDatabaseDialog::Extra::kNone, "Exporting",
     ProgressKind::kKeys, kProgressTotal},
    {kIdReconstitute, "Reconstitute Database(s)", "*.xpt", SelDatabaseDialog::Extra::kNone,
     "Reconstituting", ProgressKind::kEntries, kProgressPasses},
    {kIdArchive, "Archive Database(s)", "*.fti", SelDatabaseDialog::Extra::kStatuses, "Archiving",
     ProgressKind::kKeys, kProgressTotal},
    {kIdUnarchive, "Unarchive", "*.acv", SelDatabaseDialog::Extra::kDeleteArchive, "Unarchiving",
     ProgressKind::kEntries, kProgressPasses},
    {kIdOptimise, "Optimise Database(s)", "*.fti", SelDatabaseDialog::Extra::kNone, "Optimising",
     ProgressKind::kKeys, kProgressTotal | kProgressPasses},
    {kIdReorder, "Reorder Database(s)", "*.fti", SelDatabaseDialog::Extra::kNone, "Reordering",
     ProgressKind::kBuckets, kProgressTotal},
};

// Boxes through kui, with the progress display out of the way; pane text
// into the log pane.
class WindowHost final : public OutputHost {
 public:
  // The window owns every host it installs through host_, so this pointer lives as long as the
  // host does.
  explicit WindowHost(KdbmWindow* window) : window_(window) {}

  // Newlines become spaces before the text is shown. Messages get an information icon, questions
  // get Yes/No, and every other kind gets a warning icon. Only a Yes answer returns true, so an OK
  // box always returns false.
  bool Box(BoxKind kind, const std::string& caption, const std::string& text) override {
    std::string shown = text;
    for (char& c : shown) {
      if (c == '\n') c = ' ';
    }
    unsigned flags = kui::MB_OK | kui::MB_ICONWARNING;
    if (kind == BoxKind::kMessage) flags = kui::MB_OK | kui::MB_ICONINFORMATION;
    if (kind == BoxKind::kQuestion) flags = kui::MB_YESNO | kui::MB_ICONQUESTION;
    ProgressDialog* progress = window_->progressDialog();
    const bool hide = window_->progressInUse() && progress->isVisible();
    if (hide) progress->hide();
    const int answer = kui::MessageBox(window_, Q(shown), Q(caption), flags);
    // The progress display is shown again only if it was hidden for this box and is still in use
    // once the box closes.
    if (hide && window_->progressInUse()) progress->show();
    return answer == kui::IDYES;
  }

  // Text is always appended at the end, wherever the user left the cursor, and the pane then
  // scrolls to show it.
  void Pane(const std::string& text) override {
    QPlainTextEdit* pane = window_->pane();
    pane->moveCursor(QTextCursor::End);
    pane->insertPlainText(Q(text));
    pane->ensureCursorVisible();
  }

 private:
  KdbmWindow* window_;
};

// Everything goes to the console except questions, which open a window box when askInBoxes is set.
class CommandLineHost final : public OutputHost {
 public:
  CommandLineHost(KdbmWindow* window, bool askInBoxes) : boxes_(window), ask_(askInBoxes) {}

  bool Box(BoxKind kind, const std::string& caption, const std::string& text) override {
    if (kind == BoxKind::kQuestion && ask_) return boxes_.Box(kind, caption, text);
    return console_.Box(kind, caption, text);
  }
  void Pane(const std::string& text) override { console_.Pane(text); }

 private:
  WindowHost boxes_;
  ConsoleHost console_;
  bool ask_;
};

// Installed as the progress hook by the constructor. It returns false when no window is
// registered, and otherwise returns whatever TickProgress returns.
bool TickHook() {
  KdbmWindow* window = TheWindowSide().window;
  return window != nullptr && window->TickProgress();
}
void PassReached(bool setTotal) {
  if (KdbmWindow* window = TheWindowSide().window) window->NextPass(setTotal);
}

}  // namespace

// Sleeps one second at a time and handles pending events between sleeps, but not user input or
// socket notifiers, so the window keeps repainting during a wait while its menus stay inert. For
// zero or fewer seconds it returns at once.
void WaitSecondsInWindow(int seconds) {
  for (int i = 0; i < seconds; ++i) {
    kplatform::SleepMs(1000);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::ExcludeSocketNotifiers);
  }
}

KdbmWindow::KdbmWindow() {
  setWindowTitle(QStringLiteral("KDBM"));
  pane_ = new QPlainTextEdit(this);
  pane_->setReadOnly(true);
  pane_->setObjectName(QStringLiteral("log_pane"));
  pane_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pane_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  setCentralWidget(pane_);
  BuildMenu();
  // Made before the hooks are set below, since TickProgress and NextPass use it as soon as a hook
  // fires.
  progress_ = new ProgressDialog(this);
  // A listing's lines are up to 80 characters wide.
  kui::SizeForText(this, pane_, 80, 25);
  // A window of default position: where Windows would put it, clear of
  // other programs' menus.
  kui::PlaceFirstWindow(this);
  // Held as a member so that ChangeDirectory calls through it; by default it opens Qt's directory
  // picker.
  choose_directory_ = [](QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
  };
  // Registered last, so TickHook and PassReached find a window whose pane, menu and progress
  // dialog all exist.
  TheWindowSide().window = this;
  SetProgressHook(TickHook);
  SetPassHook(PassReached);
  krecdb::SetWaitSecondsHook(WaitSecondsInWindow);
}

KdbmWindow::~KdbmWindow() {
  // Unhooks only if this window is the registered one, so destroying some other window leaves the
  // registered window's hooks in place.
  if (TheWindowSide().window == this) {
    TheWindowSide().window = nullptr;
    SetProgressHook(nullptr);
    SetPassHook(nullptr);
    krecdb::SetWaitSecondsHook(nullptr);
  }
  // Cleared in the body, before the member host_ is destroyed, so the global host never points at
  // a freed object afterwards.
  if (host_ != nullptr) SetOutputHost(nullptr);
}

KdbmWindow* KdbmWindow::Current() { return TheWindowSide().window; }

void KdbmWindow::UseWindowOutput() {
  host_ = std::make_unique<WindowHost>(this);
  SetOutputHost(host_.get());
}

void KdbmWindow::UseCommandLineOutput(bool askInBoxes) {
  host_ = std::make_unique<CommandLineHost>(this, askInBoxes);
  SetOutputHost(host_.get());
}

// Each item other than a separator gets an action carrying its id, and the action calls
// RunMenuCommand when triggered. The six ids made checkable must all be in MenuTable, because
// actions_[id] is dereferenced directly.
void KdbmWindow::BuildMenu() {
  for (const Popup& popup : MenuTable()) {
    QMenu* menu = menuBar()->addMenu(QString::fromLatin1(popup.title));
    for (const MenuItem& item : popup.items) {
      if (item.id == 0) {
        menu->addSeparator();
        continue;
      }
      QAction* action = menu->addAction(QString::fromLatin1(item.text));
      action->setData(item.id);
      const int id = item.id;
      connect(action, &QAction::triggered, this, [this, id] { RunMenuCommand(id); });
      actions_[id] = action;
    }
  }
  for (int id : {kIdLogToDisplay, kIdLogToFile, kIdConfirm, kIdDescriptionFile, kIdShowErrors,
                 kIdShowMessages}) {
    actions_[id]->setCheckable(true);
  }
  SyncChecks();
}

// Unlike actions_[id], this lookup adds nothing to the map and returns nullptr for an unknown id.
QAction* KdbmWindow::Action(int id) const {
  const auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

// Called after every menu command and after command-line parsing, so the check marks follow
// settings that toggles or dialogs changed.
void KdbmWindow::SyncChecks() {
  for (int id : {kIdLogToDisplay, kIdLogToFile, kIdConfirm, kIdDescriptionFile, kIdShowErrors,
                 kIdShowMessages}) {
    actions_[id]->setChecked(IsChecked(id));
  }
}

// Returns -1 on a parse error and 0 when no command was given, leaving hasCommand false in both
// cases. Otherwise it returns the command's status. The window is shown only if showWindow is set,
// and it is hidden again afterwards.
int KdbmWindow::RunCommandLine(const std::vector<std::string>& args, bool showWindow,
                               bool* hasCommand) {
  std::vector<std::string> names;
  *hasCommand = false;
  const int parsed = ParseCommandLine(args, &names);
  SyncChecks();
  if (parsed != 0) return -1;
  if (Manager().command == 0) return 0;
  *hasCommand = true;
  if (showWindow) show();
  int status = 0;
  RunOperations([&] { status = RunCommand(names); });
  hide();
  return status;
}

// Each run starts with an empty pane, hidden while the body writes to it, under a wait cursor.
// Afterwards the progress display is closed and the pane is shown with what was logged.
void KdbmWindow::RunOperations(const std::function<void()>& body) {
  pane_->clear();
  pane_->hide();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  body();
  HideProgress();
  QApplication::restoreOverrideCursor();
  pane_->show();
}

bool KdbmWindow::RunMenuCommand(int id) {
  ManagerState& m = Manager();
  // Cheap unless a killed kdbm left something to settle.
  RecoverInterruptedWork();
  switch (id) {
    case kIdCreate: CreateDatabaseDialog(this).DoModal(); break;
    case kIdGeneralInfo: RunOperations([] { DatabaseSummary(); }); break;
    case kIdDescriptionFile: DescriptionFileDialog(this).DoModal(); break;
    case kIdChangeDirectory: ChangeDirectory(); break;
    case kIdExit: close(); break;
    case kIdExtract: RunOperations([this] { ExtractDialog(this).DoModal(); }); break;
    case kIdShowErrors: m.settings.showErrors = !m.settings.showErrors; break;
    case kIdShowMessages: m.settings.showMessages = !m.settings.showMessages; break;
    case kIdConfirm: m.settings.confirm = !m.settings.confirm; break;
    case kIdLogToDisplay: m.settings.listToWindow = !m.settings.listToWindow; break;
    case kIdLogToFile: LogFileDialog(this).DoModal(); break;
    case kIdProgressInterval: ProgressIntervalDialog(this, &counter_).DoModal(); break;
    case kIdHelpTopics: kui::ShowHelp(kKdbmHelpTopic, this); break;
    case kIdAbout: AboutDialog(this).DoModal(); break;
    default: {
      bool found = false;
      for (const SelectionAction& a : kSelectionActions) found = found || a.id == id;
      // False only for an id in neither the switch nor kSelectionActions; every handled id ends by
      // closing the database and resyncing the checks.
      if (!found) return false;
      RunSelection(id);
      break;
    }
  }
  krecdb::DbClose(nullptr);
  SyncChecks();
  return true;
}

void KdbmWindow::RunSelection(int id) {
  const SelectionAction* action = nullptr;
  for (const SelectionAction& a : kSelectionActions) {
    if (a.id == id) action = &a;
  }
  ManagerState& m = Manager();
  // For the two loading commands, the flush setting is applied only while the chooser is open, and
  // is set back to 0 whichever button closes it.
  const bool loading = id == kIdReconstitute || id == kIdUnarchive;
  if (loading) krecdb::DbSetFlush(m.settings.flushForLoad ? 1 : 0);
  SelDatabaseDialog dialog(this, QString::fromLatin1(action->caption),
                           QString::fromLatin1(action->pattern), action->extra);
  const bool chosen = dialog.DoModal() == kui::IDOK;
  if (loading) krecdb::DbSetFlush(0);
  if (!chosen) return;
  // Read before RunOperations runs; the lambda captures by reference, and the dialog is still
  // alive while it runs.
  const std::string statuses = Std(dialog.statuses());
  const std::string option = dialog.deleteArchive() ? "d" : "";
  const bool details = dialog.details();
  RunOperations([&] {
    for (const QString& file : dialog.chosen()) {
      const std::string name = CutExtension(Std(file));
      if (action->progress != nullptr) {
        ShowProgress(action->progress, name, action->kind, action->flags);
      }
      // An operation returning -2 stops the rest of the chosen files, except for delete.
      int result = 0;
      switch (id) {
        case kIdDelete: result = DeleteDatabase(name); break;
        case kIdList: result = ListDatabase(name, details); break;
        case kIdExport: result = ExportDatabase(name); break;
        case kIdReconstitute: result = ReconstituteDatabase(name); break;
        case kIdArchive: result = ArchiveDatabase(name, statuses); break;
        case kIdUnarchive: result = UnarchiveDatabase(name, option); break;
        case kIdOptimise: result = OptimiseDatabase(name); break;
        case kIdReorder: result = ReorderDatabase(name); break;
        default: break;
      }
      // Delete goes on for every name.
      if (result == -2 && id != kIdDelete) break;
    }
  });
}

void KdbmWindow::ChangeDirectory() {
  const QString directory = choose_directory_(this, QStringLiteral("Change database directory"),
                                              Q(krecdb::DbDirectory(nullptr)));
  // An empty result (the picker cancelled) leaves the directory as it was.
  if (!directory.isEmpty()) krecdb::DbDirectory(Std(directory).c_str());
}

// --- progress -------------------------------------------------------------------

void KdbmWindow::ShowProgress(const std::string& operation, const std::string& name,
                              ProgressKind kind, unsigned flags) {
  // Only list, export, archive and optimise fetch a key total, and they count keys before the file
  // is opened for work; every other action passes 0.
  const uint32_t keys = kind == ProgressKind::kKeys && (flags & kProgressTotal) != 0
                            ? uint32_t(CountKeys(name))
                            : 0;
  // Centred over the main window only when the display is not already up, so for later files in
  // the same run it stays where it is.
  if (!progress_in_use_) {
    progress_->adjustSize();
    progress_->move(geometry().center() - progress_->rect().center());
  }
  progress_->SetDlgItemText(kIdcProgressCaption, Q(operation + " " + name));
  counter_.Start(kind, flags, keys);
  WriteProgressText();
  progress_in_use_ = true;
  progress_->show();
  progress_->TakeCancel();
}

void KdbmWindow::WriteProgressText() {
  progress_->SetDlgItemText(kIdcProgressCount, Q(counter_.Text()));
}

// The text is rewritten and events are handled only when the counter says a step is due. The menu
// bar and pane are disabled around processEvents so that no other command can start mid-operation,
// while the progress dialog itself stays usable. TakeCancel is returned on every tick.
bool KdbmWindow::TickProgress() {
  if (counter_.Tick()) {
    WriteProgressText();
    menuBar()->setEnabled(false);
    pane_->setEnabled(false);
    QCoreApplication::processEvents();
    menuBar()->setEnabled(true);
    pane_->setEnabled(true);
  }
  return progress_->TakeCancel();
}

void KdbmWindow::NextPass(bool setTotal) {
  counter_.NextPass(setTotal);
  WriteProgressText();
}

void KdbmWindow::HideProgress() {
  // Cleared before hiding, so a box open at this point does not show the display again when it
  // closes.
  progress_in_use_ = false;
  progress_->hide();
}

}  // namespace kdbm

/*
 * Builds the program list window and its About box. The constructor lays out the list, the button
 * column and two read-only fields. OnInitDialog and SetFolder fill the list through FillList,
 * which reads the title of each regular "*.vmd" file in the folder and, for a file that cannot be
 * read, asks whether to go on. A click or key on a row goes through Select, which fills the
 * selected-file field and enables Load. Load then hands the joined folder and name to the loader
 * callback.
 */
#include "program_list_dlg.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <optional>
#include <vector>

#include "kplatform/paths.h"
#include "kui/help.h"
#include "kui/list_choice.h"
#include "kui/message_box.h"
#include "kui/window_fit.h"
#include "machine.h"
#include "program_file.h"

namespace headdiag::ui {
namespace {

// Shown whenever nothing is chosen, at start and after each folder change, always together with a
// disabled Load button.
const QString kNoFileSelected = QStringLiteral("No File Selected.");
constexpr int kHelpTopic = 102;  // the page of the program list

QLineEdit* ReadOnlyEdit(QWidget* parent) { return new kui::ReadOnlyField(parent); }

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : kui::Dialog(100, parent) {
  setWindowTitle(QStringLiteral("About R740Test"));
  QLineEdit* version = ReadOnlyEdit(this);
  version->setMaxLength(40);
  version->setText(QStringLiteral("Version 1.1"));
  RegisterControl(kAboutVersionEdit, version);
  auto* column = new QVBoxLayout(this);
  column->addWidget(version);
  column->addLayout(MakeButtonRow({kui::IDOK}));
}

// For example, result 2 for "progs/a.vmd" gives "Bad Magic Number in progs/a.vmd" followed by the
// continue-or-abort line. Any code other than 1 to 3, negatives included, gets the generic reading
// error. The last line matches the OK/Cancel box that FillList shows.
QString UnreadableProgramText(int result, const std::string& path) {
  const QString file = QString::fromLocal8Bit(path.c_str());
  QString text;
  switch (result) {
    case 1: text = QStringLiteral("Failed to open file: %1").arg(file); break;
    case 2: text = QStringLiteral("Bad Magic Number in %1").arg(file); break;
    case 3: text = QStringLiteral("%1 was compiled with an incompatible version of R740Test").arg(file); break;
    default: text = QStringLiteral("Error reading file: %1").arg(file); break;
  }
  return text + QStringLiteral("\r\n\r\nPress OK to continue with remaining files, Press Cancel to abort");
}

// Both loaders may be empty. Load and the Load Src command check them before calling, so an empty
// one makes that button do nothing.
CProgramListDlg::CProgramListDlg(std::string folder, Loader load, Loader load_source,
                                 bool show_source, QWidget* parent)
    : kui::Dialog(102, parent),
      folder_(std::move(folder)),
      load_(std::move(load)),
      load_source_(std::move(load_source)),
      list_(new QTreeWidget(this)),
      selected_(ReadOnlyEdit(this)),
      current_(ReadOnlyEdit(this)) {
  setWindowTitle(QStringLiteral("R740Test"));
  // Column 0 holds the file name, which Load joins back onto the folder, and column 1 holds the
  // title. With sorting off, the rows keep the order the directory listing gave, so the ListChoice
  // row numbers stay the topLevelItem indices.
  list_->setColumnCount(2);
  list_->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Description")});
  list_->setRootIsDecorated(false);
  list_->setSortingEnabled(false);
  RegisterControl(kProgramList, list_);
  RegisterControl(kSelectedFileEdit, selected_);
  RegisterControl(kCurrentDirectoryEdit, current_);
  // The keys choose as a click does (the focus alone, which only marks an
  // item, chooses nothing), and Enter on the chosen item loads it as a
  // double click does.
  auto* choice = new kui::ListChoice(list_, kui::ListChoice::Enter::kTakesTheRow);
  // Select ignores a null item, so a row number past the end chooses nothing.
  connect(choice, &kui::ListChoice::chosen, this,
          [this](int row) { Select(list_->topLevelItem(row)); });
  connect(choice, &kui::ListChoice::taken, this, [this](int row) {
    Select(list_->topLevelItem(row));
    Load();
  });

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(MakeButton(kLoadButton, QStringLiteral("&Load")));
  buttons->addWidget(MakeButton(kLoadSourceButton, QStringLiteral("Load &Src")));
  buttons->addWidget(MakeButton(kBrowseButton, QStringLiteral("&Browse...")));
  buttons->addWidget(MakeButton(kAboutButton, QStringLiteral("&About R740Test...")));
  buttons->addWidget(MakeButton(kHelpButton, QStringLiteral("&Help")));
  buttons->addWidget(MakeButton(kExitButton, QStringLiteral("E&xit")));
  buttons->addStretch();
  auto* top = new QHBoxLayout;
  top->addWidget(list_, 1);
  top->addLayout(buttons);
  auto* column = new QVBoxLayout(this);
  column->addLayout(top);
  column->addWidget(selected_);
  column->addWidget(current_);
  // Load Src stays hidden unless the caller asked for it.
  ShowControl(kLoadSourceButton, show_source);
  // Help is offered only when there is a help page for this window.
  ShowControl(kHelpButton, QFileInfo::exists(kui::HelpTopicPath(kHelpTopic)));
  resize(640, 400);
}

bool CProgramListDlg::OnInitDialog() {
  current_->setText(folder_.empty() ? QStringLiteral("No Current Path Selected")
                                    : QString::fromLocal8Bit(folder_.c_str()));
  selected_->setText(kNoFileSelected);
  // Load stays disabled until Select runs for a listed item.
  EnableControl(kLoadButton, false);
  FillList();
  // The program's first window: where Windows puts one, clear of other
  // programs' menus, at its size with the list filled.
  kui::PlaceFirstWindow(this);
  return true;
}

void CProgramListDlg::FillList() {
  list_->clear();
  std::vector<kplatform::DirEntry> entries;
  // A folder that cannot be listed leaves the list empty, with no message.
  if (kplatform::ListDirectory(folder_, &entries, "*.vmd") != 0) return;
  for (const kplatform::DirEntry& entry : entries) {
    // Only files hold programs: a FIFO or a device named "*.vmd" would
    // block or flood the reading, and is not listed at all.
    if (!entry.is_regular) continue;
    // The same folder-plus-"/"-plus-name join that Load uses, so the file read here is the file
    // that gets loaded.
    const std::string path = folder_ + "/" + entry.name;
    std::optional<std::string> title;
    const int result = ReadProgramTitle(path, &title);
    if (result == 0) {
      auto* item = new QTreeWidgetItem(list_);
      item->setText(0, QString::fromLocal8Bit(entry.name.c_str()));
      // A file with no title gets an empty description. Names use the local 8-bit encoding,
      // matching how Load converts them back, while title bytes go through Latin-1.
      item->setText(1, QString::fromLatin1(title.value_or(std::string()).c_str()));
      continue;
    }
    // Any nonzero reader result asks the user. Cancel stops at this file and keeps the rows
    // already added; OK skips the file and reads the next.
    const int answer = kui::MessageBox(this, UnreadableProgramText(result, path),
                                       QStringLiteral("R740Test"),
                                       kui::MB_OKCANCEL | kui::MB_ICONEXCLAMATION);
    if (answer == kui::IDCANCEL) break;
  }
  // The names and titles shown whole, however long.
  kui::FitColumns(list_);
}

// The list is refilled before the selection fields are reset, because clearing the list drops the
// old current item that Load would otherwise read.
void CProgramListDlg::SetFolder(const std::string& folder) {
  folder_ = folder;
  current_->setText(QString::fromLocal8Bit(folder_.c_str()));
  FillList();
  selected_->setText(kNoFileSelected);
  EnableControl(kLoadButton, false);
}

void CProgramListDlg::Select(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  list_->setCurrentItem(item);
  selected_->setText(item->text(0));
  EnableControl(kLoadButton, true);
}

// Load reads the list's current item, not the selected-file field. With no current item or no
// loader it does nothing.
void CProgramListDlg::Load() {
  QTreeWidgetItem* item = list_->currentItem();
  if (item == nullptr || !load_) return;
  load_(folder_ + "/" + item->text(0).toLocal8Bit().toStdString());
}

bool CProgramListDlg::OnCommand(int id) {
  switch (id) {
    case kLoadButton:
      Load();
      return true;
    case kLoadSourceButton: {
      // A cancelled dialog gives an empty path: no compilation runs, but the list is still
      // refilled.
      const QString path = QFileDialog::getOpenFileName(
          this, QString(), QString::fromLocal8Bit(folder_.c_str()),
          QStringLiteral("Source Files (*.vms);;All Files (*)"));
      if (!path.isEmpty() && load_source_) load_source_(path.toLocal8Bit().toStdString());
      FillList();  // a compilation may have written a new program file
      return true;
    }
    case kBrowseButton: {
      const QString folder = QFileDialog::getExistingDirectory(
          this, QStringLiteral("Browsing for Self Test Files"),
          QString::fromLocal8Bit(folder_.c_str()), QFileDialog::ShowDirsOnly);
      // Cancelling the folder dialog gives an empty string and leaves the folder as it was.
      if (!folder.isEmpty()) SetFolder(folder.toLocal8Bit().toStdString());
      return true;
    }
    case kAboutButton: {
      CAboutDlg about(this);
      about.DoModal();
      return true;
    }
    case kHelpButton:
      kui::ShowHelp(kHelpTopic);
      return true;
    case kExitButton:
      // Exit goes through OnCancel, so Exit, Esc and the close box all take the same closing path.
      OnCancel();
      return true;
    default:
      return kui::Dialog::OnCommand(id);
  }
}

void CProgramListDlg::OnCancel() {
  // ClearProgram runs before EndDialog, so the program is dropped before the window reports its
  // cancel result.
  ClearProgram();
  EndDialog(kui::IDCANCEL);
}

}  // namespace headdiag::ui

// R740Test's main window, the program list (dialog 102): the compiled
// programs (*.vmd) of the current folder with their titles, in the
// platform's sorted order. Load and a double click hand the chosen path to
// the loader the program gives (the execution window); Exit and the close
// box discard the compiled program. The About box (dialog 100) is reached
// by a button, Qt having no system-menu entry for it. Help shows only when
// the help directory has a page for this window (102.html), and opens it.
#pragma once

#include <functional>
#include <string>

#include "kui/dialog.h"

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace headdiag::ui {

enum : int {
  kProgramList = 1041,
  kLoadButton = 1000,
  kLoadSourceButton = 1002,
  kHelpButton = 57670,
  kExitButton = 1025,
  kBrowseButton = 1001,
  kSelectedFileEdit = 1028,
  kCurrentDirectoryEdit = 1027,
  kAboutButton = 16,  // the system command that opened the box on Windows
  kAboutVersionEdit = 1055,
};

// The About box, dialog 100.
class CAboutDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

class CProgramListDlg : public kui::Dialog {
  Q_OBJECT

 public:
  using Loader = std::function<void(const std::string& path)>;

  // `folder` starts as the current folder; `show_source` shows the Load
  // Src button, which only the developer's switch offers.
  CProgramListDlg(std::string folder, Loader load, Loader load_source = {},
                  bool show_source = false, QWidget* parent = nullptr);

  bool OnInitDialog() override;
  bool OnCommand(int id) override;
  void OnCancel() override;  // Exit, Esc and the close box

  // Makes `folder` current and lists it again (Browse... after its dialog).
  void SetFolder(const std::string& folder);
  void FillList();
  const std::string& folder() const { return folder_; }
  QTreeWidget* list() const { return list_; }

 private:
  void Select(QTreeWidgetItem* item);
  void Load();

  std::string folder_;
  Loader load_;
  Loader load_source_;
  QTreeWidget* list_;
  QLineEdit* selected_;
  QLineEdit* current_;
};

// The warning for a program file that cannot be listed, by the reader's
// result, with the full path in it.
QString UnreadableProgramText(int result, const std::string& path);

}  // namespace headdiag::ui

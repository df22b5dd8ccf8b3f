// The one window of KestrovaAdmin (dialog 102): Export..., Import... and
// Close. The work is config_transfer.h's; the window asks for the file and
// shows what the command ended with. File dialogs go through a hook so that
// tests answer them without a modal loop.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "config_transfer.h"
#include "kui/dialog.h"

class QFileDialog;

namespace kadmin {

inline constexpr int IDD_ADMIN = 102;
inline constexpr int IDC_EXPORT = 1000;
inline constexpr int IDC_IMPORT = 1001;

inline constexpr const char* kBoxCaption = "Kestrova Configuration";

// What a file dialog is asked for.
struct FileDialogRequest {
  bool save = false;
  QString title;
  QString file_name;  // initial name, may be empty
  QString filter;     // as the users read it: "All Files(*.*)"
  bool overwrite_prompt = false;
  bool must_exist = false;
};

// The save dialog of Export... and the open dialog of Import.... The titles
// read as swapped; they are the texts the users know.
FileDialogRequest ExportFileRequest();
FileDialogRequest ImportFileRequest();

// The Qt dialog for a request, not yet shown.
std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const FileDialogRequest& request);

// Shows the dialog; the chosen path, or nullopt when cancelled.
using FileDialogHook =
    std::function<std::optional<QString>(QWidget* owner, const FileDialogRequest& request)>;

class CAdminDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CAdminDlg(QWidget* parent = nullptr);

  bool OnInitDialog() override;

  // Replaces the real file dialogs (tests).
  void SetFileDialogHook(FileDialogHook hook) { file_dialog_ = std::move(hook); }

  void ExportConfig();
  void ImportConfig();

 private:
  void Show(AdminMessage message);

  FileDialogHook file_dialog_;
};

}  // namespace kadmin

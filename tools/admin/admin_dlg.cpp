/*
 * Shows the configuration export and import dialog: explanatory texts with Export, Import and
 * Close buttons, the first two mapped by command id to ExportConfig and ImportConfig. Export first
 * asks CheckExportable and stops with its message when refused. Both then ask for a path through
 * file_dialog_, which starts as RunFileDialog, pass it to the kadmin functions of the same names
 * and show the message they return. A cancelled dialog or an over-long path ends the action with
 * no message.
 */
#include "admin_dlg.h"

#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "kui/message_box.h"
#include "kui/window_fit.h"

namespace kadmin {
namespace {

constexpr const char* kTitle = "Kestrova Configuration Export/Import";
constexpr const char* kIntroText =
    "This utility can be used to duplicate the configuration of Kestrova from one computer to "
    "another.\n\nIt can also be used to save/restore a particular configuration.";
constexpr const char* kExportText =
    "Select Export to export the configuration settings on this computer into a file, which can "
    "then be imported on another computer.";
constexpr const char* kImportText =
    "Select Import to import the configuration settings from a file onto this computer. The file "
    "must have been created using the Export option of this utility.";
constexpr const char* kImportantText =
    "IMPORTANT: You must exit any copy of Kestrova before using this option.";
constexpr const char* kAllFiles = "All Files(*.*)";

// Windows path buffers of the dialogs held 512 characters.
constexpr int kMaxPathChars = 512;

// Word wrap folds the long texts to the dialog's width instead of widening it.
QLabel* Text(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setWordWrap(true);
  return label;
}

// Cancel, an empty selection or a path over kMaxPathChars all give nullopt, which the callers
// treat as a cancel.
std::optional<QString> RunFileDialog(QWidget* owner, const FileDialogRequest& request) {
  std::unique_ptr<QFileDialog> dialog = MakeFileDialog(owner, request);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return std::nullopt;
  QString path = dialog->selectedFiles().front();
  if (path.size() > kMaxPathChars) return std::nullopt;
  return path;
}

}  // namespace

// A save dialog prefilled with a default file name that asks before overwriting.
FileDialogRequest ExportFileRequest() {
  FileDialogRequest request;
  request.save = true;
  request.title = QStringLiteral("Import File Name");
  request.file_name = QStringLiteral("Kestrova.Cfg");
  request.filter = QString::fromUtf8(kAllFiles);
  request.overwrite_prompt = true;
  return request;
}

// An open dialog that accepts only an existing file.
FileDialogRequest ImportFileRequest() {
  FileDialogRequest request;
  request.title = QStringLiteral("Export File Name");
  request.filter = QString::fromUtf8(kAllFiles);
  request.must_exist = true;
  return request;
}

std::unique_ptr<QFileDialog> MakeFileDialog(QWidget* owner, const FileDialogRequest& request) {
  auto dialog = std::make_unique<QFileDialog>(owner, request.title);
  // "*.*" meant every file on Windows; on Linux it would hide names without
  // a dot, so the pattern is "*" and only the text keeps "(*.*)".
  dialog->setNameFilter(request.filter + QStringLiteral(" (*)"));
  // Hides the "(*)" pattern so the filter shows only the request's text.
  dialog->setOption(QFileDialog::HideNameFilterDetails, true);
  dialog->setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(request.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  // Overwrite confirmation is on only when the request asks for it.
  dialog->setOption(QFileDialog::DontConfirmOverwrite, !request.overwrite_prompt);
  // An empty name leaves the file field as the dialog opens it.
  if (!request.file_name.isEmpty()) dialog->selectFile(request.file_name);
  return dialog;
}

CAdminDlg::CAdminDlg(QWidget* parent)
    : kui::Dialog(IDD_ADMIN, parent), file_dialog_(RunFileDialog) {
  setWindowTitle(QString::fromUtf8(kTitle));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Text(kIntroText, this));
  layout->addWidget(Text(kExportText, this));
  QPushButton* export_button = MakeButton(IDC_EXPORT, QStringLiteral("Export..."));
  layout->addWidget(export_button, 0, Qt::AlignRight);
  layout->addWidget(Text(kImportText, this));
  layout->addWidget(Text(kImportantText, this));
  QPushButton* import_button = MakeButton(IDC_IMPORT, QStringLiteral("Import..."));
  layout->addWidget(import_button, 0, Qt::AlignRight);
  // Close is the default button, so Enter closes the dialog.
  QPushButton* close = MakeButton(kui::IDOK, QStringLiteral("Close"));
  close->setDefault(true);
  layout->addWidget(close, 0, Qt::AlignRight);
  SetCommandHandler(IDC_EXPORT, [this] { ExportConfig(); });
  SetCommandHandler(IDC_IMPORT, [this] { ImportConfig(); });
  setMinimumWidth(420);
}

bool CAdminDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  // The program's one window: where Windows puts one, clear of other
  // programs' menus.
  kui::PlaceFirstWindow(this);
  return true;
}

void CAdminDlg::ExportConfig() {
  // A refusal is shown and no file dialog opens.
  if (AdminMessage refused = CheckExportable(); refused != AdminMessage::kNone) {
    Show(refused);
    return;
  }
  const std::optional<QString> path = file_dialog_(this, ExportFileRequest());
  if (!path) return;
  // The qualified name calls the free function, not this member; its result message is shown.
  Show(kadmin::ExportConfig(path->toStdString()));
}

void CAdminDlg::ImportConfig() {
  const std::optional<QString> path = file_dialog_(this, ImportFileRequest());
  if (!path) return;
  // Import has no prior check; the free function's message is shown as it comes.
  Show(kadmin::ImportConfig(path->toStdString()));
}

void CAdminDlg::Show(AdminMessage message) {
  // kNone means nothing to report, so no box appears.
  if (message == AdminMessage::kNone) return;
  kui::MessageBox(this, QString::fromUtf8(MessageText(message)), QString::fromUtf8(kBoxCaption),
                  kui::MB_OK);
}

}  // namespace kadmin

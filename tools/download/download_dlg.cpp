// The download tool's main window, settings and About box; see download_dlg.h.
#include "download_dlg.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "kui/strings.h"
#include "kui/window_fit.h"
#include "progress_dlg.h"

namespace download {
namespace {

using kui::Q;

// Items are added in order, so an item's list index is its index in `items`.
QComboBox* DropList(const std::vector<std::string>& items, QWidget* parent) {
  auto* list = new QComboBox(parent);
  for (const std::string& item : items) list->addItem(Q(item));
  return list;
}

// The default BrowseHook: nullopt when the dialog is cancelled or returns no file, else the one
// existing file picked.
std::optional<QString> RunBrowseDialog(QWidget* owner) {
  QFileDialog dialog(owner);
  // The Windows filter as the users know it; "*.*" becomes "*" so that names
  // without a dot are listed too.
  dialog.setNameFilters({QStringLiteral("Binary Files (*.app *.bin)"),
                         QStringLiteral("All Files (*)")});
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front();
}

// The default ProgramHook: runs the progress dialog modally, so OnProgram returns only once it
// closes.
void RunProgressDialog(QWidget* owner, const ProgramRequest& request) {
  CDownloadProgressDlg progress(request, owner);
  progress.DoModal();
}

}  // namespace

// The pointers are written whenever the user picks an item and must outlive the dialog; activated
// fires only on a user's choice, so setting the lists in OnInitDialog writes nothing back.
CSettingsDlg::CSettingsDlg(int* port_index, int* baud_choice, QWidget* parent)
    : kui::Dialog(IDD_SETTINGS, parent), port_index_(port_index), baud_choice_(baud_choice) {
  setWindowTitle(QStringLiteral("Settings"));
  auto* grid = new QGridLayout;
  auto* port = DropList(PortNames(), this);
  auto* baud = DropList(BaudNames(), this);
  RegisterControl(IDC_PORT_LIST, port);
  RegisterControl(IDC_BAUD_LIST, baud);
  grid->addWidget(new QLabel(QStringLiteral("Comms Port"), this), 0, 0);
  grid->addWidget(port, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Baud Rate"), this), 1, 0);
  grid->addWidget(baud, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
  connect(port, &QComboBox::activated, this, [this](int index) { *port_index_ = index; });
  connect(baud, &QComboBox::activated, this, [this](int index) { *baud_choice_ = index; });
}

// Keeps the values the dialog opened with for OnCancel, however many changes come between.
bool CSettingsDlg::OnInitDialog() {
  opened_port_ = *port_index_;
  opened_baud_ = *baud_choice_;
  // A value outside the lists selects nothing and stays as it is.
  GetDlgItemAs<QComboBox>(IDC_PORT_LIST)->setCurrentIndex(*port_index_ < 8 ? *port_index_ : -1);
  GetDlgItemAs<QComboBox>(IDC_BAUD_LIST)->setCurrentIndex(*baud_choice_);
  return true;
}

// Restored before the base closes, so the owner's fields are as they were when DoModal returns.
void CSettingsDlg::OnCancel() {
  *port_index_ = opened_port_;
  *baud_choice_ = opened_baud_;
  kui::Dialog::OnCancel();
}

CAboutDlg::CAboutDlg(QWidget* parent) : kui::Dialog(IDD_ABOUT, parent) {
  setWindowTitle(QStringLiteral("About DownLoad"));
  auto* layout = new QVBoxLayout(this);
  auto* icon = new QLabel(this);
  icon->setPixmap(windowIcon().pixmap(32, 32));
  layout->addWidget(icon);
  layout->addWidget(new QLabel(QStringLiteral("R740 Download"), this));
  layout->addWidget(new QLabel(QStringLiteral("Version 1.2"), this));
  layout->addLayout(MakeButtonRow({kui::IDOK}));
}

// Port, baud choice and path start from the command line, with file_chosen_ true only when a path
// was given; the program and browse actions start as the runners above and the hook setters can
// swap them before use.
CDownloadDlg::CDownloadDlg(const CDownloadCommandLineInfo& start, QWidget* parent)
    : kui::Dialog(IDD_DOWNLOAD, parent),
      port_index_(start.port_index),
      baud_choice_(start.baud_choice),
      path_(Q(start.path)),
      file_chosen_(start.has_path),
      program_(RunProgressDialog),
      browse_(RunBrowseDialog) {
  setWindowTitle(QStringLiteral("R740 GSM Test Head --- Application DownLoad"));
  // Read-only fields that grow with a long path or status.
  auto* file_name = new kui::ReadOnlyField(this);
  auto* information = new QPlainTextEdit(this);
  information->setReadOnly(true);
  auto* status = new kui::ReadOnlyField(this);
  RegisterControl(IDC_FILENAME, file_name);
  RegisterControl(IDC_INFORMATION, information);
  RegisterControl(IDC_STATUS, status);
  QPushButton* browse = MakeButton(IDC_BROWSE, QStringLiteral("Browse..."));
  browse->setDefault(true);
  QPushButton* program = MakeButton(IDC_PROGRAM, QStringLiteral("Program"));
  // Off until ShowInformation finds a usable header.
  program->setEnabled(false);
  QPushButton* exit = MakeButton(kui::IDCANCEL, QStringLiteral("Exit"));

  auto* layout = new QVBoxLayout(this);
  auto* file_row = new QHBoxLayout;
  file_row->addWidget(new QLabel(QStringLiteral("FileName : "), this));
  file_row->addWidget(file_name, 1);
  file_row->addWidget(browse);
  layout->addLayout(file_row);
  auto* group = new QGroupBox(QStringLiteral("Information"), this);
  auto* group_layout = new QVBoxLayout(group);
  group_layout->addWidget(information);
  group_layout->addWidget(status);
  layout->addWidget(group);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(program);
  buttons->addWidget(exit);
  layout->addLayout(buttons);

  menu_bar_ = new QMenuBar(this);
  QMenu* settings = menu_bar_->addMenu(QStringLiteral("Settings"));
  // Menu items go through OnCommand with their ids, reaching the handlers registered below.
  settings->addAction(QStringLiteral("Communications"), this,
                      [this] { OnCommand(ID_SETTINGS_COMMS); });
  QMenu* about = menu_bar_->addMenu(QStringLiteral("About"));
  about->addAction(QStringLiteral("DownLoad"), this, [this] { OnCommand(ID_ABOUT_DOWNLOAD); });
  layout->setMenuBar(menu_bar_);

  SetCommandHandler(IDC_BROWSE, [this] { OnBrowse(); });
  SetCommandHandler(IDC_PROGRAM, [this] { OnProgram(); });
  SetCommandHandler(ID_SETTINGS_COMMS, [this] { OnCommunications(); });
  // A new About box is built, shown modally and destroyed on each choice.
  SetCommandHandler(ID_ABOUT_DOWNLOAD, [this] {
    CAboutDlg about_box(this);
    about_box.DoModal();
  });
}

// The path field shows the command-line path, and ShowInformation reads its header and sets
// Program.
bool CDownloadDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  SetDlgItemText(IDC_FILENAME, path_);
  ShowInformation();
  // The program's first window: where Windows puts one, clear of other
  // programs' menus, at its size with the image's path and status in it.
  kui::PlaceFirstWindow(this);
  return true;
}

// The header is cleared before any read so one from an earlier file never outlasts a failed read;
// with no file chosen DescribeImage gives the blank labels and Program stays off.
void CDownloadDlg::ShowInformation() {
  header_.reset();
  if (file_chosen_) header_ = ReadImageHeader(path_.toStdString());
  const ImageInformation info = DescribeImage(header_);
  SetDlgItemText(IDC_INFORMATION, Q(info.details));
  SetDlgItemText(IDC_STATUS, Q(info.status));
  EnableControl(IDC_PROGRAM, info.program_enabled);
}

// A cancelled dialog changes nothing, keeping the earlier path and header; a chosen file replaces
// the path and rereads the header, which also turns Program on or off.
void CDownloadDlg::OnBrowse() {
  std::optional<QString> chosen = browse_(this);
  if (!chosen) return;
  path_ = *chosen;
  file_chosen_ = true;
  SetDlgItemText(IDC_FILENAME, path_);
  ShowInformation();
}

void CDownloadDlg::OnProgram() {
  // The window offers Program only for a usable header; a click that comes
  // anyway (a script) changes nothing.
  if (!header_ || !header_->usable()) return;
  // The header's part number and version go with the request so the worker can refuse an image
  // whose header no longer matches; port and baud are those last set in Settings.
  ProgramRequest request;
  request.path = path_;
  request.version = Q(header_->version);
  request.part_number = Q(header_->part_number);
  request.baud_choice = baud_choice_;
  request.port_index = port_index_;
  program_(this, request);
}

void CDownloadDlg::OnCommunications() {
  // The dialog writes straight into this window's port and baud fields, which the next Program
  // request copies.
  CSettingsDlg settings(&port_index_, &baud_choice_, this);
  settings.DoModal();
}

}  // namespace download

// The windows of the download tool on kui: the main window (dialog 102,
// menu 130), the settings dialog (135) and the About box (132). The rules
// they follow are download_model.h's; the progress dialog is progress_dlg.h.
#pragma once

#include <QString>
#include <functional>
#include <optional>

#include "download_model.h"
#include "kui/dialog.h"

class QMenuBar;

namespace download {

inline constexpr int IDD_DOWNLOAD = 102;
inline constexpr int IDD_SETTINGS = 135;
inline constexpr int IDD_ABOUT = 132;
inline constexpr int IDR_MENU = 130;
inline constexpr int IDC_PROGRAM = 1001;
inline constexpr int IDC_BROWSE = 1002;
inline constexpr int IDC_FILENAME = 1004;
inline constexpr int IDC_INFORMATION = 1024;
inline constexpr int IDC_STATUS = 1025;
inline constexpr int IDC_BAUD_LIST = 1026;
inline constexpr int IDC_PORT_LIST = 1029;
inline constexpr int ID_ABOUT_DOWNLOAD = 32780;
inline constexpr int ID_SETTINGS_COMMS = 32782;

inline constexpr const char* kBrowseFilter =
    "Binary Files (*.app; *.bin)| *.app; *.bin| All Files (*.*)| *.*||";

// Settings: each change of a list takes effect at once; Cancel puts back the
// values the dialog opened with.
class CSettingsDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CSettingsDlg(int* port_index, int* baud_choice, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void OnCancel() override;

 private:
  int* port_index_;
  int* baud_choice_;
  int opened_port_ = 0;
  int opened_baud_ = 0;
};

class CAboutDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

// Opens the progress dialog for a download; the default runs
// CDownloadProgressDlg. Tests replace it.
struct ProgramRequest {
  QString path;
  // The header's texts shown for the image.
  QString version;
  QString part_number;
  int baud_choice = kDefaultBaudChoice;
  int port_index = 0;
};
using ProgramHook = std::function<void(QWidget* owner, const ProgramRequest& request)>;
// The file-open dialog; the chosen path or nullopt. Tests replace it.
using BrowseHook = std::function<std::optional<QString>(QWidget* owner)>;

class CDownloadDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CDownloadDlg(const CDownloadCommandLineInfo& start, QWidget* parent = nullptr);
  bool OnInitDialog() override;

  void SetProgramHook(ProgramHook hook) { program_ = std::move(hook); }
  void SetBrowseHook(BrowseHook hook) { browse_ = std::move(hook); }

  int port_index() const { return port_index_; }
  int baud_choice() const { return baud_choice_; }
  QMenuBar* menu_bar() const { return menu_bar_; }

 private:
  void ShowInformation();
  void OnBrowse();
  void OnProgram();
  void OnCommunications();

  int port_index_;
  int baud_choice_;
  QString path_;
  bool file_chosen_ = false;
  std::optional<ImageHeader> header_;
  ProgramHook program_;
  BrowseHook browse_;
  QMenuBar* menu_bar_ = nullptr;
};

}  // namespace download

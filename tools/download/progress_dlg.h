// The progress dialog (129): runs the download worker on a thread of its own
// and shows the job every 40 ms, writing a control only when its value
// changed. Cancel only asks the worker to stop; the dialog ends with the
// worker, after the error box when the job has an error. The worker's
// questions and completion box are shown here, on the window thread: the
// worker waits for each answer.
#pragma once

#include <QTimer>
#include <atomic>
#include <memory>
#include <thread>

#include "download_dlg.h"
#include "download_worker.h"

namespace download {

inline constexpr int IDD_PROGRESS = 129;
inline constexpr int IDC_OVERALL_BAR = 1005;
inline constexpr int IDC_LOADING = 1007;
inline constexpr int IDC_SECTOR_BAR = 1008;
inline constexpr int IDC_SECTOR_BYTES = 1011;
inline constexpr int IDC_SECTOR_COUNT = 1012;
inline constexpr int IDC_PROGRESS_STATUS = 1013;
inline constexpr int kProgressTimerMs = 40;

class CDownloadProgressDlg : public kui::Dialog, private DownloadPrompts {
  Q_OBJECT

 public:
  // `link` (optional) replaces the process's link (tests).
  CDownloadProgressDlg(const ProgramRequest& request, QWidget* parent = nullptr,
                       DownloadLink* link = nullptr);
  ~CDownloadProgressDlg() override;

  bool OnInitDialog() override;
  // Sets the cancel flag; the dialog stays until the worker ends.
  void OnCancel() override;
  // Enter does nothing here.
  void OnOK() override {}

  const DownloadJob& job() const { return *job_; }
  // One tick of the timer (tests call it to see what a tick writes).
  void OnTimer();

 private:
  bool AskYesNo(const std::string& text) override;
  void Inform(const std::string& text) override;
  int ShowOnWindowThread(const QString& text, unsigned flags);
  void Finish();

  ProgramRequest request_;
  DownloadLink* link_;
  std::unique_ptr<DownloadJob> job_;
  ProgressTracker tracker_;
  QTimer timer_;
  std::thread worker_;
  std::atomic<bool> worker_done_{false};
};

}  // namespace download

// The progress dialog; see progress_dlg.h.
#include "progress_dlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QThread>
#include <QVBoxLayout>

#include "kui/window_fit.h"
#include "kui/message_box.h"

namespace download {
namespace {

// Its text shown whole: the loading line carries the image's full path.
QLineEdit* ReadOnlyEdit(QWidget* parent) { return new kui::ReadOnlyField(parent); }

}  // namespace

// The job lives on the heap and belongs to the dialog. The timer is only connected here;
// OnInitDialog starts it.
CDownloadProgressDlg::CDownloadProgressDlg(const ProgramRequest& request, QWidget* parent,
                                           DownloadLink* link)
    : kui::Dialog(IDD_PROGRESS, parent),
      request_(request),
      link_(link),
      job_(std::make_unique<DownloadJob>()) {
  setWindowTitle(QStringLiteral("DownLoad"));
  auto* layout = new QVBoxLayout(this);
  RegisterControl(IDC_LOADING, ReadOnlyEdit(this));
  RegisterControl(IDC_PROGRESS_STATUS, ReadOnlyEdit(this));
  RegisterControl(IDC_SECTOR_COUNT, ReadOnlyEdit(this));
  RegisterControl(IDC_SECTOR_BYTES, ReadOnlyEdit(this));
  RegisterControl(IDC_OVERALL_BAR, new QProgressBar(this));
  RegisterControl(IDC_SECTOR_BAR, new QProgressBar(this));
  layout->addWidget(GetDlgItem(IDC_LOADING));
  layout->addWidget(GetDlgItem(IDC_PROGRESS_STATUS));
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Sectors in File"), this), 0, 0);
  grid->addWidget(GetDlgItem(IDC_SECTOR_COUNT), 0, 1);
  grid->addWidget(GetDlgItem(IDC_OVERALL_BAR), 1, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Current Sector"), this), 2, 0);
  grid->addWidget(GetDlgItem(IDC_SECTOR_BYTES), 2, 1);
  grid->addWidget(GetDlgItem(IDC_SECTOR_BAR), 3, 0, 1, 2);
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDCANCEL}));
  timer_.setInterval(kProgressTimerMs);
  connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

// The worker uses both *job_ and this (for its prompts), so the thread is cancelled and joined
// before either is destroyed.
CDownloadProgressDlg::~CDownloadProgressDlg() {
  // The dialog ends only after the worker; this covers a window destroyed
  // under a running download.
  if (worker_.joinable()) {
    job_->cancel = 1;
    worker_.join();
  }
}

bool CDownloadProgressDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  job_->Clear();
  // The process's link is made only when no link was passed in; if making it fails, link_ stays
  // null.
  if (link_ == nullptr && CreateLinkObjects() == 1) link_ = ProcessDownloadLink();
  SetDlgItemText(IDC_LOADING, QStringLiteral("Loading : %1").arg(request_.path));
  job_->path = request_.path.toStdString();
  job_->version = request_.version.toStdString();
  job_->part_number = request_.part_number.toStdString();
  // The sector count comes from opening the path again; an image that cannot be opened gives size
  // 0 and so 0 sectors.
  job_->sectors = static_cast<int32_t>(SectorsOf(ReadImageHeader(job_->path).size));
  job_->baud_choice = request_.baud_choice;
  job_->port_index = request_.port_index;
  // Ten steps per sector: 3 sectors give a range of 0 to 30. A tick may replace this range through
  // overall_range.
  GetDlgItemAs<QProgressBar>(IDC_OVERALL_BAR)->setRange(0, job_->sectors * 10);
  GetDlgItemAs<QProgressBar>(IDC_SECTOR_BAR)->setRange(0, 100);
  worker_done_ = false;
  // Without a link, no thread is started. The first tick sees worker_done_ and Finish shows the
  // port-open error box.
  if (link_ == nullptr) {
    job_->error = kDownloadPortOpen;
    worker_done_ = true;
  } else {
    // worker_done_ is atomic because it is set on this thread and read by OnTimer on the window
    // thread.
    worker_ = std::thread([this] {
      DownloadWorker(*job_, *link_, *this);
      worker_done_ = true;
    });
  }
  timer_.start();
  return true;
}

void CDownloadProgressDlg::OnCancel() { job_->cancel = 1; }

// Only the fields the tracker reports as changed are written. These writes come before the Finish
// check, so the last tick still shows the final sector and byte texts.
void CDownloadProgressDlg::OnTimer() {
  const ProgressUpdate update = tracker_.Poll(*job_);
  if (update.status) SetDlgItemText(IDC_PROGRESS_STATUS, QString::fromStdString(*update.status));
  auto* overall = GetDlgItemAs<QProgressBar>(IDC_OVERALL_BAR);
  if (update.overall_range) overall->setRange(0, *update.overall_range);
  if (update.overall) overall->setValue(*update.overall);
  if (update.sector) GetDlgItemAs<QProgressBar>(IDC_SECTOR_BAR)->setValue(*update.sector);
  if (update.sector_text) {
    SetDlgItemText(IDC_SECTOR_COUNT, QString::fromStdString(*update.sector_text));
  }
  if (update.bytes_text) {
    SetDlgItemText(IDC_SECTOR_BYTES, QString::fromStdString(*update.bytes_text));
  }
  if (worker_done_) Finish();
}

void CDownloadProgressDlg::Finish() {
  timer_.stop();
  // The thread has already set worker_done_, so this join returns promptly and makes its writes to
  // job_->error visible.
  if (worker_.joinable()) worker_.join();
  if (const int error = job_->error; error != 0) {
    kui::MessageBox(this, QString::fromStdString(DownloadErrorText(error, job_->path)), QString(),
                    kui::MB_OK);
  }
  EndDialog(kui::IDOK);
}

int CDownloadProgressDlg::ShowOnWindowThread(const QString& text, unsigned flags) {
  int answer = kui::IDCANCEL;
  auto show = [&] { answer = kui::MessageBox(this, text, QString(), flags); };
  // On the window thread the box is shown directly, because a blocking queued call to its own
  // thread would wait forever.
  if (QThread::currentThread() == thread()) {
    show();
  } else {
    // The worker waits for the answer; the window thread shows the box
    // between two timer ticks.
    QMetaObject::invokeMethod(this, show, Qt::BlockingQueuedConnection);
  }
  return answer;
}

// Anything other than IDYES, including the IDCANCEL default, counts as No.
bool CDownloadProgressDlg::AskYesNo(const std::string& text) {
  return ShowOnWindowThread(QString::fromStdString(text), kui::MB_YESNO | kui::MB_ICONQUESTION) ==
         kui::IDYES;
}

void CDownloadProgressDlg::Inform(const std::string& text) {
  ShowOnWindowThread(QString::fromStdString(text), kui::MB_OK | kui::MB_ICONINFORMATION);
}

}  // namespace download

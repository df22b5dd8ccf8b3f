// The main window's "Details" tab page (dialog 1040): the unit tree and the
// text of its selected item, Edit Details for the current unit's job and
// Print for a history run. What it shows comes from DetailsModel.
//
// Hosting (CMainDlg): construct it over the tab widget with the services
// and a key hook, add it as tab 0, call OnInitDialog() once; then
// SetCurrentMobile calls SetUnit / SetUnitLabel, UIREQ_HISTORY_RECEIVED
// (after its takeover question) calls SetHistory, and the history thread
// runs ImportJobDetailsFromWorker, which reaches the page through the
// bridge as the registered DetailsView.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/bridge/ui_view_registry.h"
#include "details_model.h"
#include "kui/control_host.h"

class QKeyEvent;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrova {

inline constexpr int IDD_DETAILS = 1040;
inline constexpr int IDC_UNIT_TREE = 1002;
inline constexpr int IDC_EDIT_DETAILS = 1058;
inline constexpr int IDC_DETAILS_PRINT = 1084;
inline constexpr int IDC_DETAILS_TEXT = 1008;

class QtTextMetrics;

// The Details page's side of the job import of a new unit, which the
// history thread runs: the request has no number of its own and travels as
// work of its sender (78). Absent page: nothing is stored.
class DetailsView {
 public:
  static constexpr char kViewName[] = "Details page";
  static DetailsView& Absent();
  virtual ~DetailsView() = default;
  // Edit Details is off while the job is fetched.
  virtual void BeginJobImport() = 0;
  virtual void StoreFetchedJob(JobFetch fetch) = 0;
};

// CDetailsDlg::AutoImportJobDetails as the history thread runs it: the
// fetch (with the operator's key through request 93) on the calling thread,
// the page's halves on the window thread, and the job stored only while
// `imei_digits` is still the current unit's. Nothing when DbJob is 0.
void ImportJobDetailsFromWorker(const UnitServices& services, const std::string& imei_digits,
                                bool typed_in);

class CDetailsDlg : public QWidget, public kui::ControlHost, public DetailsView {
  Q_OBJECT

 public:
  // `services` outlives the page.
  explicit CDetailsDlg(const UnitServices& services, QWidget* parent = nullptr);
  ~CDetailsDlg() override;

  QWidget* HostWidget() override { return this; }
  std::function<bool(QKeyEvent*)> function_key_handler;

  bool OnInitDialog() override;

  void SetUnit(const std::optional<std::string>& imei_text);
  void SetUnitLabel(const std::string& imei_text);
  void SetHistory(DatalogList history);
  // AutoImportJobDetails on one thread (tests, no history thread): the
  // three steps below in a row.
  void AutoImportJobDetails(const std::string& imei_digits, bool typed_in);
  // CJobDetailsDlg::SetJobRecord: the job of an incomplete earlier visit
  // that the operator took over (the history hand-over).
  void SetJobRecord(std::optional<JobRecord> job);
  // --- DetailsView: the user-interface halves of the import ---
  void BeginJobImport() override;
  void StoreFetchedJob(JobFetch fetch) override;

  // Shows the selected item's text again.
  void RefreshDetail();
  void OnEditDetails();
  void OnPrint();

  const DetailsModel& model() const { return model_; }
  QTreeWidget* tree() const { return tree_; }
  QTextEdit* text_edit() const { return text_; }
  // The tree item with the data path (root first); nullptr when none.
  QTreeWidgetItem* FindItem(const std::vector<int>& data_path) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RebuildTree();
  std::vector<int> DataPath(const QTreeWidgetItem* item) const;
  void ShowItem(const QTreeWidgetItem* item);

  const UnitServices& services_;
  DetailsModel model_;
  std::unique_ptr<QtTextMetrics> metrics_;
  QTreeWidget* tree_ = nullptr;
  QTextEdit* text_ = nullptr;
  ScopedUiView<DetailsView> view_{this};
};

}  // namespace kestrova

// The main window's "Auto Results" tab page (dialog 1078): one row per run
// of the current unit, the shown run's text, and the Print, Hints and Notes
// buttons. What it shows comes from AutoResultsModel; this widget shows it
// and passes the operator's clicks on.
//
// Hosting (CMainDlg): construct it over the tab widget with the store, the
// services and a key hook, add it as tab 1, call OnInitDialog() once, and
// forward SetCurrentMobile to SetUnit / SetUnitText and UpdateCommandStates
// to UpdateButtons. The page serves its own requests (the runs, 48-51, 101,
// 106, and the history marker of 57) as the registered AutoResultsView.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "auto_results_model.h"
#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/control_host.h"
#include "gui/unit/unit_services.h"

class QKeyEvent;
class QListWidget;
class QMenu;
class QTextEdit;

namespace kestrova {

inline constexpr int IDD_TEST_RESULTS = 1078;
inline constexpr int IDC_RUN_LIST = 1081;
inline constexpr int IDC_RESULTS_PRINT = 1084;
inline constexpr int IDC_RESULTS_HINTS = 1014;
inline constexpr int IDC_RESULTS_NOTES = 1006;
inline constexpr int IDC_RESULTS_TEXT = 1074;
inline constexpr int ID_ENABLE_RESULT_SET = 25851;
inline constexpr int ID_INHIBIT_RESULT_SET = 25852;

class QtTextMetrics;

class CTestResultsDlg : public QWidget, public kui::ControlHost, public AutoResultsView {
  Q_OBJECT

 public:
  // `store` and `services` outlive the page.
  CTestResultsDlg(TestRunList& store, const UnitServices& services, QWidget* parent = nullptr);
  ~CTestResultsDlg() override;

  QWidget* HostWidget() override { return this; }

  // Keys reach this first (HandleFunctionKey); true: the key was used.
  std::function<bool(QKeyEvent*)> function_key_handler;

  // OnInitDialog: icons, font, column layout, an empty page.
  bool OnInitDialog() override;

  // --- AutoResultsView ---
  void OnRunsInserted(int count) override;
  void OnRunStarted(int index) override;
  void OnRunEnded(int index) override;
  void OnResultAdded(const RunRecord* run, const ResultRecord* result) override;
  // Without a row (the run was never listed) the run still goes from the
  // store.
  void OnRunDiscarded() override;
  void OnRunRenamed(int index) override;
  void SetHistoryBusy(bool busy) override;

  void SetUnit(const std::string& imei_text, bool keep_last, bool clear);
  void SetUnitText(const std::string& imei_text);
  void UpdateButtons();
  int GetRowCount() const { return model_.GetRowCount(); }

  // The operator's actions (also reached through the widgets).
  void OnRowClicked(int row);
  // Remembers the row and builds the Enable/Inhibit menu for it (the caller
  // shows it); nullptr when there is no such row.
  QMenu* ContextMenuFor(int row);
  // 25851 / 25852 on the remembered row.
  void OnResultSetCommand(int id);
  void OnPrint();
  void OnHints();

  const AutoResultsModel& model() const { return model_; }
  const ResultColumns& layout() const { return layout_; }
  QListWidget* run_list() const { return list_; }
  QTextEdit* text_edit() const { return text_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Sync();

  const UnitServices& services_;
  ResultColumns layout_;
  std::unique_ptr<QtTextMetrics> metrics_;
  AutoResultsModel model_;
  QListWidget* list_ = nullptr;
  QTextEdit* text_ = nullptr;
  QMenu* menu_ = nullptr;
  int shown_generation_ = -1;
  size_t shown_length_ = 0;
  int context_row_ = -1;
  ScopedUiView<AutoResultsView> view_{this};
};

}  // namespace kestrova

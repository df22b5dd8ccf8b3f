// The Repair Hints window: a fixed-size top-level window (CHintsWnd) that
// hosts dialog 226 (CHintsDlg): the failures of one run and, for the
// selected one or for all of them combined, the repair statistics the
// manager server sent, at most `limit` rows per section. Closing only
// hides it; the rules live in hints_model.h.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/results/result_text.h"
#include "core/results/results_store.h"
#include "kui/dialog.h"
#include "repair/repair_records.h"

class QListWidget;
class QTreeWidget;

namespace kestrova {

inline constexpr int IDD_HINTS = 226;
inline constexpr int IDC_HINTS_HEADING = 1475;
inline constexpr int IDC_HINTS_FAILURES = 1463;
inline constexpr int IDC_HINTS_LIMIT = 1484;
inline constexpr int IDC_HINTS_STATISTICS = 1014;
inline constexpr int IDC_HINTS_HELP = 57670;

class CHintsDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CHintsDlg(QWidget* parent = nullptr);

  void DoDataExchange(kui::DataExchange& dx) override;
  // Takes the run copy (its failed results) and the hints over.
  void ShowHints(RunChain copy, HintList hints, const std::string& imei_text,
                 const std::string& run_label);
  void ShowStatistics(int index);

  // Enter: the limit edit's value, as when it loses focus. Esc: nothing.
  void OnOK() override { ApplyLimit(); }
  void OnCancel() override {}
  void ApplyLimit();

  int m_limit = 5;
  const HintList& hints() const { return hints_; }
  QListWidget* failure_list() const { return failures_; }
  QTreeWidget* statistics() const { return statistics_; }
  // The list box's tab stops in pixels.
  std::vector<int> tab_stops() const;

 private:
  QListWidget* failures_;
  QTreeWidget* statistics_;
  RunChain copy_;
  HintList hints_;
  int failure_lines_ = 0;
  bool initialised_ = false;
  ResultColumns layout_;
  std::vector<int> stops_;  // the delegate draws with these
  std::unique_ptr<TextMetrics> metrics_;
};

class CHintsWnd : public QWidget {
  Q_OBJECT

 public:
  // `state_changed` runs after every show and hide (the Hints menu item).
  explicit CHintsWnd(std::function<void()> state_changed, QWidget* parent = nullptr);

  // With a run copy: the dialog takes it and the hints over, and the window
  // is shown and focused. Without: the window is hidden.
  void ShowHints(RunChain copy, HintList hints, const std::string& imei_text,
                 const std::string& run_label);
  bool shown() const { return shown_; }
  // The Hints command: restores and focuses the window while it is open.
  void Restore();
  CHintsDlg& dialog() { return *dialog_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;

 private:
  std::function<void()> state_changed_;
  CHintsDlg* dialog_;
  bool shown_ = false;
  bool sized_ = false;
};

}  // namespace kestrova

// Kestrova-Manager Data Logging (dialog 252): the manager spool sender asks
// through the request bridge what to do with one unit's data. Only its five
// buttons end it; Enter and Esc do nothing.
#pragma once

#include <functional>
#include <string>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_MANAGER_LOG = 252;
inline constexpr int IDC_LOG_IMEI = 1019;
inline constexpr int IDC_LOG_THIS = 1507;
inline constexpr int IDC_LOG_ALL = 1503;
inline constexpr int IDC_SKIP_THIS = 1508;
inline constexpr int IDC_SKIP_ALL = 1504;
inline constexpr int IDC_LOG_IGNORE = 1505;

// The answers, as the spool sender numbers them.
enum ManagerLogChoice : int {
  kLogThisUnit = 0,
  kLogAllUnits = 1,
  kSkipThisUnit = 2,
  kSkipAllUnits = 3,
  kKeepForLater = 4,
};

class CManagerLogDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CManagerLogDlg(QWidget* parent = nullptr);

  // The unit's IMEI text, set before the modal run.
  std::string imei;
  // The button pressed; -1 while none was.
  int choice() const { return choice_; }

  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

 private:
  int choice_ = -1;
};

// Request 77: the dialog over `owner` for `imei_text`; 0 to 4. A dialog
// that ends without a button (its owner going away at shutdown) answers
// kKeepForLater, so no unit's data is dropped unasked.
int AskManagerLogChoice(QWidget* owner, const std::string& imei_text);

// The window side of request 77: the dialog over the owner window,
// registered for this object's life (the main window keeps one).
class ManagerLogPrompt final : public ManagerLogView {
 public:
  explicit ManagerLogPrompt(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  int AskLogChoice(std::string& imei) override { return AskManagerLogChoice(owner_(), imei); }

 private:
  std::function<QWidget*()> owner_;
  ScopedUiView<ManagerLogView> view_{this};
};

}  // namespace kestrova

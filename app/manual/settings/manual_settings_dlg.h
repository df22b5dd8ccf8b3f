// The Manual Mode Settings window (dialog 291): a modeless top-level
// window with four pages on a tab bar (General 293, Cable Gain/Loss 295,
// External Application 296, GPRS 309). It never calls the test set: it
// shows the values the manual mode loop keeps in the manual-mode state and,
// on Apply, writes the operator's entries there for the loop to apply
// (manual_settings_model.h holds the rules).
#pragma once

#include <QString>
#include <functional>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/dialog.h"
#include "manual/manual_mode_state.h"
#include "manual/settings/manual_settings_model.h"

class QKeyEvent;
class QStackedWidget;
class QTabBar;

namespace kestrova {

class CManualSettingsDlg;

// A page: a borderless dialog inside the window. Enter and Esc act on the
// window (Apply, Close).
class CManualSettingsPage : public kui::Dialog {
 public:
  CManualSettingsPage(int dialog_id, CManualSettingsDlg& owner);
  void OnOK() override;
  void OnCancel() override;

 protected:
  ManualModeState& state() const;
  CManualSettingsDlg& owner_;
};

class CManualGeneralTab final : public CManualSettingsPage {
 public:
  explicit CManualGeneralTab(CManualSettingsDlg& owner);
  void Refresh(bool full);
  GeneralEntries Entries() const;
  bool HasEntries() const;
  void Arrange(bool tch_test, bool gprs_layout);
  void SetLists(int system_type);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class CManualCableTab final : public CManualSettingsPage {
 public:
  explicit CManualCableTab(CManualSettingsDlg& owner);
  void Refresh(bool full);
  CableEntries Entries() const;
  void Arrange(bool tch_test);
  void EnableBands(int system_type);
};

class CManualExtAppTab final : public CManualSettingsPage {
 public:
  explicit CManualExtAppTab(CManualSettingsDlg& owner);
  void Refresh();
  ExtAppEntries Entries() const;
  // Copies the entries into the state; false after the message when the
  // line is too long.
  bool CopyEntries();
  void Arrange(bool tch_test);
  void Browse();
  void RunNow();
};

class CManualGprsTab final : public CManualSettingsPage {
 public:
  explicit CManualGprsTab(CManualSettingsDlg& owner);
  void Refresh(bool full);
  int Entry() const;
};

class CManualSettingsDlg final : public kui::Dialog, public ManualSettingsView {
 public:
  // The file chooser of Browse: (owner, title, initial text) -> the chosen
  // path, empty when cancelled.
  using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

  explicit CManualSettingsDlg(ManualModeState& state = ManualState());
  ~CManualSettingsDlg() override;

  // --- ManualSettingsView ---
  void RefreshValues(int full) override;
  void SetGprsMode(int flag) override;
  void SetProtocolState(int protocol_state, int modulation) override;
  void SetSystemType(int system_type) override;
  void EnableApply(int flag) override;
  void ShowSettings() override;

  // The main window selects the manual display again.
  void ReshowIfOpen();

  void OnOK() override;      // Apply; the window stays open
  void OnCancel() override;  // Close: hidden, no longer open
  void OnStore();
  void SelectTab(int index);

  ManualModeState& state() const { return state_; }
  bool IsOpen() const { return open_; }
  int protocol_state() const { return protocol_state_; }
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
  // The main window's function keys: true when the key was used. They
  // reach it from every page, as the window sees every key first.
  void SetFunctionKeyHandler(std::function<bool(QKeyEvent*)> handler) {
    function_keys_ = std::move(handler);
  }
  const FileChooser& file_chooser() const { return chooser_; }

  CManualGeneralTab& general() { return *general_; }
  CManualCableTab& cable() { return *cable_; }
  CManualExtAppTab& ext_app() { return *ext_app_; }
  CManualGprsTab& gprs() { return *gprs_; }
  QTabBar& tab_bar() { return *tabs_; }
  int CurrentTab() const;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Arrange();
  void ApplyEntries();

  ManualModeState& state_;
  QTabBar* tabs_;
  QStackedWidget* stack_;
  CManualGeneralTab* general_;
  CManualCableTab* cable_;
  CManualExtAppTab* ext_app_;
  CManualGprsTab* gprs_;
  FileChooser chooser_;
  std::function<bool(QKeyEvent*)> function_keys_;
  int protocol_state_ = -1;
  int gprs_layout_ = 0;
  bool placed_ = false;
  bool open_ = false;
  int enabled_ = 1;
  ScopedUiView<ManualSettingsView> view_{this};
};

}  // namespace kestrova

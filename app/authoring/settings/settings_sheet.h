// The Initial and Current settings sheets on kui: the Information page, the
// six settings pages over the window-free models, and the Reset button. A
// page binds its controls (by their dialog ids) to its model's members and
// forwards the operator's clicks; the models decide the checks, what is
// stored or sent, and the sheet's OK and Reset run the models' sequences.
// Each page class serves both twins: only the model differs.
#pragma once

#include <array>

#include "authoring/settings/gprs_page_model.h"
#include "authoring/settings/limits_pages_model.h"
#include "authoring/settings/mobile_page_model.h"
#include "authoring/settings/network_page_model.h"
#include "authoring/settings/settings_sheet_model.h"
#include "authoring/settings/test_settings_page_model.h"
#include "kui/property_sheet.h"

class QPushButton;

namespace kestrova {

// Page dialog ids, in tab order.
inline constexpr int kDlgInitialInfo = 249;
inline constexpr int kDlgTestSettings = 106;
inline constexpr int kDlgTxLimits = 155;
inline constexpr int kDlgRxLimits = 107;
inline constexpr int kDlgNetwork = 159;
inline constexpr int kDlgMobile = 109;
inline constexpr int kDlgGprs = 299;
inline constexpr int kIdResetButton = 1441;

// A settings page: the kui page, and the window its model reads and writes.
class CSettingsPageBase : public kui::PropertyPage, public SettingsPageHost {
  Q_OBJECT

 public:
  // `check_on_leave`: leaving the tab runs the model's checks (every page
  // but the Current Test Settings page, which only OK checks).
  CSettingsPageBase(int dialog_id, const char* caption, SettingsPageModel& model,
                    bool check_on_leave = true);

  bool OnInitDialog() override;
  bool OnKillActive() override;
  bool ReadControls() override;
  void WriteControls() override;

 private:
  SettingsPageModel& model_;
  bool check_on_leave_;
};

class CInitialInfoPage : public kui::PropertyPage {
  Q_OBJECT
 public:
  CInitialInfoPage();
};

class CTestSettingsPage : public CSettingsPageBase {
  Q_OBJECT
 public:
  CTestSettingsPage(TestSettingsPageModel& model, bool check_on_leave);
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  // The lists of the system type, the offset edits it enables, and the
  // traffic channel and power texts repaired for it.
  void RefillLists();

 private:
  void OnSystemTypeChanged();
  TestSettingsPageModel& model_;
};

class CTxLimitsPage : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CTxLimitsPage(TxLimitsPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  TxLimitsPageModel& model_;
};

class CRxLimitsPage : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CRxLimitsPage(RxLimitsPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  RxLimitsPageModel& model_;
};

class CNetworkPage : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CNetworkPage(NetworkPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  NetworkPageModel& model_;
};

class CMobileParamsPage : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CMobileParamsPage(MobilePageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  MobilePageModel& model_;
};

class CGprsParamsPage : public CSettingsPageBase {
  Q_OBJECT
 public:
  explicit CGprsParamsPage(GprsPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  GprsPageModel& model_;
};

// What both sheets share: the six settings pages over their models, the
// Reset button made at the first showing, and the OK and Reset sequences.
class CSettingsSheetBase : public kui::PropertySheet {
  Q_OBJECT

 public:
  enum Tab { kTestSettings = 0, kTxLimits, kRxLimits, kNetwork, kMobile, kGprs, kPages };

  CSettingsSheetBase(QWidget* parent, SettingsSheetKind kind, TestSettingsPageModel& test,
                     TxLimitsPageModel& tx, RxLimitsPageModel& rx, NetworkPageModel& network,
                     MobilePageModel& mobile, GprsPageModel& gprs);
  ~CSettingsSheetBase() override;

  CSettingsPageBase* Page(Tab tab) const { return pages_[tab]; }
  CTestSettingsPage& TestSettings() { return test_page_; }
  // The Reset button once the sheet was shown; nullptr before.
  QPushButton* ResetButton() const { return reset_; }

  void OnOK() override;
  void OnReset();

 protected:
  void showEvent(QShowEvent* event) override;
  // Adds the settings pages (after a page of the sheet's own, if any).
  void AddSettingsPages();

 private:
  SettingsSheetKind kind_;
  CTestSettingsPage test_page_;
  CTxLimitsPage tx_page_;
  CRxLimitsPage rx_page_;
  CNetworkPage network_page_;
  CMobileParamsPage mobile_page_;
  CGprsParamsPage gprs_page_;
  std::array<CSettingsPageBase*, kPages> pages_{};
  std::array<SheetPage, kPages> sequence_{};
  QPushButton* reset_ = nullptr;
};

// The models of one sheet, built (and, on the Current sheet, read from the
// test set) before its pages.
template <class Test, class Tx, class Rx, class Network, class Mobile, class Gprs>
struct SettingsModels {
  Test test;
  Tx tx;
  Rx rx;
  Network network;
  Mobile mobile;
  Gprs gprs;
};

using InitialModels = SettingsModels<InitialTestSettingsPage, InitialTxLimitsPage,
                                     InitialRxLimitsPage, InitialNetworkPage, InitialMobilePage,
                                     InitialGprsPage>;
using CurrentModels = SettingsModels<CurrentTestSettingsPage, CurrentTxLimitsPage,
                                     CurrentRxLimitsPage, CurrentNetworkPage, CurrentMobilePage,
                                     CurrentGprsPage>;

// The models are the first base, so that they are read before the pages
// are built on them. (No Q_OBJECT: moc wants the QObject base first.)
class CKestrovaInitialProp : private InitialModels, public CSettingsSheetBase {
 public:
  // `run_active`: a script, control-script or manual-mode run uses the test
  // set while the sheet is open.
  CKestrovaInitialProp(QWidget* parent, bool run_active);
  ~CKestrovaInitialProp() override;

 private:
  CInitialInfoPage info_;
};

class CKestrovaCurrentProp : private CurrentModels, public CSettingsSheetBase {
 public:
  explicit CKestrovaCurrentProp(QWidget* parent);
  ~CKestrovaCurrentProp() override;
};

// The Test menu's commands: the sheet, modal over `parent`, with its caption
// and no Apply button. Return IDOK or IDCANCEL.
int RunInitialSettings(QWidget* parent, bool run_active);
int RunCurrentSettings(QWidget* parent);

}  // namespace kestrova

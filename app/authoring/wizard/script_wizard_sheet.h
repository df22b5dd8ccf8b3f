// The script wizard: a wizard-mode property sheet of fifteen pages, the
// New Script command's way of writing a test script. The pages keep their
// logic in the window-free models (wizard_page*_model.h) and ask WizardFlow
// where Next and Back lead; the sheet gathers the flow flags from them.
//
#pragma once

#include <QListWidget>

#include "authoring/wizard/wizard_flow.h"
#include "authoring/wizard/wizard_gprs_pages_model.h"
#include "authoring/wizard/wizard_page1_model.h"
#include "authoring/wizard/wizard_page2_model.h"
#include "authoring/wizard/wizard_page2a_model.h"
#include "authoring/wizard/wizard_rx_pages_model.h"
#include "authoring/wizard/wizard_tx_pages_model.h"
#include "core/run/script_step.h"
#include "kui/property_sheet.h"

namespace kestrova {

class CScriptWizardSheet;

// A page of the wizard: its buttons on activation and its Next and Back by
// the flow.
class CScriptWizardPageBase : public kui::PropertyPage {
  Q_OBJECT

 public:
  CScriptWizardPageBase(int dialog_id, const char* caption);
  bool OnSetActive() override;
  int OnWizardNext() override;
  int OnWizardBack() override;

 protected:
  CScriptWizardSheet* Sheet() const;
  WizardFlow Flow() const;
};

class CScriptWizardPage0 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage0();
};

class CScriptWizardPage1 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage1();
  void DoDataExchange(kui::DataExchange& dx) override;
  int OnWizardNext() override;

  WizardPage1Model model;
};

class CScriptWizardPage2 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage2();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  WizardPage2Model model;

 private:
  void SyncLists();
  void OnSystemTypeChosen();
  void OnRegistrationClicked();
  void OnAddChannels();
  void OnAddPowerLevels();

  QListWidget* channels_ = nullptr;
  QListWidget* levels_ = nullptr;
  bool syncing_ = false;
};

class CScriptWizardPage2a : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage2a();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  WizardPage2aModel model;

 private:
  void ApplyBandRule(bool cable_gain);
};

// Page 3: which Tx measurements at which levels and channels.
class CScriptWizardPage3 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage3();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  void UpdateControls();

  WizardPage3Model model;
};

// The Tx limits form that page 3a and GPRS page 3 share: defaults by
// source at the first showing, and Next's checks.
class CScriptWizardTxLimitsForm : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardTxLimitsForm(int dialog_id, const char* caption);
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  int OnWizardNext() override;

  WizardTxLimitsModel model;

 protected:
  void ShowEnabling(const WizardTxLimitsEnabling& e);
};

// Page 3a: the Tx limits and burst counts; enabled by page 3's members.
class CScriptWizardPage3a : public CScriptWizardTxLimitsForm {
  Q_OBJECT
 public:
  CScriptWizardPage3a();
  bool OnSetActive() override;
};
// Page 4: which Rx measurements on which channels.
class CScriptWizardPage4 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage4();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  void UpdateControls();

  WizardPage4Model model;
};

// Page 4a: the Rx limits, sample counts, generator levels and RxLEV sweep.
class CScriptWizardPage4a : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage4a();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  WizardRxLimitsModel model;
};
// GPRS page 1: attach time-out, test mode, coding scheme, routing area.
class CScriptWizardGprsPage1 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage1();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  int OnWizardNext() override;

  WizardGprsGeneralModel model;
};

// GPRS page 2: which Tx measurements in GPRS test mode.
class CScriptWizardGprsPage2 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage2();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  void UpdateControls();

  WizardGprsTxModel model;
};

// GPRS page 3: the Tx limits form, enabled by GPRS page 2.
class CScriptWizardGprsPage3 : public CScriptWizardTxLimitsForm {
  Q_OBJECT
 public:
  CScriptWizardGprsPage3();
  bool OnSetActive() override;
};

// GPRS page 4: which Rx measurements in GPRS test mode.
class CScriptWizardGprsPage4 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage4();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;
  void UpdateControls();

  WizardGprsRxModel model;
};

// GPRS page 5: RxLEV limits and sweep, RxQUAL limit.
class CScriptWizardGprsPage5 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage5();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  WizardGprsRxLimitsModel model;
};

// GPRS page 6: generator levels, BER and BLER limits and samples by scheme.
class CScriptWizardGprsPage6 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage6();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  WizardGprsRxSchemesModel model;
};

// The Finish page: texts only; Back by the flow, Finish ends the wizard.
class CScriptWizardPage5 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage5();
};

class CScriptWizardSheet : public kui::PropertySheet {
  Q_OBJECT

 public:
  explicit CScriptWizardSheet(QWidget* parent = nullptr);

  // The flags of the pages as they stand.
  WizardFlowFlags FlowFlags() const;
  // What the script generator reads of the pages; a page never shown gives
  // its construction values.
  WizardAnswers Answers() const;

  CScriptWizardPage0 page0;
  CScriptWizardPage1 page1;
  CScriptWizardPage2 page2;
  CScriptWizardPage2a page2a;
  CScriptWizardPage3 page3;
  CScriptWizardPage3a page3a;
  CScriptWizardPage4 page4;
  CScriptWizardPage4a page4a;
  CScriptWizardGprsPage1 gprs1;
  CScriptWizardGprsPage2 gprs2;
  CScriptWizardGprsPage3 gprs3;
  CScriptWizardGprsPage4 gprs4;
  CScriptWizardGprsPage5 gprs5;
  CScriptWizardGprsPage6 gprs6;
  CScriptWizardPage5 page5;
};

// The wizard run of the New Script command, modal over `parent`. True with
// the new script's steps on Finish.
bool RunScriptWizard(QWidget* parent, ScriptStepList* steps);

// Makes File > New Script run the wizard over `owner`.
void InstallScriptWizard(QWidget* owner);

}  // namespace kestrova

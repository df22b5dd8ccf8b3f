// The script wizard: a wizard-mode property sheet of fifteen pages, the
// New Script command's way of writing a test script. The pages keep their
// logic in the window-free models (wizard_page*_model.h) and ask WizardFlow
// where Next and Back lead; the sheet gathers the flow flags from them.
//
// The GPRS and Finish pages are here as their classes with the flags
// the flow reads, at their construction values; their controls come with
// the later pages' work.
#pragma once

#include <QListWidget>

#include "authoring/wizard_flow.h"
#include "authoring/wizard_page1_model.h"
#include "authoring/wizard_page2_model.h"
#include "authoring/wizard_page2a_model.h"
#include "authoring/wizard_rx_pages_model.h"
#include "authoring/wizard_tx_pages_model.h"
#include "core/script_step.h"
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

// The pages whose controls come later, with the flow flags they own.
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

// Page 3a: the Tx limits and burst counts.
class CScriptWizardPage3a : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardPage3a();
  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  int OnWizardNext() override;

  WizardTxLimitsModel model;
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
class CScriptWizardGprsPage1 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage1();
};
class CScriptWizardGprsPage2 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage2();
  int m_bEnableTx = 1;
};
class CScriptWizardGprsPage3 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage3();
};
class CScriptWizardGprsPage4 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage4();
  int m_bEnableRx = 1;
  int m_bBerChosen = 0, m_bBlerChosen = 0, m_bRxLevChosen = 0, m_bRxQualChosen = 0;
};
class CScriptWizardGprsPage5 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage5();
};
class CScriptWizardGprsPage6 : public CScriptWizardPageBase {
  Q_OBJECT
 public:
  CScriptWizardGprsPage6();
};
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
// the new script's steps on Finish. A wizard with GPRS attach makes no
// script yet: its GPRS pages have no controls, and a script from their
// construction values would set a GPRS attach time-out of 0.
bool RunScriptWizard(QWidget* parent, ScriptStepList* steps);

// Makes File > New Script run the wizard over `owner`.
void InstallScriptWizard(QWidget* owner);

}  // namespace kestrova

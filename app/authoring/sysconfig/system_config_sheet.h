// The System Configuration sheet on kui: nine pages over the window-free
// models of sysconfig_model.h. A page binds its controls (by their dialog
// ids) to its model's members; the models decide enabling, checks and what
// is stored, and the sheet's OK runs the models' sequence.
#pragma once

#include <QComboBox>
#include <QListWidget>
#include <functional>
#include <string>

#include "authoring/sysconfig/sysconfig_model.h"
#include "kui/property_sheet.h"

namespace kestrova {

// Page dialog ids, in tab order.
inline constexpr int kDlgTestset = 156;
inline constexpr int kDlgAutotest = 110;
inline constexpr int kDlgControlScripts = 261;
inline constexpr int kDlgLookup = 262;
inline constexpr int kDlgManualTest = 256;
inline constexpr int kDlgRepairConfig = 158;
inline constexpr int kDlgInfo = 111;
inline constexpr int kDlgDatabase = 108;
inline constexpr int kDlgDetails = 190;

// The folder browser of the Browse buttons: true with the chosen folder.
// Unset: a Qt folder dialog over the sheet. Tests set their own.
using FolderChooser = std::function<bool(const std::string& title, std::string* folder)>;
FolderChooser& SysConfigFolderChooser();

// A page of the sheet: the kui page, and the window its model's checks talk
// to.
class CConfigPageBase : public kui::PropertyPage, public ConfigPageHost {
  Q_OBJECT

 public:
  CConfigPageBase(int dialog_id, const char* caption, ConfigPageModel& model);
  bool OnInitDialog() override;

  bool ReadControls() override;
  void MakeActive() override;
  void FocusControl(int id, int first, int last) override;
  void FocusPage() override;

 protected:
  // The page's own set-up before the controls are loaded.
  virtual void InitControls() {}
  // Enabling rules, after the controls changed.
  virtual void UpdateEnables() {}
  // Reads the controls and applies the enabling rules.
  void OnControlsChanged();
  // A folder browser whose choice becomes the text of edit `id`.
  void BrowseFolder(int title_id, int id);

 private:
  ConfigPageModel& model_;
};

class CTestsetPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CTestsetPage(TestsetPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 protected:
  void UpdateEnables() override;

 private:
  void KeepOverlongText(int id, const std::string& text);
  TestsetPageModel& model_;
};

class CTestConfigPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CTestConfigPage(AutotestPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 protected:
  void UpdateEnables() override;

 private:
  void OnBrowseDefaultScript();
  AutotestPageModel& model_;
};

class CControlScriptPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CControlScriptPage(ControlScriptPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 protected:
  void InitControls() override;

 private:
  void OnAdd();
  void OnRemove();
  void OnSpinDelta(int delta);
  // The list shows the model's entries and selection.
  void SyncList();
  ControlScriptPageModel& model_;
  QListWidget* list_ = nullptr;
};

class CLookupPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CLookupPage(LookupPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 protected:
  void InitControls() override;

 private:
  LookupPageModel& model_;
};

class CManualTestPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CManualTestPage(ManualTestPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  ManualTestPageModel& model_;
};

class CRepairConfigPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CRepairConfigPage(RepairConfigPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 protected:
  void UpdateEnables() override;

 private:
  RepairConfigPageModel& model_;
};

class CInfoPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CInfoPage(InfoPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  InfoPageModel& model_;
};

class CDatabasePage : public CConfigPageBase {
  Q_OBJECT
 public:
  CDatabasePage(DatabasePageModel& model, bool customer_library_loaded);
  void DoDataExchange(kui::DataExchange& dx) override;

 protected:
  void InitControls() override;
  void UpdateEnables() override;

 private:
  void OnBrowseExchangeFile();
  void OnBrowseIntermediateFile();
  DatabasePageModel& model_;
  bool customer_library_loaded_;
};

class CDetailsPage : public CConfigPageBase {
  Q_OBJECT
 public:
  explicit CDetailsPage(DetailsPageModel& model);
  void DoDataExchange(kui::DataExchange& dx) override;

 protected:
  void UpdateEnables() override;

 private:
  DetailsPageModel& model_;
};

class CKestrovaConfigProp : public kui::PropertySheet {
  Q_OBJECT

 public:
  CKestrovaConfigProp(QWidget* parent, bool customer_library_loaded,
                      TestSetApplyHooks hooks = {});

  SystemConfigModel& model() { return model_; }
  CConfigPageBase* Page(ConfigPage page) const;

  // Checks every page, stores them all and saves; a refusal keeps the sheet.
  void OnOK() override;

 private:
  SystemConfigModel model_;
  CTestsetPage testset_;
  CTestConfigPage autotest_;
  CControlScriptPage control_scripts_;
  CLookupPage lookup_;
  CManualTestPage manual_test_;
  CRepairConfigPage repair_;
  CInfoPage info_;
  CDatabasePage database_;
  CDetailsPage details_;
};

// The System Configuration command: the sheet, modal over `parent`, with
// its caption and no Apply button. Returns IDOK or IDCANCEL.
int RunSystemConfiguration(QWidget* parent, bool customer_library_loaded,
                           TestSetApplyHooks hooks = {});

}  // namespace kestrova

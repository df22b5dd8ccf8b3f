// The Mobile Information (dialog 237) and SMS (dialog 298) windows: small
// top-level frames that the manual loop shows with requests 65 and 67. Each
// grows to show what it was last filled with; closing only hides it.
#pragma once

#include <QWidget>
#include <vector>

#include "core/bridge/ui_view_registry.h"
#include "core/bridge/ui_views.h"
#include "kui/dialog.h"
#include "manual/mobile_info/mobile_info_fields.h"

namespace kestrova {

// A frame around one borderless dialog.
class CManualInfoFrame : public QWidget {
 public:
  CManualInfoFrame(int caption_id, kui::Dialog* dialog);
  // 0 hides; any other command shows (1 normal, 5 as it was).
  void ShowCommand(int command);

 protected:
  kui::Dialog* frame_dialog() const { return dialog_; }
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // The size its contents ask for at the first showing; after that it only
  // grows, so it never shrinks under the operator.
  void FitContents();
  kui::Dialog* dialog_;
  bool sized_ = false;
};

class CMobileInfoDlg final : public kui::Dialog {
 public:
  CMobileInfoDlg();
  // Fills every field from `fields`; the GPRS group only when attached.
  void Fill(const MobileInfoFields& fields, bool attached);
  // The up-down control 1713.
  void Step(int delta);
  int shown_index() const { return index_; }
  void OnOK() override;
  void OnCancel() override { OnOK(); }

 private:
  void ShowEntry();
  std::vector<GprsCapability> table_;
  int index_ = 0;
};

class CSmsDlg final : public kui::Dialog {
 public:
  CSmsDlg();
  void Fill(const SmsFields& fields);
  void OnOK() override;
  void OnCancel() override { OnOK(); }
};

class CMobileInfoWnd final : public CManualInfoFrame, public MobileInfoView {
 public:
  CMobileInfoWnd();
  void ShowInfo(int command, intptr_t data) override;  // data: the attached flag
  CMobileInfoDlg& dialog() { return static_cast<CMobileInfoDlg&>(*frame_dialog()); }

 private:
  ScopedUiView<MobileInfoView> view_{this};
};

class CSmsWnd final : public CManualInfoFrame, public SmsView {
 public:
  CSmsWnd();
  void ShowSms(int command) override;
  CSmsDlg& dialog() { return static_cast<CSmsDlg&>(*frame_dialog()); }

 private:
  ScopedUiView<SmsView> view_{this};
};

}  // namespace kestrova

// The "Waiting for Test Set to Stabilise ..." note (dialog 250): modeless,
// shown while the test set warms up; Cancel only marks it cancelled, and
// the test-set connection closes it at its next poll.
#pragma once

#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_STABILISE_WAIT = 250;
inline constexpr int IDC_WAIT_TEXT = 1393;

class CStabiliseWaitDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CStabiliseWaitDlg(QWidget* parent = nullptr);

  bool cancelled() const { return cancelled_; }
  void OnOK() override {}
  void OnCancel() override { cancelled_ = true; }

 private:
  bool cancelled_ = false;
};

}  // namespace kestrova

// The dialog base of the suite: a QDialog with a dialog id, controls by id,
// data exchange, and the OnInitDialog / OnOK / OnCancel / EndDialog life of
// the dialogs the suite is written in.
//
//   Enter (the default button, normally OK) -> OnCommand(IDOK) -> OnOK()
//   Esc, the close box                       -> OnCommand(IDCANCEL) -> OnCancel()
//   F1, a Help button (IDHELP)               -> OnHelp()
//
// OnOK's default saves the controls into the members and, when that passes,
// ends the dialog with IDOK; a refused value keeps it open. A dialog that
// must not close on Enter or Esc overrides OnOK / OnCancel with nothing.
#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <initializer_list>

#include "kui/control_host.h"
#include "kui/win_ids.h"

class QBoxLayout;
class QHBoxLayout;

namespace kui {

class Dialog : public QDialog, public ControlHost {
  Q_OBJECT

 public:
  explicit Dialog(int dialog_id, QWidget* parent = nullptr);
  ~Dialog() override;

  QWidget* HostWidget() override { return this; }

  // Runs OnInitDialog, then the dialog modally; returns the EndDialog result
  // (IDOK, IDCANCEL, or what the dialog chose). In the test mode the dialog
  // is shown without a modal loop and driven by the test's script.
  // OnInitDialog runs again on every modal run, as the dialog comes up anew:
  // an override that fills lists clears them first.
  int DoModal();
  // Both show the dialog at the size its contents ask for, wide enough for
  // its title.
  // A modeless dialog: OnInitDialog, then shown.
  void CreateModeless();
  // Ends the modal run (or hides a modeless dialog) with `result`.
  void EndDialog(int result);
  // True from DoModal / CreateModeless until EndDialog.
  bool IsRunning() const { return running_; }
  // The result given to EndDialog (0 before).
  int ModalResult() const { return end_result_; }

  virtual void OnOK();
  virtual void OnCancel();
  bool OnCommand(int id) override;

  // A push button registered under `id` whose clicks run OnCommand(id).
  QPushButton* MakeButton(int id, const QString& text);
  // The usual button row at the bottom right: any of IDOK ("OK", the
  // default button), IDCANCEL ("Cancel") and IDHELP ("&Help").
  QHBoxLayout* MakeButtonRow(std::initializer_list<int> ids);

 protected:
  void accept() override;
  void reject() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void FitFirstSize();

  bool running_ = false;
  int end_result_ = 0;
};

// A label on `dialog`, registered under `id` unless that is IDC_STATIC.
QLabel* MakeLabel(Dialog* dialog, int id, const char* text);

}  // namespace kui

// Dialog data exchange: DoDataExchange ties each member value to a control
// by id, in both directions, with one call per value:
//
//   void DoDataExchange(kui::DataExchange& dx) override {
//     kui::DDX_Text(dx, 1547, new_password_);
//     kui::DDV_MaxChars(dx, new_password_, 32);
//     kui::DDX_Check(dx, 1551, startup_password_);
//   }
//
// Loading (dx.save() false) writes members into controls. Saving reads the
// controls back and validates: a text that is no number, or a DDV_ range
// refused, shows the prompt in a message box, puts the focus on that control
// (its text selected) and marks the exchange failed; every later call of the
// same exchange is skipped, so members after the refused one keep their
// values and the dialog stays open (UpdateData returns false).
//
// Numbers are shown and read without the locale ("1.5", never "1,5"): the
// values are the same ones that go into files and to the instruments.
#pragma once

#include <QString>
#include <string>

#include "kui/control_host.h"

namespace kui {

class DataExchange {
 public:
  DataExchange(ControlHost& host, bool save) : host_(host), save_(save) {}

  bool save() const { return save_; }
  bool failed() const { return failed_; }
  // The control that refused its value; 0 when none did.
  int failed_control() const { return failed_ ? last_control_ : 0; }
  ControlHost& host() const { return host_; }

  // Looks up control `id` for the next exchange and makes it the one DDV_
  // calls apply to. nullptr when the exchange has failed already, and when
  // no control has that id (a fault of the dialog's code: it is reported as
  // a warning and the value is left alone).
  QWidget* Prepare(int id);
  int last_control() const { return last_control_; }
  // Refuses the value of the last prepared control: shows `prompt` (an
  // exclamation box), focuses the control and marks the exchange failed.
  void Fail(const QString& prompt);

 private:
  ControlHost& host_;
  bool save_;
  bool failed_ = false;
  int last_control_ = 0;
};

// Text of edits, labels, buttons and combo boxes. The int and double forms
// refuse a text that is not a number ("Please enter an integer." / "Please
// enter a number."); blanks around the number are allowed.
void DDX_Text(DataExchange& dx, int id, QString& value);
void DDX_Text(DataExchange& dx, int id, std::string& value);  // UTF-8
void DDX_Text(DataExchange& dx, int id, int& value);
void DDX_Text(DataExchange& dx, int id, double& value);

// Check boxes: 0 unchecked, 1 checked, 2 indeterminate.
void DDX_Check(DataExchange& dx, int id, int& value);
void DDX_Check(DataExchange& dx, int id, bool& value);

// Radio group (RegisterRadioGroup) known by its first id: the index of the
// checked button, -1 for none.
void DDX_Radio(DataExchange& dx, int first_id, int& value);

// Combo boxes: the selected index (-1 none), or the text. Loading a text
// into a drop-down list selects the first item that starts with it (case
// ignored); DDX_CBStringExact wants the whole item. An editable combo takes
// the text into its edit field as it stands.
void DDX_CBIndex(DataExchange& dx, int id, int& value);
void DDX_CBString(DataExchange& dx, int id, QString& value);
void DDX_CBString(DataExchange& dx, int id, std::string& value);
void DDX_CBStringExact(DataExchange& dx, int id, QString& value);

// List boxes (QListWidget): the current row (-1 none), or its text (loading
// selects the first item that starts with the text, case ignored).
void DDX_LBIndex(DataExchange& dx, int id, int& value);
void DDX_LBString(DataExchange& dx, int id, QString& value);

// Binds a member pointer to the control of `id` (on loading).
template <class T>
void DDX_Control(DataExchange& dx, int id, T*& control) {
  if (QWidget* widget = dx.Prepare(id)) {
    if (!dx.save()) control = qobject_cast<T*>(widget);
  }
}

// Validation of the value just exchanged; they act when saving (and
// DDV_MaxChars also limits the edit's length when loading).
void DDV_MaxChars(DataExchange& dx, const QString& value, int max_chars);
void DDV_MaxChars(DataExchange& dx, const std::string& value, int max_chars);
void DDV_MinMaxInt(DataExchange& dx, int value, int min, int max);
void DDV_MinMaxDouble(DataExchange& dx, double value, double min, double max);

}  // namespace kui

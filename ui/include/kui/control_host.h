// What dialogs and property pages have in common: controls known by their
// numeric ids, data exchange between member values and controls, commands
// by id, and a help context.
//
// A dialog builds its widgets and layout in its constructor and registers
// every control that code refers to with RegisterControl(id, widget); labels
// and frames (IDC_STATIC) need no id. Push buttons registered with an id send
// their clicks to OnCommand(id). The member values are tied to the controls
// in DoDataExchange (see ddx.h), run by UpdateData.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <map>
#include <vector>

namespace kui {

class DataExchange;

class ControlHost {
 public:
  explicit ControlHost(int dialog_id);
  virtual ~ControlHost();
  ControlHost(const ControlHost&) = delete;
  ControlHost& operator=(const ControlHost&) = delete;

  // The dialog (template) id this window was specified with.
  int GetDialogId() const { return dialog_id_; }
  // The widget that holds the controls (the dialog or page itself).
  virtual QWidget* HostWidget() = 0;

  // --- controls by id -----------------------------------------------------
  // Registers `control` under `id`. A second control with the same id
  // replaces the first (with a warning: ids are unique in a dialog).
  void RegisterControl(int id, QWidget* control);
  // The control of `id`, nullptr when there is none (or it was deleted).
  QWidget* GetDlgItem(int id) const;
  template <class T>
  T* GetDlgItemAs(int id) const {
    return qobject_cast<T*>(GetDlgItem(id));
  }
  // The id of a registered control, IDC_STATIC when it has none.
  int GetControlId(const QWidget* control) const;
  // Makes the radio buttons of `ids` (registered already) one exclusive
  // group, known by its first id as DDX_Radio uses it.
  void RegisterRadioGroup(std::initializer_list<int> ids);
  // The ids of the group that starts with `first_id`; empty when none.
  std::vector<int> RadioGroup(int first_id) const;

  void EnableControl(int id, bool enable = true);
  bool IsControlEnabled(int id) const;
  void ShowControl(int id, bool show = true);
  // Text of any control: edits, labels, buttons, combos (their edit text).
  QString GetDlgItemText(int id) const;
  void SetDlgItemText(int id, const QString& text);
  // Sets a control's text from the string table.
  void SetDlgItemTextId(int id, int string_id);
  // Locale-free decimal; false (value untouched) when the text is no integer.
  bool GetDlgItemInt(int id, int* value) const;
  void SetDlgItemInt(int id, int value);
  // 0 unchecked, 1 checked, 2 indeterminate (tri-state check boxes).
  void CheckDlgButton(int id, int check);
  int IsDlgButtonChecked(int id) const;
  // Focus to the control; an edit gets all its text selected, as after a
  // refused entry.
  void GotoDlgCtrl(int id);

  // --- data exchange ------------------------------------------------------
  // Ties member values to controls; the override calls the DDX_ and DDV_
  // functions of ddx.h. The base does nothing.
  virtual void DoDataExchange(DataExchange& dx);
  // save = false: members into controls. save = true: controls into members
  // with validation; on the first refused value the prompt has been shown,
  // the focus is on that control, members after it are untouched and the
  // result is false.
  bool UpdateData(bool save = true);
  // Runs when the window is about to be shown: the base loads the controls
  // with UpdateData(false). Return value kept from the MFC vocabulary
  // (true: let the window choose the focus); it is not used.
  virtual bool OnInitDialog();

  // --- commands -----------------------------------------------------------
  // A handler for command `id` (a button click, a menu item); replaces one
  // set before.
  void SetCommandHandler(int id, std::function<void()> handler);
  // Runs command `id`: the handler set for it. Dialogs add IDOK, IDCANCEL
  // and IDHELP. Returns false when nothing handles the id.
  virtual bool OnCommand(int id);

  // --- help ---------------------------------------------------------------
  // The help context of this window (default HID_BASE_RESOURCE + dialog id).
  void SetHelpContext(int help_id) { help_context_ = help_id; }
  int HelpContext() const { return help_context_; }
  // F1 and the Help button: the help window on HelpContext().
  virtual void OnHelp();

 private:
  int dialog_id_;
  int help_context_;
  std::map<int, QPointer<QWidget>> controls_;
  std::map<int, std::vector<int>> radio_groups_;
  std::map<int, std::function<void()>> command_handlers_;
};

}  // namespace kui

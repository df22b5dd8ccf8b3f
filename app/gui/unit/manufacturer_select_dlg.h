// Manufacturer Selection (dialog 215): a TAC that several Imei.Ref entries
// share; the operator picks the unit's maker and type. There is no Cancel:
// OK is offered once a line is selected, and Esc does nothing.
#pragma once

#include "kui/dialog.h"
#include "repair/reference_files.h"

class QListWidget;
namespace kui {
class ListChoice;
}

namespace kestrova {

inline constexpr int IDD_MANUFACTURER_SELECT = 215;
inline constexpr int IDC_MANUFACTURER_LIST = 1427;

class CManufacturerSelectDlg : public kui::Dialog {
  Q_OBJECT

 public:
  // `candidates` lives as long as the dialog.
  explicit CManufacturerSelectDlg(const ImeiRefList& candidates, QWidget* parent = nullptr);

  // The candidate chosen with OK; -1 while none was.
  int selected = -1;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override {}

 private:
  const ImeiRefList& candidates_;
  QListWidget* list_ = nullptr;
  kui::ListChoice* choice_ = nullptr;
};

// "maker (type)" with every TAB a blank: one line of the list.
QString ManufacturerChoiceLine(const ImeiRefEntry& entry);

// The dialog over `owner`, on the window thread: the index of the chosen
// candidate, -1 when it ended without one.
int AskManufacturerChoice(QWidget* owner, const ImeiRefList& candidates);

}  // namespace kestrova

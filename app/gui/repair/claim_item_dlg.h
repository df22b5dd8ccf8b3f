// The claim-form item dialog (CItemConfigDlg): built in code from the
// template's item definitions, laid out in dialog units converted with the
// dialog font's base units; its rules live in repair/claim_item_dialog.h.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "repair/claim/claim_item_dialog.h"

class QWidget;

namespace kestrova {

class CItemConfigDlg final : public QDialog {
 public:
  // `defs`: the definitions with their separators.
  CItemConfigDlg(const std::vector<ClaimFormItemDef>& defs, QWidget* owner);

  // The names and values after OK, one pair per item.
  const std::vector<std::string>& names() const { return names_; }
  const std::vector<std::string>& values() const { return values_; }

  // The control of item i (1001 + 2i), for tests.
  QWidget* control(size_t i) const { return controls_.at(i); }
  void ApplyItemRules();

 protected:
  void accept() override;  // OnOK

 private:
  int State(size_t i) const;
  std::string Text(size_t i) const;

  std::vector<ClaimFormItemDef> items_;
  std::vector<QWidget*> controls_;
  std::vector<bool> disabled_;
  std::vector<std::string> names_, values_;
};

// RunItemConfigDialog: true on OK with the names and values.
bool RunItemConfigDialog(const std::vector<ClaimFormItemDef>& defs, QWidget* owner,
                         std::vector<std::string>* names, std::vector<std::string>* values);

}  // namespace kestrova

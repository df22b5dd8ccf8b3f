// Configure Forms (dialog 233) and Select Forms (dialog 235): which claim
// forms each code set prints. The rules are repair/claim_form_config.h.
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "repair/claim/claim_form_config.h"

// Forward declarations are enough, because the classes hold only pointers to these widgets.
class QComboBox;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace kestrova {

// Lists the claim form files of one forms list. The selection is saved only through its accept().
class CSelectFormsDlg final : public QDialog {
 public:
  CSelectFormsDlg(const std::string& form_type, const std::string& set_name,
                  const std::string& forms_list_path, QWidget* owner);
  // Gives callers the form list widget directly.
  QListWidget* list() const { return list_; }

 protected:
  void accept() override;  // OnOK

 private:
  std::string path_;
  // One choice per list row, in the same order.
  std::vector<FormChoice> choices_;
  QListWidget* list_ = nullptr;
};

class CConfigureFormsDlg final : public QDialog {
 public:
  explicit CConfigureFormsDlg(QWidget* owner);
  QComboBox* kind() const { return kind_; }
  QTreeWidget* list() const { return list_; }
  QPushButton* configure() const { return configure_; }

  void FillList();
  void OnConfigure();

 private:
  QComboBox* kind_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QPushButton* configure_ = nullptr;
  // The combo index the list was last filled for: 0 is Warranty, 1 is Non-Warranty.
  int shown_kind_ = 0;
  // One entry per tree row, in row order, replaced by each FillList.
  std::vector<FormsListRow> rows_;
};

}  // namespace kestrova

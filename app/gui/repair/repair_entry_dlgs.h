// The dialogs through which the operator enters repair data into the
// repair tree: the value of a code (123 text, 121 integer, 122 integer in a
// range), a code picked level by level (120 Selection), a typed code (196
// Repair Data), a listed part (119 Parts Selection) and a part that no list
// holds (229 Enter Part information). Each returns its result to the tree
// command that opened it and changes nothing else. The rules they follow
// (leaf numbers, path texts, typed matches, part sort and choice) are free
// functions in repair/repair_tree_model.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kui/dialog.h"
#include "repair/repair_tree_model.h"

class QLineEdit;
class QListWidget;
namespace kui {
class ListChoice;
}
class QTreeWidget;
class QTreeWidgetItem;

namespace kestrova {

inline constexpr int IDD_PARTS_SELECTION = 119;
inline constexpr int IDD_SELECTION = 120;
inline constexpr int IDD_ENTER_INTEGER_DATA = 121;
inline constexpr int IDD_ENTER_INTEGER = 122;
inline constexpr int IDD_ENTER_TEXT = 123;
inline constexpr int IDD_REPAIR_DATA = 196;
inline constexpr int IDD_PART_INFO = 229;

inline constexpr int IDC_SELECTION_LIST = 1011;
inline constexpr int IDC_PARTS_LIST = 1013;
inline constexpr int IDC_PART_DESC = 1317;
inline constexpr int IDC_SELECTION_BACK = 1391;
inline constexpr int IDC_PART_ENTRY = 1392;
inline constexpr int IDC_VALUE_TEXT = 1393;
inline constexpr int IDC_VALUE_INTEGER_DATA = 1394;
inline constexpr int IDC_VALUE_INTEGER = 1395;
inline constexpr int IDC_PART_ENTRY_LABEL = 1396;
inline constexpr int IDC_CODE_TEXT = 1423;
inline constexpr int IDC_RANGE_LOW = 1425;
inline constexpr int IDC_RANGE_HIGH = 1426;
inline constexpr int IDC_PART_ID = 1457;
inline constexpr int IDC_PART_MAN_STOCK = 1458;
inline constexpr int IDC_PART_TYPE = 1460;
inline constexpr int IDC_PART_COST = 1461;
inline constexpr int IDC_PART_USER_STOCK = 1472;

// The three value dialogs: OK and Help but no Cancel, Escape does nothing,
// and OK takes a valid value only (the edit starts at 0 even when a range
// excludes it).
class CEnterTextDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CEnterTextDlg(const std::string& code_text, QWidget* parent = nullptr);
  std::string value;
  void DoDataExchange(kui::DataExchange& dx) override;
  void OnCancel() override {}

 private:
  std::string code_text_;
};

class CEnterIntegerDataDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CEnterIntegerDataDlg(const std::string& code_text, QWidget* parent = nullptr);
  int value = 0;
  void DoDataExchange(kui::DataExchange& dx) override;
  // The value's edit has the focus with its text selected.
  bool OnInitDialog() override;
  void OnCancel() override {}

 private:
  std::string code_text_;
};

class CEnterIntegerDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CEnterIntegerDlg(const std::string& code_text, int low, int high, QWidget* parent = nullptr);
  int value = 0;
  void DoDataExchange(kui::DataExchange& dx) override;
  // The value's edit has the focus with its text selected.
  bool OnInitDialog() override;
  void OnCancel() override {}

 private:
  std::string code_text_;
  int low_, high_;
};

// Asks the value of `code` in the dialog of its kind: true with the value
// text, false (text untouched) for a code that asks none.
bool EnterRepairValue(const RepairCodeDef& code, std::string* value, QWidget* parent);
// EnterRepairValue as the tree's value asker ("" for no value).
RepairTreeModel::ValueAsker DialogValueAsker(QWidget* parent);

// 120: one level of codes at a time, from [Main] down; Back goes up.
class CSelectionDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CSelectionDlg(const RepairCodeFile& file, RepairTreeModel::ValueAsker ask,
                QWidget* parent = nullptr);

  // After OK.
  std::string selection_text;
  int leaf = -1;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  // The code of the list's row is chosen (OK, a double-click, Enter on it).
  void Choose(int row);
  void OnBack();
  // How many levels were entered below [Main].
  size_t depth() const { return levels_.size(); }

 private:
  struct Level {
    const std::vector<RepairCodeDef>* list;
    int chosen;
    std::string value;
  };
  const std::vector<RepairCodeDef>& Shown() const;
  void ShowList();
  void UpdateOk();

  const RepairCodeFile& file_;
  RepairTreeModel::ValueAsker ask_;
  std::vector<Level> levels_;
  QListWidget* list_ = nullptr;
  kui::ListChoice* choice_ = nullptr;
};

// 196: a typed code matched against the section's code paths.
class CRepairCodeDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CRepairCodeDlg(const RepairIndexNode& section, RepairTreeModel::ValueAsker ask,
                 QWidget* parent = nullptr);

  std::string typed;
  // After OK.
  std::string path_text;
  int leaf = -1;

  void DoDataExchange(kui::DataExchange& dx) override;
  void OnOK() override;

 private:
  const RepairIndexNode& section_;
  RepairTreeModel::ValueAsker ask_;
};

// 119: a part of the section's list, typed by its key field (PartEntry) or
// picked from the list; the result is its position in the list whatever
// the rows' order.
class CPartsSelectDlg : public kui::Dialog {
  Q_OBJECT

 public:
  CPartsSelectDlg(const std::vector<PartRecord>& parts, QWidget* parent = nullptr);

  // After OK.
  std::string part_text;
  int position = -1;

  bool OnInitDialog() override;
  void OnOK() override;
  // A click on a column heading.
  void SortByColumn(int column);
  // A click on a row, or the keyboard choosing it (its index in display order).
  void ClickRow(int row);
  // The rows' part positions in display order.
  std::vector<int> rows() const { return rows_; }
  std::optional<int> chosen() const { return chosen_; }
  int key_field() const { return key_field_; }

 private:
  void FillList();
  void OnEntryChanged(const QString& text);
  // The part (or none) becomes the chosen one and its row the only
  // selected and current one; OK follows.
  void ShowChosen(std::optional<int> position);
  QTreeWidgetItem* RowOf(int position) const;

  const std::vector<PartRecord>& parts_;
  std::vector<int> rows_;
  std::optional<int> chosen_;
  bool following_row_ = false;  // the field is being set from a chosen row
  int key_field_ = 2;
  QTreeWidget* list_ = nullptr;
  QLineEdit* entry_ = nullptr;
};

// 229: the six texts of a part, none checked.
class CPartInfoDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CPartInfoDlg(QWidget* parent = nullptr);
  PartRecord part;
  void DoDataExchange(kui::DataExchange& dx) override;
};

}  // namespace kestrova

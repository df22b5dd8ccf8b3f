// The operator dialogs a script asks for (requests 1 to 6), shown modally
// and owned by the execution window on the GUI thread, and the message box.
//
//   CSelectOneDlg 133, CSelectMultipleDlg 134: a read-only prompt above a
//   list of the items as written, OK and Cancel.
//   CEditHexDlg 131, CEditDecDlg 132, CEditStringDlg 130: the prompt above
//   one edit, OK only (Esc and the close box cancel); the number edits
//   have an up-down pair beside them that steps the value within its
//   limits, over the full 32-bit range.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "kui/dialog.h"
#include "script_requests.h"

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QVBoxLayout;

namespace headdiag::ui {

// Control ids of the dialogs.
enum : int {
  kEditStringPrompt = 1034,
  kEditStringEdit = 1014,
  kEditHexPrompt = 1032,
  kEditHexEdit = 1020,
  kEditHexUpDown = 1039,
  kEditDecPrompt = 1030,
  kEditDecEdit = 1022,
  kEditDecUpDown = 1021,
  kSelectOnePrompt = 1036,
  kSelectOneList = 1023,
  kSelectMultiplePrompt = 1038,
  kSelectMultipleList = 1024,
};

inline constexpr int kEditStringMaxChars = 28;
inline constexpr int kEditHexMaxChars = 8;

// Carries out request `code` with its record: shows the dialog owned by
// `owner` and writes the answer into the record.
void PerformScriptRequest(QWidget* owner, WindowRequest code, void* record);

class ScriptDialog : public kui::Dialog {
  Q_OBJECT

 public:
  ScriptDialog(int dialog_id, const QString& caption, const QString& prompt, int prompt_id,
               bool with_cancel, QWidget* parent);

 protected:
  // Puts the input row between the prompt and the buttons.
  void SetInput(QWidget* input);

 private:
  QVBoxLayout* column_;
};

class CSelectOneDlg : public ScriptDialog {
  Q_OBJECT

 public:
  CSelectOneDlg(const SelectRequest& request, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;
  QListWidget* list() const { return list_; }
  int32_t result() const { return result_; }

 private:
  QListWidget* list_;
  int32_t initial_;
  int32_t result_ = 0;
};

class CSelectMultipleDlg : public ScriptDialog {
  Q_OBJECT

 public:
  CSelectMultipleDlg(const SelectRequest& request, QWidget* parent = nullptr);
  bool OnInitDialog() override;
  void OnOK() override;
  QListWidget* list() const { return list_; }
  int32_t result() const { return result_; }

 private:
  QListWidget* list_;
  int32_t initial_;
  int32_t result_ = 0;
};

// The decimal and hexadecimal number dialogs.
class NumberDialog : public ScriptDialog {
  Q_OBJECT

 public:
  NumberDialog(int dialog_id, int prompt_id, int edit_id, int up_down_id, bool hex,
               const NumberRequest& request, QWidget* parent);
  bool OnInitDialog() override;
  QLineEdit* edit() const { return edit_; }
  // The up-down pair; the up button carries the up-down's id.
  QToolButton* up() const { return up_; }
  QToolButton* down() const { return down_; }
  int32_t value() const { return value_; }

 protected:
  void Step(int direction);
  QString Show(int32_t value) const;

  QLineEdit* edit_;
  QToolButton* up_;
  QToolButton* down_;
  bool hex_;
  int32_t value_, minimum_, maximum_;
};

class CEditDecDlg : public NumberDialog {
  Q_OBJECT

 public:
  CEditDecDlg(const NumberRequest& request, QWidget* parent = nullptr);
  void DoDataExchange(kui::DataExchange& dx) override;
};

class CEditHexDlg : public NumberDialog {
  Q_OBJECT

 public:
  CEditHexDlg(const NumberRequest& request, QWidget* parent = nullptr);
  void DoDataExchange(kui::DataExchange& dx) override;

 private:
  QString text_;
};

class CEditStringDlg : public ScriptDialog {
  Q_OBJECT

 public:
  CEditStringDlg(const StringRequest& request, QWidget* parent = nullptr);
  void DoDataExchange(kui::DataExchange& dx) override;
  QLineEdit* edit() const { return edit_; }
  const QString& text() const { return text_; }

 private:
  QLineEdit* edit_;
  QString text_;
};

// The button letter's box: 1 OK, Yes or Retry; 3 Cancel of Yes/No/Cancel;
// 2 every other button.
int32_t ShowScriptMessageBox(QWidget* owner, const MessageBoxRequest& request);

}  // namespace headdiag::ui

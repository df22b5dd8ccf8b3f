// The Advanced Mode Password prompt (dialog 101) and the User
// Identification dialog (dialog 162).
#pragma once

#include <QString>
#include <string>

#include "core/bridge/core_strings.h"
#include "kui/dialog.h"

class QLabel;
class QLineEdit;

namespace kestrova {

inline constexpr int IDD_PASSWORD_PROMPT = 101;
inline constexpr int IDC_PROMPT_TEXT = 1393;
inline constexpr int IDC_PASSWORD = 1533;
inline constexpr int IDD_USER_IDENTIFICATION = 162;
inline constexpr int IDC_USER_NAME = 1178;

class CAdvancedPasswordPromptDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CAdvancedPasswordPromptDlg(QWidget* parent = nullptr);

  // The prompt's string id; set before the modal run.
  int prompt_text_id = kStrPasswordPromptAbort;

  bool OnInitDialog() override;
  // A right entry ends the dialog with IDOK; a wrong one shows "Invalid
  // Password" and keeps it open with the entry selected.
  void OnOK() override;

 private:
  QLabel* prompt_ = nullptr;
  QLineEdit* password_ = nullptr;
};

class CUserIdentificationDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CUserIdentificationDlg(QWidget* parent = nullptr);

  std::string user_name;  // the name entered

  void DoDataExchange(kui::DataExchange& dx) override;
  // Whatever button ends it, the name is taken; the caller asks again when
  // it is empty.
  void OnCancel() override;
};

// The prompt with `text_id` over `owner`; true when the right password was
// entered (OK).
bool AskAdvancedPassword(QWidget* owner, int text_id);
// The User Identification dialog over `owner`: the name entered.
std::string AskUserName(QWidget* owner);

}  // namespace kestrova

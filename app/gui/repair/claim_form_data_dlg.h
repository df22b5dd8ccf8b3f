// Claim Form Data (dialog 232): a claim-form template asks the operator for
// one value while it is printed. The caller sets the prompt and decides
// what the text fills in.
#pragma once

#include <string>

#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_CLAIM_FORM_DATA = 232;
inline constexpr int IDC_CLAIM_PROMPT = 1423;
inline constexpr int IDC_CLAIM_TEXT = 1393;

class CClaimFormDataDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CClaimFormDataDlg(QWidget* parent = nullptr);

  // Shown above the edit; "Prompt:" until the caller sets its own.
  std::string prompt = "Prompt:";
  // The entered text after OK, lines joined by CR LF as a Windows
  // multi-line edit gives them; empty after Escape.
  std::string text;

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
};

}  // namespace kestrova

// "Testset Information" (dialog 187): the open test set's serial number,
// software version and which GSM bands it has enabled. Close is IDOK.
#pragma once

#include <QString>

#include "kui/dialog.h"

namespace kestrova {

inline constexpr int IDD_TESTSET_INFO = 187;
inline constexpr int IDC_INFO_SERIAL = 1407;
inline constexpr int IDC_INFO_SOFTWARE = 1428;
inline constexpr int IDC_INFO_GSM850 = 1656;
inline constexpr int IDC_INFO_GSM900 = 1404;
inline constexpr int IDC_INFO_GSM1800 = 1405;
inline constexpr int IDC_INFO_GSM1900 = 1406;

class CTestsetInfoDlg : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CTestsetInfoDlg(QWidget* parent = nullptr);

  void DoDataExchange(kui::DataExchange& dx) override;
  bool OnInitDialog() override;

  QString m_serial, m_software, m_gsm850, m_gsm900, m_gsm1800, m_gsm1900;
};

// The menu's window, modal over `owner`; the caller has opened the test set.
void ShowTestsetInformation(QWidget* owner);

}  // namespace kestrova

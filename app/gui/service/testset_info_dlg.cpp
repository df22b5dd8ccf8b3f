/*
 * Shows the open test set's serial number, software version and GSM band options, read from the
 * library afresh each time the dialog is initialised. OnInitDialog fills the QString members, and
 * the base OnInitDialog then moves them into the registered labels through DoDataExchange. Because
 * of this, the reads must come before the base call.
 */
#include "testset_info_dlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "cdlib.h"
#include "core/bridge/string_table.h"
#include "core/connection/testset_session.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

inline constexpr int kStrEnabled = 27122;
inline constexpr int kStrDisabled = 27123;

// Any nonzero option gives the "enabled" string and zero gives the "disabled" one. A failed read
// leaves 0, so it shows as disabled.
QString BandText(int option) {
  return QString::fromStdString(LoadStr(option != 0 ? kStrEnabled : kStrDisabled));
}

}  // namespace

CTestsetInfoDlg::CTestsetInfoDlg(QWidget* parent) : kui::Dialog(IDD_TESTSET_INFO, parent) {
  setWindowTitle(QStringLiteral("Testset Information"));
  auto* form = new QFormLayout;
  const struct {
    int id;
    const char* label;
  } kRows[] = {
      {IDC_INFO_SERIAL, "Serial Number:"}, {IDC_INFO_SOFTWARE, "Software Version:"},
      {IDC_INFO_GSM850, "GSM 850:"},       {IDC_INFO_GSM900, "GSM 900:"},
      {IDC_INFO_GSM1800, "GSM 1800:"},     {IDC_INFO_GSM1900, "GSM 1900:"},
  };
  for (const auto& row : kRows) {
    auto* value = new QLabel(this);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    RegisterControl(row.id, value);
    // The labels are stored as Latin-1 literals, and each value label is registered under the id
    // DoDataExchange uses.
    form->addRow(QString::fromLatin1(row.label), value);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(MakeButtonRow({kui::IDOK}));
  // The single IDOK button is relabelled "Close"; the check guards against no control being
  // registered under IDOK.
  if (auto* close = GetDlgItemAs<QPushButton>(kui::IDOK)) close->setText(QStringLiteral("Close"));
}

void CTestsetInfoDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_INFO_SERIAL, m_serial);
  kui::DDX_Text(dx, IDC_INFO_SOFTWARE, m_software);
  kui::DDX_Text(dx, IDC_INFO_GSM850, m_gsm850);
  kui::DDX_Text(dx, IDC_INFO_GSM900, m_gsm900);
  kui::DDX_Text(dx, IDC_INFO_GSM1800, m_gsm1800);
  kui::DDX_Text(dx, IDC_INFO_GSM1900, m_gsm1900);
}

bool CTestsetInfoDlg::OnInitDialog() {
  // The results are not checked: a failed read leaves 0 and "" behind.
  int gsm900 = 0, dcs1800 = 0, pcs1900 = 0, gsm850 = 0;
  // The buffer is one byte larger than CDLIB_VERSION_BYTES and zero-filled, so a version of that
  // full length is still followed by a terminating zero.
  char version[CDLIB_VERSION_BYTES + 1] = {};
  (void)GetEnabledOptions(&gsm900, &dcs1800, &pcs1900);
  (void)GetEnabledOptionsExt(&gsm850);
  (void)GetSoftwareVersion(version);
  m_serial = QString::fromStdString(TestSetSerialNumber());
  m_software = QString::fromLatin1(version);
  m_gsm850 = BandText(gsm850);
  m_gsm900 = BandText(gsm900);
  // The library's dcs1800 and pcs1900 values fill the GSM 1800 and GSM 1900 rows.
  m_gsm1800 = BandText(dcs1800);
  m_gsm1900 = BandText(pcs1900);
  return kui::Dialog::OnInitDialog();  // members into the controls
}

void ShowTestsetInformation(QWidget* owner) {
  CTestsetInfoDlg dialog(owner);
  // The end code is not used, since Close is the only way the dialog reports.
  dialog.DoModal();
}

}  // namespace kestrova

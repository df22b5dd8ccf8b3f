/*
 * Shows one unit's IMEI above a grid of five answer buttons. The IMEI label is registered under
 * IDC_LOG_IMEI so DDX_Text can fill it from `imei`. MakeChoiceGrid receives the address of
 * `choice_`. AskManagerLogChoice sets `imei`, runs the dialog modally, and turns a missing answer
 * into kKeepForLater.
 */
#include "manager_log_dlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/unit/choice_buttons.h"
#include "core/results/helpers.h"
#include "kui/ddx.h"

namespace kestrova {
namespace {

// Each entry gives a button id, its caption, its description, and the answer number the spool
// sender expects.
constexpr ChoiceButton kLogChoices[] = {
    {IDC_LOG_THIS, "Log", "Log data for this unit to Kestrova-Manager.", kLogThisUnit},
    {IDC_LOG_ALL, "Log All", "Log data for all remaining units to Kestrova-Manager.", kLogAllUnits},
    {IDC_SKIP_THIS, "Skip", "Skip the data for this unit (which will be lost).", kSkipThisUnit},
    {IDC_SKIP_ALL, "Skip All", "Skip data for all remaining units (which will be lost).",
     kSkipAllUnits},
    {IDC_LOG_IGNORE, "Ignore",
     "Skip data for all remaining units, but leave it intact to be logged at a future time.",
     kKeepForLater},
};

}  // namespace

CManagerLogDlg::CManagerLogDlg(QWidget* parent) : kui::Dialog(IDD_MANAGER_LOG, parent) {
  setWindowTitle(QStringLiteral("Kestrova-Manager Data Logging"));
  auto* imei_label = new QLabel(QStringLiteral("IMEI:"), this);
  auto* imei_text = new QLabel(this);
  // The IMEI can be selected with the mouse for copying, but not edited.
  imei_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  RegisterControl(IDC_LOG_IMEI, imei_text);
  QGridLayout* grid = MakeChoiceGrid(this, kLogChoices, &choice_);
  auto* top = new QHBoxLayout;
  top->addWidget(imei_label);
  top->addWidget(imei_text, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(new QLabel(QStringLiteral("Please select one of the following options:"), this));
  layout->addLayout(grid);
  setMinimumWidth(480);
}

void CManagerLogDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_LOG_IMEI, imei);
}

bool CManagerLogDlg::OnInitDialog() {
  // Texts of 60 characters or more are shown as given. Shorter ones pass through FormatImei before
  // kui::Dialog's own initialisation.
  if (imei.size() < 60) imei = FormatImei(imei, -1);
  return kui::Dialog::OnInitDialog();
}

int AskManagerLogChoice(QWidget* owner, const std::string& imei_text) {
  CManagerLogDlg dlg(owner);
  dlg.imei = imei_text;
  dlg.DoModal();
  // A `choice_` still at -1 becomes kKeepForLater (4).
  return dlg.choice() >= 0 ? dlg.choice() : kKeepForLater;
}

}  // namespace kestrova

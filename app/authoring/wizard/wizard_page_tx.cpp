// Pages 3 (Tx measurements) and 3a (Tx limits) of the script wizard, and GPRS
// page 3, which is page 3a's form.
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "authoring/wizard/script_wizard_sheet.h"
#include "authoring/wizard/wizard_tx_grid.h"
#include "authoring/wizard/wizard_shared.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

// Page 3a's edits: the power limits, then the limits and bursts.
constexpr int kIdcTopLo = 1155, kIdcTopHi = 1175, kIdcStdLo = 1152, kIdcStdHi = 1173;
constexpr int kIdcMidLo = 1158, kIdcMidHi = 1222, kIdcLowLo = 1153, kIdcLowHi = 1220;
constexpr int kIdcFreqLimit = 1046, kIdcFreqBursts = 1179, kIdcTimingLimit = 1044;
constexpr int kIdcRmsLimit = 1163, kIdcRmsBursts = 1223, kIdcPeakLimit = 1203;
// kIdcMeasMode is the combo box. Its selected index, not its text, is exchanged.
constexpr int kIdcPeakBursts = 1180, kIdcMeasMode = 1062;

}  // namespace

// --- page 3 --------------------------------------------------------------------

CScriptWizardPage3::CScriptWizardPage3()
    : CScriptWizardPageBase(kWizardTx, "New Script Wizard (Tx Measurements)") {
  auto* layout = new QVBoxLayout(this);
  // BuildTxGrid creates and registers the Enable Tx box and the grid, and calls back
  // UpdateControls when boxes are clicked.
  BuildTxGrid(*this, layout, [this] { UpdateControls(); });
  layout->addStretch();
}

void CScriptWizardPage3::DoDataExchange(kui::DataExchange& dx) {
  // The same grid helper binds Enable Tx and the rows returned by model.Rows().
  ExchangeTxGrid(dx, model.values.enable_tx, model.Rows());
}

bool CScriptWizardPage3::OnInitDialog() {
  // The base runs first, then the enables are set for the starting ticks. True is returned
  // whatever the base returns.
  CScriptWizardPageBase::OnInitDialog();
  UpdateControls();
  return true;
}

// The enables follow the boxes as they show; the ticks are read first so
// that the rule sees them, and written back only for Enable Tx, which the
// no-Tx rule may clear.
void CScriptWizardPage3::UpdateControls() {
  UpdateData(true);
  // The no-Tx answer is read from page 2's model, so it is whatever page 2 last stored.
  const WizardPage3Model::Enabling e = model.UpdateControls(Sheet()->page2.model.no_tx_tests);
  CheckDlgButton(kIdcEnableTx, model.values.enable_tx);
  EnableControl(kIdcEnableTx, e.enable_box);
  ShowTxGridEnabling(*this, e.rows);
}

bool CScriptWizardPage3::OnSetActive() {
  // Refreshes enables on every show because page 2's no-Tx answer may have changed. The base's
  // result is returned unchanged.
  const bool shown = CScriptWizardPageBase::OnSetActive();
  UpdateControls();
  return shown;
}

int CScriptWizardPage3::OnWizardNext() {
  // A failed read keeps the wizard on this page by returning -1.
  if (!UpdateData(true)) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

// --- the Tx limits form: page 3a and GPRS page 3 ----------------------------------

CScriptWizardTxLimitsForm::CScriptWizardTxLimitsForm(int dialog_id, const char* caption)
    : CScriptWizardPageBase(dialog_id, caption) {
  // Two stacked grids. The power grid has the low edit in column 1 and the high edit in column 3,
  // each followed by a dB label. The limits grid has the limit in column 1, the unit in column 2
  // and the bursts in column 3.
  auto* layout = new QVBoxLayout(this);
  auto* power = new QGridLayout;
  power->addWidget(new QLabel(QStringLiteral("MS Power"), this), 0, 0);
  power->addWidget(new QLabel(QStringLiteral("Low limit"), this), 0, 1);
  power->addWidget(new QLabel(QStringLiteral("High limit"), this), 0, 3);
  // Each tuple is a row label, the low-limit edit id and the high-limit edit id.
  const std::tuple<const char*, int, int> kPowerRows[] = {
      {"High Power Level", kIdcTopLo, kIdcTopHi},
      {"Normal Power Levels", kIdcStdLo, kIdcStdHi},
      {"Mid Power Levels\n(not GSM 850/900)", kIdcMidLo, kIdcMidHi},
      {"Low Power Levels", kIdcLowLo, kIdcLowHi}};
  int row = 1;
  for (const auto& [label, lo, hi] : kPowerRows) {
    power->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    // The low edit goes to column 1 and the high edit to column 3. Each unit label goes one column
    // to the right, into column 2 or 4.
    for (const auto& [id, column] : {std::pair{lo, 1}, std::pair{hi, 3}}) {
      auto* edit = new QLineEdit(this);
      RegisterControl(id, edit);
      power->addWidget(edit, row, column);
      power->addWidget(new QLabel(QStringLiteral("dB"), this), row, column + 1);
    }
    ++row;
  }
  layout->addLayout(power);
  auto* limits = new QGridLayout;
  limits->addWidget(new QLabel(QStringLiteral("Limit"), this), 0, 1);
  limits->addWidget(new QLabel(QStringLiteral("Bursts"), this), 0, 3);
  // A bursts id of 0 means the row has no bursts edit; MS Timing is the only such row.
  const std::tuple<const char*, int, const char*, int> kLimitRows[] = {
      {"MS Freq Error", kIdcFreqLimit, "ppm", kIdcFreqBursts},
      {"MS Timing", kIdcTimingLimit, "bits", 0},
      {"RMS Phase Error", kIdcRmsLimit, "deg", kIdcRmsBursts},
      {"Peak Phase Error", kIdcPeakLimit, "deg", kIdcPeakBursts}};
  row = 1;
  for (const auto& [label, limit, unit, bursts] : kLimitRows) {
    limits->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    auto* edit = new QLineEdit(this);
    RegisterControl(limit, edit);
    limits->addWidget(edit, row, 1);
    limits->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
    if (bursts != 0) {
      auto* count = new QLineEdit(this);
      RegisterControl(bursts, count);
      limits->addWidget(count, row, 3);
    }
    ++row;
  }
  // After the loop row is 5, so the mode combo goes directly below the last limit row and spans
  // columns 1 to 3.
  limits->addWidget(new QLabel(QStringLiteral("Frequency/Phase Error Test Mode"), this), row, 0);
  auto* mode = new QComboBox(this);
  // Item order fixes the index stored in meas_mode: 0 is Worst Case and 1 is Average.
  mode->addItems({QStringLiteral("Worst Case"), QStringLiteral("Average")});
  RegisterControl(kIdcMeasMode, mode);
  limits->addWidget(mode, row, 1, 1, 3);
  layout->addLayout(limits);
  layout->addStretch();
}

void CScriptWizardTxLimitsForm::DoDataExchange(kui::DataExchange& dx) {
  WizardTxLimits& v = model.values;
  kui::DDX_Text(dx, kIdcTopLo, v.top_power_lo);
  kui::DDX_Text(dx, kIdcTopHi, v.top_power_hi);
  kui::DDX_Text(dx, kIdcStdLo, v.std_power_lo);
  kui::DDX_Text(dx, kIdcStdHi, v.std_power_hi);
  kui::DDX_Text(dx, kIdcMidLo, v.mid_power_lo);
  kui::DDX_Text(dx, kIdcMidHi, v.mid_power_hi);
  kui::DDX_Text(dx, kIdcLowLo, v.low_power_lo);
  kui::DDX_Text(dx, kIdcLowHi, v.low_power_hi);
  kui::DDX_Text(dx, kIdcFreqLimit, v.freq_limit);
  kui::DDX_Text(dx, kIdcFreqBursts, v.freq_bursts);
  kui::DDX_Text(dx, kIdcTimingLimit, v.timing_limit);
  kui::DDX_Text(dx, kIdcRmsLimit, v.rms_limit);
  kui::DDX_Text(dx, kIdcRmsBursts, v.rms_bursts);
  kui::DDX_Text(dx, kIdcPeakLimit, v.peak_limit);
  kui::DDX_Text(dx, kIdcPeakBursts, v.peak_bursts);
  kui::DDX_CBIndex(dx, kIdcMeasMode, v.meas_mode);
}

bool CScriptWizardTxLimitsForm::OnInitDialog() {
  // Shared by page 3a and GPRS page 3. Both fill the model from the same defaults source before
  // the base's OnInitDialog.
  model.TakeDefaults(TheWizardDefaults().source);
  return CScriptWizardPageBase::OnInitDialog();
}

// Each limit edit shares its flag with its bursts edit, timing has its own flag, and all eight
// power edits follow one flag.
void CScriptWizardTxLimitsForm::ShowEnabling(const WizardTxLimitsEnabling& e) {
  for (int id : {kIdcFreqLimit, kIdcFreqBursts}) EnableControl(id, e.freq);
  for (int id : {kIdcRmsLimit, kIdcRmsBursts}) EnableControl(id, e.rms);
  for (int id : {kIdcPeakLimit, kIdcPeakBursts}) EnableControl(id, e.peak);
  EnableControl(kIdcTimingLimit, e.timing);
  EnableControl(kIdcMeasMode, e.mode);
  for (int id : {kIdcTopLo, kIdcTopHi, kIdcStdLo, kIdcStdHi, kIdcMidLo, kIdcMidHi, kIdcLowLo,
                 kIdcLowHi}) {
    EnableControl(id, e.power);
  }
}

int CScriptWizardTxLimitsForm::OnWizardNext() {
  // Stays put on a failed read or on any nonzero result from Check.
  if (!UpdateData(true) || model.Check() != 0) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

// --- page 3a and GPRS page 3 --------------------------------------------------------

CScriptWizardPage3a::CScriptWizardPage3a()
    : CScriptWizardTxLimitsForm(kWizardTxLimits, "New Script Wizard (Tx Limits/Settings)") {}

bool CScriptWizardPage3a::OnSetActive() {
  // Page 3's stored model values are used, not its boxes, so the enables reflect what page 3 last
  // read.
  const WizardAnswers::TxMeasurements& tx = Sheet()->page3.model.values;
  // Arguments follow TxLimitsEnabling's order: enable, then the power, frequency error, RMS phase,
  // peak phase and timing row ticks.
  ShowEnabling(TxLimitsEnabling(tx.enable_tx, tx.power_level_sel.row, tx.freq_error_sel.row,
                                tx.rms_phase_sel.row, tx.peak_phase_sel.row, tx.timing_sel.row));
  return CScriptWizardPageBase::OnSetActive();
}

// Enable Tx as GPRS page 2 holds it, its rows as its boxes show them.
CScriptWizardGprsPage3::CScriptWizardGprsPage3()
    : CScriptWizardTxLimitsForm(kWizardGprsTxLimits,
                                "New Script Wizard (GPRS Tx Limits/Settings)") {}

bool CScriptWizardGprsPage3::OnSetActive() {
  const CScriptWizardGprsPage2& tx = Sheet()->gprs2;
  // Reads the row's tick straight from GPRS page 2's box, by the id kTxGrid gives for that row.
  auto ticked = [&tx](size_t row) { return tx.IsDlgButtonChecked(kTxGrid[row].row_id); };
  // The indices 0, 4, 2, 3 and 5 fill the same slots that page 3a fills with the power, frequency,
  // RMS, peak and timing rows. Reordering kTxGrid would feed the wrong ticks here.
  ShowEnabling(TxLimitsEnabling(tx.model.values.enable_tx, ticked(0), ticked(4), ticked(2),
                                ticked(3), ticked(5)));
  return CScriptWizardPageBase::OnSetActive();
}

}  // namespace kestrova

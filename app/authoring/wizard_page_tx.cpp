// Pages 3 (Tx measurements) and 3a (Tx limits) of the script wizard.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "authoring/script_wizard_sheet.h"
#include "authoring/wizard_shared.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

// Id of the Enable Tx box, used by the constructor, the value exchange and UpdateControls alike.
constexpr int kIdcEnableTx = 1251;

// One grid row: its box and label, then levels First, Mid, Last, All, then
// channels First, Mid, Last, All.
struct GridRow {
  int row_id;
  const char* label;
  std::array<int, 4> levels;
  std::array<int, 4> channels;
};
// The rows must stay in the order of WizardPage3Model::Rows(), because DoDataExchange and
// UpdateControls pair kGrid[i] with rows[i] and e.rows[i] by index alone; reordering one side ties
// the boxes to the wrong selection.
constexpr GridRow kGrid[] = {
    {1079, "Power Level", {1258, 1318, 1319, 1320}, {1341, 1342, 1343, 1344}},
    {1254, "Power Profile", {1321, 1322, 1323, 1324}, {1345, 1346, 1347, 1348}},
    {1256, "Rms Phase Error", {1325, 1326, 1327, 1328}, {1349, 1350, 1351, 1352}},
    {1255, "Peak Phase Error", {1329, 1330, 1331, 1332}, {1353, 1354, 1355, 1356}},
    {1253, "Freq. Error", {1333, 1334, 1335, 1336}, {1357, 1358, 1359, 1360}},
    {1257, "Timing", {1337, 1338, 1339, 1340}, {1361, 1362, 1363, 1364}},
};

// Page 3a's edits: the power limits, then the limits and bursts.
constexpr int kIdcTopLo = 1155, kIdcTopHi = 1175, kIdcStdLo = 1152, kIdcStdHi = 1173;
// The eight power ids are listed again in OnSetActive's power loop and in DoDataExchange; an added
// edit must be added in both places.
constexpr int kIdcMidLo = 1158, kIdcMidHi = 1222, kIdcLowLo = 1153, kIdcLowHi = 1220;
constexpr int kIdcFreqLimit = 1046, kIdcFreqBursts = 1179, kIdcTimingLimit = 1044;
constexpr int kIdcRmsLimit = 1163, kIdcRmsBursts = 1223, kIdcPeakLimit = 1203;
constexpr int kIdcPeakBursts = 1180, kIdcMeasMode = 1062;

}  // namespace

// --- page 3 --------------------------------------------------------------------

CScriptWizardPage3::CScriptWizardPage3()
    : CScriptWizardPageBase(kWizardTx, "New Script Wizard (Tx Measurements)") {
  // Every widget is created with the page as its parent.
  auto* layout = new QVBoxLayout(this);
  auto* enable = new QCheckBox(QStringLiteral("Enable Tx Measurements"), this);
  // RegisterControl ties the id to the widget, so the id-based calls (DDX_Check, CheckDlgButton,
  // EnableControl) can reach it.
  RegisterControl(kIdcEnableTx, enable);
  layout->addWidget(enable);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Power Levels"), this), 0, 1, 1, 4);
  grid->addWidget(new QLabel(QStringLiteral("Channels"), this), 0, 5, 1, 4);
  const char* kHeads[] = {"First", "Mid", "Last", "All"};
  // Grid column 0 holds the row boxes; columns 1–4 are the level boxes and 5–8 the channel boxes,
  // with c % 4 choosing First, Mid, Last or All.
  for (int c = 0; c < 8; ++c) {
    grid->addWidget(new QLabel(QString::fromUtf8(kHeads[c % 4]), this), 1, c + 1);
  }
  // One lambda serves every connection; any click that can change an enable reruns the whole rule.
  auto update = [this] { UpdateControls(); };
  int row = 2;
  for (const GridRow& r : kGrid) {
    auto* box = new QCheckBox(QString::fromUtf8(r.label), this);
    RegisterControl(r.row_id, box);
    // A row box gates the rest of its row, so clicking it must refresh the enables.
    connect(box, &QCheckBox::clicked, this, update);
    grid->addWidget(box, row, 0);
    for (int c = 0; c < 8; ++c) {
      // For example, c = 5 gives r.channels[1], the channel Mid box, placed in grid column 6.
      const int id = c < 4 ? r.levels[c] : r.channels[c - 4];
      auto* cell = new QCheckBox(this);
      RegisterControl(id, cell);
      // Only the All cells are connected, because a First/Mid/Last tick changes no enable, while
      // an All box decides its group's First/Mid/Last enables.
      if (c % 4 == kColAll) connect(cell, &QCheckBox::clicked, this, update);
      grid->addWidget(cell, row, c + 1);
    }
    ++row;
  }
  layout->addLayout(grid);
  layout->addStretch();
  connect(enable, &QCheckBox::clicked, this, update);
}

// Unlike UpdateControls, this exchange covers all four columns of each group, the All box
// included.
void CScriptWizardPage3::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Check(dx, kIdcEnableTx, model.values.enable_tx);
  const std::array<WizardMeasureSelection*, 6> rows = model.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    kui::DDX_Check(dx, kGrid[i].row_id, rows[i]->row);
    for (int c = 0; c < 4; ++c) {
      kui::DDX_Check(dx, kGrid[i].levels[static_cast<size_t>(c)], rows[i]->levels[static_cast<size_t>(c)]);
      kui::DDX_Check(dx, kGrid[i].channels[static_cast<size_t>(c)],
                     rows[i]->channels[static_cast<size_t>(c)]);
    }
  }
}

// UpdateControls runs after the base setup, so the boxes are greyed correctly before the page is
// first seen.
bool CScriptWizardPage3::OnInitDialog() {
  CScriptWizardPageBase::OnInitDialog();
  UpdateControls();
  return true;
}

// The enables follow the boxes as they show; the ticks are read first so
// that the rule sees them, and written back only for Enable Tx, which the
// no-Tx rule may clear.
void CScriptWizardPage3::UpdateControls() {
  // Reads every tick into the model first, so the rule works on what is shown; the result of
  // UpdateData is not checked here.
  UpdateData(true);
  // no_tx_tests is read from page 2's model on every call, and the model may clear enable_tx.
  const WizardPage3Model::Enabling e = model.UpdateControls(Sheet()->page2.model.no_tx_tests);
  // Only Enable Tx is written back, since it is the only tick the rule can change.
  CheckDlgButton(kIdcEnableTx, model.values.enable_tx);
  EnableControl(kIdcEnableTx, e.enable_box);
  for (size_t i = 0; i < e.rows.size(); ++i) {
    const GridRow& r = kGrid[i];
    EnableControl(r.row_id, e.rows[i].row);
    // First, Mid and Last share one flag per group, so the loop stops before the All column, which
    // is set on its own just below.
    for (int c = 0; c < 3; ++c) {
      EnableControl(r.levels[static_cast<size_t>(c)], e.rows[i].levels_fml);
      EnableControl(r.channels[static_cast<size_t>(c)], e.rows[i].channels_fml);
    }
    EnableControl(r.levels[kColAll], e.rows[i].levels_all);
    EnableControl(r.channels[kColAll], e.rows[i].channels_all);
  }
}

// Page 2's no_tx_tests may differ from the last showing, so the enables are worked out again each
// time the page is entered.
bool CScriptWizardPage3::OnSetActive() {
  const bool shown = CScriptWizardPageBase::OnSetActive();
  UpdateControls();
  return shown;
}

// -1 keeps the page when the exchange fails; page 3 has no checks of its own.
int CScriptWizardPage3::OnWizardNext() {
  if (!UpdateData(true)) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

// --- page 3a -------------------------------------------------------------------

CScriptWizardPage3a::CScriptWizardPage3a()
    : CScriptWizardPageBase(kWizardTxLimits, "New Script Wizard (Tx Limits/Settings)") {
  auto* layout = new QVBoxLayout(this);
  auto* power = new QGridLayout;
  power->addWidget(new QLabel(QStringLiteral("MS Power"), this), 0, 0);
  power->addWidget(new QLabel(QStringLiteral("Low limit"), this), 0, 1);
  power->addWidget(new QLabel(QStringLiteral("High limit"), this), 0, 3);
  // Each entry is a label, the low-limit id and the high-limit id.
  const std::tuple<const char*, int, int> kPowerRows[] = {
      {"High Power Level", kIdcTopLo, kIdcTopHi},
      {"Normal Power Levels", kIdcStdLo, kIdcStdHi},
      {"Mid Power Levels\n(not GSM 850/900)", kIdcMidLo, kIdcMidHi},
      {"Low Power Levels", kIdcLowLo, kIdcLowHi}};
  int row = 1;
  for (const auto& [label, lo, hi] : kPowerRows) {
    power->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    // The low edit goes in column 1 and the high edit in column 3, each followed by its "dB" label
    // in column 2 or 4.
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
  // A burst id of 0 means the row has no burst edit (MS Timing), which the check below skips.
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
  // After the four limit rows, row is 5, so the mode combo takes the last row and spans columns
  // 1–3.
  limits->addWidget(new QLabel(QStringLiteral("Frequency/Phase Error Test Mode"), this), row, 0);
  auto* mode = new QComboBox(this);
  mode->addItems({QStringLiteral("Worst Case"), QStringLiteral("Average")});
  RegisterControl(kIdcMeasMode, mode);
  limits->addWidget(mode, row, 1, 1, 3);
  layout->addLayout(limits);
  layout->addStretch();
}

// Every field is exchanged whether or not its edit is enabled, so Check also sees the values of
// greyed edits.
void CScriptWizardPage3a::DoDataExchange(kui::DataExchange& dx) {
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
  // meas_mode holds the combo's index: 0 is Worst Case and 1 is Average.
  kui::DDX_CBIndex(dx, kIdcMeasMode, v.meas_mode);
}

bool CScriptWizardPage3a::OnInitDialog() {
  // The defaults are loaded before the base setup, so the model already holds them when the page
  // is set up; OnSetActive does not call TakeDefaults, so returning to the page keeps the user's
  // edits.
  model.TakeDefaults(g_wizardDefaultsSource);
  return CScriptWizardPageBase::OnInitDialog();
}

bool CScriptWizardPage3a::OnSetActive() {
  // These are page 3's values as its last exchange left them, read on every entry.
  const WizardAnswers::TxMeasurements& tx = Sheet()->page3.model.values;
  const WizardTxLimitsEnabling e =
      TxLimitsEnabling(tx.enable_tx, tx.power_level_sel.row, tx.freq_error_sel.row,
                       tx.rms_phase_sel.row, tx.peak_phase_sel.row, tx.timing_sel.row);
  // A limit edit and its burst edit share one enable flag.
  for (int id : {kIdcFreqLimit, kIdcFreqBursts}) EnableControl(id, e.freq);
  for (int id : {kIdcRmsLimit, kIdcRmsBursts}) EnableControl(id, e.rms);
  for (int id : {kIdcPeakLimit, kIdcPeakBursts}) EnableControl(id, e.peak);
  EnableControl(kIdcTimingLimit, e.timing);
  EnableControl(kIdcMeasMode, e.mode);
  for (int id : {kIdcTopLo, kIdcTopHi, kIdcStdLo, kIdcStdHi, kIdcMidLo, kIdcMidHi, kIdcLowLo,
                 kIdcLowHi}) {
    EnableControl(id, e.power);
  }
  // The enables are set before the base activation, so the page never shows with stale ones.
  return CScriptWizardPageBase::OnSetActive();
}

int CScriptWizardPage3a::OnWizardNext() {
  // Check runs only after a successful exchange; a nonzero result keeps the page with -1.
  if (!UpdateData(true) || model.Check() != 0) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

}  // namespace kestrova

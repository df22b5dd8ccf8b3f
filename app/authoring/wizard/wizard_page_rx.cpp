// Pages 4 (Rx measurements) and 4a (Rx limits) of the script wizard.
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <vector>

#include "authoring/wizard/script_wizard_sheet.h"
#include "authoring/wizard/wizard_controls.h"
#include "authoring/wizard/wizard_shared.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

// Id of the page-level Enable Rx box. UpdateControls writes its tick back after the model has
// applied the no-Rx rule, because that rule can clear it.
constexpr int kIdcEnableRx = 1289;

// One row of the page 4 grid: the id of its row box, the text shown beside that box, and the ids
// of its four channel boxes in column order.
struct RxGridRow {
  int row_id;
  const char* label;
  std::array<int, 4> channels;  // First, Mid, Last, All
};
// The order must match WizardPage4Model::Rows(), because DoDataExchange and UpdateControls pair
// kRxGrid[i] with entry i of Rows() and of the Enabling rows. A mismatch would swap answers
// between tests.
constexpr RxGridRow kRxGrid[] = {
    {1259, "BER1", {1265, 1266, 1267, 1268}},   {1260, "BER2", {1269, 1270, 1271, 1272}},
    {1261, "RBER1b", {1273, 1274, 1275, 1276}}, {1262, "RBER2", {1277, 1278, 1279, 1280}},
    {1263, "FER", {1281, 1282, 1283, 1284}},    {1264, "RxLEV", {1285, 1286, 1287, 1288}},
    {1059, "RxQUAL", {1365, 1307, 1308, 1309}},
};

// Page 4a's controls.
constexpr int kIdcBer1Limit = 1206, kIdcBer2Limit = 1209, kIdcRber1bLimit = 1212;
constexpr int kIdcRber2Limit = 1171, kIdcFerLimit = 1216;
constexpr int kIdcBer1Samples = 1181, kIdcBer2Samples = 1182, kIdcRber1bSamples = 1183;
constexpr int kIdcRber2Samples = 1184, kIdcFerSamples = 1185;
// The four RF generator level edits, two per band group. Page 4a's OnSetActive enables them as two
// pairs, one per band.
constexpr int kIdcLevelLo13 = 1498, kIdcLevelLo45 = 1499, kIdcLevelHi12 = 1500, kIdcLevelHi3 = 1501;
constexpr int kIdcRxLevLo = 1157, kIdcRxLevHi = 1104;
// The First, Last and Increment edits of the RxLEV sweep. They share one enable flag with the two
// RxLEV limit edits.
constexpr int kIdcRxLevFirst = 1444, kIdcRxLevLast = 1445, kIdcRxLevIncrement = 1446;
constexpr int kIdcRxQualLimit = 1102;

using wizard_controls::Label;

}  // namespace

// --- page 4 --------------------------------------------------------------------

CScriptWizardPage4::CScriptWizardPage4()
    : CScriptWizardPageBase(kWizardRx, "New Script Wizard (Rx Measurements)") {
  // The Enable box sits above a grid. Row 0 holds a spanning "Channels" heading, row 1 the column
  // headings, and rows 2 onward one row per kRxGrid entry.
  auto* layout = new QVBoxLayout(this);
  auto* enable = new QCheckBox(QStringLiteral("Enable Rx Measurements"), this);
  RegisterControl(kIdcEnableRx, enable);
  layout->addWidget(enable);
  auto* grid = new QGridLayout;
  // Spans columns 1 to 4 so the heading sits over all four channel columns; column 0 holds the row
  // boxes.
  grid->addWidget(Label("Channels", this), 0, 1, 1, 4);
  const char* kHeads[] = {"First", "Mid", "Last", "All"};
  for (int c = 0; c < 4; ++c) grid->addWidget(Label(kHeads[c], this), 1, c + 1);
  // The row boxes, the All boxes and the Enable box rerun UpdateControls on click, since those are
  // the ticks the model's enabling rule reads. The First, Mid and Last boxes are not connected.
  auto update = [this] { UpdateControls(); };
  int row = 2;
  for (const RxGridRow& r : kRxGrid) {
    auto* box = new QCheckBox(QString::fromUtf8(r.label), this);
    RegisterControl(r.row_id, box);
    connect(box, &QCheckBox::clicked, this, update);
    grid->addWidget(box, row, 0);
    for (int c = 0; c < 4; ++c) {
      auto* cell = new QCheckBox(this);
      // c follows kHeads, so the channel ids are registered in First, Mid, Last, All order. The
      // cast is needed because std::array takes a size_t index.
      RegisterControl(r.channels[static_cast<size_t>(c)], cell);
      if (c == kColAll) connect(cell, &QCheckBox::clicked, this, update);
      grid->addWidget(cell, row, c + 1);
    }
    // BER1 lands on grid row 2 and RxQUAL on row 8.
    ++row;
  }
  layout->addLayout(grid);
  layout->addStretch();
  connect(enable, &QCheckBox::clicked, this, update);
}

void CScriptWizardPage4::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Check(dx, kIdcEnableRx, model.values.enable_rx);
  // Rows() returns pointers in kRxGrid order, so index i binds each row's controls to that row's
  // selection.
  const std::array<WizardRxSelection*, 7> rows = model.Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    kui::DDX_Check(dx, kRxGrid[i].row_id, rows[i]->row);
    for (size_t c = 0; c < 4; ++c) {
      // c indexes both the id array and the selection's channel flags, so the two must keep the
      // same column order.
      kui::DDX_Check(dx, kRxGrid[i].channels[c], rows[i]->channels[c]);
    }
  }
}

bool CScriptWizardPage4::OnInitDialog() {
  // The base runs first, then UpdateControls sets the enables for the starting ticks. The base's
  // result is ignored and true is returned.
  CScriptWizardPageBase::OnInitDialog();
  UpdateControls();
  return true;
}

// Reads the ticks into the model and lets the model apply the no-Rx rule and compute the enables.
// Then writes back only Enable Rx and enables the boxes.
void CScriptWizardPage4::UpdateControls() {
  UpdateData(true);
  // The no-Rx answer comes from page 2's model, not its boxes, so it reflects what page 2 last
  // stored.
  const WizardPage4Model::Enabling e = model.UpdateControls(Sheet()->page2.model.no_rx_tests);
  // The model may have cleared enable_rx, so the box is set to match. The other boxes keep
  // whatever the user ticked.
  CheckDlgButton(kIdcEnableRx, model.values.enable_rx);
  EnableControl(kIdcEnableRx, e.enable_box);
  for (size_t i = 0; i < e.rows.size(); ++i) {
    const RxGridRow& r = kRxGrid[i];
    EnableControl(r.row_id, e.rows[i].row);
    // c < 3 covers the First, Mid and Last columns, which share one flag; the All column gets its
    // own flag below.
    for (size_t c = 0; c < 3; ++c) EnableControl(r.channels[c], e.rows[i].channels_fml);
    EnableControl(r.channels[kColAll], e.rows[i].channels_all);
  }
}

bool CScriptWizardPage4::OnSetActive() {
  // Enables are refreshed on each show because page 2's no-Rx answer may have changed while this
  // page was hidden. The base's result is returned unchanged.
  const bool shown = CScriptWizardPageBase::OnSetActive();
  UpdateControls();
  return shown;
}

int CScriptWizardPage4::OnWizardNext() {
  // If reading the boxes fails, returns -1 instead of moving on through the base's OnWizardNext.
  if (!UpdateData(true)) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

// --- page 4a -------------------------------------------------------------------

CScriptWizardPage4a::CScriptWizardPage4a()
    : CScriptWizardPageBase(kWizardRxLimits, "New Script Wizard (Rx Limits/Settings)") {
  // One grid holds the whole page. Rows 0 to 2 hold the five error-rate columns (heading, limit,
  // samples); rows 3 to 6 the generator levels; rows 7 to 10 the RxLEV limits and sweep; row 11
  // the RxQUAL limit.
  auto* grid = new QGridLayout(this);
  // Creates a line edit, registers it under id so DDX and EnableControl can reach it, and returns
  // it for placing in the grid.
  auto edit = [this](int id) {
    auto* field = new QLineEdit(this);
    RegisterControl(id, field);
    return field;
  };
  // Each tuple is a heading, a limit edit id and a samples edit id. Columns start at 1 because
  // column 0 holds the row labels added just below.
  const std::tuple<const char*, int, int> kColumns[] = {
      {"Rx BER1", kIdcBer1Limit, kIdcBer1Samples},
      {"Rx BER2", kIdcBer2Limit, kIdcBer2Samples},
      {"Rx RBER1b", kIdcRber1bLimit, kIdcRber1bSamples},
      {"Rx RBER2", kIdcRber2Limit, kIdcRber2Samples},
      {"Rx FER", kIdcFerLimit, kIdcFerSamples}};
  grid->addWidget(Label("Limit (%)", this), 1, 0);
  grid->addWidget(Label("Samples", this), 2, 0);
  int column = 1;
  for (const auto& [head, limit, samples] : kColumns) {
    grid->addWidget(Label(head, this), 0, column);
    grid->addWidget(edit(limit), 1, column);
    grid->addWidget(edit(samples), 2, column);
    ++column;
  }
  grid->addWidget(Label("RF Gen Level for Rx tests:", this), 3, 0);
  // The dBm unit sits in column 5, to the right of the four level columns 1 to 4.
  grid->addWidget(Label("dBm", this), 3, 5);
  // Each band heading spans two columns (1–2 and 3–4) above the two class edits that the loop
  // below places in kLevels order.
  grid->addWidget(Label("GSM 850/900", this), 4, 1, 1, 2);
  grid->addWidget(Label("GSM 1800/1900", this), 4, 3, 1, 2);
  const std::pair<const char*, int> kLevels[] = {{"Class 1-3", kIdcLevelLo13},
                                                 {"Class 4-5", kIdcLevelLo45},
                                                 {"Class 1-2", kIdcLevelHi12},
                                                 {"Class 3", kIdcLevelHi3}};
  // Restarting at column 1 puts the two low-band edits under the 850/900 heading and the two
  // high-band edits under the 1800/1900 heading.
  column = 1;
  for (const auto& [label, id] : kLevels) {
    grid->addWidget(Label(label, this), 5, column);
    grid->addWidget(edit(id), 6, column);
    ++column;
  }
  // The RxLEV limits take columns 0 to 2 and the sweep levels take columns 3 to 5, so both blocks
  // share rows 8 and 9.
  grid->addWidget(Label("RxLEV Limits (dB)", this), 7, 0);
  grid->addWidget(Label("RF Gen < -70dBm", this), 8, 0);
  grid->addWidget(edit(kIdcRxLevLo), 8, 1);
  grid->addWidget(Label("db", this), 8, 2);
  grid->addWidget(Label("RF Gen >= -70dBm", this), 9, 0);
  grid->addWidget(edit(kIdcRxLevHi), 9, 1);
  grid->addWidget(Label("db", this), 9, 2);
  grid->addWidget(Label("RF Gen Levels for Rx Lev tests:", this), 7, 3, 1, 3);
  grid->addWidget(Label("First", this), 8, 3);
  grid->addWidget(edit(kIdcRxLevFirst), 8, 4);
  grid->addWidget(Label("dBm", this), 8, 5);
  grid->addWidget(Label("Last", this), 9, 3);
  grid->addWidget(edit(kIdcRxLevLast), 9, 4);
  grid->addWidget(Label("dBm", this), 9, 5);
  grid->addWidget(Label("Increment (-)", this), 10, 3);
  grid->addWidget(edit(kIdcRxLevIncrement), 10, 4);
  grid->addWidget(Label("dB", this), 10, 5);
  grid->addWidget(Label("RxQUAL Limit", this), 11, 0);
  grid->addWidget(edit(kIdcRxQualLimit), 11, 1);
}

void CScriptWizardPage4a::DoDataExchange(kui::DataExchange& dx) {
  // Every edit is bound as text to the model field of the same meaning, including the levels and
  // sweep values that TakeDefaults sets as strings.
  WizardAnswers::RxLimits& v = model.values;
  kui::DDX_Text(dx, kIdcBer1Limit, v.ber1_limit);
  kui::DDX_Text(dx, kIdcBer2Limit, v.ber2_limit);
  kui::DDX_Text(dx, kIdcRber1bLimit, v.rber1b_limit);
  kui::DDX_Text(dx, kIdcRber2Limit, v.rber2_limit);
  kui::DDX_Text(dx, kIdcFerLimit, v.fer_limit);
  kui::DDX_Text(dx, kIdcBer1Samples, v.ber1_samples);
  kui::DDX_Text(dx, kIdcBer2Samples, v.ber2_samples);
  kui::DDX_Text(dx, kIdcRber1bSamples, v.rber1b_samples);
  kui::DDX_Text(dx, kIdcRber2Samples, v.rber2_samples);
  kui::DDX_Text(dx, kIdcFerSamples, v.fer_samples);
  kui::DDX_Text(dx, kIdcLevelLo13, v.rx_gen_levels.low_band_class13);
  kui::DDX_Text(dx, kIdcLevelLo45, v.rx_gen_levels.low_band_class45);
  kui::DDX_Text(dx, kIdcLevelHi12, v.rx_gen_levels.high_band_class12);
  kui::DDX_Text(dx, kIdcLevelHi3, v.rx_gen_levels.high_band_class3);
  kui::DDX_Text(dx, kIdcRxLevLo, v.rxlev_limit_lo);
  kui::DDX_Text(dx, kIdcRxLevHi, v.rxlev_limit_hi);
  kui::DDX_Text(dx, kIdcRxLevFirst, v.rxlev_first);
  kui::DDX_Text(dx, kIdcRxLevLast, v.rxlev_last);
  kui::DDX_Text(dx, kIdcRxLevIncrement, v.rxlev_increment);
  kui::DDX_Text(dx, kIdcRxQualLimit, v.rxqual_limit);
}

bool CScriptWizardPage4a::OnInitDialog() {
  // The model is filled from the configured defaults source before the base's OnInitDialog runs.
  model.TakeDefaults(TheWizardDefaults().source);
  return CScriptWizardPageBase::OnInitDialog();
}

bool CScriptWizardPage4a::OnSetActive() {
  // Enables come from page 4's model values, which page 4 fills with UpdateData in UpdateControls
  // and on Next, not from its live boxes.
  const WizardRxLimitsEnabling e =
      RxLimitsEnabling(Sheet()->page4.model.values, TheWizardDefaults().system_type);
  // Vectors, not initializer lists: a list inside a pair would not keep its
  // elements alive past the array's initialisation.
  const std::pair<bool, std::vector<int>> kRules[] = {
      {e.ber1, {kIdcBer1Limit, kIdcBer1Samples}},
      {e.ber2, {kIdcBer2Limit, kIdcBer2Samples}},
      {e.rber1b, {kIdcRber1bLimit, kIdcRber1bSamples}},
      {e.rber2, {kIdcRber2Limit, kIdcRber2Samples}},
      {e.fer, {kIdcFerLimit, kIdcFerSamples}},
      {e.rxlev, {kIdcRxLevLo, kIdcRxLevHi, kIdcRxLevFirst, kIdcRxLevLast, kIdcRxLevIncrement}},
      {e.rxqual, {kIdcRxQualLimit}},
      {e.low_band_levels, {kIdcLevelLo13, kIdcLevelLo45}},
      {e.high_band_levels, {kIdcLevelHi12, kIdcLevelHi3}}};
  // Each of the twenty edits appears in exactly one rule, so every control gets a flag and no rule
  // overrides another.
  for (const auto& [on, ids] : kRules) {
    for (int id : ids) EnableControl(id, on);
  }
  return CScriptWizardPageBase::OnSetActive();
}

int CScriptWizardPage4a::OnWizardNext() {
  // Stays on the page when text exchange fails or when Check returns a nonzero position of a
  // failing value.
  if (!UpdateData(true) || model.Check() != 0) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

}  // namespace kestrova

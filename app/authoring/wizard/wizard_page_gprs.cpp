// GPRS pages 1, 2, 4, 5 and 6 of the script wizard (GPRS page 3 is the Tx
// limits form, wizard_page_tx.cpp).
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <array>
#include <tuple>
#include <vector>

#include "authoring/wizard/script_wizard_sheet.h"
#include "authoring/wizard/wizard_controls.h"
#include "authoring/wizard/wizard_shared.h"
#include "authoring/wizard/wizard_tx_grid.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

// GPRS page 1.
constexpr int kIdcAttachTimeout = 1660, kIdcTestMode = 1661, kIdcCodingScheme = 1734;
// Control ids of GPRS page 1. Each is passed to RegisterControl when its control is built and
// again to the DDX calls that move its value, so the same number has to be used in both places.
constexpr int kIdcRaCode = 1666, kIdcRaColour = 1672;

// GPRS page 4: Enable Rx, the rows, their groups (First, Mid, Last, All)
// and the "only if Auto-mode" boxes.
constexpr int kIdcGprsEnableRx = 1673;
constexpr int kIdcRxLevRow = 1674, kIdcBerRow = 1675, kIdcBlerRow = 1676, kIdcRxQualRow = 1677;
// Each array lists one group's boxes in column order First, Mid, Last, All. UpdateControls enables
// entries 0 to 2 together and the entry at kColAll on its own, and ExchangeChecks pairs entry c
// with flag c of a WizardChecks.
constexpr std::array<int, 4> kRxLevChecks = {1285, 1286, 1287, 1288};
constexpr std::array<int, 4> kBerCs1Checks = {1678, 1679, 1680, 1681};
constexpr std::array<int, 4> kBerCs4Checks = {1740, 1742, 1744, 1746};
constexpr std::array<int, 4> kBlerCs1Checks = {1682, 1683, 1684, 1685};
constexpr std::array<int, 4> kBlerCs4Checks = {1748, 1750, 1752, 1754};
constexpr std::array<int, 4> kRxQualChecks = {1686, 1687, 1688, 1689};
// The two "only if Auto-mode" boxes are shown or hidden as a pair by UpdateControls and have no
// click handler of their own.
constexpr int kIdcBerOnlyModeB = 1730, kIdcBlerOnlyModeA = 1731;

// GPRS page 5.
constexpr int kIdcGprsRxLevLo = 1157, kIdcGprsRxLevHi = 1104;
constexpr int kIdcGprsRxLevFirst = 1444, kIdcGprsRxLevLast = 1445, kIdcGprsRxLevIncrement = 1446;
constexpr int kIdcGprsRxQualLimit = 1102;

// GPRS page 6, in the order of WizardGprsRxSchemesModel::Proposals.
constexpr std::array<int, 16> kSchemeIds = {1690, 1691, 1692, 1693, 1694, 1695, 1696, 1697,
                                            1698, 1699, 1700, 1701, 1702, 1703, 1704, 1705};

using wizard_controls::Label;

// Makes a line edit parented to the page, so the page owns it. It is registered under id so that
// DDX, EnableControl and GetDlgItem can find it by number.
QLineEdit* Edit(kui::PropertyPage& page, int id) {
  auto* edit = new QLineEdit(&page);
  page.RegisterControl(id, edit);
  return edit;
}

// Works like Edit, but for a drop-down. The items go in before registration, so the index that
// DDX_CBIndex reads or writes counts from the first of these items.
QComboBox* Combo(kui::PropertyPage& page, int id, const QStringList& items) {
  auto* combo = new QComboBox(&page);
  combo->addItems(items);
  page.RegisterControl(id, combo);
  return combo;
}

// Exchanges four boxes with four flags by position. ids[c] is tied to checks[c], so reordering an
// id array changes which flag each box sets.
void ExchangeChecks(kui::DataExchange& dx, const std::array<int, 4>& ids, WizardChecks& checks) {
  for (size_t c = 0; c < 4; ++c) kui::DDX_Check(dx, ids[c], checks[c]);
}

}  // namespace

// --- GPRS page 1 -------------------------------------------------------------------

CScriptWizardGprsPage1::CScriptWizardGprsPage1()
    : CScriptWizardPageBase(kWizardGprsGeneral, "New Script Wizard (GPRS General Settings)") {
  auto* form = new QFormLayout(this);
  auto* timeout = new QHBoxLayout;
  timeout->addWidget(Edit(*this, kIdcAttachTimeout));
  timeout->addWidget(Label("seconds", this));
  form->addRow(QStringLiteral("GPRS Attach Timeout"), timeout);
  form->addRow(QStringLiteral("GPRS Test Mode"),
               Combo(*this, kIdcTestMode, {"A", "B", "Auto"}));
  auto* scheme = new QHBoxLayout;
  scheme->addWidget(Combo(*this, kIdcCodingScheme, {"CS1", "CS4"}));
  scheme->addWidget(Label("(initial value)", this));
  form->addRow(QStringLiteral("GPRS Coding Scheme"), scheme);
  QStringList codes;
  // The routing area codes are listed as decimal text in the order of kGprsRaCodes. The page keeps
  // only the index into that list, not the typed number.
  for (int code : kGprsRaCodes) codes << QString::number(code);
  QComboBox* ra_code = Combo(*this, kIdcRaCode, codes);
  // The combo is editable so a code can be typed, but NoInsert stops a typed code from joining the
  // list. That is why the save path below has to look the text up.
  ra_code->setEditable(true);
  ra_code->setInsertPolicy(QComboBox::NoInsert);
  form->addRow(QStringLiteral("Routing Area Code"), ra_code);
  form->addRow(QStringLiteral("Routing Area Colour"),
               Combo(*this, kIdcRaColour, {"0", "1", "2", "3", "4", "5", "6", "7"}));
}

void CScriptWizardGprsPage1::DoDataExchange(kui::DataExchange& dx) {
  WizardAnswers::GprsGeneral& v = model.values;
  kui::DDX_Text(dx, kIdcAttachTimeout, v.attach_timeout);
  kui::DDX_CBIndex(dx, kIdcTestMode, v.test_mode);
  kui::DDX_CBIndex(dx, kIdcCodingScheme, v.coding_scheme);
  // Typed text that is no entry of the list selects none.
  auto* ra_code = GetDlgItemAs<QComboBox>(kIdcRaCode);
  // On save, the shown text is matched exactly against the list. Picking the third entry stores 2,
  // and typing a code not in kGprsRaCodes stores -1. On load, the stored index selects the entry.
  if (dx.save()) {
    v.ra_code_index = ra_code->findText(ra_code->currentText(), Qt::MatchExactly);
  } else {
    kui::DDX_CBIndex(dx, kIdcRaCode, v.ra_code_index);
  }
  kui::DDX_CBIndex(dx, kIdcRaColour, v.ra_colour);
}

bool CScriptWizardGprsPage1::OnInitDialog() {
  // The model takes its defaults from the wizard-wide source before the base initialisation runs,
  // so the values are in place when it does.
  model.TakeDefaults(TheWizardDefaults().source);
  return CScriptWizardPageBase::OnInitDialog();
}

int CScriptWizardGprsPage1::OnWizardNext() {
  // Returning -1 keeps the wizard on this page. A failed read returns here, before the model's
  // checks run.
  if (!UpdateData(true)) return -1;
  if (model.Check() != 0) {
    // Whichever check failed, focus goes to the attach time-out edit.
    GotoDlgCtrl(kIdcAttachTimeout);
    return -1;
  }
  return CScriptWizardPageBase::OnWizardNext();
}

// --- GPRS page 2 -------------------------------------------------------------------

CScriptWizardGprsPage2::CScriptWizardGprsPage2()
    : CScriptWizardPageBase(kWizardGprsTx, "New Script Wizard (GPRS Tx Measurements)") {
  auto* layout = new QVBoxLayout(this);
  // BuildTxGrid lays out the shared Tx grid. Every click it wires re-runs UpdateControls, which
  // reads the boxes before recomputing the enabling.
  BuildTxGrid(*this, layout, [this] { UpdateControls(); });
  layout->addStretch();
}

void CScriptWizardGprsPage2::DoDataExchange(kui::DataExchange& dx) {
  // The grid's rows are the model's own row list, so a save writes straight into the model's
  // selections.
  ExchangeTxGrid(dx, model.values.enable_tx, model.Rows());
}

bool CScriptWizardGprsPage2::OnInitDialog() {
  // The flag is cleared each time the dialog is created, so the next OnSetActive runs the
  // first-activation step again.
  model.initialised = false;
  return CScriptWizardPageBase::OnInitDialog();
}

bool CScriptWizardGprsPage2::OnSetActive() {
  const bool shown = CScriptWizardPageBase::OnSetActive();
  // While the model is not initialised, the page reads the controls and lets the model set its
  // values from page 2's Place Call and Page Mobile. It then writes the result back. Page 2's
  // values are those of its last transfer.
  if (!model.initialised) {
    UpdateData(true);  // Enable Tx keeps the state it shows
    const WizardPage2Model& p2 = Sheet()->page2.model;
    model.FirstActivation(p2.place_call, p2.page_mobile);
    UpdateData(false);
  }
  // Enabling is recomputed on every activation, since page 2 may have changed in between.
  UpdateControls();
  return shown;
}

void CScriptWizardGprsPage2::UpdateControls() {
  // Reading first makes the enabling follow the boxes as the user left them.
  UpdateData(true);
  ShowTxGridEnabling(*this, model.UpdateControls());
}

int CScriptWizardGprsPage2::OnWizardNext() {
  if (!UpdateData(true)) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

// --- GPRS page 4 -------------------------------------------------------------------

CScriptWizardGprsPage4::CScriptWizardGprsPage4()
    : CScriptWizardPageBase(kWizardGprsRx, "New Script Wizard (GPRS Rx Measurements)") {
  // One handler serves the Enable box, each row box and each group's All box.
  auto update = [this] { UpdateControls(); };
  auto* layout = new QVBoxLayout(this);
  auto* enable = new QCheckBox(QStringLiteral("Enable Rx Measurements"), this);
  RegisterControl(kIdcGprsEnableRx, enable);
  connect(enable, &QCheckBox::clicked, this, update);
  layout->addWidget(enable);
  auto* grid = new QGridLayout;
  grid->addWidget(Label("Channels using CS1", this), 0, 1, 1, 4);
  grid->addWidget(Label("Channels using CS4", this), 0, 5, 1, 4);
  const char* kHeads[] = {"First", "Mid", "Last", "All"};
  // Eight headings sit over columns 1 to 8. c % 4 repeats First, Mid, Last, All for the CS1
  // columns 1 to 4 and again for the CS4 columns 5 to 8.
  for (int c = 0; c < 8; ++c) grid->addWidget(Label(kHeads[c % 4], this), 1, c + 1);
  // RxLEV's group is headed "Channels"; RxQUAL's sits under the CS1 columns.
  struct Row {
    int row_id;
    const char* label;
    const std::array<int, 4>* first;
    const std::array<int, 4>* second;
  };
  // A null second group gives a row only columns 1 to 4, as for RxLEV and RxQUAL.
  const Row kRows[] = {{kIdcRxLevRow, "RxLEV", &kRxLevChecks, nullptr},
                       {kIdcBerRow, "BER", &kBerCs1Checks, &kBerCs4Checks},
                       {kIdcBlerRow, "BLER", &kBlerCs1Checks, &kBlerCs4Checks},
                       {kIdcRxQualRow, "RxQUAL", &kRxQualChecks, nullptr}};
  int line = 2;
  for (const Row& r : kRows) {
    auto* box = new QCheckBox(QString::fromUtf8(r.label), this);
    RegisterControl(r.row_id, box);
    connect(box, &QCheckBox::clicked, this, update);
    grid->addWidget(box, line, 0);
    int column = 1;
    // column keeps counting across both groups, so a row's CS4 group lands in columns 5 to 8.
    for (const std::array<int, 4>* group : {r.first, r.second}) {
      if (group == nullptr) continue;
      for (size_t c = 0; c < 4; ++c) {
        auto* cell = new QCheckBox(this);
        RegisterControl((*group)[c], cell);
        // Only a group's All box re-runs the enabling. The First, Mid and Last cells change values
        // only, since UpdateControls enables them apart from All.
        if (c == kColAll) connect(cell, &QCheckBox::clicked, this, update);
        grid->addWidget(cell, line, column++);
      }
    }
    ++line;
  }
  // After the four rows, line is 6, so this heading sits below the last row.
  grid->addWidget(Label("Channels", this), line, 1, 1, 4);  // RxLEV's heading
  layout->addLayout(grid);
  for (const auto& [id, text] : {std::pair{kIdcBerOnlyModeB, "BER Test only if Auto-mode B"},
                                 std::pair{kIdcBlerOnlyModeA, "BLER Test only if Auto-mode A"}}) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    RegisterControl(id, box);
    layout->addWidget(box);
  }
  layout->addStretch();
}

void CScriptWizardGprsPage4::DoDataExchange(kui::DataExchange& dx) {
  WizardAnswers::GprsRx& v = model.values;
  kui::DDX_Check(dx, kIdcGprsEnableRx, v.enable_rx);
  kui::DDX_Check(dx, kIdcRxLevRow, v.rxlev_sel.row);
  ExchangeChecks(dx, kRxLevChecks, v.rxlev_sel.channels);
  kui::DDX_Check(dx, kIdcBerRow, v.ber_sel.row);
  ExchangeChecks(dx, kBerCs1Checks, v.ber_sel.cs1);
  ExchangeChecks(dx, kBerCs4Checks, v.ber_sel.cs4);
  kui::DDX_Check(dx, kIdcBlerRow, v.bler_sel.row);
  ExchangeChecks(dx, kBlerCs1Checks, v.bler_sel.cs1);
  ExchangeChecks(dx, kBlerCs4Checks, v.bler_sel.cs4);
  kui::DDX_Check(dx, kIdcRxQualRow, v.rxqual_sel.row);
  ExchangeChecks(dx, kRxQualChecks, v.rxqual_sel.channels);
  kui::DDX_Check(dx, kIdcBerOnlyModeB, v.ber_only_mode_b);
  kui::DDX_Check(dx, kIdcBlerOnlyModeA, v.bler_only_mode_a);
}

bool CScriptWizardGprsPage4::OnInitDialog() {
  // As on GPRS page 2, the flag is cleared so that the first activation after creation sets the
  // model's values again.
  model.initialised = false;
  return CScriptWizardPageBase::OnInitDialog();
}

bool CScriptWizardGprsPage4::OnSetActive() {
  const bool shown = CScriptWizardPageBase::OnSetActive();
  if (!model.initialised) {
    // Reading first keeps what the controls already show before the model adjusts it from page 2's
    // tests.
    UpdateData(true);
    const WizardPage2Model& p2 = Sheet()->page2.model;
    model.FirstActivation(p2.place_call, p2.page_mobile);
    UpdateData(false);
  }
  UpdateControls();
  return shown;
}

void CScriptWizardGprsPage4::UpdateControls() {
  UpdateData(true);
  // The test mode is GPRS page 1's stored combo index (A, B, Auto) as of that page's last
  // transfer, not its live combo.
  const WizardGprsRxModel::Enabling e =
      model.UpdateControls(Sheet()->gprs1.model.values.test_mode);
  // Both mode boxes are shown or hidden together, apart from whether each one is enabled.
  ShowControl(kIdcBerOnlyModeB, e.mode_boxes_shown);
  ShowControl(kIdcBlerOnlyModeA, e.mode_boxes_shown);
  EnableControl(kIdcRxLevRow, e.rxlev_row);
  EnableControl(kIdcBerRow, e.ber_row);
  EnableControl(kIdcBlerRow, e.bler_row);
  EnableControl(kIdcRxQualRow, e.rxqual_row);
  EnableControl(kIdcBerOnlyModeB, e.ber_only_mode_b);
  EnableControl(kIdcBlerOnlyModeA, e.bler_only_mode_a);
  const std::pair<const std::array<int, 4>*, WizardGprsRxModel::Group> kGroups[] = {
      {&kRxLevChecks, e.rxlev},       {&kBerCs1Checks, e.ber_cs1}, {&kBerCs4Checks, e.ber_cs4},
      {&kBlerCs1Checks, e.bler_cs1}, {&kBlerCs4Checks, e.bler_cs4}, {&kRxQualChecks, e.rxqual}};
  for (const auto& [ids, group] : kGroups) {
    // Entries 0 to 2 of each group share the fml state, and the All entry takes the all state.
    for (size_t c = 0; c < 3; ++c) EnableControl((*ids)[c], group.fml);
    EnableControl((*ids)[kColAll], group.all);
  }
}

int CScriptWizardGprsPage4::OnWizardNext() {
  if (!UpdateData(true)) return -1;
  // Next works on the values just read, before the base moves on.
  model.Next();
  return CScriptWizardPageBase::OnWizardNext();
}

// --- GPRS page 5 -------------------------------------------------------------------

CScriptWizardGprsPage5::CScriptWizardGprsPage5()
    : CScriptWizardPageBase(kWizardGprsRxLimits,
                            "New Script Wizard (GPRS General Rx Limits/Settings)") {
  auto* grid = new QGridLayout(this);
  grid->addWidget(Label("RxLEV Limits (dB)", this), 0, 0, 1, 3);
  grid->addWidget(Label("RF Gen < -70dBm", this), 1, 0);
  grid->addWidget(Edit(*this, kIdcGprsRxLevLo), 1, 1);
  grid->addWidget(Label("db", this), 1, 2);
  grid->addWidget(Label("RF Gen >= -70dBm", this), 2, 0);
  grid->addWidget(Edit(*this, kIdcGprsRxLevHi), 2, 1);
  grid->addWidget(Label("db", this), 2, 2);
  grid->addWidget(Label("RF Gen Levels for Rx Lev tests:", this), 0, 3, 1, 4);
  // Each entry holds a label, a marker placed before the edit, the control id and a unit. Only the
  // increment row has a marker, "(-)".
  const std::tuple<const char*, const char*, int, const char*> kSweep[] = {
      {"First", "", kIdcGprsRxLevFirst, "dBm"},
      {"Last", "", kIdcGprsRxLevLast, "dBm"},
      {"Increment", "(-)", kIdcGprsRxLevIncrement, "dB"}};
  // The sweep fills rows 1 to 3 in columns 3 to 6, beside the two limit rows.
  int row = 1;
  for (const auto& [label, before, id, unit] : kSweep) {
    grid->addWidget(Label(label, this), row, 3);
    grid->addWidget(Label(before, this), row, 4);
    grid->addWidget(Edit(*this, id), row, 5);
    grid->addWidget(Label(unit, this), row, 6);
    ++row;
  }
  grid->addWidget(Label("RxQUAL Limit", this), 4, 0);
  grid->addWidget(Edit(*this, kIdcGprsRxQualLimit), 4, 1);
  // Row 5 takes the spare height, so the controls stay at the top.
  grid->setRowStretch(5, 1);
}

void CScriptWizardGprsPage5::DoDataExchange(kui::DataExchange& dx) {
  WizardAnswers::GprsRxLimits& v = model.values;
  kui::DDX_Text(dx, kIdcGprsRxLevLo, v.rxlev_limit_lo);
  kui::DDX_Text(dx, kIdcGprsRxLevHi, v.rxlev_limit_hi);
  kui::DDX_Text(dx, kIdcGprsRxLevFirst, v.rxlev_first);
  kui::DDX_Text(dx, kIdcGprsRxLevLast, v.rxlev_last);
  kui::DDX_Text(dx, kIdcGprsRxLevIncrement, v.rxlev_increment);
  kui::DDX_Text(dx, kIdcGprsRxQualLimit, v.rxqual_limit);
}

// The rows as GPRS page 4's boxes show them.
bool CScriptWizardGprsPage5::OnSetActive() {
  const CScriptWizardGprsPage4& rx = Sheet()->gprs4;
  // Enable Rx comes from page 4's model as of its last transfer. The RxLEV and RxQUAL rows come
  // from its live check boxes, so a row box toggled since that transfer still counts.
  const WizardGprsRxLimitsEnabling e =
      GprsRxLimitsEnabling(rx.model.values.enable_rx, rx.IsDlgButtonChecked(kIdcRxLevRow),
                           rx.IsDlgButtonChecked(kIdcRxQualRow));
  // All five RxLEV edits, the two limits and the three sweep values, share one state.
  for (int id : {kIdcGprsRxLevLo, kIdcGprsRxLevHi, kIdcGprsRxLevFirst, kIdcGprsRxLevLast, kIdcGprsRxLevIncrement}) {
    EnableControl(id, e.rxlev);
  }
  EnableControl(kIdcGprsRxQualLimit, e.rxqual);
  return CScriptWizardPageBase::OnSetActive();
}

int CScriptWizardGprsPage5::OnWizardNext() {
  // The || short-circuits, so when the read fails the checks do not run. Either way -1 keeps the
  // page.
  if (!UpdateData(true) || model.Check() != 0) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

// --- GPRS page 6 -------------------------------------------------------------------

CScriptWizardGprsPage6::CScriptWizardGprsPage6()
    : CScriptWizardPageBase(kWizardGprsRxSchemes,
                            "New Script Wizard (GPRS Rx Coding Scheme Limits/Settings)") {
  auto* layout = new QVBoxLayout(this);
  // The two group boxes are registered under ids like the edits.
  const std::pair<int, const char*> kGroups[] = {{1706, "Coding Scheme 1 (CS1)"},
                                                 {1707, "Coding Scheme 4 (CS4)"}};
  // next_id runs across both groups, so the sixteen edits take kSchemeIds in sequence, eight per
  // group.
  size_t next_id = 0;
  for (const auto& [group_id, title] : kGroups) {
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    RegisterControl(group_id, group);
    auto* grid = new QGridLayout(group);
    grid->addWidget(Label("RF Gen Level for Rx tests:", group), 0, 0, 1, 4);
    grid->addWidget(Label("dBm", group), 0, 4);
    grid->addWidget(Label("GSM 850/900", group), 1, 0, 1, 2);
    grid->addWidget(Label("GSM 1800/1900", group), 1, 2, 1, 2);
    const char* kClasses[] = {"Class 1-3", "Class 4-5", "Class 1-2", "Class 3"};
    for (int c = 0; c < 4; ++c) {
      grid->addWidget(Label(kClasses[c], group), 2, c);
      grid->addWidget(Edit(*this, kSchemeIds[next_id++]), 3, c);
    }
    grid->addWidget(Label("Limit", group), 4, 1);
    grid->addWidget(Label("Samples", group), 4, 3);
    // The range-for's init-statement starts row at 5, so BER is on row 5 and BLER on row 6. Each
    // row gets a limit edit with a % label and a samples edit.
    for (int row = 5; const char* name : {"BER", "BLER"}) {
      grid->addWidget(Label(name, group), row, 0);
      grid->addWidget(Edit(*this, kSchemeIds[next_id++]), row, 1);
      grid->addWidget(Label("%", group), row, 2);
      grid->addWidget(Edit(*this, kSchemeIds[next_id++]), row, 3);
      ++row;
    }
    layout->addWidget(group);
  }
  layout->addStretch();
}

void CScriptWizardGprsPage6::DoDataExchange(kui::DataExchange& dx) {
  WizardAnswers::GprsRxSettings& v = model.values;
  size_t i = 0;
  // kSchemeIds is used by position here. i runs 0 to 7: CS1's four levels, then CS4's four. Each
  // set is in the order low band class 1-3, class 4-5, high band class 1-2, class 3.
  for (WizardClassLevels* levels : {&v.cs1_gen_levels, &v.cs4_gen_levels}) {
    for (std::string* text : {&levels->low_band_class13, &levels->low_band_class45,
                              &levels->high_band_class12, &levels->high_band_class3}) {
      kui::DDX_Text(dx, kSchemeIds[i++], *text);
    }
  }
  // The limits and samples take fixed positions 8 to 15: CS1 BER, CS1 BLER, CS4 BER, CS4 BLER,
  // each as limit then samples.
  kui::DDX_Text(dx, kSchemeIds[8], v.cs1_ber_limit);
  kui::DDX_Text(dx, kSchemeIds[9], v.cs1_ber_samples);
  kui::DDX_Text(dx, kSchemeIds[10], v.cs1_bler_limit);
  kui::DDX_Text(dx, kSchemeIds[11], v.cs1_bler_samples);
  kui::DDX_Text(dx, kSchemeIds[12], v.cs4_ber_limit);
  kui::DDX_Text(dx, kSchemeIds[13], v.cs4_ber_samples);
  kui::DDX_Text(dx, kSchemeIds[14], v.cs4_bler_limit);
  kui::DDX_Text(dx, kSchemeIds[15], v.cs4_bler_samples);
}

// The proposals go into the controls only; the members take them at the
// next transfer.
bool CScriptWizardGprsPage6::OnInitDialog() {
  // The base runs first and its result is ignored. The proposals then overwrite whatever text the
  // edits hold.
  CScriptWizardPageBase::OnInitDialog();
  // The proposals follow page 2's system type as stored in its model, with one text per kSchemeIds
  // position.
  const std::array<std::string, 16> proposals =
      WizardGprsRxSchemesModel::Proposals(Sheet()->page2.model.system_type);
  for (size_t i = 0; i < kSchemeIds.size(); ++i) {
    SetDlgItemText(kSchemeIds[i], QString::fromStdString(proposals[i]));
  }
  return true;
}

bool CScriptWizardGprsPage6::OnSetActive() {
  const CScriptWizardGprsPage4& rx = Sheet()->gprs4;
  // BER and BLER come from page 4's live boxes, while enable_rx and rxqual_chosen come from its
  // model. The system type here is the wizard defaults' one, not page 2's.
  const WizardGprsRxSchemesEnabling e = GprsRxSchemesEnabling(
      rx.model.values.enable_rx, rx.IsDlgButtonChecked(kIdcBerRow),
      rx.IsDlgButtonChecked(kIdcBlerRow), rx.model.values.rxqual_chosen, TheWizardDefaults().system_type);
  // Each rule names ids by number. BER covers positions 8, 9, 12 and 13 of kSchemeIds, BLER covers
  // 10, 11, 14 and 15, the low band levels 0, 1, 4 and 5, and the high band levels 2, 3, 6 and 7.
  const std::pair<bool, std::vector<int>> kRules[] = {
      {e.ber, {1698, 1699, 1702, 1703}},
      {e.bler, {1700, 1701, 1704, 1705}},
      {e.low_band_levels, {1690, 1691, 1694, 1695}},
      {e.high_band_levels, {1692, 1693, 1696, 1697}}};
  for (const auto& [on, ids] : kRules) {
    for (int id : ids) EnableControl(id, on);
  }
  return CScriptWizardPageBase::OnSetActive();
}

int CScriptWizardGprsPage6::OnWizardNext() {
  // As on page 5, a failed read skips the checks and keeps the page.
  if (!UpdateData(true) || model.Check() != 0) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

}  // namespace kestrova

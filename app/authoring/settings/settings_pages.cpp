// The six pages of the Initial and Current settings sheets: their controls
// by dialog id, bound to the models' members. Layouts are ours.
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "authoring/settings/settings_sheet.h"
#include "authoring/sysconfig/system_config_controls.h"
#include "core/config/settings.h"
#include "kui/ddx.h"

namespace kestrova {

using namespace sysconfig_controls;

namespace {

// Test Settings.
constexpr int kIdcSystemType = 1151, kIdcBcch = 1073, kIdcTch = 1075, kIdcTimeslot = 1076;
// Dialog ids of the Test Settings controls; DoDataExchange and the show, enable and refill calls
// find each control by these ids.
constexpr int kIdcMsPower = 1079, kIdcRach = 1737, kIdcRachLabel = 1738, kIdcTiming = 1068;
constexpr int kIdcGenLevel = 1060, kIdcLoTx = 1573, kIdcLoRx = 1609, kIdcHiTx = 1574;
constexpr int kIdcHiRx = 1611, kIdcRegTimeout = 1147, kIdcProtTimeout = 1148;
constexpr int kIdcImsiAttach = 1149, kIdcAuth = 1150, kIdcMinRx = 1195;
// Test Limits (Tx), rows High, Normal, Mid, Low.
constexpr int kIdcPowerLo[kTxPowerGroups] = {1155, 1152, 1158, 1153};
// The high-limit ids, in the same row order as kIdcPowerLo, so index g names one row in both
// arrays and in the model's power_lo and power_hi.
constexpr int kIdcPowerHi[kTxPowerGroups] = {1175, 1173, 1222, 1220};
constexpr int kIdcFreqLimit = 1046, kIdcFreqBursts = 1179, kIdcTimingLimit = 1044;
constexpr int kIdcRmsLimit = 1163, kIdcRmsBursts = 1223, kIdcPeakLimit = 1203;
constexpr int kIdcPeakBursts = 1180, kIdcMeasMode = 1062;
// Test Limits (Rx).
constexpr int kIdcBer1Limit = 1206, kIdcBer1Samples = 1181, kIdcBer2Limit = 1209;
constexpr int kIdcBer2Samples = 1182, kIdcRber1bLimit = 1212, kIdcRber1bSamples = 1183;
constexpr int kIdcRber2Limit = 1171, kIdcRber2Samples = 1184, kIdcFerLimit = 1216;
constexpr int kIdcFerSamples = 1185, kIdcRxLevLo = 1157, kIdcRxLevHi = 1104;
constexpr int kIdcRxQual = 1102;
// Network Settings.
constexpr int kIdcMcc = 1154, kIdcMnc = 1197, kIdcBroadcastMnc3 = 1624, kIdcLac = 1159;
constexpr int kIdcNcc = 1160, kIdcBcc = 1161, kIdcTchTsc = 1162;
// Mobile Parameters.
constexpr int kIdcChallenge[4] = {1165, 1169, 1168, 1166};
// kIdcImsiMnc3 is the box that ImsiMnc3Clicked answers, kept apart from the Network page's
// kIdcBroadcastMnc3.
constexpr int kIdcResponse = 1167, kIdcImsi = 1164, kIdcImsiMnc3 = 1625, kIdcSms = 1634;
constexpr int kIdcUseEfr = 1655;
// GPRS Tests.
constexpr int kIdcEnableGprs = 1657, kIdcCodingScheme = 1659, kIdcAttachTimeout = 1660;
constexpr int kIdcTestMode = 1661, kIdcBlerLimit = 1662, kIdcBlerSamples = 1663;
constexpr int kIdcBerLimit = 1664, kIdcBerSamples = 1665, kIdcRaCode = 1666;
constexpr int kIdcRaColour = 1667;

// An editable combo: the operator may type what the list does not offer.
QComboBox* EditCombo(kui::ControlHost& host, int id, std::initializer_list<const char*> items) {
  // Combo creates the control under `id` with the given items; a text typed into the edit is
  // exchanged by DDX_CBString, not by list index.
  QComboBox* combo = Combo(host, id, items);
  // Once editable, the combo's current text can be anything the operator types, so the model's
  // checks have to validate it.
  combo->setEditable(true);
  return combo;
}

// A value with its unit after it, as one form row.
QHBoxLayout* WithUnit(QWidget* control, const char* unit) {
  // Stretch factor 1 gives the control the spare width while the unit label keeps only its own
  // size.
  auto* row = new QHBoxLayout;
  row->addWidget(control, 1);
  row->addWidget(new QLabel(Text(unit)));
  return row;
}

// A null combo is skipped, so a page without that control refills nothing. clear() also empties an
// editable combo's text, which is why RefillLists writes the members back afterwards.
void Refill(QComboBox* combo, const std::vector<std::string>& items) {
  if (combo == nullptr) return;
  combo->clear();
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
}

}  // namespace

// --- Test Settings ------------------------------------------------------------------

CTestSettingsPage::CTestSettingsPage(TestSettingsPageModel& model, bool check_on_leave)
    : CSettingsPageBase(kDlgTestSettings, "Test Settings", model, check_on_leave),
      model_(model) {
  // Controls are registered by id with this page, and DoDataExchange binds them to the model's
  // members by those ids.
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  // The item order is the stored value: DDX_CBIndex exchanges the list position, so "GSM1800" is 1
  // and "GSM850/1900" is 6.
  QComboBox* type = Combo(*this, kIdcSystemType,
                          {"GSM900", "GSM1800", "GSM1900", "GSM900/1800", "GSM900/1900",
                           "GSM850", "GSM850/1900"});
  // QComboBox::activated fires only on the operator's choice and not when the index is set from
  // code, so writing the members never triggers a refill.
  connect(type, &QComboBox::activated, this, [this] { OnSystemTypeChanged(); });
  form->addRow(Text("Mobile Type"), type);
  form->addRow(Text("Control Channel"), Edit(*this, kIdcBcch));
  // These combos start empty; RefillLists fills them once the window exists, using lists worked
  // out from the chosen system type.
  form->addRow(Text("Traffic Channel"), EditCombo(*this, kIdcTch, {}));
  form->addRow(Text("Timeslot"),
               EditCombo(*this, kIdcTimeslot, {"0", "1", "2", "3", "4", "5", "6", "7"}));
  form->addRow(Text("Power Level"), EditCombo(*this, kIdcMsPower, {}));
  // The label has its own id so that OnInitDialog can hide it together with the RACH combo.
  form->addRow(Label(*this, kIdcRachLabel, "RACH PL"), EditCombo(*this, kIdcRach, {}));
  form->addRow(Text("Timing Advance"), EditCombo(*this, kIdcTiming, {}));
  form->addRow(Text("RF Gen Level"), WithUnit(EditCombo(*this, kIdcGenLevel, {}), "dBm"));
  layout->addLayout(form);

  // A two-row grid with one row per band pair: label, Tx edit and unit, Rx edit and unit;
  // RefillLists enables each row by band.
  auto* cable = new QGroupBox(Text("RF Cable Gain/Loss"), this);
  auto* grid = new QGridLayout(cable);
  grid->addWidget(new QLabel(Text("[GSM 850/900]")), 0, 0);
  grid->addWidget(new QLabel(Text("Tx")), 0, 1);
  grid->addLayout(WithUnit(Edit(*this, kIdcLoTx), "dB"), 0, 2);
  grid->addWidget(new QLabel(Text("Rx")), 0, 3);
  grid->addLayout(WithUnit(Edit(*this, kIdcLoRx), "dB"), 0, 4);
  grid->addWidget(new QLabel(Text("[GSM 1800/1900]")), 1, 0);
  grid->addWidget(new QLabel(Text("Tx")), 1, 1);
  grid->addLayout(WithUnit(Edit(*this, kIdcHiTx), "dB"), 1, 2);
  grid->addWidget(new QLabel(Text("Rx")), 1, 3);
  grid->addLayout(WithUnit(Edit(*this, kIdcHiRx), "dB"), 1, 4);
  // The sign note spans all five columns under both band rows.
  grid->addWidget(new QLabel(Text("(+ is Gain, - is Loss)")), 2, 0, 1, 5);
  layout->addWidget(cable);

  auto* rest = new QFormLayout;
  rest->addRow(Text("Registration Timeout"), WithUnit(Edit(*this, kIdcRegTimeout), "seconds"));
  rest->addRow(Text("Protocol Timeout"), WithUnit(Edit(*this, kIdcProtTimeout), "seconds"));
  rest->addRow(Check(*this, kIdcImsiAttach, "IMSI Attach enabled"));
  rest->addRow(Check(*this, kIdcAuth, "Authentication enabled"));
  rest->addRow(Text("Min Rx Level For Access"), WithUnit(Edit(*this, kIdcMinRx), "dBm"));
  layout->addLayout(rest);
  layout->addStretch();
}

// Each DDX call moves one value, from the control into the member or the other way depending on
// the direction of dx. CBIndex fields store a list position, while CBString and Text fields store
// the typed text.
void CTestSettingsPage::DoDataExchange(kui::DataExchange& dx) {
  TestSettingsValues& v = model_.values;
  kui::DDX_CBIndex(dx, kIdcSystemType, v.system_type);
  kui::DDX_Text(dx, kIdcBcch, v.bcch);
  kui::DDX_CBString(dx, kIdcTch, v.tch);
  kui::DDX_CBString(dx, kIdcTimeslot, v.timeslot);
  kui::DDX_CBString(dx, kIdcMsPower, v.ms_power);
  kui::DDX_CBString(dx, kIdcRach, v.rach_power);
  kui::DDX_CBString(dx, kIdcTiming, v.timing);
  kui::DDX_CBString(dx, kIdcGenLevel, v.gen_level);
  kui::DDX_Text(dx, kIdcLoTx, v.lo_tx);
  kui::DDX_Text(dx, kIdcLoRx, v.lo_rx);
  kui::DDX_Text(dx, kIdcHiTx, v.hi_tx);
  kui::DDX_Text(dx, kIdcHiRx, v.hi_rx);
  kui::DDX_Text(dx, kIdcRegTimeout, v.reg_timeout);
  kui::DDX_Text(dx, kIdcProtTimeout, v.prot_timeout);
  kui::DDX_Check(dx, kIdcImsiAttach, v.imsi_attach);
  kui::DDX_Check(dx, kIdcAuth, v.auth);
  kui::DDX_Text(dx, kIdcMinRx, v.min_rx);
}

// The RACH row is shown or hidden before the base OnInitDialog marks the model created.
// RefillLists comes last because it reads and writes the controls that now exist.
bool CTestSettingsPage::OnInitDialog() {
  // The RACH level exists only on the test head.
  const bool rach = cfg::TesterType == 0;
  ShowControl(kIdcRach, rach);
  ShowControl(kIdcRachLabel, rach);
  CSettingsPageBase::OnInitDialog();
  RefillLists();
  return true;
}

// The typed texts are read in first, without looking at the result, so the model computes the
// lists from the operator's current entries. A refused entry keeps the member it had.
void CTestSettingsPage::RefillLists() {
  (void)UpdateData(true);
  const TestSettingsLists lists = model_.RefillLists();
  Refill(GetDlgItemAs<QComboBox>(kIdcTch), lists.tch);
  Refill(GetDlgItemAs<QComboBox>(kIdcMsPower), lists.ms_power);
  // The RACH list is refilled only where its row was shown, matching the test in OnInitDialog.
  if (cfg::TesterType == 0) Refill(GetDlgItemAs<QComboBox>(kIdcRach), lists.rach_power);
  Refill(GetDlgItemAs<QComboBox>(kIdcTiming), lists.timing);
  Refill(GetDlgItemAs<QComboBox>(kIdcGenLevel), lists.gen_level);
  // Each band's cable edits are enabled only when the model reports that the chosen system type
  // uses that band.
  for (int id : {kIdcLoTx, kIdcLoRx}) EnableControl(id, lists.low_band);
  for (int id : {kIdcHiTx, kIdcHiRx}) EnableControl(id, lists.high_band);
  // Emptying the lists emptied their edits: the kept and repaired texts.
  (void)UpdateData(false);
}

// A false result from the model leaves the lists as they are and puts the focus back on the page.
void CTestSettingsPage::OnSystemTypeChanged() {
  if (model_.SystemTypeChanged(*this)) {
    RefillLists();
  } else {
    setFocus();
  }
}

// --- Test Limits (Tx) ---------------------------------------------------------------

CTxLimitsPage::CTxLimitsPage(TxLimitsPageModel& model)
    : CSettingsPageBase(kDlgTxLimits, "Test Limits (Tx)", model), model_(model) {
  // Power limits sit in a grid with a header row, so group g is placed on grid row g + 1.
  auto* layout = new QVBoxLayout(this);
  auto* power = new QGroupBox(Text("Power"), this);
  auto* grid = new QGridLayout(power);
  grid->addWidget(new QLabel(Text("Low limit")), 0, 1);
  grid->addWidget(new QLabel(Text("High limit")), 0, 2);
  // The row captions follow the High, Normal, Mid, Low order of kIdcPowerLo and kIdcPowerHi.
  const char* const kRows[kTxPowerGroups] = {"HighPower Level", "Normal Power Levels",
                                             "Mid Power Levels\n(not GSM 850/900)",
                                             "Low Power Levels"};
  for (int g = 0; g < kTxPowerGroups; ++g) {
    grid->addWidget(new QLabel(Text(kRows[g])), g + 1, 0);
    grid->addLayout(WithUnit(Edit(*this, kIdcPowerLo[g]), "dB"), g + 1, 1);
    grid->addLayout(WithUnit(Edit(*this, kIdcPowerHi[g]), "dB"), g + 1, 2);
  }
  layout->addWidget(power);
  auto* form = new QFormLayout;
  form->addRow(Text("MS Freq Error Limit"), WithUnit(Edit(*this, kIdcFreqLimit), "ppm"));
  form->addRow(Text("MS Freq Error Bursts"), Edit(*this, kIdcFreqBursts));
  form->addRow(Text("MS Timing"), WithUnit(Edit(*this, kIdcTimingLimit), "bits"));
  form->addRow(Text("RMS Phase Error"), WithUnit(Edit(*this, kIdcRmsLimit), "deg"));
  form->addRow(Text("RMS Phase Error Bursts"), Edit(*this, kIdcRmsBursts));
  form->addRow(Text("Peak Phase Error"), WithUnit(Edit(*this, kIdcPeakLimit), "deg"));
  form->addRow(Text("Peak Phase Error Bursts"), Edit(*this, kIdcPeakBursts));
  // Exchanged by index: "Worst Case" is 0 and "Average" is 1.
  form->addRow(Text("Frequency/Phase Error Test Mode"),
               Combo(*this, kIdcMeasMode, {"Worst Case", "Average"}));
  layout->addLayout(form);
  layout->addStretch();
}

// The loop binds each group's low and high edit to the same index g of power_lo and power_hi.
void CTxLimitsPage::DoDataExchange(kui::DataExchange& dx) {
  TxLimitsValues& v = model_.values;
  for (int g = 0; g < kTxPowerGroups; ++g) {
    kui::DDX_Text(dx, kIdcPowerLo[g], v.power_lo[g]);
    kui::DDX_Text(dx, kIdcPowerHi[g], v.power_hi[g]);
  }
  kui::DDX_Text(dx, kIdcFreqLimit, v.freq_limit);
  kui::DDX_Text(dx, kIdcFreqBursts, v.freq_bursts);
  kui::DDX_Text(dx, kIdcTimingLimit, v.timing_limit);
  kui::DDX_Text(dx, kIdcRmsLimit, v.rms_limit);
  kui::DDX_Text(dx, kIdcRmsBursts, v.rms_bursts);
  kui::DDX_Text(dx, kIdcPeakLimit, v.peak_limit);
  kui::DDX_Text(dx, kIdcPeakBursts, v.peak_bursts);
  kui::DDX_CBIndex(dx, kIdcMeasMode, v.meas_mode);
}

// --- Test Limits (Rx) ---------------------------------------------------------------

CRxLimitsPage::CRxLimitsPage(RxLimitsPageModel& model)
    : CSettingsPageBase(kDlgRxLimits, "Test Limits (Rx)", model), model_(model) {
  // Each measurement row holds a name, a limit in percent and a sample count under the header row.
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Text("Limit")), 0, 1);
  grid->addWidget(new QLabel(Text("Samples")), 0, 2);
  struct Row { const char* name; int limit, samples; };
  const Row kRows[] = {{"Rx BER1", kIdcBer1Limit, kIdcBer1Samples},
                       {"Rx BER2", kIdcBer2Limit, kIdcBer2Samples},
                       {"Rx RBER1b", kIdcRber1bLimit, kIdcRber1bSamples},
                       {"Rx RBER2", kIdcRber2Limit, kIdcRber2Samples},
                       {"Rx FER", kIdcFerLimit, kIdcFerSamples}};
  // Row 0 holds the column headers, so the first measurement goes on row 1 and RBER2 ends on row
  // 4.
  int r = 1;
  for (const Row& row : kRows) {
    grid->addWidget(new QLabel(Text(row.name)), r, 0);
    grid->addLayout(WithUnit(Edit(*this, row.limit), "%"), r, 1);
    grid->addWidget(Edit(*this, row.samples), r, 2);
    ++r;
  }
  layout->addLayout(grid);
  auto* rxlev = new QGroupBox(Text("RxLEV"), this);
  auto* rxlev_form = new QFormLayout(rxlev);
  // Two RxLEV limits, chosen by whether the RF generator level is below -70 dBm.
  rxlev_form->addRow(Text("RF Gen < -70dBm"), WithUnit(Edit(*this, kIdcRxLevLo), "(dB)"));
  rxlev_form->addRow(Text("RF Gen >= -70dBm"), WithUnit(Edit(*this, kIdcRxLevHi), "(dB)"));
  layout->addWidget(rxlev);
  auto* rxqual = new QGroupBox(Text("RxQUAL"), this);
  auto* rxqual_form = new QFormLayout(rxqual);
  rxqual_form->addRow(Text("Limit"), Edit(*this, kIdcRxQual));
  layout->addWidget(rxqual);
  layout->addStretch();
}

void CRxLimitsPage::DoDataExchange(kui::DataExchange& dx) {
  RxLimitsValues& v = model_.values;
  kui::DDX_Text(dx, kIdcBer1Limit, v.ber1_limit);
  kui::DDX_Text(dx, kIdcBer1Samples, v.ber1_samples);
  kui::DDX_Text(dx, kIdcBer2Limit, v.ber2_limit);
  kui::DDX_Text(dx, kIdcBer2Samples, v.ber2_samples);
  kui::DDX_Text(dx, kIdcRber1bLimit, v.rber1b_limit);
  kui::DDX_Text(dx, kIdcRber1bSamples, v.rber1b_samples);
  kui::DDX_Text(dx, kIdcRber2Limit, v.rber2_limit);
  kui::DDX_Text(dx, kIdcRber2Samples, v.rber2_samples);
  kui::DDX_Text(dx, kIdcFerLimit, v.fer_limit);
  kui::DDX_Text(dx, kIdcFerSamples, v.fer_samples);
  kui::DDX_Text(dx, kIdcRxLevLo, v.rxlev_lo);
  kui::DDX_Text(dx, kIdcRxLevHi, v.rxlev_hi);
  kui::DDX_Text(dx, kIdcRxQual, v.rxqual_limit);
}

// --- Network Settings ---------------------------------------------------------------

CNetworkPage::CNetworkPage(NetworkPageModel& model)
    : CSettingsPageBase(kDlgNetwork, "Network Settings", model), model_(model) {
  // The box's clicked signal is wired to the model, which reads the controls, lays the MNC out
  // again and writes the controls back.
  auto* form = new QFormLayout(this);
  form->addRow(Text("Mobile Country Code"), Edit(*this, kIdcMcc));
  form->addRow(Text("Mobile Network Code"), Edit(*this, kIdcMnc));
  auto* mnc3 = Check(*this, kIdcBroadcastMnc3, "Broadcast 3-digit MNC");
  // QCheckBox::clicked is emitted only by the operator, not by setChecked, so WriteControls inside
  // the handler does not call it again.
  connect(mnc3, &QCheckBox::clicked, this, [this] { model_.BroadcastMnc3Clicked(*this); });
  form->addRow(mnc3);
  form->addRow(Text("Location Area Code"), Edit(*this, kIdcLac));
  form->addRow(Text("Network Colour Code"), Edit(*this, kIdcNcc));
  form->addRow(Text("Base Colour Code"), Edit(*this, kIdcBcc));
  form->addRow(Text("TCH Training Sequence Code"), Edit(*this, kIdcTchTsc));
}

void CNetworkPage::DoDataExchange(kui::DataExchange& dx) {
  NetworkPageValues& v = model_.values;
  kui::DDX_Text(dx, kIdcMcc, v.mcc);
  // Each text is capped right after it is read, at the widths NetworkPageTexts lays out: MCC and
  // MNC 3, LAC 5, NCC and BCC 1. TCH TSC is exchanged as an int and has no cap.
  kui::DDV_MaxChars(dx, v.mcc, 3);
  kui::DDX_Text(dx, kIdcMnc, v.mnc);
  kui::DDV_MaxChars(dx, v.mnc, 3);
  kui::DDX_Check(dx, kIdcBroadcastMnc3, v.broadcast_mnc3);
  kui::DDX_Text(dx, kIdcLac, v.lac);
  kui::DDV_MaxChars(dx, v.lac, 5);
  kui::DDX_Text(dx, kIdcNcc, v.ncc);
  kui::DDV_MaxChars(dx, v.ncc, 1);
  kui::DDX_Text(dx, kIdcBcc, v.bcc);
  kui::DDV_MaxChars(dx, v.bcc, 1);
  kui::DDX_Text(dx, kIdcTchTsc, v.tch_tsc);
}

// --- Mobile Parameters --------------------------------------------------------------

CMobileParamsPage::CMobileParamsPage(MobilePageModel& model)
    : CSettingsPageBase(kDlgMobile, "Mobile Parameters", model), model_(model) {
  // The four challenge words share one grid row, each label in an even column and its edit in the
  // next one: word [3] is at columns 4 and 5.
  auto* form = new QFormLayout(this);
  auto* challenge = new QGridLayout;
  for (int i = 0; i < 4; ++i) {
    const std::string label = "[" + std::to_string(i + 1) + "]";
    challenge->addWidget(new QLabel(QString::fromStdString(label)), 0, 2 * i);
    // kIdcChallenge[i] is bound to challenge[i] in DoDataExchange, so the on-screen label [i+1]
    // and the array index stay in step.
    challenge->addWidget(Edit(*this, kIdcChallenge[i]), 0, 2 * i + 1);
  }
  form->addRow(Text("Authentication Challenge (hex)"), challenge);
  form->addRow(Text("Authentication Response (hex)"), Edit(*this, kIdcResponse));
  form->addRow(Text("IMSI Default"), Edit(*this, kIdcImsi));
  auto* mnc3 = Check(*this, kIdcImsiMnc3, "Display 3-digit MNC in IMSI");
  // Handled like the Network page's box: the model reads the controls, lays the IMSI out again and
  // writes the controls back.
  connect(mnc3, &QCheckBox::clicked, this, [this] { model_.ImsiMnc3Clicked(*this); });
  form->addRow(mnc3);
  form->addRow(Text("Default SMS Message"), Edit(*this, kIdcSms));
  form->addRow(Check(*this, kIdcUseEfr, "Use EFR codec for talkback"));
}

void CMobileParamsPage::DoDataExchange(kui::DataExchange& dx) {
  MobilePageValues& v = model_.values;
  for (int i = 0; i < 4; ++i) kui::DDX_Text(dx, kIdcChallenge[i], v.challenge[i]);
  kui::DDX_Text(dx, kIdcResponse, v.response);
  kui::DDX_Text(dx, kIdcImsi, v.imsi);
  // 17 characters fit a 15-digit IMSI with its two dashes.
  kui::DDV_MaxChars(dx, v.imsi, kImsiEditChars);
  kui::DDX_Check(dx, kIdcImsiMnc3, v.imsi_mnc3);
  kui::DDX_Text(dx, kIdcSms, v.sms_text);
  // The SMS text is capped at kSmsEditChars, 160 characters.
  kui::DDV_MaxChars(dx, v.sms_text, kSmsEditChars);
  kui::DDX_Check(dx, kIdcUseEfr, v.use_efr);
}

// --- GPRS Tests ---------------------------------------------------------------------

CGprsParamsPage::CGprsParamsPage(GprsPageModel& model)
    : CSettingsPageBase(kDlgGprs, "GPRS Tests", model), model_(model) {
  // GPRS switches, then a BLER/BER grid of limit and samples, then the routing area group and a
  // closing note.
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(Check(*this, kIdcEnableGprs, "Enable GPRS Network"));
  // Exchanged by index: "CS1" is 0 and "CS4" is 1.
  form->addRow(Text("Channel Coding Scheme"), Combo(*this, kIdcCodingScheme, {"CS1", "CS4"}));
  form->addRow(Text("GPRS Attach Timeout"),
               WithUnit(Edit(*this, kIdcAttachTimeout), "seconds"));
  form->addRow(Text("GPRS Test Mode"), Combo(*this, kIdcTestMode, {"A", "B", "Auto"}));
  layout->addLayout(form);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(Text("Limit")), 0, 1);
  grid->addWidget(new QLabel(Text("Samples")), 0, 2);
  grid->addWidget(new QLabel(Text("BLER")), 1, 0);
  grid->addLayout(WithUnit(Edit(*this, kIdcBlerLimit), "%"), 1, 1);
  grid->addWidget(Edit(*this, kIdcBlerSamples), 1, 2);
  grid->addWidget(new QLabel(Text("BER")), 2, 0);
  grid->addLayout(WithUnit(Edit(*this, kIdcBerLimit), "%"), 2, 1);
  grid->addWidget(Edit(*this, kIdcBerSamples), 2, 2);
  layout->addLayout(grid);
  auto* network = new QGroupBox(Text("GPRS Network Parameters"), this);
  auto* network_form = new QFormLayout(network);
  // ra_code holds the list position, not the number shown: "32" is index 8 and "255" is index 14.
  network_form->addRow(Text("Routing Area Code"),
                       Combo(*this, kIdcRaCode,
                             {"0", "1", "2", "3", "4", "5", "6", "7", "32", "64", "128",
                              "160", "192", "224", "255"}));
  // For this list the index equals the colour shown, 0 to 7.
  network_form->addRow(Text("Routing Area Colour"),
                       Combo(*this, kIdcRaColour, {"0", "1", "2", "3", "4", "5", "6", "7"}));
  layout->addWidget(network);
  layout->addWidget(new QLabel(Text("(Note: Maximum mobile power in GPRS test mode is limited "
                                    "by RACH PL in Test Settings tab.)")));
  layout->addStretch();
}

// Combo fields are CBIndex here, so every item list in the constructor fixes the meaning of the
// stored index.
void CGprsParamsPage::DoDataExchange(kui::DataExchange& dx) {
  GprsPageValues& v = model_.values;
  kui::DDX_Check(dx, kIdcEnableGprs, v.enable_network);
  kui::DDX_CBIndex(dx, kIdcCodingScheme, v.coding_scheme);
  kui::DDX_Text(dx, kIdcAttachTimeout, v.attach_timeout);
  kui::DDX_CBIndex(dx, kIdcTestMode, v.test_mode);
  kui::DDX_Text(dx, kIdcBlerLimit, v.bler_limit);
  kui::DDX_Text(dx, kIdcBlerSamples, v.bler_samples);
  kui::DDX_Text(dx, kIdcBerLimit, v.ber_limit);
  kui::DDX_Text(dx, kIdcBerSamples, v.ber_samples);
  kui::DDX_CBIndex(dx, kIdcRaCode, v.ra_code);
  kui::DDX_CBIndex(dx, kIdcRaColour, v.ra_colour);
}

}  // namespace kestrova

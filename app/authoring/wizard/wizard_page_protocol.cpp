// Pages 2 (protocol) and 2a (general settings) of the script wizard.
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "authoring/wizard/script_wizard_sheet.h"
#include "authoring/wizard/wizard_add_dialogs.h"
#include "authoring/wizard/wizard_controls.h"
#include "authoring/wizard/wizard_shared.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

// Page 2's controls.
constexpr int kIdcMobileType = 1151;
// Control ids of page 2. Each is registered in the constructor and used again by the DDX calls,
// the command handlers and EnableControl.
constexpr int kIdcControlChannel = 1073;
constexpr int kIdcRegistration = 1242;
constexpr int kIdcGprsAttach = 1668;
constexpr int kIdcPlaceCall = 1243;
constexpr int kIdcClearFromMobile = 1244;
constexpr int kIdcPageMobile = 1245;
constexpr int kIdcClearFromLand = 1246;
constexpr int kIdcSpeechQuality = 1247;
constexpr int kIdcUseEfr = 1655;
constexpr int kIdcSmsToMobile = 1623;
constexpr int kIdcSmsText = 1063;
constexpr int kIdcSmsFromMobile = 1628;
constexpr int kIdcChannelList = 1248;
constexpr int kIdcAddChannel = 1311;
constexpr int kIdcRemoveChannel = 1312;
constexpr int kIdcLevelList = 1249;
constexpr int kIdcAddLevel = 1313;
constexpr int kIdcRemoveLevel = 1314;

// Page 2a's controls.
constexpr int kIdcTimingAdvance = 1068;
constexpr int kIdcGenLevel = 1060;
constexpr int kIdcPowerLevel = 1079;
constexpr int kIdcRegistrationTimeout = 1147;
constexpr int kIdcProtocolTimeout = 1148;
constexpr int kIdcCableGain = 1488;
// These are the cable offset edits: Tx and Rx for the 850/900 bands and for the 1800/1900 bands.
// ApplyBandRule enables them.
constexpr int kIdcLoTx = 1573, kIdcLoRx = 1609, kIdcHiTx = 1574, kIdcHiRx = 1611;
// Each identity box is paired with the edit it enables, through kIdentityBoxes and the
// constructor's click handlers.
constexpr int kIdcSetMinRx = 1491, kIdcMinRx = 1195;
constexpr int kIdcSetMcc = 1492, kIdcMcc = 1154;
constexpr int kIdcSetMnc = 1493, kIdcMnc = 1197;
constexpr int kIdcSetNcc = 1494, kIdcNcc = 1160;
constexpr int kIdcSetBcc = 1495, kIdcBcc = 1161;
constexpr int kIdcDisplayMnc3 = 1627;
constexpr int kIdcBroadcastMnc3 = 1626;
constexpr int kIdcImsiAttach = 1149;
constexpr int kIdcAuthentication = 1150;

// The identity boxes of page 2a and the edit each enables.
constexpr std::pair<int, int> kIdentityBoxes[] = {{kIdcSetMinRx, kIdcMinRx},
                                                  {kIdcSetMcc, kIdcMcc},
                                                  {kIdcSetMnc, kIdcMnc},
                                                  {kIdcSetNcc, kIdcNcc},
                                                  {kIdcSetBcc, kIdcBcc}};

using wizard_controls::EditableCombo;

// The combo is cleared first, so calling this again replaces the items rather than adding to them.
// The items keep the vector's order.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items) {
  combo->clear();
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
}

}  // namespace

// --- page 2 ----------------------------------------------------------------------

CScriptWizardPage2::CScriptWizardPage2()
    : CScriptWizardPageBase(kWizardProtocol, "New Script Wizard (Protocol)") {
  auto* layout = new QVBoxLayout(this);
  auto* top = new QGridLayout;
  auto* type = new QComboBox(this);
  // The item order is the stored system type, because DDX_CBIndex keeps the chosen row: GSM900 is
  // 0 and GSM850/1900 is 6.
  type->addItems({QStringLiteral("GSM900"), QStringLiteral("GSM1800"), QStringLiteral("GSM1900"),
                  QStringLiteral("GSM900/1800"), QStringLiteral("GSM900/1900"),
                  QStringLiteral("GSM850"), QStringLiteral("GSM850/1900")});
  RegisterControl(kIdcMobileType, type);
  auto* control = new QLineEdit(this);
  RegisterControl(kIdcControlChannel, control);
  top->addWidget(new QLabel(QStringLiteral("Mobile Type"), this), 0, 0);
  top->addWidget(type, 0, 1);
  top->addWidget(new QLabel(QStringLiteral("Control Channel"), this), 0, 2);
  top->addWidget(control, 0, 3);
  layout->addLayout(top);

  auto* tests = new QGridLayout;
  // Builds a check box with the given text, registers it under id and returns it for placing in
  // the grid.
  auto check = [this](int id, const char* text) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    RegisterControl(id, box);
    return box;
  };
  tests->addWidget(check(kIdcRegistration, "Registration"), 0, 0);
  tests->addWidget(check(kIdcGprsAttach, "Include GPRS Attach"), 1, 0);
  // The left margin indents Include GPRS Attach under Registration, whose rule decides whether it
  // is enabled.
  GetDlgItem(kIdcGprsAttach)->setContentsMargins(20, 0, 0, 0);
  tests->addWidget(check(kIdcPlaceCall, "Place Call"), 2, 0);
  tests->addWidget(check(kIdcClearFromMobile, "Clear From Mobile"), 3, 0);
  tests->addWidget(check(kIdcPageMobile, "Page Mobile"), 0, 1);
  tests->addWidget(check(kIdcClearFromLand, "Clear From Land"), 1, 1);
  tests->addWidget(check(kIdcSpeechQuality, "Speech Quality"), 2, 1);
  tests->addWidget(check(kIdcUseEfr, "Use EFR"), 3, 1);
  tests->addWidget(check(kIdcSmsToMobile, "SMS to Mobile:"), 4, 0);
  auto* sms = new QLineEdit(this);
  RegisterControl(kIdcSmsText, sms);
  tests->addWidget(sms, 4, 1);
  tests->addWidget(check(kIdcSmsFromMobile, "SMS from Mobile"), 5, 0);
  layout->addLayout(tests);

  // Builds a titled group holding a list and Add and Remove buttons, and registers all three under
  // the given ids. It returns the group for the layout and the list for the page to keep.
  auto list_group = [this](const char* title, int list_id, int add_id, int remove_id) {
    auto* group = new QGroupBox(QString::fromUtf8(title), this);
    auto* box = new QVBoxLayout(group);
    auto* list = new QListWidget(group);
    RegisterControl(list_id, list);
    box->addWidget(list);
    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add..."), group);
    auto* remove = new QPushButton(QStringLiteral("Remove"), group);
    RegisterControl(add_id, add);
    RegisterControl(remove_id, remove);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    box->addLayout(buttons);
    return std::pair{group, list};
  };
  auto [channel_group, channels] =
      list_group("Traffic Channels", kIdcChannelList, kIdcAddChannel, kIdcRemoveChannel);
  auto [level_group, levels] =
      list_group("Power Levels", kIdcLevelList, kIdcAddLevel, kIdcRemoveLevel);
  // Kept so SyncLists can refill both lists directly.
  channels_ = channels;
  levels_ = levels;
  auto* lists = new QHBoxLayout;
  lists->addWidget(channel_group);
  lists->addWidget(level_group);
  layout->addLayout(lists);

  // Qt emits activated only on a user's choice, so writes by UpdateData(false) do not re-enter
  // OnSystemTypeChosen.
  connect(type, &QComboBox::activated, this, [this] { OnSystemTypeChosen(); });
  connect(channels_, &QListWidget::currentRowChanged, this, [this](int row) {
    // syncing_ is set while SyncLists refills the lists. Clearing a list and setting its row both
    // emit currentRowChanged, and without the guard those rows would replace the model's
    // selection.
    if (!syncing_) model.SelectChannel(row);
  });
  connect(levels_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (!syncing_) model.SelectPowerLevel(row);
  });
  SetCommandHandler(kIdcRegistration, [this] { OnRegistrationClicked(); });
  // The click is routed through OnCommand, so the registration handler set above runs.
  connect(static_cast<QCheckBox*>(GetDlgItem(kIdcRegistration)), &QCheckBox::clicked, this,
          [this] { OnCommand(kIdcRegistration); });
  SetCommandHandler(kIdcAddChannel, [this] { OnAddChannels(); });
  // The model drops its selected entry, then both lists are rebuilt from the model.
  SetCommandHandler(kIdcRemoveChannel, [this] {
    model.RemoveSelectedChannel();
    SyncLists();
  });
  SetCommandHandler(kIdcAddLevel, [this] { OnAddPowerLevels(); });
  SetCommandHandler(kIdcRemoveLevel, [this] {
    model.RemoveSelectedPowerLevel();
    SyncLists();
  });
}

void CScriptWizardPage2::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_CBIndex(dx, kIdcMobileType, model.system_type);
  kui::DDX_Text(dx, kIdcControlChannel, model.control_channel);
  kui::DDX_Check(dx, kIdcRegistration, model.registration);
  kui::DDX_Check(dx, kIdcGprsAttach, model.gprs_attach);
  kui::DDX_Check(dx, kIdcPlaceCall, model.place_call);
  kui::DDX_Check(dx, kIdcClearFromMobile, model.clear_from_mobile);
  kui::DDX_Check(dx, kIdcPageMobile, model.page_mobile);
  kui::DDX_Check(dx, kIdcClearFromLand, model.clear_from_land);
  kui::DDX_Check(dx, kIdcSpeechQuality, model.speech_quality);
  kui::DDX_Check(dx, kIdcUseEfr, model.use_efr);
  kui::DDX_Check(dx, kIdcSmsToMobile, model.sms_to_mobile);
  kui::DDX_Text(dx, kIdcSmsText, model.sms_text);
  // This limits the text just read to 160 characters. It has to come after DDX_Text, which fills
  // model.sms_text on save.
  kui::DDV_MaxChars(dx, model.sms_text, 160);
  kui::DDX_Check(dx, kIdcSmsFromMobile, model.sms_from_mobile);
}

bool CScriptWizardPage2::OnInitDialog() {
  // The model is filled before the base initialisation. The GPRS attach enabling is applied once
  // that has run.
  model.FirstShowing(TheWizardDefaults().source);
  CScriptWizardPageBase::OnInitDialog();
  EnableControl(kIdcGprsAttach, model.ApplyRegistrationRule());
  SyncLists();
  return true;
}

bool CScriptWizardPage2::OnSetActive() {
  const bool shown = CScriptWizardPageBase::OnSetActive();
  // Both lists are rebuilt from the model on every activation.
  SyncLists();
  return shown;
}

void CScriptWizardPage2::SyncLists() {
  // The guard stays on for the whole refill, so the row-change handlers ignore it.
  syncing_ = true;
  auto fill = [](QListWidget* list, const std::vector<std::string>& lines, int selection) {
    list->clear();
    for (const std::string& line : lines) list->addItem(QString::fromStdString(line));
    list->setCurrentRow(selection);
  };
  fill(channels_, model.ChannelLines(), model.channel_selection());
  fill(levels_, model.PowerLines(), model.power_selection());
  syncing_ = false;
}

void CScriptWizardPage2::OnSystemTypeChosen() {
  // The combo already shows the new choice. The read takes it, along with every other field of the
  // page, and then the old type is restored so that ChooseSystemType starts from the type in
  // force.
  const int previous = model.system_type;
  UpdateData(true);
  const int chosen = model.system_type;
  model.system_type = previous;
  // When the model refuses, writing back puts the previous type into the combo and focus returns
  // there. For example, choosing GSM1800 (1) while on GSM900 (0) shows GSM900 again.
  if (!model.ChooseSystemType(chosen, TheWizardDefaults().source)) {
    UpdateData(false);
    GotoDlgCtrl(kIdcMobileType);
    return;
  }
  // When the change is accepted, the controls show the model as the choice left it and the lists
  // are rebuilt.
  UpdateData(false);
  SyncLists();
}

void CScriptWizardPage2::OnRegistrationClicked() {
  // Only the two boxes are read, not the whole page, before the rule decides.
  model.registration = IsDlgButtonChecked(kIdcRegistration);
  model.gprs_attach = IsDlgButtonChecked(kIdcGprsAttach);
  EnableControl(kIdcGprsAttach, model.ApplyRegistrationRule());
  // The rule may change gprs_attach, so the box is set from the model afterwards.
  CheckDlgButton(kIdcGprsAttach, model.gprs_attach);
}

void CScriptWizardPage2::OnAddChannels() {
  // Reads the page so the dialog gets the system type the combo now shows.
  UpdateData(true);
  CAddTrafficChannelDlg dialog(this);
  dialog.m_nSystemType = model.system_type;
  if (dialog.DoModal() != kui::IDOK) return;
  model.AddChannels({dialog.m_strFirst, dialog.m_strLast, dialog.m_strTimeslot,
                     dialog.m_bAutoIncrement, dialog.m_nChannelIncrement,
                     dialog.m_nTimeslotIncrement});
  SyncLists();
}

void CScriptWizardPage2::OnAddPowerLevels() {
  CAddPowerLevelDlg dialog(this);
  // This takes the combo's live index, not the model's. The dialog's type then goes to the model
  // along with the levels.
  dialog.m_nSystemType = GetDlgItemAs<QComboBox>(kIdcMobileType)->currentIndex();
  if (dialog.DoModal() != kui::IDOK) return;
  model.AddPowerLevels({dialog.m_strFirst, dialog.m_strLast, dialog.m_bAutoIncrement,
                        dialog.m_nIncrement},
                       dialog.m_nSystemType);
  SyncLists();
}

int CScriptWizardPage2::OnWizardNext() {
  // A failed read or a refusal by the model's Next keeps the page.
  if (!UpdateData(true)) return -1;
  if (!model.Next()) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

// --- page 2a ---------------------------------------------------------------------

CScriptWizardPage2a::CScriptWizardPage2a()
    : CScriptWizardPageBase(kWizardSettings, "New Script Wizard (General Settings)") {
  auto* grid = new QGridLayout(this);
  int row = 0;
  // The lambda captures grid and row by reference. Each call places a label, the registered field
  // and an optional unit on the current row, then moves row down by one.
  auto add_row = [&](const char* label, int id, QWidget* field, const char* unit) {
    grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
    RegisterControl(id, field);
    grid->addWidget(field, row, 1);
    if (unit) grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
    ++row;
  };
  // The three drop-downs are editable, and OnInitDialog fills their items.
  add_row("Timing Advance", kIdcTimingAdvance, EditableCombo(this), nullptr);
  add_row("RF Gen Level", kIdcGenLevel, EditableCombo(this), "dBm");
  add_row("Power Level", kIdcPowerLevel, EditableCombo(this), nullptr);
  add_row("Registration Timeout", kIdcRegistrationTimeout, new QLineEdit(this), "seconds");
  add_row("Protocol Timeout", kIdcProtocolTimeout, new QLineEdit(this), "seconds");

  auto* cable = new QCheckBox(QStringLiteral("RF Cable Gain/Loss"), this);
  RegisterControl(kIdcCableGain, cable);
  grid->addWidget(cable, row, 0);
  grid->addWidget(new QLabel(QStringLiteral("(+ is Gain, - is Loss)"), this), row, 1);
  ++row;
  grid->addWidget(new QLabel(QStringLiteral("Tx"), this), row, 1);
  grid->addWidget(new QLabel(QStringLiteral("Rx"), this), row, 2);
  ++row;
  // One row per band, lower bands first, each with its Tx and Rx edits and a dB label.
  for (const auto& [band, tx_id, rx_id] :
       {std::tuple{"[GSM 850/900]", kIdcLoTx, kIdcLoRx},
        std::tuple{"[GSM 1800/1900]", kIdcHiTx, kIdcHiRx}}) {
    grid->addWidget(new QLabel(QString::fromUtf8(band), this), row, 0);
    auto* tx = new QLineEdit(this);
    auto* rx = new QLineEdit(this);
    RegisterControl(tx_id, tx);
    RegisterControl(rx_id, rx);
    grid->addWidget(tx, row, 1);
    grid->addWidget(rx, row, 2);
    grid->addWidget(new QLabel(QStringLiteral("dB"), this), row, 3);
    ++row;
  }
  // Each entry holds the box id, the edit id, the box text and the edit's maximum length, where 0
  // sets no limit. So Min Rx Level is unlimited, MCC and MNC take 3 characters, and NCC and BCC
  // take 1.
  const std::tuple<int, int, const char*, int> kIdentities[] = {
      {kIdcSetMinRx, kIdcMinRx, "Min Rx Level For Access", 0},
      {kIdcSetMcc, kIdcMcc, "Mobile Country Code", 3},
      {kIdcSetMnc, kIdcMnc, "Mobile Network Code", 3},
      {kIdcSetNcc, kIdcNcc, "Network Colour Code", 1},
      {kIdcSetBcc, kIdcBcc, "Base Colour Code", 1}};
  for (const auto& [box_id, edit_id, text, max_chars] : kIdentities) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    auto* edit = new QLineEdit(this);
    if (max_chars > 0) edit->setMaxLength(max_chars);
    RegisterControl(box_id, box);
    RegisterControl(edit_id, edit);
    grid->addWidget(box, row, 0);
    grid->addWidget(edit, row, 1);
    if (box_id == kIdcSetMinRx) grid->addWidget(new QLabel(QStringLiteral("dBm"), this), row, 2);
    ++row;
    // The box enables its edit at once, without going through the model. The init-capture copies
    // edit_id into the lambda.
    connect(box, &QCheckBox::clicked, this,
            [this, edit_id = edit_id](bool on) { EnableControl(edit_id, on); });
  }
  for (const auto& [id, text] : {std::pair{kIdcDisplayMnc3, "Display 3-digit MNC in IMSI"},
                                 std::pair{kIdcBroadcastMnc3, "Broadcast 3-digit MNC"},
                                 std::pair{kIdcImsiAttach, "IMSI Attach enabled"},
                                 std::pair{kIdcAuthentication, "Authentication enabled"}}) {
    auto* box = new QCheckBox(QString::fromUtf8(text), this);
    RegisterControl(id, box);
    grid->addWidget(box, row++, 0, 1, 3);
  }
  // This reacts to the click state directly, before any transfer updates model.cable_gain.
  connect(cable, &QCheckBox::clicked, this, [this](bool on) { ApplyBandRule(on); });
  connect(GetDlgItemAs<QCheckBox>(kIdcBroadcastMnc3), &QCheckBox::clicked, this, [this](bool on) {
    // Only the MNC text is read into the model. The broadcast flag is passed as clicked and is
    // stored at the next transfer. The edit is rewritten only when ReformatMnc succeeds.
    model.mnc = GetDlgItemText(kIdcMnc).toStdString();
    if (model.ReformatMnc(on)) SetDlgItemText(kIdcMnc, QString::fromStdString(model.mnc));
  });
}

void CScriptWizardPage2a::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_CBString(dx, kIdcTimingAdvance, model.timing_advance);
  kui::DDX_CBString(dx, kIdcGenLevel, model.gen_level);
  kui::DDX_CBString(dx, kIdcPowerLevel, model.power_level);
  kui::DDX_Text(dx, kIdcRegistrationTimeout, model.registration_timeout);
  kui::DDX_Text(dx, kIdcProtocolTimeout, model.protocol_timeout);
  kui::DDX_Check(dx, kIdcCableGain, model.cable_gain);
  kui::DDX_Text(dx, kIdcLoTx, model.lo_band_tx_offset);
  kui::DDX_Text(dx, kIdcLoRx, model.lo_band_rx_offset);
  kui::DDX_Text(dx, kIdcHiTx, model.hi_band_tx_offset);
  kui::DDX_Text(dx, kIdcHiRx, model.hi_band_rx_offset);
  kui::DDX_Check(dx, kIdcSetMinRx, model.set_min_rx);
  kui::DDX_Text(dx, kIdcMinRx, model.min_rx_level);
  kui::DDX_Check(dx, kIdcSetMcc, model.set_mcc);
  kui::DDX_Text(dx, kIdcMcc, model.mcc);
  kui::DDX_Check(dx, kIdcSetMnc, model.set_mnc);
  kui::DDX_Text(dx, kIdcMnc, model.mnc);
  kui::DDX_Check(dx, kIdcSetNcc, model.set_ncc);
  kui::DDX_Text(dx, kIdcNcc, model.ncc);
  kui::DDX_Check(dx, kIdcSetBcc, model.set_bcc);
  kui::DDX_Text(dx, kIdcBcc, model.bcc);
  kui::DDX_Check(dx, kIdcDisplayMnc3, model.display_mnc3);
  kui::DDX_Check(dx, kIdcBroadcastMnc3, model.broadcast_mnc3);
  kui::DDX_Check(dx, kIdcImsiAttach, model.imsi_attach);
  kui::DDX_Check(dx, kIdcAuthentication, model.authentication);
}

bool CScriptWizardPage2a::OnInitDialog() {
  // The defaults come first, then the lists. The power level list follows the defaults' system
  // type, not page 2's choice.
  model.TakeDefaults(TheWizardDefaults().source, TheWizardDefaults().system_type);
  FillCombo(GetDlgItemAs<QComboBox>(kIdcTimingAdvance), TimingAdvanceItems());
  FillCombo(GetDlgItemAs<QComboBox>(kIdcGenLevel), GenLevelItems());
  FillCombo(GetDlgItemAs<QComboBox>(kIdcPowerLevel), PowerLevelItems(TheWizardDefaults().system_type));
  return CScriptWizardPageBase::OnInitDialog();
}

bool CScriptWizardPage2a::OnSetActive() {
  const bool shown = CScriptWizardPageBase::OnSetActive();
  // cable_gain is the model's value from the last transfer, not the live box.
  const WizardPage2aEnabling e = Page2aEnabling(Sheet()->page2.model, model.cable_gain);
  EnableControl(kIdcRegistrationTimeout, e.registration_timeout);
  EnableControl(kIdcProtocolTimeout, e.protocol_timeout);
  ApplyBandRule(model.cable_gain);
  // Each identity edit follows its box's live state, enabled only when the box reads 1.
  for (const auto& [box, edit] : kIdentityBoxes) EnableControl(edit, IsDlgButtonChecked(box) == 1);
  return shown;
}

void CScriptWizardPage2a::ApplyBandRule(bool cable_gain) {
  // Called from OnSetActive with the model's value and from the box's click with its new state.
  // The result also depends on page 2's model.
  const WizardPage2aEnabling e = Page2aEnabling(Sheet()->page2.model, cable_gain);
  EnableControl(kIdcLoTx, e.lo_band);
  EnableControl(kIdcLoRx, e.lo_band);
  EnableControl(kIdcHiTx, e.hi_band);
  EnableControl(kIdcHiRx, e.hi_band);
}

int CScriptWizardPage2a::OnWizardNext() {
  // A time-out that is no integer stops the reading after kui's prompt; the
  // checks still run on what was read, and the page stays either way.
  const bool read = UpdateData(true);
  if (model.Check(Sheet()->page2.model.system_type) != 0 || !read) return -1;
  return CScriptWizardPageBase::OnWizardNext();
}

}  // namespace kestrova

// The Repair Configuration, General, Database and Job Details pages of the
// System Configuration sheet.
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "authoring/sysconfig/sysconfig_strings.h"
#include "authoring/sysconfig/system_config_controls.h"
#include "authoring/sysconfig/system_config_sheet.h"
#include "kui/ddx.h"

namespace kestrova {

using namespace sysconfig_controls;

namespace {

// Repair page.
constexpr int kIdcUseRepair = 1213, kIdcUseAlarm = 1214, kIdcAlarmTime = 1204;
constexpr int kIdcMinutesLabel = 1219, kIdcNoPassReqd = 1172;
constexpr int kIdcMakerCodes = 1177, kIdcLocalCodes = 1225, kIdcCodesLabel = 1239;
constexpr int kIdcPartEntry = 1238, kIdcPartEntryLabel = 1240;
// kIdcConfigDir has the same value as the Manual test page's directory edit. Each page registers
// controls on itself, so the two do not clash.
constexpr int kIdcConfigDir = 1205, kIdcBrowseConfigDir = 1192, kIdcConfigDirLabel = 1174;
// General page.
constexpr int kIdcName = 1131, kIdcAddress = 1132, kIdcTelephone = 1133, kIdcFax = 1134;
// Database page.
constexpr int kIdcDbJob = 1136, kIdcDbHistory = 1138;
constexpr int kIdcLogManager = 1139, kIdcLogExchange = 1141, kIdcLogCustom = 1142;
constexpr int kIdcLogLocally = 1140, kIdcLogRemote = 1144;
constexpr int kIdcIpAddress = 1145, kIdcIpAddressLabel = 1226;
constexpr int kIdcIntermediateFile = 1435, kIdcBrowseIntermediate = 1118;
constexpr int kIdcExchangeFile = 1146, kIdcBrowseExchange = 1414;
// Job details page.
constexpr int kIdcField1 = 1437, kIdcField2 = 1438, kIdcField3 = 1439, kIdcField4 = 1440;
constexpr int kIdcUseImei = 1523, kIdcUseField = 1524, kIdcImeiNote = 1525;
constexpr int kIdcKeyField = 1527, kIdcUserKey = 1528, kIdcUserKeyLabel = 1529;

// Clears the combo and adds one name per entry of kinds, in order. The combo index that DDX
// exchanges is therefore the position in kinds, not the kind itself: with kinds {0, 2}, index 1
// shows kDataSourceNames[2]. Every kind must be a valid index into kDataSourceNames.
void FillKinds(QComboBox* combo, const std::vector<int>& kinds) {
  combo->clear();
  for (int kind : kinds) combo->addItem(Text(kDataSourceNames[kind]));
}

}  // namespace

// --- Repair ------------------------------------------------------------------------

CRepairConfigPage::CRepairConfigPage(RepairConfigPageModel& model)
    : CConfigPageBase(kDlgRepairConfig, "Repair Configuration", model), model_(model) {
  auto* layout = new QVBoxLayout(this);
  // Reads the controls into the model and reruns UpdateEnables. Only the two checkboxes that drive
  // the enabling rules are connected to it.
  auto changed = [this] { OnControlsChanged(); };
  QCheckBox* use_repair = Check(*this, kIdcUseRepair, "Enable use of repair");
  connect(use_repair, &QCheckBox::clicked, this, changed);
  layout->addWidget(use_repair);
  auto* alarm = new QHBoxLayout;
  QCheckBox* use_alarm = Check(*this, kIdcUseAlarm, "Enable alarm if repair takes more than");
  connect(use_alarm, &QCheckBox::clicked, this, changed);
  alarm->addWidget(use_alarm);
  alarm->addWidget(Edit(*this, kIdcAlarmTime));
  alarm->addWidget(Label(*this, kIdcMinutesLabel, "minutes"));
  layout->addLayout(alarm);
  layout->addWidget(Check(*this, kIdcNoPassReqd, "Allow completion without passing Test Run"));
  auto* codes = new QHBoxLayout;
  codes->addWidget(Label(*this, kIdcCodesLabel, "Default Codes:"));
  codes->addWidget(Radio(*this, kIdcMakerCodes, "Manufacturers codes"));
  codes->addWidget(Radio(*this, kIdcLocalCodes, "Local codes"));
  // Makes the two radios one group, which DDX_Radio needs: Manufacturers codes is index 0 and
  // Local codes is index 1.
  RegisterRadioGroup({kIdcMakerCodes, kIdcLocalCodes});
  layout->addLayout(codes);
  auto* parts = new QHBoxLayout;
  parts->addWidget(Label(*this, kIdcPartEntryLabel, "Parts List Entry:"));
  parts->addWidget(Combo(*this, kIdcPartEntry,
                         {"Identifier", "Manufacturers Stockcode", "Local Stockcode", "Type",
                          "Description"}));
  layout->addLayout(parts);
  layout->addWidget(
      Label(*this, kIdcConfigDirLabel, "Base directory for repair data configuration files:"));
  // Browse writes the chosen folder into kIdcConfigDir through BrowseFolder, which then reads the
  // page back into the model.
  layout->addLayout(EditWithButton(Edit(*this, kIdcConfigDir),
                                   Button(*this, kIdcBrowseConfigDir, "Browse...", [this] {
                                     BrowseFolder(kStrSelectRepairConfigDir, kIdcConfigDir);
                                   })));
  layout->addStretch();
}

void CRepairConfigPage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Check(dx, kIdcUseRepair, model_.use_repair);
  kui::DDX_Check(dx, kIdcUseAlarm, model_.use_alarm);
  kui::DDX_Text(dx, kIdcAlarmTime, model_.alarm_time);
  kui::DDX_Check(dx, kIdcNoPassReqd, model_.no_pass_reqd);
  // DDX_Radio starts at kIdcMakerCodes, so local_codes is 0 for manufacturers codes and 1 for
  // local codes.
  kui::DDX_Radio(dx, kIdcMakerCodes, model_.local_codes);
  kui::DDX_CBIndex(dx, kIdcPartEntry, model_.part_entry);
  kui::DDX_Text(dx, kIdcConfigDir, model_.config_dir);
}

// Everything except the Use repair checkbox and the alarm time edit follows RepairControlsEnabled.
// The minutes label follows that rule as well, not MinutesEnabled.
void CRepairConfigPage::UpdateEnables() {
  for (int id : {kIdcUseAlarm, kIdcMinutesLabel, kIdcNoPassReqd, kIdcMakerCodes, kIdcLocalCodes,
                 kIdcCodesLabel, kIdcPartEntry, kIdcPartEntryLabel, kIdcConfigDir,
                 kIdcBrowseConfigDir, kIdcConfigDirLabel}) {
    EnableControl(id, model_.RepairControlsEnabled());
  }
  // The alarm time edit alone follows MinutesEnabled.
  EnableControl(kIdcAlarmTime, model_.MinutesEnabled());
}

// --- General -------------------------------------------------------------------------

CInfoPage::CInfoPage(InfoPageModel& model)
    : CConfigPageBase(kDlgInfo, "General", model), model_(model) {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(Text("Company"), this);
  auto* form = new QFormLayout(group);
  form->addRow(Text("Name:"), Edit(*this, kIdcName));
  // The address is multi-line, so it is a QPlainTextEdit registered by hand; the Edit builder
  // makes only a QLineEdit. With Tab changing focus, Tab moves to the next control instead of
  // inserting a tab.
  auto* address = new QPlainTextEdit(this);
  address->setTabChangesFocus(true);
  RegisterControl(kIdcAddress, address);
  form->addRow(Text("Address:"), address);
  form->addRow(Text("Telephone:"), Edit(*this, kIdcTelephone));
  form->addRow(Text("Fax:"), Edit(*this, kIdcFax));
  layout->addWidget(group);
}

void CInfoPage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, kIdcName, model_.name);
  // The address goes through a local copy. On load it is converted into the edit's form and shown.
  // On save the control text replaces the copy, and it is converted back only when no earlier
  // exchange failed, so a failed pass leaves model_.address unchanged.
  std::string address = AddressForEdit(model_.address);
  kui::DDX_Text(dx, kIdcAddress, address);
  if (dx.save() && !dx.failed()) model_.address = AddressFromEdit(address);
  kui::DDX_Text(dx, kIdcTelephone, model_.telephone);
  kui::DDX_Text(dx, kIdcFax, model_.fax);
}

// --- Database ------------------------------------------------------------------------

CDatabasePage::CDatabasePage(DatabasePageModel& model, bool customer_library_loaded)
    : CConfigPageBase(kDlgDatabase, "Database", model),
      model_(model),
      customer_library_loaded_(customer_library_loaded) {
  auto* layout = new QVBoxLayout(this);
  auto* options = new QGroupBox(Text("Options"), this);
  auto* form = new QFormLayout(options);
  // These four names only fill the combos at construction. InitControls replaces both lists with
  // the model's kinds.
  std::initializer_list<const char*> kinds = {kDataSourceNames[0], kDataSourceNames[1],
                                              kDataSourceNames[2], kDataSourceNames[3]};
  form->addRow(Text("Job Details"), Combo(*this, kIdcDbJob, kinds));
  form->addRow(Text("Unit History"), Combo(*this, kIdcDbHistory, kinds));
  form->addRow(Text("Log test results:"), Check(*this, kIdcLogManager, "To Kestrova-Manager"));
  form->addRow(QString(), Check(*this, kIdcLogExchange, "Using Kestrova-Exchange"));
  form->addRow(QString(), Check(*this, kIdcLogCustom, "Using Custom Interface"));
  layout->addWidget(options);

  auto* manager = new QGroupBox(Text("Kestrova-Manager"), this);
  auto* manager_form = new QFormLayout(manager);
  auto changed = [this] { OnControlsChanged(); };
  QRadioButton* local = Radio(*this, kIdcLogLocally, "Log Locally");
  QRadioButton* remote = Radio(*this, kIdcLogRemote, "Log to Remote host:");
  // DDX_Radio from kIdcLogLocally gives vd_remote 0 for Log Locally and 1 for the remote host.
  // Both radios are connected because they drive the IP address enables.
  RegisterRadioGroup({kIdcLogLocally, kIdcLogRemote});
  connect(local, &QRadioButton::clicked, this, changed);
  connect(remote, &QRadioButton::clicked, this, changed);
  manager_form->addRow(local);
  manager_form->addRow(remote);
  manager_form->addRow(Label(*this, kIdcIpAddressLabel, "IP address:"), Edit(*this, kIdcIpAddress));
  manager_form->addRow(Text("Intermediate file:"),
                       EditWithButton(Edit(*this, kIdcIntermediateFile),
                                      Button(*this, kIdcBrowseIntermediate, "&Browse...",
                                             [this] { OnBrowseIntermediateFile(); })));
  layout->addWidget(manager);

  auto* exchange = new QGroupBox(Text("Kestrova-Exchange"), this);
  auto* exchange_form = new QFormLayout(exchange);
  exchange_form->addRow(Text("Configuration file:"),
                        EditWithButton(Edit(*this, kIdcExchangeFile),
                                       Button(*this, kIdcBrowseExchange, "&Browse...",
                                              [this] { OnBrowseExchangeFile(); })));
  layout->addWidget(exchange);
  layout->addStretch();
}

// CConfigPageBase::OnInitDialog calls this before kui::PropertyPage::OnInitDialog and
// UpdateEnables. InitLists must run first, so the combos hold the lists that the model's job and
// history indexes refer to.
void CDatabasePage::InitControls() {
  model_.InitLists(customer_library_loaded_);
  FillKinds(GetDlgItemAs<QComboBox>(kIdcDbJob), model_.job_kinds);
  FillKinds(GetDlgItemAs<QComboBox>(kIdcDbHistory), model_.history_kinds);
  // Hides the Custom Interface checkbox instead of disabling it, following the model's
  // custom_interface_shown.
  ShowControl(kIdcLogCustom, model_.custom_interface_shown);
}

void CDatabasePage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_CBIndex(dx, kIdcDbJob, model_.job);
  kui::DDX_CBIndex(dx, kIdcDbHistory, model_.history);
  kui::DDX_Check(dx, kIdcLogManager, model_.log_vardeni);
  kui::DDX_Check(dx, kIdcLogExchange, model_.log_odbc);
  kui::DDX_Check(dx, kIdcLogCustom, model_.log_custom);
  kui::DDX_Radio(dx, kIdcLogLocally, model_.vd_remote);
  kui::DDX_Text(dx, kIdcIpAddress, model_.vd_system);
  kui::DDX_Text(dx, kIdcIntermediateFile, model_.vd_file);
  kui::DDX_Text(dx, kIdcExchangeFile, model_.odbc_file);
}

// The address and its label follow the same rule, which reads the vd_remote radio index.
void CDatabasePage::UpdateEnables() {
  EnableControl(kIdcIpAddressLabel, model_.IpAddressEnabled());
  EnableControl(kIdcIpAddress, model_.IpAddressEnabled());
}

// The page is read first so the name typed in the edit becomes the dialog's initial file. Opening
// (save false) requires the file to exist. Cancel returns before the edit is touched. Otherwise
// the path is written to the edit and read back into model_.odbc_file.
void CDatabasePage::OnBrowseExchangeFile() {
  (void)UpdateData(true);
  std::string path;
  if (!AskFile(false, kStrSelectExchangeFile, model_.odbc_file, "", &path)) return;
  SetDlgItemText(kIdcExchangeFile, QString::fromStdString(path));
  (void)UpdateData(true);
}

// The confirmation sees the edit's current text, not model_.vd_file, which may still hold an older
// value. If it is refused, the page is brought forward and nothing else happens.
void CDatabasePage::OnBrowseIntermediateFile() {
  // Asked about before the controls are read: the name the page shows now.
  if (!DatabasePageModel::ConfirmLeavingIntermediateFile(
          GetDlgItemText(kIdcIntermediateFile).toStdString())) {
    FocusPage();
    return;
  }
  (void)UpdateData(true);
  std::string path;
  // A save dialog, so the file may be new and an existing one brings an overwrite prompt.
  if (!AskFile(true, kStrSpecifyIntermediateFile, model_.vd_file, "", &path)) return;
  SetDlgItemText(kIdcIntermediateFile, QString::fromStdString(path));
  (void)UpdateData(true);
}

// --- Job details -----------------------------------------------------------------------

CDetailsPage::CDetailsPage(DetailsPageModel& model)
    : CConfigPageBase(kDlgDetails, "Job Details", model), model_(model) {
  auto* layout = new QVBoxLayout(this);
  auto* titles = new QGroupBox(Text("Titles for additional data fields:"), this);
  auto* titles_form = new QFormLayout(titles);
  titles_form->addRow(Text("Data Field #1"), Edit(*this, kIdcField1));
  titles_form->addRow(Text("Data Field #2"), Edit(*this, kIdcField2));
  titles_form->addRow(Text("Data Field #3"), Edit(*this, kIdcField3));
  titles_form->addRow(Text("Data Field #4"), Edit(*this, kIdcField4));
  layout->addWidget(titles);

  auto* import = new QGroupBox(Text("Auto-Import settings:"), this);
  auto* import_form = new QFormLayout(import);
  auto changed = [this] { OnControlsChanged(); };
  QCheckBox* use_imei = Check(*this, kIdcUseImei, "Use IMEI");
  connect(use_imei, &QCheckBox::clicked, this, changed);
  import_form->addRow(use_imei);
  QCheckBox* use_field = Check(*this, kIdcUseField, "Use Database field:");
  connect(use_field, &QCheckBox::clicked, this, changed);
  QComboBox* key_field = Combo(*this, kIdcKeyField,
                               {"Customer Name", "IMEI", "MSN", "Job Number", "User-defined key"});
  // activated fires only for a choice the user makes, not when DDX sets the index. The enables are
  // refreshed on each such choice.
  connect(key_field, &QComboBox::activated, this, changed);
  import_form->addRow(use_field, key_field);
  // The note has its own id so UpdateEnables can show or hide it.
  import_form->addRow(Label(*this, kIdcImeiNote, "(only if IMEI fails)"));
  import_form->addRow(Label(*this, kIdcUserKeyLabel, "Database key:"), Edit(*this, kIdcUserKey));
  layout->addWidget(import);
  // Id 0 leaves this label unregistered, so no enabling rule can reach it.
  layout->addWidget(Label(
      *this, 0, "Note: These settings are only effective if the Job Details Database is enabled."));
  layout->addStretch();
}

void CDetailsPage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, kIdcField1, model_.field1);
  kui::DDX_Text(dx, kIdcField2, model_.field2);
  kui::DDX_Text(dx, kIdcField3, model_.field3);
  kui::DDX_Text(dx, kIdcField4, model_.field4);
  kui::DDX_Check(dx, kIdcUseImei, model_.use_imei);
  kui::DDX_Check(dx, kIdcUseField, model_.use_field);
  // field is the index into the five key choices above, in their order.
  kui::DDX_CBIndex(dx, kIdcKeyField, model_.field);
  kui::DDX_Text(dx, kIdcUserKey, model_.user_key);
}

// The IMEI note is shown or hidden rather than enabled. The key combo, the user key and its label
// each follow their own rule.
void CDetailsPage::UpdateEnables() {
  ShowControl(kIdcImeiNote, model_.ImeiNoteShown());
  EnableControl(kIdcKeyField, model_.KeyFieldEnabled());
  EnableControl(kIdcUserKeyLabel, model_.UserKeyEnabled());
  EnableControl(kIdcUserKey, model_.UserKeyEnabled());
}

}  // namespace kestrova

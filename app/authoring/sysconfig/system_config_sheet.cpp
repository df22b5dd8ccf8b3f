// The System Configuration sheet, its page base, and the Test set,
// Autotest, Control scripts, Lookup files and Manual test pages.
#include "authoring/sysconfig/system_config_sheet.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "authoring/sysconfig/sysconfig_strings.h"
#include "authoring/sysconfig/system_config_controls.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kui/ddx.h"
#include "kui/list_choice.h"

namespace kestrova {

using namespace sysconfig_controls;

namespace {

// Test set page.
constexpr int kIdcTesterType = 1208, kIdcComPort = 1211, kIdcBaudRate = 1170;
// kIdcBits carries eight_bits as a combo index: 0 is "7" and 1 is "8".
constexpr int kIdcBits = 1217, kIdcStopBits = 1215, kIdcParity = 1218;
constexpr int kIdcSpecified = 1467, kIdcRandom = 1471;
// Autotest page.
constexpr int kIdcScriptDir = 1402, kIdcBrowseScriptDir = 1436;
constexpr int kIdcDefaultScript = 1196, kIdcBrowseDefaultScript = 1191;
constexpr int kIdcFailMode = 1577, kIdcDisplayValues = 1450, kIdcPrintValues = 1084;
constexpr int kIdcReportLang = 1447, kIdcReportStyle = 1448, kIdcNotesCommand = 1210;
constexpr int kIdcUseGoNogoNotes = 1578, kIdcNotesTitle = 1579;
// Control scripts page.
constexpr int kIdcScriptList = 1534, kIdcSpin = 1617, kIdcAdd = 1536, kIdcRemove = 1537;
constexpr int kIdcUseLastScript = 1552, kIdcPassStatus = 1540, kIdcFailStatus = 1027;
constexpr int kIdcLogPass = 1554, kIdcWarrantyPass = 1555, kIdcLocalPass = 1556;
constexpr int kIdcResultsPass = 1557, kIdcLogFail = 1558, kIdcWarrantyFail = 1559;
constexpr int kIdcLocalFail = 1560, kIdcResultsFail = 1561;
// Lookup files page.
constexpr int kIdcScriptType = 1620, kIdcScriptTypeLabel = 1566, kIdcScriptNoMatch = 1541;
constexpr int kIdcCableAdvanced = 1621, kIdcCableGoNogo = 1562, kIdcCableNoMatch = 1564;
constexpr int kIdcChannelMatch = 1565;
// Manual test page.
constexpr int kIdcTchTestDir = 1205, kIdcBrowseTchTestDir = 1117;
constexpr int kIdcUseCurrent = 1521, kIdcReinstate = 1522;

// Each page's cable combo carries one of these formats as its second entry only until InitControls
// reads it back and replaces the list.
constexpr const char* kCableFormatAdvanced = "Always use the values from table \"%s\"";
constexpr const char* kCableFormatGoNogo = "Always use values from table \"%s\"";

void FillCombo(QComboBox* combo, const std::vector<std::string>& items) {
  combo->clear();
  for (const std::string& item : items) combo->addItem(QString::fromStdString(item));
}

}  // namespace

// A function-local static that starts out empty. BrowseFolder uses it when it is set and falls
// back to the Qt directory dialog otherwise, so an assignment here changes every page's folder
// browsing.
FolderChooser& SysConfigFolderChooser() {
  static FolderChooser chooser;
  return chooser;
}

// --- page base ------------------------------------------------------------------

CConfigPageBase::CConfigPageBase(int dialog_id, const char* caption, ConfigPageModel& model)
    : kui::PropertyPage(dialog_id, Text(caption)), model_(model) {}

// Order matters: the lists and combos are filled, then the base initialisation runs, then the
// enables are computed from the model, and only then is the model marked created.
bool CConfigPageBase::OnInitDialog() {
  InitControls();
  kui::PropertyPage::OnInitDialog();
  UpdateEnables();
  model_.SetCreated();
  return true;
}

// Returns UpdateData's result, so a failed exchange or validation gives false.
bool CConfigPageBase::ReadControls() { return UpdateData(true); }

void CConfigPageBase::MakeActive() {
  // Does nothing when the page is not in a sheet or is already the active page.
  if (GetSheet() != nullptr && GetSheet()->GetActivePage() != this) GetSheet()->SetActivePage(this);
}

// Focus always moves to the control. A selection is set only when the control is a QLineEdit. A
// negative last selects all of it; otherwise characters first up to but not including last are
// selected, so (8, 9) selects the single character at index 8.
void CConfigPageBase::FocusControl(int id, int first, int last) {
  GotoDlgCtrl(id);
  auto* edit = GetDlgItemAs<QLineEdit>(id);
  if (edit == nullptr) return;
  if (last < 0) {
    edit->selectAll();
  } else {
    edit->setSelection(first, last - first);
  }
}

void CConfigPageBase::FocusPage() {
  MakeActive();
  setFocus();
}

// The controls are read before the rules run, because the enabling rules read the model fields and
// not the widgets.
void CConfigPageBase::OnControlsChanged() {
  (void)UpdateData(true);
  UpdateEnables();
}

// Reads the page first, so the model holds what was typed before the dialog opens. The strings are
// registered before the title is loaded.
void CConfigPageBase::BrowseFolder(int title_id, int id) {
  (void)UpdateData(true);
  RegisterSysConfigStrings();
  const std::string title = LoadStr(title_id);
  std::string folder;
  bool chosen = false;
  if (SysConfigFolderChooser()) {
    chosen = SysConfigFolderChooser()(title, &folder);
  } else {
    QString dir = QFileDialog::getExistingDirectory(this, QString::fromStdString(title));
    // The Qt dialog returns an empty string when cancelled, and that counts as no choice.
    chosen = !dir.isEmpty();
    folder = dir.toStdString();
  }
  if (!chosen) return;
  // After the folder is written into the edit, the page is read again so the model holds the new
  // path.
  SetDlgItemText(id, QString::fromStdString(folder));
  (void)UpdateData(true);
}

// --- Test set ------------------------------------------------------------------------

CTestsetPage::CTestsetPage(TestsetPageModel& model)
    : CConfigPageBase(kDlgTestset, "Test Set Configuration", model), model_(model) {
  auto* form = new QFormLayout(this);
  // Connected only to the tester type and the two radios, since those are what LineFormatEnabled
  // and RemainderEnabled read.
  auto changed = [this] { OnControlsChanged(); };
  // Index 1 ("R760A/70") is the type that LineFormatEnabled enables the bits, stop bits and parity
  // combos for.
  QComboBox* type = Combo(*this, kIdcTesterType, {"R740", "R760A/70"});
  connect(type, &QComboBox::activated, this, changed);
  form->addRow(Text("Test Set Type:"), type);
  form->addRow(Text("Com Port:"), Combo(*this, kIdcComPort,
                                        {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
                                         "COM8"}));
  form->addRow(Text("Baud rate:"),
               Combo(*this, kIdcBaudRate, {"2400", "4800", "9600", "14400", "19200", "38400"}));
  form->addRow(Text("Number of Bits:"), Combo(*this, kIdcBits, {"7", "8"}));
  form->addRow(Text("Number of Stop Bits:"), Combo(*this, kIdcStopBits, {"1", "1.5", "2"}));
  form->addRow(Text("Parity:"),
               Combo(*this, kIdcParity, {"None", "Odd", "Even", "Mark", "Space"}));
  auto* imei = new QGroupBox(Text("IMEI for Simulated Test Set:"), this);
  auto* imei_form = new QFormLayout(imei);
  imei_form->addRow(Text("Type Approval Code (6 digits)"), Edit(*this, kIdcSimTac));
  QRadioButton* specified = Radio(*this, kIdcSpecified, "Specified");
  QRadioButton* random = Radio(*this, kIdcRandom, "Random");
  // DDX_Radio from kIdcSpecified makes Specified 0 and Random 1, which matches sim_random.
  RegisterRadioGroup({kIdcSpecified, kIdcRandom});
  connect(specified, &QRadioButton::clicked, this, changed);
  connect(random, &QRadioButton::clicked, this, changed);
  auto* radios = new QHBoxLayout;
  radios->addWidget(specified);
  radios->addWidget(random);
  imei_form->addRow(radios);
  imei_form->addRow(Text("Remainder (9..11 digits)"), Edit(*this, kIdcSimRest));
  form->addRow(imei);
}

void CTestsetPage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_CBIndex(dx, kIdcTesterType, model_.tester_type);
  kui::DDX_CBIndex(dx, kIdcComPort, model_.com_port);
  kui::DDX_CBIndex(dx, kIdcBaudRate, model_.baud_rate);
  kui::DDX_CBIndex(dx, kIdcBits, model_.eight_bits);
  kui::DDX_CBIndex(dx, kIdcStopBits, model_.stop_bits);
  kui::DDX_CBIndex(dx, kIdcParity, model_.parity);
  kui::DDX_Text(dx, kIdcSimTac, model_.tac);
  // The limits of 6 and 11 match the edit labels: a six-digit TAC and a remainder of at most 11
  // digits.
  kui::DDV_MaxChars(dx, model_.tac, 6);
  kui::DDX_Radio(dx, kIdcSpecified, model_.sim_random);
  kui::DDX_Text(dx, kIdcSimRest, model_.rest);
  kui::DDV_MaxChars(dx, model_.rest, 11);
  if (!dx.save()) {
    // A stored text past its limit is shown whole, so that OK refuses it
    // with the prompt rather than storing a silently shortened one.
    KeepOverlongText(kIdcSimTac, model_.tac);
    KeepOverlongText(kIdcSimRest, model_.rest);
  }
}

// Lifts the edit's length limit only when the stored text is longer than it, then shows the whole
// text. For example, an eight-character TAC under a limit of 6 gets a limit of 8 and appears in
// full. If the control is not a QLineEdit, nothing happens.
void CTestsetPage::KeepOverlongText(int id, const std::string& text) {
  auto* edit = GetDlgItemAs<QLineEdit>(id);
  const QString whole = QString::fromStdString(text);
  if (edit == nullptr || whole.size() <= edit->maxLength()) return;
  edit->setMaxLength(static_cast<int>(whole.size()));
  edit->setText(whole);
}

void CTestsetPage::UpdateEnables() {
  // Each of the three line-format combos follows the same rule. The remainder edit follows the
  // Specified or Random choice.
  for (int id : {kIdcBits, kIdcStopBits, kIdcParity}) EnableControl(id, model_.LineFormatEnabled());
  EnableControl(kIdcSimRest, model_.RemainderEnabled());
}

// --- Autotest ------------------------------------------------------------------------

CTestConfigPage::CTestConfigPage(AutotestPageModel& model)
    : CConfigPageBase(kDlgAutotest, "Autotest Configuration", model), model_(model) {
  auto* form = new QFormLayout(this);
  form->addRow(Text("Default Script Directory:"),
               EditWithButton(Edit(*this, kIdcScriptDir),
                              Button(*this, kIdcBrowseScriptDir, "&Browse...", [this] {
                                BrowseFolder(kStrSelectScriptDir, kIdcScriptDir);
                              })));
  form->addRow(Text("Default Script:"),
               EditWithButton(Edit(*this, kIdcDefaultScript),
                              Button(*this, kIdcBrowseDefaultScript, "&Browse...",
                                     [this] { OnBrowseDefaultScript(); })));
  form->addRow(Text("On Test Failure:"),
               Combo(*this, kIdcFailMode, {"Continue", "Pause", "Abort"}));
  form->addRow(Text("Display: Test Results:"),
               Combo(*this, kIdcDisplayValues, {"Display Values", "Pass/Fail only"}));
  form->addRow(Text("Printed Report: Test Results:"),
               Combo(*this, kIdcPrintValues, {"Print Values", "Pass/Fail only"}));
  form->addRow(Text("Language:"),
               Combo(*this, kIdcReportLang,
                     {"English", "French", "German", "Chinese(Simplified)",
                      "Chinese(Traditional)"}));
  form->addRow(Text("Style:"), Combo(*this, kIdcReportStyle, {"Formatted", "Text-only"}));
  form->addRow(Label(*this, 0, "Application to use when 'Notes' button pressed"));
  form->addRow(Edit(*this, kIdcNotesCommand));
  QCheckBox* use_title = Check(*this, kIdcUseGoNogoNotes, "Display in Go/NoGo mode using Title");
  connect(use_title, &QCheckBox::clicked, this, [this] { OnControlsChanged(); });
  form->addRow(use_title, Edit(*this, kIdcNotesTitle));
}

void CTestConfigPage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, kIdcScriptDir, model_.script_dir);
  kui::DDX_Text(dx, kIdcDefaultScript, model_.default_script);
  kui::DDX_CBIndex(dx, kIdcFailMode, model_.fail_mode);
  // The display and print indexes are 0 for values and 1 for Pass/Fail only. draft_report below is
  // 0 for Formatted and 1 for Text-only.
  kui::DDX_CBIndex(dx, kIdcDisplayValues, model_.display_no_values);
  kui::DDX_CBIndex(dx, kIdcPrintValues, model_.print_no_values);
  kui::DDX_CBIndex(dx, kIdcReportLang, model_.report_lang);
  kui::DDX_CBIndex(dx, kIdcReportStyle, model_.draft_report);
  kui::DDX_Text(dx, kIdcNotesCommand, model_.notes_command);
  kui::DDX_Check(dx, kIdcUseGoNogoNotes, model_.use_gonogo_notes);
  kui::DDX_Text(dx, kIdcNotesTitle, model_.notes_title);
}

void CTestConfigPage::UpdateEnables() {
  // The title edit is enabled only while the Go/NoGo checkbox is ticked.
  EnableControl(kIdcNotesTitle, model_.NotesTitleEnabled());
}

// Reading first makes the dialog start in the script directory as currently typed, which may not
// yet be stored. Cancel leaves the edit unchanged. A chosen path is written to the edit and read
// back into the model.
void CTestConfigPage::OnBrowseDefaultScript() {
  (void)UpdateData(true);
  std::string path;
  if (!AskFile(false, kStrSelectDefaultScript, model_.default_script, model_.script_dir, &path)) {
    return;
  }
  SetDlgItemText(kIdcDefaultScript, QString::fromStdString(path));
  (void)UpdateData(true);
}

// --- Control scripts ---------------------------------------------------------------

CControlScriptPage::CControlScriptPage(ControlScriptPageModel& model)
    : CConfigPageBase(kDlgControlScripts, "Control Scripts", model), model_(model) {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label(*this, 0, "Scripts (in order of priority)"));
  auto* list_row = new QHBoxLayout;
  // The script list is not a DDX control. DoDataExchange moves the selection by hand and SyncList
  // rebuilds the items from model_.scripts.
  list_ = new QListWidget(this);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  new kui::ListChoice(list_);  // the first Down selects the script the focus marks
  RegisterControl(kIdcScriptList, list_);
  list_row->addWidget(list_, 1);
  // The up-down control: its upper arrow moves the selected script up.
  auto* spin = new QWidget(this);
  auto* arrows = new QVBoxLayout(spin);
  arrows->setContentsMargins(0, 0, 0, 0);
  auto* up = new QToolButton(spin);
  up->setArrowType(Qt::UpArrow);
  up->setObjectName(QStringLiteral("up"));
  auto* down = new QToolButton(spin);
  down->setArrowType(Qt::DownArrow);
  down->setObjectName(QStringLiteral("down"));
  arrows->addWidget(up);
  arrows->addWidget(down);
  RegisterControl(kIdcSpin, spin);
  // The upper arrow gives -1, which moves the selected script towards the top, meaning higher
  // priority. The lower arrow gives +1.
  connect(up, &QToolButton::clicked, this, [this] { OnSpinDelta(-1); });
  connect(down, &QToolButton::clicked, this, [this] { OnSpinDelta(+1); });
  list_row->addWidget(spin);
  layout->addLayout(list_row);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Button(*this, kIdcAdd, "&Add...", [this] { OnAdd(); }));
  buttons->addWidget(Button(*this, kIdcRemove, "&Remove", [this] { OnRemove(); }));
  buttons->addStretch();
  layout->addLayout(buttons);
  layout->addWidget(Check(*this, kIdcUseLastScript, "Use previous successful control script first"));

  auto* group = new QGroupBox(Text("Result Processing (Go/NoGo mode)"), this);
  auto* grid = new QGridLayout(group);
  grid->addWidget(Label(*this, 0, "Pass"), 0, 0);
  grid->addWidget(Label(*this, 0, "Fail"), 0, 1);
  grid->addWidget(Label(*this, 0, "Status (Pass):"), 1, 0);
  grid->addWidget(Label(*this, 0, "Status (Fail):"), 1, 1);
  // Both status combos start empty. InitControls fills them from the model's status texts.
  grid->addWidget(Combo(*this, kIdcPassStatus, {}), 2, 0);
  grid->addWidget(Combo(*this, kIdcFailStatus, {}), 2, 1);
  struct Row { int pass, fail; const char* text; };
  const Row kRows[] = {{kIdcLogPass, kIdcLogFail, "Log test/repair data"},
                       {kIdcWarrantyPass, kIdcWarrantyFail, "Print warranty claim form"},
                       {kIdcLocalPass, kIdcLocalFail, "Print local repair record form"},
                       {kIdcResultsPass, kIdcResultsFail, "Print Test Results"}};
  // Rows 0 to 2 hold the headers and status combos, so the paired checkboxes start at row 3. The
  // fail checkbox has no text because its column header names it.
  int line = 3;
  for (const Row& r : kRows) {
    grid->addWidget(Check(*this, r.pass, r.text), line, 0);
    grid->addWidget(Check(*this, r.fail, ""), line, 1);
    ++line;
  }
  layout->addWidget(group);
}

// Init must run before the combos are filled, because it supplies status_texts. Both combos get
// the same list, so pass and fail indexes refer to the same entries.
void CControlScriptPage::InitControls() {
  model_.Init();
  FillCombo(GetDlgItemAs<QComboBox>(kIdcPassStatus), model_.status_texts);
  FillCombo(GetDlgItemAs<QComboBox>(kIdcFailStatus), model_.status_texts);
}

void CControlScriptPage::DoDataExchange(kui::DataExchange& dx) {
  if (dx.save()) {
    // On save, only the selection is read: -1 when nothing is selected, otherwise the current row.
    // On load, the whole list is rebuilt from the model.
    model_.selected = list_->selectedItems().isEmpty() ? -1 : list_->currentRow();
  } else {
    SyncList();
  }
  kui::DDX_Check(dx, kIdcUseLastScript, model_.use_last_script);
  kui::DDX_CBIndex(dx, kIdcPassStatus, model_.pass_status);
  kui::DDX_CBIndex(dx, kIdcFailStatus, model_.fail_status);
  kui::DDX_Check(dx, kIdcLogPass, model_.log_results_pass);
  kui::DDX_Check(dx, kIdcWarrantyPass, model_.print_warranty_pass);
  kui::DDX_Check(dx, kIdcLocalPass, model_.print_local_pass);
  kui::DDX_Check(dx, kIdcResultsPass, model_.print_results_pass);
  kui::DDX_Check(dx, kIdcLogFail, model_.log_results_fail);
  kui::DDX_Check(dx, kIdcWarrantyFail, model_.print_warranty_fail);
  kui::DDX_Check(dx, kIdcLocalFail, model_.print_local_fail);
  kui::DDX_Check(dx, kIdcResultsFail, model_.print_results_fail);
}

// Rebuilds the list from model_.scripts and restores the selection when it is in range. For
// example, with three scripts, selected 3 leaves no row current or selected.
void CControlScriptPage::SyncList() {
  list_->clear();
  for (const std::string& script : model_.scripts) list_->addItem(QString::fromStdString(script));
  if (model_.selected >= 0 && model_.selected < list_->count()) {
    list_->setCurrentRow(model_.selected);
  } else {
    list_->setCurrentRow(-1);
    list_->clearSelection();
  }
}

// Reading first keeps model_.selected in step with the list. The dialog starts in the stored
// cfg::ScriptDir, not in the Autotest page's edit. The list is rebuilt only when AddScript reports
// a change.
void CControlScriptPage::OnAdd() {
  (void)UpdateData(true);
  std::string path;
  if (!AskFile(false, kStrAddControlScript, "", cfg::ScriptDir, &path)) return;
  if (model_.AddScript(path)) SyncList();
}

void CControlScriptPage::OnRemove() {
  (void)UpdateData(true);
  // The controls were just read, so the model acts on the row the user has selected.
  model_.RemoveSelected();
  SyncList();
}

void CControlScriptPage::OnSpinDelta(int delta) {
  (void)UpdateData(true);
  // Moves the selected script by delta and rebuilds the list. The model decides what happens at
  // either end of the list.
  model_.MoveSelected(delta);
  SyncList();
}

// --- Lookup files --------------------------------------------------------------------

CLookupPage::CLookupPage(LookupPageModel& model)
    : CConfigPageBase(kDlgLookup, "Lookup Files", model), model_(model) {
  auto* layout = new QVBoxLayout(this);
  auto* script = new QGroupBox(Text("Script Lookup"), this);
  auto* script_form = new QFormLayout(script);
  script_form->addRow(Label(*this, kIdcScriptTypeLabel, "Script Type:"),
                      Combo(*this, kIdcScriptType, {}));
  script_form->addRow(Text("If no match found:"),
                      Combo(*this, kIdcScriptNoMatch,
                            {"Abort with error message", "Allow operator selection of script"}));
  layout->addWidget(script);
  // Both cable groups share this label text.
  const char* kMethodLabel = "Please select method if multiple tables are found:";
  auto* advanced = new QGroupBox(Text("Cable Gain/Loss (Advanced mode)"), this);
  auto* advanced_form = new QFormLayout(advanced);
  advanced_form->addRow(Label(*this, 0, kMethodLabel));
  // The second entry is the format string that InitControls reads back before it refills this
  // combo.
  advanced_form->addRow(Combo(*this, kIdcCableAdvanced,
                              {"User may specify table of values to use", kCableFormatAdvanced}));
  layout->addWidget(advanced);
  auto* go_nogo = new QGroupBox(Text("Cable Gain/Loss (Go/NoGo mode)"), this);
  auto* go_nogo_form = new QFormLayout(go_nogo);
  go_nogo_form->addRow(Label(*this, 0, kMethodLabel));
  go_nogo_form->addRow(Combo(*this, kIdcCableGoNogo,
                             {"User may specify table of values to use", kCableFormatGoNogo}));
  go_nogo_form->addRow(Text("If no match found:"),
                       Combo(*this, kIdcCableNoMatch,
                             {"Abort with error message", "Allow user to select gain/loss"}));
  layout->addWidget(go_nogo);
  auto* channel = new QGroupBox(Text("Cable Gain/Loss (Channel matching)"), this);
  auto* channel_form = new QFormLayout(channel);
  channel_form->addRow(Label(*this, 0, "If data is not found for the specified channel:"));
  channel_form->addRow(Combo(*this, kIdcChannelMatch,
                             {"Use value for the nearest channel in table",
                              "Interpolate between values for nearest channels in table",
                              "Allow entry of values or abort."}));
  layout->addWidget(channel);
  layout->addStretch();
}

void CLookupPage::InitControls() {
  model_.InitFromLookupFiles();
  FillCombo(GetDlgItemAs<QComboBox>(kIdcScriptType), model_.script_types);
  // Set once here. No control on this page changes them afterwards.
  EnableControl(kIdcScriptTypeLabel, model_.ScriptTypesEnabled());
  EnableControl(kIdcScriptType, model_.ScriptTypesEnabled());
  // Each list's second entry is the format of its table entries.
  for (int id : {kIdcCableGoNogo, kIdcCableAdvanced}) {
    auto* combo = GetDlgItemAs<QComboBox>(id);
    // Read before FillCombo clears the combo. After that, item 1 is one of the model's entries and
    // no longer the format.
    const std::string format = combo->itemText(1).toStdString();
    FillCombo(combo, model_.CableEntries(format));
  }
}

void CLookupPage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_CBIndex(dx, kIdcScriptType, model_.script_type);
  kui::DDX_CBIndex(dx, kIdcScriptNoMatch, model_.script_no_match);
  kui::DDX_CBIndex(dx, kIdcCableAdvanced, model_.cable_advanced);
  kui::DDX_CBIndex(dx, kIdcCableGoNogo, model_.cable_go_nogo);
  kui::DDX_CBIndex(dx, kIdcCableNoMatch, model_.cable_no_match);
  kui::DDX_CBIndex(dx, kIdcChannelMatch, model_.channel_match);
}

// --- Manual test ----------------------------------------------------------------------

CManualTestPage::CManualTestPage(ManualTestPageModel& model)
    : CConfigPageBase(kDlgManualTest, "Manual Test Configuration", model), model_(model) {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox(Text("Tch Test Mode"), this);
  auto* form = new QFormLayout(group);
  form->addRow(Label(*this, 0, "Base Directory for stored settings:"));
  form->addRow(EditWithButton(Edit(*this, kIdcTchTestDir),
                              Button(*this, kIdcBrowseTchTestDir, "&Browse...", [this] {
                                BrowseFolder(kStrSelectTchTestDir, kIdcTchTestDir);
                              })));
  form->addRow(Label(*this, 0, "On Entering Tch Test Mode:"));
  form->addRow(Radio(*this, kIdcUseCurrent, "Use Current Settings"));
  form->addRow(Radio(*this, kIdcReinstate, "Re-instate previous configuration (if any)"));
  // DDX_Radio from kIdcUseCurrent makes restore_tch_test 0 for current settings and 1 for
  // reinstating.
  RegisterRadioGroup({kIdcUseCurrent, kIdcReinstate});
  layout->addWidget(group);
  layout->addStretch();
}

void CManualTestPage::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, kIdcTchTestDir, model_.tch_test_dir);
  kui::DDX_Radio(dx, kIdcUseCurrent, model_.restore_tch_test);
}

// --- the sheet ------------------------------------------------------------------------

CKestrovaConfigProp::CKestrovaConfigProp(QWidget* parent, bool customer_library_loaded,
                                         TestSetApplyHooks hooks)
    : kui::PropertySheet(QString(), parent),
      model_(std::move(hooks)),
      testset_(model_.testset),
      autotest_(model_.autotest),
      control_scripts_(model_.control_scripts),
      lookup_(model_.lookup),
      manual_test_(model_.manual_test),
      repair_(model_.repair),
      info_(model_.general),
      database_(model_.database, customer_library_loaded),
      details_(model_.details) {
  // The strings are registered before any page can load them.
  RegisterSysConfigStrings();
  // The order of AddPage fixes each page's index. Page() looks pages up by that index, so the
  // ConfigPage values must follow this order.
  for (CConfigPageBase* page : std::initializer_list<CConfigPageBase*>{
           &testset_, &autotest_, &control_scripts_, &lookup_, &manual_test_, &repair_, &info_,
           &database_, &details_}) {
    AddPage(page);
  }
  // No system menu and no close box: the sheet ends by OK or Cancel only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

CConfigPageBase* CKestrovaConfigProp::Page(ConfigPage page) const {
  // The cast holds because every page added to this sheet is a CConfigPageBase.
  return static_cast<CConfigPageBase*>(GetPage(static_cast<int>(page)));
}

void CKestrovaConfigProp::OnOK() {
  // Accept is given a way to reach any page, so a check that fails can make its page active and
  // focus the offending control. The sheet closes only when Accept succeeds; otherwise it stays
  // open.
  const bool accepted =
      model_.Accept([this](ConfigPage page) -> ConfigPageHost& { return *Page(page); });
  if (accepted) EndDialog(kui::IDOK);
}

int RunSystemConfiguration(QWidget* parent, bool customer_library_loaded,
                           TestSetApplyHooks hooks) {
  CKestrovaConfigProp sheet(parent, customer_library_loaded, std::move(hooks));
  // The Apply button is hidden, so settings take effect only through OK. The value returned is the
  // result of DoModal.
  sheet.SetTitle(QString::fromStdString(LoadStr(kStrSysConfigCaption)));
  sheet.SetApplyButtonVisible(false);
  return sheet.DoModal();
}

}  // namespace kestrova

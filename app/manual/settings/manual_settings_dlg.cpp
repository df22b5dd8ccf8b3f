/*
 * Builds the non-modal Manual Mode Settings window: a tab bar over a stack of four pages (general,
 * cable, external application, GPRS). Each page is a borderless kui::Dialog that passes OK and
 * Cancel to the window. Each page shows current values from the shared ManualModeState beside
 * entry fields for pending values; RefreshValues rewrites the values and, on a full refresh, the
 * entries too. Apply first copies the external-application entries, then writes the general, cable
 * and coding-scheme entries into the state and posts the apply request, and Store can do the same
 * before posting its own request. The protocol state, the GPRS flag and the system type decide
 * which controls show, what the lists hold and which buttons are enabled.
 */
#include "manual/settings/manual_settings_dlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kui/strings.h"

namespace kestrova {
namespace {

// String-table ids for the tab captions, the file chooser's title and the question Store asks
// before applying.
inline constexpr int kStrGeneralTab = 61204;
inline constexpr int kStrCableTab = 61205;
inline constexpr int kStrExtAppTab = 61206;
inline constexpr int kStrSelectExtApp = 61207;
inline constexpr int kStrApplyFirst = 61208;
inline constexpr int kStrGprsTab = 61240;

// Edit texts are held in 32-byte buffers.
inline constexpr int kMaxEntry = 31;

using kui::Q;
// Turns a control's text back into the std::string that the state writers take.
std::string S(const QString& text) { return text.toStdString(); }

// A value text in the page's enlarged font (15/10 of the dialog font).
QLabel* ValueText(kui::Dialog* dialog, int id) {
  // Scales whichever unit the font is set in: the pixel size when it has one, otherwise the point
  // size. A 10-point font becomes 15 points, and integer division drops the fraction, so 9 becomes
  // 13.
  auto* label = kui::MakeLabel(dialog, id, "");
  QFont font = label->font();
  if (font.pixelSize() > 0) {
    font.setPixelSize(font.pixelSize() * 15 / 10);
  } else {
    font.setPointSize(font.pointSize() * 15 / 10);
  }
  label->setFont(font);
  // Keeps the value column from collapsing while the label is still empty, before the first
  // Refresh.
  label->setMinimumWidth(80);
  return label;
}

QLineEdit* Edit(kui::Dialog* dialog, int id, int max_length) {
  auto* edit = new QLineEdit(dialog);
  edit->setMaxLength(max_length);
  dialog->RegisterControl(id, edit);
  return edit;
}

QComboBox* Combo(kui::Dialog* dialog, int id, const std::vector<std::string>& items,
                 bool editable) {
  auto* combo = new QComboBox(dialog);
  combo->setEditable(editable);
  if (editable) {
    combo->lineEdit()->setMaxLength(kMaxEntry);
    combo->setInsertPolicy(QComboBox::NoInsert);  // a typed value is no new list entry
  }
  for (const std::string& item : items) combo->addItem(Q(item));
  // Nothing is preselected (index -1, and an empty edit text for editable lists), so the entry
  // starts blank until a full Refresh writes the pending value.
  combo->setCurrentIndex(-1);
  if (editable) combo->setEditText({});
  dialog->RegisterControl(id, combo);
  return combo;
}

QCheckBox* Check(kui::Dialog* dialog, int id, const char* text) {
  auto* box = new QCheckBox(QString::fromUtf8(text), dialog);
  dialog->RegisterControl(id, box);
  return box;
}

// The current text is saved before clear() and put back afterwards, so that refilling the list for
// another system type keeps what the operator typed, with no item selected.
void FillList(QComboBox* combo, const std::vector<std::string>& items) {
  const QString text = combo->currentText();
  combo->clear();
  for (const std::string& item : items) combo->addItem(Q(item));
  combo->setCurrentIndex(-1);
  combo->setEditText(text);
}

// Any index outside the list clears the selection instead of picking an item; for example, 9 in an
// 8-item list gives -1.
void Select(QComboBox* combo, int index) {
  combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

// The same checkbox text is used on the general, cable and external-application pages.
const QString kInclude = QStringLiteral("Include these settings in store");

}  // namespace

// --- pages -----------------------------------------------------------------

CManualSettingsPage::CManualSettingsPage(int dialog_id, CManualSettingsDlg& owner)
    : kui::Dialog(dialog_id, &owner), owner_(owner) {
  // Makes the page an embedded widget inside the window's stack rather than a window of its own.
  setWindowFlags(Qt::Widget);
}

// A page's OK and Cancel act on the whole window, so Apply and Close behave the same whichever
// page is shown.
void CManualSettingsPage::OnOK() { owner_.OnOK(); }
void CManualSettingsPage::OnCancel() { owner_.OnCancel(); }
ManualModeState& CManualSettingsPage::state() const { return owner_.state(); }

CManualGeneralTab::CManualGeneralTab(CManualSettingsDlg& owner) : CManualSettingsPage(293, owner) {
  auto* grid = new QGridLayout;
  int row = 0;
  // Each call fills one grid row: the caption in column 0, the current value in column 1 and the
  // entry in column 2. A null widget leaves its cell empty.
  auto add = [&](QWidget* label, QWidget* value, QWidget* entry) {
    if (label != nullptr) grid->addWidget(label, row, 0);
    if (value != nullptr) grid->addWidget(value, row, 1);
    if (entry != nullptr) grid->addWidget(entry, row, 2);
    ++row;
  };
  add(kui::MakeLabel(this, 1482, "BCCH"), ValueText(this, 1073), Edit(this, 1061, kMaxEntry));
  // The channel caption is two labels in one cell, and Arrange shows either TCH or PDTCH.
  auto* titles = new QWidget(this);
  auto* title_row = new QHBoxLayout(titles);
  title_row->setContentsMargins(0, 0, 0, 0);
  title_row->addWidget(kui::MakeLabel(this, 1726, "TCH"));
  title_row->addWidget(kui::MakeLabel(this, 1727, "PDTCH"));
  add(titles, ValueText(this, 1075), Combo(this, 1085, {}, true));
  add(kui::MakeLabel(this, kui::IDC_STATIC, "Timeslot"), ValueText(this, 1076),
      Combo(this, 1086, {"0", "1", "2", "3", "4", "5", "6", "7"}, true));
  add(kui::MakeLabel(this, 1305, "PL"), ValueText(this, 1079), Combo(this, 1088, {}, true));
  add(kui::MakeLabel(this, 1483, "TA"), ValueText(this, 1068), Combo(this, 1089, {"0", "63"}, true));
  add(kui::MakeLabel(this, 1306, "Freq Offset"), ValueText(this, 1080),
      Combo(this, 1100, {"-67710", "0", "67710"}, true));
  add(kui::MakeLabel(this, 1531, "Gen Level"), ValueText(this, 1060),
      Combo(this, 1090, {"-45", "-55", "-65", "-75", "-80", "-100", "-102", "-104", "-120"}, true));
  // TCH Mode and Modulation are not editable: their entry is the chosen index, not a text.
  add(kui::MakeLabel(this, 1597, "TCH Mode"), ValueText(this, 1606), Combo(this, 1083, TchModeNames(), false));
  add(kui::MakeLabel(this, 1596, "Modulation"), ValueText(this, 1607),
      Combo(this, 1496, ModulationNames(), false));
  // The trace-kind list (kinds 0 to 6) is registered but kept hidden; the row shows only the
  // current trace name, in label 1595.
  std::vector<std::string> traces;
  for (int kind = 0; kind <= 6; ++kind) traces.push_back(TraceKindName(kind));
  QComboBox* trace_list = Combo(this, 1087, traces, false);
  trace_list->hide();
  add(kui::MakeLabel(this, kui::IDC_STATIC, "Trace:"), kui::MakeLabel(this, 1595, ""), nullptr);
  auto* include = Check(this, 1593, "");
  include->setText(kInclude);
  // The include box writes the state as soon as it is clicked, not on Apply.
  QObject::connect(include, &QCheckBox::clicked, this,
                   [this](bool on) { PutWord(state().includeGeneral, on ? 1 : 0); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(include);
  layout->addStretch();
  // The generator level's label and value get their tooltips from eventFilter.
  for (int id : {1060, 1531}) GetDlgItem(id)->installEventFilter(this);
}

bool CManualGeneralTab::eventFilter(QObject* watched, QEvent* event) {
  // The cable offsets change under the window: the tip is built when shown.
  if (event->type() == QEvent::ToolTip) {
    if (auto* widget = qobject_cast<QWidget*>(watched)) {
      widget->setToolTip(Q(GenLevelTooltip(GetWord(state().currentTxOffset),
                                           GetWord(state().currentRxOffset))));
    }
  }
  return CManualSettingsPage::eventFilter(watched, event);
}

void CManualGeneralTab::Refresh(bool full) {
  const GeneralValues v = ReadGeneralValues(state());
  SetDlgItemText(1073, Q(v.bcch));
  SetDlgItemText(1075, Q(v.tch));
  SetDlgItemText(1076, Q(v.timeslot));
  SetDlgItemText(1079, Q(v.power_level));
  SetDlgItemText(1068, Q(v.timing_advance));
  SetDlgItemText(1080, Q(v.freq_offset));
  SetDlgItemText(1060, Q(v.gen_level));
  SetDlgItemText(1595, Q(v.trace));
  SetDlgItemText(1606, Q(v.tch_mode));
  SetDlgItemText(1607, Q(v.modulation));
  CheckDlgButton(1593, v.include ? 1 : 0);
  // The current values and the include box are rewritten on every refresh, but the pending entries
  // only on a full one, so a partial refresh leaves typed entries alone.
  if (!full) return;
  const GeneralEntries e = ReadGeneralPending(state());
  Select(GetDlgItemAs<QComboBox>(1083), e.tch_mode);
  Select(GetDlgItemAs<QComboBox>(1496), e.modulation);
  SetDlgItemText(1061, Q(e.bcch));
  SetDlgItemText(1085, Q(e.tch));
  SetDlgItemText(1086, Q(e.timeslot));
  SetDlgItemText(1088, Q(e.power_level));
  SetDlgItemText(1089, Q(e.timing_advance));
  SetDlgItemText(1100, Q(e.freq_offset));
  SetDlgItemText(1090, Q(e.gen_level));
}

// Texts are taken exactly as typed, without checks, and the two fixed lists give their selected
// index, -1 when none is chosen.
GeneralEntries CManualGeneralTab::Entries() const {
  GeneralEntries e;
  e.bcch = S(GetDlgItemText(1061));
  e.tch = S(GetDlgItemText(1085));
  e.timeslot = S(GetDlgItemText(1086));
  e.power_level = S(GetDlgItemText(1088));
  e.timing_advance = S(GetDlgItemText(1089));
  e.freq_offset = S(GetDlgItemText(1100));
  e.gen_level = S(GetDlgItemText(1090));
  e.modulation = GetDlgItemAs<QComboBox>(1496)->currentIndex();
  e.tch_mode = GetDlgItemAs<QComboBox>(1083)->currentIndex();
  return e;
}

// GeneralHasEntries is told which list entries count: only those whose list Arrange currently
// shows.
bool CManualGeneralTab::HasEntries() const {
  return GeneralHasEntries(Entries(), !GetDlgItem(1496)->isHidden(),
                           !GetDlgItem(1083)->isHidden());
}

// TCH test mode swaps sets of rows: BCCH, TA and TCH Mode give way to frequency offset, modulation
// and the include box. The PDTCH caption shows only in the GPRS layout outside TCH test; in every
// other case TCH shows.
void CManualGeneralTab::Arrange(bool tch_test, bool gprs_layout) {
  for (int id : {1482, 1073, 1061, 1483, 1068, 1089, 1597, 1083, 1606}) {
    ShowControl(id, !tch_test);
  }
  for (int id : {1306, 1080, 1100, 1596, 1496, 1607, 1593}) ShowControl(id, tch_test);
  const bool pdtch = gprs_layout && !tch_test;
  ShowControl(1727, pdtch);
  ShowControl(1726, !pdtch);
}

// The channel and power-level lists depend on the system type; FillList keeps any typed text
// across the refill.
void CManualGeneralTab::SetLists(int system_type) {
  FillList(GetDlgItemAs<QComboBox>(1085), TchChannelList(system_type));
  FillList(GetDlgItemAs<QComboBox>(1088), PowerLevelList(system_type));
}

CManualCableTab::CManualCableTab(CManualSettingsDlg& owner) : CManualSettingsPage(295, owner) {
  auto* grid = new QGridLayout;
  // Columns 1 and 2 hold the low band and columns 3 and 4 the high band, each as a current value
  // beside its entry; row 1 is Tx and row 2 is Rx.
  grid->addWidget(kui::MakeLabel(this, 1615, "[GSM 850/900]"), 0, 1, 1, 2);
  grid->addWidget(kui::MakeLabel(this, 1616, "[GSM 1800/1900]"), 0, 3, 1, 2);
  grid->addWidget(kui::MakeLabel(this, kui::IDC_STATIC, "Tx:"), 1, 0);
  grid->addWidget(ValueText(this, 1603), 1, 1);
  grid->addWidget(Edit(this, 1584, kMaxEntry), 1, 2);
  grid->addWidget(ValueText(this, 1605), 1, 3);
  grid->addWidget(Edit(this, 1586, kMaxEntry), 1, 4);
  grid->addWidget(kui::MakeLabel(this, kui::IDC_STATIC, "Rx:"), 2, 0);
  grid->addWidget(ValueText(this, 1602), 2, 1);
  grid->addWidget(Edit(this, 1583, kMaxEntry), 2, 2);
  grid->addWidget(ValueText(this, 1604), 2, 3);
  grid->addWidget(Edit(this, 1585, kMaxEntry), 2, 4);
  auto* include = Check(this, 1592, "");
  include->setText(kInclude);
  QObject::connect(include, &QCheckBox::clicked, this,
                   [this](bool on) { PutWord(state().includeCable, on ? 1 : 0); });
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(include);
  layout->addStretch();
}

void CManualCableTab::Refresh(bool full) {
  const CableValues v = ReadCableValues(state());
  SetDlgItemText(1603, Q(v.lo_tx));
  SetDlgItemText(1602, Q(v.lo_rx));
  SetDlgItemText(1605, Q(v.hi_tx));
  SetDlgItemText(1604, Q(v.hi_rx));
  CheckDlgButton(1592, v.include ? 1 : 0);
  if (!full) return;
  const CableEntries e = ReadCablePending(state());
  SetDlgItemText(1584, Q(e.lo_tx));
  SetDlgItemText(1583, Q(e.lo_rx));
  SetDlgItemText(1586, Q(e.hi_tx));
  SetDlgItemText(1585, Q(e.hi_rx));
}

// The order is low Tx, low Rx, high Tx, high Rx (ids 1584, 1583, 1586, 1585).
CableEntries CManualCableTab::Entries() const {
  return {S(GetDlgItemText(1584)), S(GetDlgItemText(1583)), S(GetDlgItemText(1586)),
          S(GetDlgItemText(1585))};
}

void CManualCableTab::Arrange(bool tch_test) { ShowControl(1592, tch_test); }

// CableBandsFor decides, per system type, which band's pair of entries can be edited; the current
// values stay shown either way.
void CManualCableTab::EnableBands(int system_type) {
  const CableBands bands = CableBandsFor(system_type);
  for (int id : {1584, 1583}) EnableControl(id, bands.low);
  for (int id : {1586, 1585}) EnableControl(id, bands.high);
}

CManualExtAppTab::CManualExtAppTab(CManualSettingsDlg& owner) : CManualSettingsPage(296, owner) {
  auto* path_row = new QHBoxLayout;
  path_row->addWidget(kui::MakeLabel(this, 1600, "Path:"));
  auto* path = new QLineEdit(this);
  RegisterControl(1587, path);
  path_row->addWidget(path);
  path_row->addWidget(MakeButton(1599, QStringLiteral("Browse")));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(path_row);
  layout->addWidget(Check(this, 1588, "Auto-run when settings recalled"));
  layout->addWidget(Check(this, 1589, "Wait for completion"));
  auto* include = Check(this, 1594, "");
  include->setText(kInclude);
  layout->addWidget(include);
  auto* run_row = new QHBoxLayout;
  run_row->addWidget(MakeButton(1590, QStringLiteral("Run now")));
  run_row->addStretch();
  layout->addLayout(run_row);
  // Arrange shows this note in place of the other controls when not in TCH test mode.
  layout->addWidget(kui::MakeLabel(this, 1601, "Only valid in TCH Test Mode"));
  layout->addStretch();
  SetCommandHandler(1599, [this] { Browse(); });
  SetCommandHandler(1590, [this] { RunNow(); });
}

void CManualExtAppTab::Refresh() {
  const ExtAppEntries e = ReadExtAppEntries(state());
  SetDlgItemText(1587, Q(e.command));
  CheckDlgButton(1594, e.include ? 1 : 0);
  CheckDlgButton(1588, e.auto_run ? 1 : 0);
  CheckDlgButton(1589, e.wait ? 1 : 0);
}

ExtAppEntries CManualExtAppTab::Entries() const {
  return {S(GetDlgItemText(1587)), IsDlgButtonChecked(1594) != 0, IsDlgButtonChecked(1588) != 0,
          IsDlgButtonChecked(1589) != 0};
}

// Writes the entries into the state before any apply, store or run. If WriteExtAppEntries refuses
// them, a warning is shown, this page (tab 2) is selected and focus moves to the path field, and
// false stops the caller.
bool CManualExtAppTab::CopyEntries() {
  if (WriteExtAppEntries(state(), Entries())) return true;
  ShowMessage(kStrExtAppTooLong, kStrKestrova, kMbOk | kMbIconExclamation, 0);
  owner_.SelectTab(2);
  GotoDlgCtrl(1587);
  return false;
}

void CManualExtAppTab::Arrange(bool tch_test) {
  ShowControl(1601, !tch_test);
  for (int id : {1600, 1587, 1599, 1590, 1588, 1589, 1594}) ShowControl(id, tch_test);
}

// Uses the window's chooser, starting from the current path; an empty result, whether cancelled or
// nothing chosen, keeps the path.
void CManualExtAppTab::Browse() {
  const QString chosen =
      owner_.file_chooser()(this, Q(LoadStr(kStrSelectExtApp)), GetDlgItemText(1587));
  if (!chosen.isEmpty()) SetDlgItemText(1587, chosen);
}

// The run request is posted only after the entries are copied into the state.
void CManualExtAppTab::RunNow() {
  if (CopyEntries()) PostRequest(state().runExtAppRequest);
}

CManualGprsTab::CManualGprsTab(CManualSettingsDlg& owner) : CManualSettingsPage(309, owner) {
  auto* row = new QHBoxLayout;
  row->addWidget(kui::MakeLabel(this, kui::IDC_STATIC, "Coding Scheme"));
  row->addWidget(ValueText(this, 1722));
  row->addWidget(Combo(this, 1723, CodingSchemeNames(), false));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addStretch();
}

// ListEntry turns the state's coding-scheme index into its name. The pending choice is reselected
// only on a full refresh, and Select clears it when the stored index is out of range.
void CManualGprsTab::Refresh(bool full) {
  SetDlgItemText(1722, Q(ListEntry(CodingSchemeNames(), GetWord(state().codingScheme))));
  if (full) Select(GetDlgItemAs<QComboBox>(1723), GetWord(state().codingSchemeRequest));
}

// Gives -1 when nothing is selected, and ApplyEntries writes that value unchanged.
int CManualGprsTab::Entry() const { return GetDlgItemAs<QComboBox>(1723)->currentIndex(); }

// --- the window -------------------------------------------------------------

CManualSettingsDlg::CManualSettingsDlg(ManualModeState& state)
    : kui::Dialog(291, nullptr), state_(state) {
  setWindowTitle(QStringLiteral("Manual Mode Settings"));
  setModal(false);
  // Tab i shows stack page i, so the pages must be added in the same order as their captions.
  tabs_ = new QTabBar(this);
  RegisterControl(1622, tabs_);
  stack_ = new QStackedWidget(this);
  general_ = new CManualGeneralTab(*this);
  cable_ = new CManualCableTab(*this);
  ext_app_ = new CManualExtAppTab(*this);
  gprs_ = new CManualGprsTab(*this);
  const std::pair<int, QWidget*> pages[] = {
      {kStrGeneralTab, general_}, {kStrCableTab, cable_}, {kStrExtAppTab, ext_app_},
      {kStrGprsTab, gprs_}};
  for (const auto& [text_id, page] : pages) {
    tabs_->addTab(Q(LoadStr(text_id)));
    stack_->addWidget(page);
  }
  // A click on a tab reaches the stack only through SelectTab.
  QObject::connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { SelectTab(index); });
  // The default chooser accepts existing files only and returns an empty string when cancelled or
  // when nothing is chosen; Browse calls it through file_chooser().
  chooser_ = [](QWidget* owner, const QString& title, const QString& initial) {
    QFileDialog dialog(owner, title, initial);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
  };

  auto* buttons = new QHBoxLayout;
  QPushButton* apply = MakeButton(kui::IDOK, QStringLiteral("&Apply"));
  apply->setDefault(true);
  buttons->addWidget(apply);
  buttons->addWidget(MakeButton(1591, QStringLiteral("&Store")));
  buttons->addStretch();
  buttons->addWidget(MakeButton(kui::IDCANCEL, QStringLiteral("Clos&e")));
  SetCommandHandler(1591, [this] { OnStore(); });
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(stack_);
  layout->addLayout(buttons);
  // Arranges the controls for the initial protocol state and shows the first tab. EnableApply(1)
  // enables the buttons and also sets enabled_, which lets RefreshValues run.
  Arrange();
  SelectTab(0);
  EnableApply(1);
  // Installed on the window and on every child built so far, which is why it comes last: a widget
  // created later would get no Ctrl+Tab or Enter handling.
  installEventFilter(this);
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
}

CManualSettingsDlg::~CManualSettingsDlg() = default;

int CManualSettingsDlg::CurrentTab() const { return tabs_->currentIndex(); }

void CManualSettingsDlg::SelectTab(int index) {
  // An index outside the tab bar is ignored.
  if (index < 0 || index >= tabs_->count()) return;
  if (tabs_->currentIndex() != index) {
    // Blocking the bar's signals keeps currentChanged from calling SelectTab again while the tab
    // is set from code.
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(index);
  }
  stack_->setCurrentIndex(index);
  stack_->currentWidget()->setFocus();
}

bool CManualSettingsDlg::eventFilter(QObject* watched, QEvent* event) {
  // Ctrl+Tab cycles the pages from any control, before a list takes the
  // key as a search; with Shift it is another key and does nothing.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
      // Wraps around: from the last of the four pages, (3+1)%4 returns to 0.
      SelectTab((tabs_->currentIndex() + 1) % tabs_->count());
      return true;
    }
    // function_keys_ sees the key next, when it is set; a key it handles goes no further.
    if (function_keys_ && function_keys_(key)) return true;
    // Enter in a page's field is Apply, the window's default button; a
    // button with the focus keeps its own press.
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // A key aimed at the window itself is also left to the dialog's usual handling.
    if (enter && qobject_cast<QPushButton*>(watched) == nullptr && watched != this) {
      OnOK();
      return true;
    }
  }
  return kui::Dialog::eventFilter(watched, event);
}

void CManualSettingsDlg::Arrange() {
  // TCH test mode comes from the protocol state alone; the GPRS page has no arrangement.
  const bool tch_test = protocol_state_ == kTchTestState;
  general_->Arrange(tch_test, gprs_layout_ != 0);
  cable_->Arrange(tch_test);
  ext_app_->Arrange(tch_test);
}

void CManualSettingsDlg::RefreshValues(int full) {
  // Does nothing while EnableApply was last given 0, so the shown values and entries stay as they
  // are.
  if (enabled_ == 0) return;
  general_->Refresh(full != 0);
  cable_->Refresh(full != 0);
  ext_app_->Refresh();
  gprs_->Refresh(full != 0);
}

void CManualSettingsDlg::SetGprsMode(int flag) {
  // Rearranges only when the flag actually changes.
  if (flag == gprs_layout_) return;
  gprs_layout_ = flag;
  Arrange();
}

void CManualSettingsDlg::SetProtocolState(int protocol_state, int /*modulation*/) {
  // Each protocol-state change rearranges the pages, re-enables the buttons and writes the current
  // trace name from the state.
  protocol_state_ = protocol_state;
  Arrange();
  EnableApply(1);
  SetDlgItemText(1595, Q(TraceKindName(GetWord(state_.traceKind))));
}

void CManualSettingsDlg::SetSystemType(int system_type) {
  general_->SetLists(system_type);
  cable_->EnableBands(system_type);
}

void CManualSettingsDlg::EnableApply(int flag) {
  // ApplyButtonsFor takes the protocol state, the flag and the stored-configuration word and
  // decides whether Apply and Store are enabled; the flag is also kept in enabled_, which gates
  // RefreshValues.
  const ApplyButtons buttons = ApplyButtonsFor(protocol_state_, flag, GetWord(state_.storedConfig));
  EnableControl(kui::IDOK, buttons.apply);
  EnableControl(1591, buttons.store);
  enabled_ = flag;
}

void CManualSettingsDlg::ShowSettings() {
  show();
  raise();
  activateWindow();
}

// Shows the window again only if the operator had not closed it: each show sets open_, and Close
// clears it.
void CManualSettingsDlg::ReshowIfOpen() {
  if (open_) show();
}

// The entries are written into the state before the request is posted.
void CManualSettingsDlg::ApplyEntries() {
  WriteGeneralEntries(state_, general_->Entries());
  WriteCableEntries(state_, cable_->Entries());
  PutWord(state_.codingSchemeRequest, gprs_->Entry());
  PostRequest(state_.applyRequest);
}

void CManualSettingsDlg::OnOK() {
  // Enter and the pages' OK also arrive here, so Apply's enabled state is checked here and not
  // only by the button.
  if (!IsControlEnabled(kui::IDOK)) return;
  if (!ext_app_->CopyEntries()) return;
  ApplyEntries();
}

void CManualSettingsDlg::OnCancel() {
  open_ = false;
  hide();
}

void CManualSettingsDlg::OnStore() {
  if (!IsControlEnabled(1591)) return;
  if (!ext_app_->CopyEntries()) return;
  // When any general or cable entry is pending, the operator is asked whether to apply it first;
  // either answer still posts the store request.
  if (general_->HasEntries() || CableHasEntries(cable_->Entries())) {
    if (ShowMessage(kStrApplyFirst, kStrKestrova, kMbYesNo | kMbIconQuestion, 0) ==
        kIdYes) {
      ApplyEntries();
    }
  }
  PostRequest(state_.storeRequest);
}

void CManualSettingsDlg::showEvent(QShowEvent* event) {
  // Only the first show restores the saved position, and only when IsSavedPositionOnScreen finds
  // that it fits the primary screen at the current size; later shows keep the window where it is.
  if (!placed_) {
    const SavedWindowPos& pos = cfg::ManSetWindowPos;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr && IsSavedPositionOnScreen(pos, width(), height(),
                                                     screen->geometry().width(),
                                                     screen->geometry().height())) {
      move(pos.x, pos.y);
    }
    // The first show also rearranges the pages and returns to the first tab.
    Arrange();
    SelectTab(0);
    placed_ = true;
  }
  open_ = true;
  kui::Dialog::showEvent(event);
}

void CManualSettingsDlg::hideEvent(QHideEvent* event) {
  // Each hide saves the frame's top-left corner with the client width and height into the
  // configuration; the first show places the window from this saved position.
  const QRect frame = frameGeometry();
  RecordWindowPosition(&cfg::ManSetWindowPos, frame.x(), frame.y(), width(), height());
  kui::Dialog::hideEvent(event);
}

void CManualSettingsDlg::closeEvent(QCloseEvent* event) {
  // The window lives as long as the main window; closing only hides it.
  event->ignore();
  OnCancel();
}

}  // namespace kestrova

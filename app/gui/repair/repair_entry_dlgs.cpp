/*
 * Builds the repair-entry dialogs on kui::Dialog and returns what the operator enters. Each
 * constructor lays out its widgets and registers each control under its id. DoDataExchange binds
 * those controls to the public fields, OnInitDialog resets the state left by an earlier run, and
 * OnOK works out the result before EndDialog. The Selection and Repair Data dialogs get code
 * values through a ValueAsker, which DialogValueAsker builds from the three value dialogs. The
 * part dialogs keep the list's positions apart from its display order, so sorting never changes
 * which part is returned.
 */
#include "repair_entry_dlgs.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <mutex>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kui/ddx.h"
#include "kui/list_choice.h"
#include "kui/window_fit.h"

namespace kestrova {
namespace {

constexpr int kStrEnterSection = 27452;
constexpr int kStrNoMatch = 27453;
// Added to the key field (0 to 4) to pick the part entry's prompt: key field 2 gives 28602, "Enter
// Local Stockcode:".
constexpr int kStrFirstPartLabel = 28600;

// Registered with the string table only once, by RegisterEntryStrings, before any dialog here
// loads these ids.
constexpr StringEntry kEntryStrings[] = {
    {27452, "Enter %1:"},
    {27453, "Cannot match against allowed values for %1"},
    {28006, "Description"},
    {28007, "Identifier"},
    {28008, "Man. StockCode"},
    {28009, "Local StockCode"},
    {28011, "Cost"},
    {28600, "Enter Component Identifier:"},
    {28601, "Enter Manufacturers Stockcode:"},
    {28602, "Enter Local Stockcode:"},
    {28603, "Enter Component Type:"},
    {28604, "Enter Component Description:"},
};

// std::call_once makes the registration run a single time, however many dialogs are built and from
// whatever thread.
void RegisterEntryStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kEntryStrings); });
}

// Every "%1" in the loaded string becomes `arg`: id 27452 with "Display" gives "Enter Display:".
QString StrWith(int id, const std::string& arg) {
  return QString::fromStdString(LoadStr(id)).replace(QStringLiteral("%1"),
                                                     QString::fromStdString(arg));
}

// The parts list's columns: heading and share of the width in per cent.
struct PartColumn {
  // A string id that is loaded as the column's heading.
  int heading;
  // The shares add up to 100, so the columns fill the list's width at the dialog's first size.
  int percent;
};
constexpr PartColumn kPartColumns[] = {{28007, 12}, {28008, 20}, {28009, 20},
                                       {28011, 10}, {28010, 10}, {28006, 28}};

// The value dialogs' common face: the prompt, the code's text, the edit and
// OK and Help (no Cancel).
QVBoxLayout* ValueLayout(kui::Dialog* dlg, const char* prompt, const std::string& code_text) {
  // The layout is set on the dialog itself; callers append further rows to the returned layout.
  auto* layout = new QVBoxLayout(dlg);
  layout->addWidget(new QLabel(QString::fromUtf8(prompt), dlg));
  auto* code = new QLabel(QString::fromStdString(code_text), dlg);
  // Registered so the label can be reached by its id like the other controls.
  dlg->RegisterControl(IDC_CODE_TEXT, code);
  layout->addWidget(code);
  return layout;
}

// The edit is registered under `id` so DoDataExchange can find it. The button row is added last,
// so it sits below everything the caller laid out first.
QLineEdit* AddValueEdit(kui::Dialog* dlg, QVBoxLayout* layout, int id) {
  auto* edit = new QLineEdit(dlg);
  dlg->RegisterControl(id, edit);
  layout->addWidget(edit);
  layout->addLayout(dlg->MakeButtonRow({kui::IDOK, kui::IDHELP}));
  dlg->setMinimumWidth(300);
  return edit;
}

// As a Windows dialog opens with its first field focused and its text
// selected: the digit typed replaces the starting 0 instead of following it.
void SelectValueForTyping(kui::Dialog* dlg, int id) { dlg->GotoDlgCtrl(id); }

}  // namespace

// --- value dialogs ---------------------------------------------------------

CEnterTextDlg::CEnterTextDlg(const std::string& code_text, QWidget* parent)
    : kui::Dialog(IDD_ENTER_TEXT, parent), code_text_(code_text) {
  setWindowTitle(QStringLiteral("Enter Text"));
  AddValueEdit(this, ValueLayout(this, "Please enter additional text for the entry:", code_text),
               IDC_VALUE_TEXT);
}

// Binds the edit to `value`; no check is made on the text.
void CEnterTextDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_VALUE_TEXT, value);
}

CEnterIntegerDataDlg::CEnterIntegerDataDlg(const std::string& code_text, QWidget* parent)
    : kui::Dialog(IDD_ENTER_INTEGER_DATA, parent), code_text_(code_text) {
  setWindowTitle(QStringLiteral("Enter Integer Data"));
  AddValueEdit(this, ValueLayout(this, "Please enter an integer for the entry:", code_text),
               IDC_VALUE_INTEGER_DATA);
}

void CEnterIntegerDataDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_VALUE_INTEGER_DATA, value);
}

// The base's set-up runs first; the focus is moved onto the value's edit afterwards.
bool CEnterIntegerDataDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  SelectValueForTyping(this, IDC_VALUE_INTEGER_DATA);
  return false;
}

// The bounds are shown as labels only; the value is checked in DoDataExchange.
CEnterIntegerDlg::CEnterIntegerDlg(const std::string& code_text, int low, int high,
                                   QWidget* parent)
    : kui::Dialog(IDD_ENTER_INTEGER, parent), code_text_(code_text), low_(low), high_(high) {
  setWindowTitle(QStringLiteral("Enter Integer"));
  QVBoxLayout* layout = ValueLayout(this, "Please enter an integer for the entry:", code_text);
  auto* range = new QHBoxLayout;
  auto* low_label = new QLabel(QString::number(low), this);
  auto* high_label = new QLabel(QString::number(high), this);
  RegisterControl(IDC_RANGE_LOW, low_label);
  RegisterControl(IDC_RANGE_HIGH, high_label);
  range->addWidget(new QLabel(QStringLiteral("Valid Range: "), this));
  range->addWidget(low_label);
  range->addWidget(new QLabel(QStringLiteral("to"), this));
  range->addWidget(high_label);
  range->addStretch();
  layout->addLayout(range);
  AddValueEdit(this, layout, IDC_VALUE_INTEGER);
}

void CEnterIntegerDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_VALUE_INTEGER, value);
  // The typed integer is checked against low_ and high_ after DDX_Text has read it. With a range
  // of 1 to 10, the starting 0 is refused until a value inside the range is typed.
  kui::DDV_MinMaxInt(dx, value, low_, high_);
}

bool CEnterIntegerDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  SelectValueForTyping(this, IDC_VALUE_INTEGER);
  return false;
}

// The result of DoModal is not checked: OnCancel does nothing in these three dialogs.
bool EnterRepairValue(const RepairCodeDef& code, std::string* value, QWidget* parent) {
  switch (code.value_kind) {
    case CodeValueKind::kText: {
      CEnterTextDlg dlg(code.text, parent);
      dlg.DoModal();
      *value = dlg.value;
      return true;
    }
    // The integer becomes decimal text: 42 gives "42" and -5 gives "-5".
    case CodeValueKind::kNumber: {
      CEnterIntegerDataDlg dlg(code.text, parent);
      dlg.DoModal();
      *value = std::to_string(dlg.value);
      return true;
    }
    case CodeValueKind::kRange: {
      CEnterIntegerDlg dlg(code.text, code.range_low, code.range_high, parent);
      dlg.DoModal();
      *value = std::to_string(dlg.value);
      return true;
    }
    // kNone and any other kind ask nothing and leave *value as it was.
    default:
      return false;
  }
}

// The lambda holds `parent` as a raw pointer, so that widget must outlive the asker. `value`
// starts empty, so a code that asks nothing yields "".
RepairTreeModel::ValueAsker DialogValueAsker(QWidget* parent) {
  return [parent](const RepairCodeDef& code) {
    std::string value;
    EnterRepairValue(code, &value, parent);
    return value;
  };
}

// --- Selection -------------------------------------------------------------

CSelectionDlg::CSelectionDlg(const RepairCodeFile& file, RepairTreeModel::ValueAsker ask,
                             QWidget* parent)
    : kui::Dialog(IDD_SELECTION, parent), file_(file), ask_(std::move(ask)) {
  setWindowTitle(QStringLiteral("Selection"));
  list_ = new QListWidget(this);
  RegisterControl(IDC_SELECTION_LIST, list_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(list_);
  auto* buttons = MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP});
  // Inserted at index 0 so Back sits to the left of OK, Cancel and Help.
  buttons->insertWidget(0, MakeButton(IDC_SELECTION_BACK, QStringLiteral(" << &Back...")));
  layout->addLayout(buttons);
  SetCommandHandler(IDC_SELECTION_BACK, [this] { OnBack(); });
  // OK stands for a selected line only: the row that the focus merely
  // marks is not chosen.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { UpdateOk(); });
  // Enter on a row and a double-click both emit `taken`, which goes straight to Choose.
  choice_ = new kui::ListChoice(list_, kui::ListChoice::Enter::kTakesTheRow);
  connect(choice_, &kui::ListChoice::taken, this, [this](int row) { Choose(row); });
  setMinimumSize(320, 300);
}

// At the top this returns [Main]'s codes. Deeper down it returns the subsection of the code chosen
// at the innermost level: if that level chose row 3 and row 3's code has subsection 5,
// file_.subsections[5].codes is shown. Choose pushes a level only when the subsection index is in
// range.
const std::vector<RepairCodeDef>& CSelectionDlg::Shown() const {
  if (levels_.empty()) return file_.main_codes;
  const Level& inner = levels_.back();
  const RepairCodeDef& code = (*inner.list)[static_cast<size_t>(inner.chosen)];
  return file_.subsections[static_cast<size_t>(code.subsection)].codes;
}

// Each DoModal starts again at [Main] with no result left from a previous run.
bool CSelectionDlg::OnInitDialog() {
  levels_.clear();
  selection_text.clear();
  leaf = -1;
  ShowList();
  return kui::Dialog::OnInitDialog();
}

// " >>" marks codes that open a further level.
void CSelectionDlg::ShowList() {
  list_->clear();
  for (const RepairCodeDef& code : Shown()) {
    QString line = QString::fromStdString(code.text);
    if (code.subsection >= 0) line += QStringLiteral(" >>");
    list_->addItem(line);
  }
  // No row starts chosen, so UpdateOk disables OK until the operator picks one.
  list_->setCurrentRow(-1);
  UpdateOk();
}

void CSelectionDlg::UpdateOk() { EnableControl(kui::IDOK, choice_->ChosenRow() >= 0); }

// The base OnOK is not called: the dialog ends only inside Choose, once a leaf code is taken.
void CSelectionDlg::OnOK() {
  if (choice_->ChosenRow() >= 0) Choose(choice_->ChosenRow());
}

// A code's value is asked before the dialog either goes down a level or finishes. The value of an
// inner code is kept in its Level and later goes into the path text.
void CSelectionDlg::Choose(int row) {
  const std::vector<RepairCodeDef>& shown = Shown();
  if (row < 0 || static_cast<size_t>(row) >= shown.size()) return;
  const RepairCodeDef& code = shown[static_cast<size_t>(row)];
  // The asker is called only for codes that take a value and only when one was supplied; otherwise
  // the value is empty.
  std::string value = code.value_kind != CodeValueKind::kNone && ask_ ? ask_(code) : std::string();
  // A subsection outside file_.subsections is treated like no subsection, and the code becomes the
  // leaf.
  if (code.subsection >= 0 && static_cast<size_t>(code.subsection) < file_.subsections.size()) {
    // The Level keeps a pointer into file_'s vectors, so the file must stay unchanged while the
    // dialog is open.
    levels_.push_back({&shown, row, std::move(value)});
    ShowList();
    return;
  }
  // Each outer level gives its chosen code with its value and its row index. Main row 2, then row
  // 0 of that subsection, gives the index path {2, 0} for ChosenLeafNumber.
  std::vector<ChosenCode> outer;
  std::vector<int> chosen;
  for (const Level& level : levels_) {
    outer.push_back({&(*level.list)[static_cast<size_t>(level.chosen)], level.value});
    chosen.push_back(level.chosen);
  }
  chosen.push_back(row);
  selection_text = ChosenPathText(outer, {&code, value});
  leaf = ChosenLeafNumber(file_, chosen);
  // Cleared so the pointers into the file are not kept past the dialog's end.
  levels_.clear();
  EndDialog(kui::IDOK);
}

// Does nothing at [Main]. Popping a level drops that code's asked value, so choosing the code
// again asks for it again.
void CSelectionDlg::OnBack() {
  if (levels_.empty()) return;
  levels_.pop_back();
  ShowList();
}

void CSelectionDlg::OnCancel() {
  levels_.clear();
  kui::Dialog::OnCancel();
}

// --- Repair Data -----------------------------------------------------------

CRepairCodeDlg::CRepairCodeDlg(const RepairIndexNode& section, RepairTreeModel::ValueAsker ask,
                               QWidget* parent)
    : kui::Dialog(IDD_REPAIR_DATA, parent), section_(section), ask_(std::move(ask)) {
  // Must come before StrWith loads kStrEnterSection.
  RegisterEntryStrings();
  setWindowTitle(QStringLiteral("Repair Data"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(StrWith(kStrEnterSection, section.name), this);
  RegisterControl(IDC_CODE_TEXT, label);
  auto* edit = new QLineEdit(this);
  RegisterControl(IDC_VALUE_TEXT, edit);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
  setMinimumWidth(300);
}

void CRepairCodeDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_VALUE_TEXT, typed);
}

// If UpdateData fails, the dialog stays open.
void CRepairCodeDlg::OnOK() {
  if (!UpdateData(true)) return;
  const std::optional<int> match = MatchTypedCode(section_.codes, typed);
  // When no code path matches, the message names the section and the dialog stays open for another
  // try.
  if (!match) {
    ShowMessageText(StrWith(kStrNoMatch, section_.name).toStdString().c_str(), kStrKestrova,
                    kMbOk | kMbIconExclamation, 0);
    return;
  }
  leaf = *match;
  // The asker is given the chance to ask for a value for codes along the matched leaf's path as it
  // is turned into text.
  path_text = AskedCodePathText(LeafPath(section_.codes, leaf), ask_);
  EndDialog(kui::IDOK);
}

// --- Parts Selection -------------------------------------------------------

CPartsSelectDlg::CPartsSelectDlg(const std::vector<PartRecord>& parts, QWidget* parent)
    : kui::Dialog(IDD_PARTS_SELECTION, parent), parts_(parts) {
  // Needed before the column headings and the prompt are loaded.
  RegisterEntryStrings();
  setWindowTitle(QStringLiteral("Parts Selection"));
  auto* label = new QLabel(this);
  RegisterControl(IDC_PART_ENTRY_LABEL, label);
  entry_ = new QLineEdit(this);
  // The typed key is limited to 30 characters.
  entry_->setMaxLength(30);
  RegisterControl(IDC_PART_ENTRY, entry_);
  list_ = new QTreeWidget(this);
  list_->setRootIsDecorated(false);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setColumnCount(static_cast<int>(std::size(kPartColumns)));
  QStringList headings;
  for (const PartColumn& c : kPartColumns) headings << QString::fromStdString(LoadStr(c.heading));
  list_->setHeaderLabels(headings);
  list_->header()->setSectionsClickable(true);
  RegisterControl(IDC_PARTS_LIST, list_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(label);
  layout->addWidget(entry_);
  layout->addWidget(new QLabel(QStringLiteral("Or select item from list below"), this));
  layout->addWidget(list_);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
  resize(560, 360);

  // Letters typed become capitals.
  connect(entry_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int cursor = entry_->cursorPosition();
    const QString upper = text.toUpper();
    if (upper != text) {
      entry_->setText(upper);
      entry_->setCursorPosition(cursor);
    }
  });
  // textChanged fires for setText as well, which is why ClickRow sets following_row_ around its
  // own change.
  connect(entry_, &QLineEdit::textChanged, this, [this](const QString& t) { OnEntryChanged(t); });
  connect(list_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  // The keyboard chooses a row as a click does, and Enter on it takes it as
  // a double click does.
  auto* choice = new kui::ListChoice(list_, kui::ListChoice::Enter::kTakesTheRow);
  connect(choice, &kui::ListChoice::chosen, this, [this](int row) { ClickRow(row); });
  connect(choice, &kui::ListChoice::taken, this, [this](int row) {
    // Column 0's user data holds the part's position, so the right part is taken after any sort.
    chosen_ = list_->topLevelItem(row)->data(0, Qt::UserRole).toInt();
    OnOK();
  });
}

bool CPartsSelectDlg::OnInitDialog() {
  // A PartEntry outside 0 to 4 falls back to key field 2.
  key_field_ = cfg::PartEntry >= 0 && cfg::PartEntry <= 4 ? cfg::PartEntry : 2;
  SetDlgItemText(IDC_PART_ENTRY_LABEL, QString::fromStdString(LoadStr(kStrFirstPartLabel + key_field_)));
  rows_.clear();
  // Rows start in the list's own order: row i shows part i.
  for (size_t i = 0; i < parts_.size(); ++i) rows_.push_back(static_cast<int>(i));
  chosen_.reset();
  part_text.clear();
  position = -1;
  FillList();
  entry_->clear();
  // Clearing the entry just before runs OnEntryChanged and ShowChosen; OK is disabled afterwards,
  // so the dialog always opens with OK disabled.
  EnableControl(kui::IDOK, false);
  // The shares are of the list's width at the dialog's first size, which
  // the layout gives only once it has run; then no column is left narrower
  // than its heading or its widest text.
  layout()->activate();
  // Integer shares: a 540-pixel viewport gives the first column 540 * 12 / 100 = 64 pixels.
  const int width = list_->viewport()->width();
  for (size_t c = 0; c < std::size(kPartColumns); ++c) {
    list_->setColumnWidth(static_cast<int>(c), width * kPartColumns[c].percent / 100);
  }
  kui::FitColumns(list_);
  return kui::Dialog::OnInitDialog();
}

void CPartsSelectDlg::FillList() {
  // The list's own signals stay blocked while its rows are deleted and rebuilt.
  const QSignalBlocker block(list_);
  list_->clear();
  for (int position : rows_) {
    const PartRecord& part = parts_[static_cast<size_t>(position)];
    auto* item = new QTreeWidgetItem(list_);
    for (int c = 0; c < static_cast<int>(std::size(kPartColumns)); ++c) {
      item->setText(c, QString::fromStdString(PartColumnText(part, c)));
    }
    // The part's position is kept in the row so RowOf and `taken` can map a row back to its part.
    item->setData(0, Qt::UserRole, position);
  }
  // After a rebuild or a sort, the chosen part's row is selected again.
  if (QTreeWidgetItem* item = chosen_ ? RowOf(*chosen_) : nullptr) item->setSelected(true);
}

// A linear search by stored position; nullptr when no row holds that part.
QTreeWidgetItem* CPartsSelectDlg::RowOf(int position) const {
  for (int i = 0; i < list_->topLevelItemCount(); ++i) {
    if (list_->topLevelItem(i)->data(0, Qt::UserRole).toInt() == position) {
      return list_->topLevelItem(i);
    }
  }
  return nullptr;
}

void CPartsSelectDlg::SortByColumn(int column) {
  // Only the order of rows_ changes; the positions, and with them chosen_, stay valid.
  rows_ = SortPartRows(parts_, std::move(rows_), column);
  FillList();
}

void CPartsSelectDlg::ClickRow(int row) {
  // `row` is an index in display order, mapped to a part position through rows_.
  if (row < 0 || static_cast<size_t>(row) >= rows_.size()) return;
  const int position = rows_[static_cast<size_t>(row)];
  const PartRecord& part = parts_[static_cast<size_t>(position)];
  // The field shows the row's key; the row stays the part taken, even where
  // an earlier row's key begins with the same text (L-100 before L-10).
  following_row_ = true;
  entry_->setText(QString::fromStdString(PartKeyField(part, key_field_)));
  following_row_ = false;
  ShowChosen(position);
}

// The typed key is matched against the parts in the current display order.
void CPartsSelectDlg::OnEntryChanged(const QString& text) {
  if (following_row_) return;
  ShowChosen(ChoosePartByTypedKey(parts_, rows_, key_field_, text.toStdString()));
}

// Clearing the selection first leaves at most one row selected; with no part chosen, nothing is
// selected and OK is disabled.
void CPartsSelectDlg::ShowChosen(std::optional<int> position) {
  chosen_ = position;
  list_->clearSelection();
  if (QTreeWidgetItem* item = chosen_ ? RowOf(*chosen_) : nullptr) {
    list_->setCurrentItem(item);
    item->setSelected(true);
    list_->scrollToItem(item);
  }
  EnableControl(kui::IDOK, chosen_.has_value());
}

// Without a chosen part, OK leaves the dialog open.
void CPartsSelectDlg::OnOK() {
  if (!chosen_) return;
  position = *chosen_;
  part_text = PartItemText(parts_[static_cast<size_t>(position)]);
  EndDialog(kui::IDOK);
}

// --- Enter Part information ------------------------------------------------

CPartInfoDlg::CPartInfoDlg(QWidget* parent) : kui::Dialog(IDD_PART_INFO, parent) {
  setWindowTitle(QStringLiteral("Enter Part information"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Enter information for part:"), this));
  const std::pair<int, const char*> kFields[] = {
      {IDC_PART_ID, "Identifier"},           {IDC_PART_MAN_STOCK, "Manufacturer Stock Code"},
      {IDC_PART_USER_STOCK, "Local Stock Code"}, {IDC_PART_COST, "Cost"},
      {IDC_PART_TYPE, "Type"},               {IDC_PART_DESC, "Description"}};
  // Each edit is registered under its field's id so that DoDataExchange can bind it to `part`.
  for (const auto& [id, label] : kFields) {
    layout->addWidget(new QLabel(QString::fromUtf8(label), this));
    auto* edit = new QLineEdit(this);
    RegisterControl(id, edit);
    layout->addWidget(edit);
  }
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
  setMinimumWidth(320);
}

// The six texts are taken as typed; none is checked.
void CPartInfoDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, IDC_PART_ID, part.id);
  kui::DDX_Text(dx, IDC_PART_MAN_STOCK, part.man_stock_code);
  kui::DDX_Text(dx, IDC_PART_USER_STOCK, part.user_stock_code);
  kui::DDX_Text(dx, IDC_PART_COST, part.cost);
  kui::DDX_Text(dx, IDC_PART_TYPE, part.type);
  kui::DDX_Text(dx, IDC_PART_DESC, part.desc);
}

}  // namespace kestrova

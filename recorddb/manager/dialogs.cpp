// kdbm's dialogs.
// Before Qt: its "slots" macro would rename the engine's slot table.
#include "kdbm.h"

#include "dialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "kui/list_choice.h"
#include "kplatform/paths.h"
#include "qt_text.h"
#include "window_state.h"

namespace kdbm {
namespace {

// The names of the database directory's files that match `pattern`, sorted.
QStringList DirectoryFiles(const QString& pattern) {
  // If the directory cannot be listed, the list is empty and the dialog shows nothing instead of
  // an error.
  std::vector<kplatform::DirEntry> entries;
  QStringList names;
  if (kplatform::ListDirectory(krecdb::DbDirectory(nullptr), &entries, Std(pattern)) != 0) {
    return names;
  }
  for (const auto& e : entries) {
    // Subdirectories are left out, even when their names match the pattern.
    if (!e.is_directory) names << Q(e.name);
  }
  return names;
}

// Registering the control under `id` is what lets GetDlgItemText and EnableControl find it later.
// `max_length` limits how many characters the user can type.
QLineEdit* MakeEdit(kui::Dialog* dialog, int id, int max_length) {
  auto* edit = new QLineEdit(dialog);
  edit->setMaxLength(max_length);
  dialog->RegisterControl(id, edit);
  return edit;
}

}  // namespace

void Beep() {
  // The count goes up before the sound, so tests see every refusal even where the platform makes
  // no sound.
  ++TheWindowSide().beeps;
  QApplication::beep();
}

int BeepCount() { return TheWindowSide().beeps; }

// --- SelDatabase --------------------------------------------------------------

SelDatabaseDialog::SelDatabaseDialog(QWidget* parent, const QString& caption,
                                     const QString& pattern, Extra extra)
    : kui::Dialog(kSelDatabaseDialog, parent), pattern_(pattern) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  list_ = new QListWidget(this);
  // Extended selection allows several databases at once. OnOK collects all of them in list order.
  list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  RegisterControl(kIdcDatabaseList, list_);
  layout->addWidget(list_);
  // A double-click takes the same path as OK, so the clicked item counts as chosen.
  connect(list_, &QListWidget::itemDoubleClicked, this, [this] { OnCommand(kui::IDOK); });
  new kui::ListChoice(list_);  // the first Down selects the entry the focus marks
  switch (extra) {
    case Extra::kStatuses: {
      auto* row = new QHBoxLayout;
      auto* label = new QLabel(QStringLiteral("Status values to archive: "), this);
      RegisterControl(kIdcStatusLabel, label);
      // The statuses field starts as "PS" and is read back into statuses_ on OK.
      auto* field = new QLineEdit(QStringLiteral("PS"), this);
      RegisterControl(kIdcStatuses, field);
      row->addWidget(label);
      row->addWidget(field);
      layout->addLayout(row);
      break;
    }
    case Extra::kDeleteArchive: {
      auto* box = new QCheckBox(QStringLiteral("Delete archive file after use"), this);
      RegisterControl(kIdcDeleteArchive, box);
      layout->addWidget(box);
      break;
    }
    case Extra::kDetails: {
      auto* box = new QCheckBox(QStringLiteral("Show Internal Database Details"), this);
      RegisterControl(kIdcDetails, box);
      layout->addWidget(box);
      break;
    }
    // No extra control is registered here, so OnOK's GetDlgItem checks find none and its extra
    // results stay false or empty.
    case Extra::kNone: break;  // the layout simply has no extra row
  }
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
}

bool SelDatabaseDialog::OnInitDialog() {
  // The directory is listed again each time the dialog opens, so files created since the last time
  // appear. Clearing chosen_ means a Cancel does not leave an earlier choice behind.
  list_->clear();
  list_->addItems(DirectoryFiles(pattern_));
  chosen_.clear();
  return true;
}

void SelDatabaseDialog::OnOK() {
  chosen_.clear();
  for (int i = 0; i < list_->count(); ++i) {
    if (list_->item(i)->isSelected()) chosen_ << list_->item(i)->text();
  }
  // Enter on the list with no entry selected takes the one that has the
  // focus; OK pressed with the mouse still chooses nothing.
  if (chosen_.isEmpty() && list_->hasFocus() && list_->currentItem() != nullptr) {
    chosen_ << list_->currentItem()->text();
  }
  // A control this dialog's Extra never created returns null, so these read false or empty instead
  // of asking about a control that does not exist.
  delete_archive_ = GetDlgItem(kIdcDeleteArchive) != nullptr && IsDlgButtonChecked(kIdcDeleteArchive);
  details_ = GetDlgItem(kIdcDetails) != nullptr && IsDlgButtonChecked(kIdcDetails);
  statuses_ = GetDlgItem(kIdcStatuses) != nullptr ? GetDlgItemText(kIdcStatuses) : QString();
  EndDialog(kui::IDOK);
}

// --- SelExtract -------------------------------------------------------------

ExtractDialog::ExtractDialog(QWidget* parent) : kui::Dialog(kSelExtractDialog, parent) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(QStringLiteral("Extract"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* combo = new QComboBox(this);
  combo->setEditable(true);
  RegisterControl(kIdcDatabaseList, combo);
  form->addRow(QStringLiteral("Database:"), combo);
  form->addRow(QStringLiteral("Record key:"), MakeEdit(this, kIdcKey, 255));
  form->addRow(QStringLiteral("Instance:"), MakeEdit(this, kIdcInstance, 31));
  layout->addLayout(form);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
}

bool ExtractDialog::OnInitDialog() {
  // The combo is editable, so a name that is not in the list can be typed.
  auto* combo = GetDlgItemAs<QComboBox>(kIdcDatabaseList);
  combo->clear();
  combo->addItems(DirectoryFiles(QStringLiteral("*.fti")));
  // No entry is preselected and the text is empty, so the user must pick or type a database before
  // OK is accepted.
  combo->setCurrentIndex(-1);
  combo->setEditText(QString());
  return true;
}

void ExtractDialog::OnOK() {
  const std::string database = Std(GetDlgItemText(kIdcDatabaseList));
  const std::string key = Std(GetDlgItemText(kIdcKey));
  const std::string instance = Std(GetDlgItemText(kIdcInstance));
  // Any empty field or an instance that IsInstanceText rejects beeps and keeps the dialog open for
  // correction.
  if (database.empty() || key.empty() || !IsInstanceText(instance)) {
    Beep();
    return;
  }
  // The dialog closes before the extract runs, and the extract does its own reporting. A name
  // picked from the list keeps ".fti", which CutExtension removes.
  EndDialog(kui::IDOK);
  ExtractInstance(instance, CutExtension(database), key);
}

// --- CreateDatabase ---------------------------------------------------------

CreateDatabaseDialog::CreateDatabaseDialog(QWidget* parent)
    : kui::Dialog(kCreateDatabaseDialog, parent) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(QStringLiteral("Create database"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Database name:"), MakeEdit(this, kIdcCreateName, 255));
  layout->addLayout(form);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
}

void CreateDatabaseDialog::OnOK() {
  const std::string name = Std(GetDlgItemText(kIdcCreateName));
  // An empty name beeps and keeps the dialog open. Otherwise the name is passed exactly as typed,
  // extension included.
  if (name.empty()) {
    Beep();
    return;
  }
  EndDialog(kui::IDOK);
  MakeDatabase(name);
}

// --- SelLogFile -------------------------------------------------------------

LogFileDialog::LogFileDialog(QWidget* parent) : kui::Dialog(kSelLogFileDialog, parent) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(QStringLiteral("Log file"));
  auto* layout = new QVBoxLayout(this);
  const std::pair<int, const char*> radios[] = {{kIdcNoLog, "Do not log to file"},
                                                {kIdcCreateLog, "Create logfile"},
                                                {kIdcAppendLog, "Append to existing logfile"}};
  for (const auto& [id, text] : radios) {
    auto* radio = new QRadioButton(QString::fromLatin1(text), this);
    RegisterControl(id, radio);
    layout->addWidget(radio);
    // Every toggle recomputes whether the name and Browse controls are enabled.
    connect(radio, &QRadioButton::toggled, this, [this] { EnableName(); });
  }
  // The three buttons form one group. OnInitDialog checks exactly one of them.
  RegisterRadioGroup({kIdcNoLog, kIdcCreateLog, kIdcAppendLog});
  auto* row = new QHBoxLayout;
  auto* label = new QLabel(QStringLiteral("Logfile name:"), this);
  RegisterControl(kIdcLogNameLabel, label);
  row->addWidget(label);
  row->addWidget(MakeEdit(this, kIdcLogName, 255));
  row->addWidget(MakeButton(kIdcBrowse, QStringLiteral("&Browse...")));
  SetCommandHandler(kIdcBrowse, [this] { Browse(); });
  layout->addLayout(row);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
}

bool LogFileDialog::OnInitDialog() {
  const ManagerState& m = Manager();
  const bool in_use = m.log != nullptr;
  // When a log is already open, "append" is preselected with the current name, so pressing OK
  // without changes keeps the same stream (see OnOK).
  CheckDlgButton(in_use ? kIdcAppendLog : kIdcNoLog, 1);
  SetDlgItemText(kIdcLogName, in_use ? Q(m.logName) : QString());
  EnableName();
  return true;
}

void LogFileDialog::EnableName() {
  // The name and Browse stay usable for both "create" and "append"; only "no log" disables them.
  const bool naming = IsDlgButtonChecked(kIdcNoLog) == 0;
  EnableControl(kIdcLogName, naming);
  EnableControl(kIdcBrowse, naming);
}

void LogFileDialog::Browse() {
  QFileDialog::Options options;
  // When appending, choosing an existing file is expected, so the overwrite question is
  // suppressed.
  if (IsDlgButtonChecked(kIdcAppendLog)) options |= QFileDialog::DontConfirmOverwrite;
  const QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Logfile name"),
                                                    GetDlgItemText(kIdcLogName),
                                                    QStringLiteral("All files(*.*) (*)"), nullptr,
                                                    options);
  // A cancelled file dialog returns an empty name, which leaves the typed name as it was.
  if (!name.isEmpty()) SetDlgItemText(kIdcLogName, name);
}

void LogFileDialog::OnOK() {
  ManagerState& m = Manager();
  // The fields are read before EndDialog.
  const std::string name = Std(GetDlgItemText(kIdcLogName));
  const bool append = IsDlgButtonChecked(kIdcAppendLog) != 0;
  EndDialog(kui::IDOK);
  // "No log" closes any open log and stops listing to a file.
  if (IsDlgButtonChecked(kIdcNoLog)) {
    CloseLogFile();
    m.settings.listToFile = false;
    return;
  }
  // For example, "append" with the name of the log that is already open does nothing at all, so
  // the stream is not closed and reopened.
  if (append && m.log != nullptr && name == m.logName) return;
  if (OpenLogFile(name, append)) {
    m.settings.listToFile = true;
    return;
  }
  // A failed open turns listing to a file off and shows an error box. The dialog has already
  // closed by then.
  m.settings.listToFile = false;
  ErrorText(Format("\nFailed to open log file %s\n", name.c_str()));
}

// --- SelArcFile -------------------------------------------------------------

DescriptionFileDialog::DescriptionFileDialog(QWidget* parent)
    : kui::Dialog(kSelArcFileDialog, parent) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(QStringLiteral("Description file"));
  auto* layout = new QVBoxLayout(this);
  auto* use = new QCheckBox(QStringLiteral("Use description file"), this);
  RegisterControl(kIdcUseDescription, use);
  layout->addWidget(use);
  auto* row = new QHBoxLayout;
  row->addWidget(MakeEdit(this, kIdcDescriptionName, 255));
  row->addWidget(MakeButton(kIdcBrowse, QStringLiteral("&Browse...")));
  // Browse only fills in the name field. Nothing is loaded until OK.
  SetCommandHandler(kIdcBrowse, [this] {
    const QString name = QFileDialog::getOpenFileName(
        this, QStringLiteral("Description filename"), GetDlgItemText(kIdcDescriptionName),
        QStringLiteral("All files(*.*) (*)"));
    if (!name.isEmpty()) SetDlgItemText(kIdcDescriptionName, name);
  });
  layout->addLayout(row);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
}

bool DescriptionFileDialog::OnInitDialog() {
  const ManagerState& m = Manager();
  CheckDlgButton(kIdcUseDescription, m.selectionName.empty() ? 0 : 1);
  SetDlgItemText(kIdcDescriptionName, Q(m.selectionName));
  return true;
}

void DescriptionFileDialog::OnOK() {
  ManagerState& m = Manager();
  // An unchecked box clears the name even when a path is typed.
  m.selectionName = IsDlgButtonChecked(kIdcUseDescription) ? Std(GetDlgItemText(kIdcDescriptionName))
                                                           : std::string();
  EndDialog(kui::IDOK);
  // The old condition is dropped first. An unchecked box then leaves no condition, so every entry
  // passes, and a load that fails forgets the name as well.
  m.selection.reset();
  if (!m.selectionName.empty()) LoadSelectionFile();
}

// --- SetProgress ------------------------------------------------------------

ProgressIntervalDialog::ProgressIntervalDialog(QWidget* parent, ProgressCounter* counter)
    : kui::Dialog(kSetProgressDialog, parent), counter_(counter) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(QStringLiteral("Progress indicator"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Update interval:"), MakeEdit(this, kIdcInterval, 9));
  layout->addLayout(form);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
}

bool ProgressIntervalDialog::OnInitDialog() {
  // The counter's interval is shown as an int.
  SetDlgItemInt(kIdcInterval, int(counter_->interval()));
  return true;
}

void ProgressIntervalDialog::OnOK() {
  unsigned interval = 0;
  // Input that does not parse puts the current interval back in the field, beeps and keeps the
  // dialog open.
  if (!ParseProgressInterval(Std(GetDlgItemText(kIdcInterval)), &interval)) {
    SetDlgItemInt(kIdcInterval, int(counter_->interval()));
    Beep();
    return;
  }
  // The new interval applies only after it parses, before the dialog closes.
  counter_->SetInterval(interval);
  EndDialog(kui::IDOK);
}

// --- AboutBox ---------------------------------------------------------------

AboutDialog::AboutDialog(QWidget* parent) : kui::Dialog(kAboutBoxDialog, parent) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(QStringLiteral("About KDBM"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("KDBM\nRecord database manager"), this));
  layout->addLayout(MakeButtonRow({kui::IDOK}));
}

// --- Processing -------------------------------------------------------------

ProgressDialog::ProgressDialog(QWidget* parent) : kui::Dialog(kProcessingDialog, parent) {
  SetHelpContext(kKdbmHelpTopic);
  setWindowTitle(QStringLiteral("KDBM"));
  // The dialog is modeless so the operation keeps running while it shows. Cancel only raises a
  // flag that the operation reads through TakeCancel.
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  auto* caption = new QLabel(this);
  // A minimum width keeps longer captions from resizing the window as progress text changes.
  caption->setMinimumWidth(320);
  RegisterControl(kIdcProgressCaption, caption);
  auto* count = new QLabel(this);
  RegisterControl(kIdcProgressCount, count);
  layout->addWidget(caption);
  layout->addWidget(count);
  layout->addLayout(MakeButtonRow({kui::IDCANCEL}));
}

}  // namespace kdbm

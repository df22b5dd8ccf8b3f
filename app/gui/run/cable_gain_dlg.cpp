/*
 * Builds the cable gain/loss dialogs and installs them as the lookup's dialog hooks. One class
 * serves both dialogs. With `select`, a combo box lists every entry and shows the chosen entry's
 * values; without it, the dialog shows the first entry under a fixed explanation. OnInitDialog
 * fills the combo and shows entry 0. OnOK ends the dialog only when both edits parse, after which
 * tx(), rx() and chosen() hold what the hooks copy out.
 */
#include "cable_gain_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "authoring/steps/value_parsers.h"
#include "core/results/helpers.h"
#include "core/bridge/string_table.h"
#include "kui/win_ids.h"

namespace kestrova {

namespace {

QString ValueText(bool found, int tenths) {
  return found ? QString::fromStdString(FormatTenths(tenths)) : QString();
}

// "%s (Tx: %s, Rx: %s)" of one entry.
QString EntryText(const CableGainEntry& e) {
  // Each "%s" in the loaded format is replaced in turn by the table name, the Tx text and the Rx
  // text. Parts beyond the format's "%s" count are dropped. A value that was not found gives an
  // empty part, as in "T1 (Tx: <tx>, Rx: )".
  std::string text = LoadStr(30050);
  for (const std::string& part :
       {e.table, ValueText(e.tx_found, e.tx).toStdString(), ValueText(e.rx_found, e.rx).toStdString()}) {
    const size_t at = text.find("%s");
    if (at == std::string::npos) break;
    text.replace(at, 2, part);
  }
  return QString::fromStdString(text);
}

}  // namespace

CCableGainDlg::CCableGainDlg(std::vector<CableGainEntry> entries, bool select, QWidget* parent)
    : kui::Dialog(select ? IDD_CABLE_GAIN_SELECT : IDD_CABLE_GAIN, parent),
      entries_(std::move(entries)),
      select_(select) {
  setWindowTitle(QStringLiteral("Cable Gain/Loss"));
  auto* layout = new QVBoxLayout(this);
  const char* kEnter = "Please enter Cable Gain(+ve) or Loss (-ve), or press Abort.";
  if (select_) {
    layout->addWidget(
        new QLabel(QStringLiteral("Please select  lookup table to use for the current settings."), this));
    auto* tables = new QComboBox(this);
    RegisterControl(IDC_CABLE_TABLES, tables);
    layout->addWidget(tables);
    // Picking a table shows that entry's values and locks.
    connect(tables, &QComboBox::currentIndexChanged, this, [this](int index) { ShowEntry(index); });
    auto* prompt = new QLabel(QString::fromUtf8(kEnter), this);
    RegisterControl(IDC_CABLE_PROMPT, prompt);
    layout->addWidget(prompt);
  } else {
    auto* text = new QLabel(
        QStringLiteral("No data found in lookup tables for the current settings.\n\n") +
            QString::fromUtf8(kEnter),
        this);
    text->setWordWrap(true);
    layout->addWidget(text);
  }
  auto* grid = new QGridLayout;
  const std::pair<int, int> kRows[] = {{IDC_CABLE_TX_LABEL, IDC_CABLE_TX},
                                       {IDC_CABLE_RX_LABEL, IDC_CABLE_RX}};
  int row = 0;
  for (const auto& [label_id, edit_id] : kRows) {
    auto* edit = new QLineEdit(this);
    auto* label = new QLabel(label_id == IDC_CABLE_TX_LABEL ? QStringLiteral("&Tx:")
                                                            : QStringLiteral("&Rx:"),
                             this);
    label->setBuddy(edit);
    RegisterControl(label_id, label);
    RegisterControl(edit_id, edit);
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    ++row;
  }
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
  // Button 2 leaves the lookup.
  if (QWidget* abort = GetDlgItem(kui::IDCANCEL)) {
    if (auto* button = qobject_cast<QPushButton*>(abort)) button->setText(QStringLiteral("Abort"));
  }
}

bool CCableGainDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  if (select_) {
    auto* tables = GetDlgItemAs<QComboBox>(IDC_CABLE_TABLES);
    // Blocking the combo's signals keeps clear() and addItem() from calling ShowEntry while the
    // list is being filled.
    const QSignalBlocker block(tables);
    tables->clear();
    for (const CableGainEntry& e : entries_) tables->addItem(EntryText(e));
    // With no entries, nothing is selected. ShowEntry(0) then finds no valid entry and falls back
    // to a default entry.
    tables->setCurrentIndex(entries_.empty() ? -1 : 0);
  }
  ShowEntry(0);
  return true;
}

void CCableGainDlg::ShowEntry(int index) {
  const bool valid = index >= 0 && static_cast<size_t>(index) < entries_.size();
  const CableGainEntry none;
  const CableGainEntry& e = valid ? entries_[static_cast<size_t>(index)] : none;
  SetDlgItemText(IDC_CABLE_TX, ValueText(e.tx_found, e.tx));
  SetDlgItemText(IDC_CABLE_RX, ValueText(e.rx_found, e.rx));
  // A found value is locked: its edit and label are disabled, and only missing values can be
  // typed.
  EnableControl(IDC_CABLE_TX, !e.tx_found);
  EnableControl(IDC_CABLE_TX_LABEL, !e.tx_found);
  EnableControl(IDC_CABLE_RX, !e.rx_found);
  EnableControl(IDC_CABLE_RX_LABEL, !e.rx_found);
  // The prompt is dimmed only when both values were found.
  if (select_) EnableControl(IDC_CABLE_PROMPT, !(e.tx_found && e.rx_found));
}

void CCableGainDlg::OnOK() {
  int values[2] = {0, 0};
  const int ids[2] = {IDC_CABLE_TX, IDC_CABLE_RX};
  for (int i = 0; i < 2; ++i) {
    // Both edits are read even when disabled, so found values go through the same parser as typed
    // ones.
    std::string text = GetDlgItemText(ids[i]).trimmed().toStdString();
    // An empty edit only moves focus to that edit, with no message.
    if (text.empty()) {
      GotoDlgCtrl(ids[i]);
      return;
    }
    if (!ParseRfOffset(text.data(), &values[i])) {
      GotoDlgCtrl(ids[i]);
      return;  // the parser has said why
    }
  }
  tx_ = values[0];
  rx_ = values[1];
  if (select_) {
    chosen_ = GetDlgItemAs<QComboBox>(IDC_CABLE_TABLES)->currentIndex();
    // With no table chosen, the dialog stays open without a message.
    if (chosen_ < 0) return;
  }
  EndDialog(kui::IDOK);
}

// `owner` is called each time a dialog opens, so the parent is whichever window it names at that
// moment.
void InstallCableGainDialogs(QWidget* (*owner)()) {
  LookupDialogHooks().cable_gain = [owner](const CableGainEntry& entry, int* tx, int* rx) {
    CCableGainDlg dlg({entry}, false, owner());
    // The hook returns 0 on Abort or close and leaves the outputs untouched; on OK it fills tx and
    // rx and returns 1.
    if (dlg.DoModal() != kui::IDOK) return 0;
    *tx = dlg.tx();
    *rx = dlg.rx();
    return 1;
  };
  LookupDialogHooks().cable_gain_select = [owner](const std::vector<CableGainEntry>& entries,
                                                  int* chosen, int* tx, int* rx) {
    CCableGainDlg dlg(entries, true, owner());
    if (dlg.DoModal() != kui::IDOK) return 0;
    *chosen = dlg.chosen();
    *tx = dlg.tx();
    *rx = dlg.rx();
    return 1;
  };
}

}  // namespace kestrova

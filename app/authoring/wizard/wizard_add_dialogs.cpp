/*
 * Dialogs the wizard uses to add traffic channels and power levels, plus UpDownControl, a pair of
 * arrow buttons that steps a number shown in a buddy line edit and clamps it to a range. Each
 * dialog builds and registers its controls by id in the constructor. OnInitDialog fills the lists
 * for m_nSystemType, so that member has to be set before the dialog is shown. A rule method, run
 * at init and on user changes, enables or greys the auto-increment controls. OnOK reads the
 * controls through DoDataExchange, checks the texts with the value parsers, and closes with IDOK
 * only when every check passes.
 */
#include "authoring/wizard/wizard_add_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "authoring/steps/value_parsers.h"
#include "authoring/wizard/wizard_add_dialogs_model.h"
#include "authoring/wizard/wizard_controls.h"
#include "authoring/wizard/wizard_shared.h"
#include "core/bridge/string_table.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

using wizard_controls::EditableCombo;

QString Number(int value) { return QString::number(value); }

}  // namespace

// --- UpDownControl -------------------------------------------------------------

UpDownControl::UpDownControl(QLineEdit* buddy, QWidget* parent) : QWidget(parent), buddy_(buddy) {
  // The two arrows stack with no margin or spacing; up steps by +1 and down by -1.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* up = new QToolButton(this);
  up->setArrowType(Qt::UpArrow);
  auto* down = new QToolButton(this);
  down->setArrowType(Qt::DownArrow);
  layout->addWidget(up);
  layout->addWidget(down);
  connect(up, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down, &QToolButton::clicked, this, [this] { Step(-1); });
}

// The position is not re-clamped here; only the next SetPos applies the new bounds, as
// OnInitDialog does straight after SetRange.
void UpDownControl::SetRange(int low, int high) {
  low_ = low;
  high_ = high;
}

void UpDownControl::SetPos(int pos) {
  // The value is clamped into [low_, high_] and the edit text is rewritten; for example, with
  // range 1..1024, SetPos(0) shows "1" and SetPos(2000) shows "1024".
  pos_ = pos < low_ ? low_ : pos > high_ ? high_ : pos;
  buddy_->setText(Number(pos_));
}

// Steps from what the edit shows, as the platform's up-down control does.
void UpDownControl::Step(int delta) {
  // An edit that holds " 7 " steps to 8; text that is not a number falls back to pos_, so "abc"
  // with pos_ 3 steps to 4.
  bool ok = false;
  const int shown = buddy_->text().trimmed().toInt(&ok);
  SetPos((ok ? shown : pos_) + delta);
}

// --- Add Traffic Channel -------------------------------------------------------------

CAddTrafficChannelDlg::CAddTrafficChannelDlg(QWidget* parent)
    : kui::Dialog(IDD_ADD_TRAFFIC_CHANNEL, parent) {
  setWindowTitle(QStringLiteral("Add Traffic Channel"));
  auto* grid = new QGridLayout;
  auto* first = EditableCombo(this);
  auto* timeslot = EditableCombo(this);
  // The timeslot list offers 0 to 7.
  for (int ts = 0; ts <= 7; ++ts) timeslot->addItem(Number(ts));
  auto* auto_increment = new QCheckBox(QStringLiteral("Use Auto Increment"), this);
  auto* channel_increment = new QLineEdit(this);
  channel_spin_ = new UpDownControl(channel_increment, this);
  auto* timeslot_increment = new QLineEdit(this);
  timeslot_spin_ = new UpDownControl(timeslot_increment, this);
  channel_spin_->SetRange(1, 1024);  // the range the increment is read back with
  auto* last = EditableCombo(this);
  auto* channel_label = new QLabel(QStringLiteral("Increment:"), this);
  auto* timeslot_label = new QLabel(QStringLiteral("Increment:"), this);
  auto* last_label = new QLabel(QStringLiteral("Last Traffic Channel:"), this);
  RegisterControl(IDC_TCH_FIRST, first);
  RegisterControl(IDC_TCH_TIMESLOT, timeslot);
  RegisterControl(IDC_AUTO_INCREMENT, auto_increment);
  RegisterControl(IDC_TCH_INCREMENT_LABEL, channel_label);
  RegisterControl(IDC_TCH_INCREMENT, channel_increment);
  RegisterControl(IDC_TCH_INCREMENT_SPIN, channel_spin_);
  RegisterControl(IDC_TS_INCREMENT_LABEL, timeslot_label);
  RegisterControl(IDC_TS_INCREMENT, timeslot_increment);
  RegisterControl(IDC_TS_INCREMENT_SPIN, timeslot_spin_);
  RegisterControl(IDC_TCH_LAST_LABEL, last_label);
  RegisterControl(IDC_TCH_LAST, last);
  grid->addWidget(new QLabel(QStringLiteral("(First) Traffic Channel:"), this), 0, 0);
  grid->addWidget(first, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Timeslot:"), this), 0, 2);
  grid->addWidget(timeslot, 0, 3);
  grid->addWidget(auto_increment, 1, 0, 1, 4);
  grid->addWidget(channel_label, 2, 0);
  grid->addWidget(channel_increment, 2, 1);
  grid->addWidget(channel_spin_, 2, 2);
  grid->addWidget(timeslot_label, 3, 0);
  grid->addWidget(timeslot_increment, 3, 1);
  grid->addWidget(timeslot_spin_, 3, 2);
  grid->addWidget(last_label, 4, 0);
  grid->addWidget(last, 4, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
  // The enabling is recomputed on every click of the checkbox.
  connect(auto_increment, &QCheckBox::clicked, this, [this] { ApplyAutoIncrementRule(); });
}

// The channel increment must be in 1..1024 and the timeslot increment in 0..7 when DDV_MinMaxInt
// checks them.
void CAddTrafficChannelDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_CBString(dx, IDC_TCH_FIRST, m_strFirst);
  kui::DDX_CBString(dx, IDC_TCH_TIMESLOT, m_strTimeslot);
  kui::DDX_Check(dx, IDC_AUTO_INCREMENT, m_bAutoIncrement);
  kui::DDX_Text(dx, IDC_TCH_INCREMENT, m_nChannelIncrement);
  kui::DDV_MinMaxInt(dx, m_nChannelIncrement, 1, 1024);
  kui::DDX_Text(dx, IDC_TS_INCREMENT, m_nTimeslotIncrement);
  kui::DDV_MinMaxInt(dx, m_nTimeslotIncrement, 0, 7);
  kui::DDX_CBString(dx, IDC_TCH_LAST, m_strLast);
}

bool CAddTrafficChannelDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  auto* first = GetDlgItemAs<QComboBox>(IDC_TCH_FIRST);
  auto* last = GetDlgItemAs<QComboBox>(IDC_TCH_LAST);
  // Both lists are emptied first; if the system is not known to ChannelOfferFor, they stay empty,
  // m_strFirst and m_strLast stay as set, and the constructor's 1..1024 increment range remains.
  first->clear();
  last->clear();
  const ChannelDialogOffer offer = ChannelOfferFor(m_nSystemType);
  if (offer.known) {
    m_strFirst = std::to_string(offer.first);
    for (int channel : offer.items) {
      first->addItem(Number(channel));
      last->addItem(Number(channel));
    }
    m_strLast = std::to_string(offer.last);
    channel_spin_->SetRange(offer.increment_min, offer.increment_max);
  }
  // The channel increment starts at the lowest value its range allows.
  channel_spin_->SetPos(channel_spin_->low());
  timeslot_spin_->SetRange(0, 7);
  // The timeslot increment starts at 1 within 0..7.
  timeslot_spin_->SetPos(1);
  ApplyAutoIncrementRule();
  // Pushes the members into the controls after the lists and rule are in place.
  UpdateData(false);
  return true;
}

// All eight dependent controls follow the checkbox.
void CAddTrafficChannelDlg::ApplyAutoIncrementRule() {
  const bool on = IsDlgButtonChecked(IDC_AUTO_INCREMENT) == 1;
  for (int id : {IDC_TCH_LAST_LABEL, IDC_TCH_LAST, IDC_TCH_INCREMENT_LABEL, IDC_TS_INCREMENT_LABEL,
                 IDC_TCH_INCREMENT, IDC_TS_INCREMENT, IDC_TCH_INCREMENT_SPIN,
                 IDC_TS_INCREMENT_SPIN}) {
    EnableControl(id, on);
  }
  // With auto increment off, both increments go back to "1", a value inside both DDV ranges, so
  // reading them back cannot fail.
  if (!on) {
    SetDlgItemText(IDC_TCH_INCREMENT, QStringLiteral("1"));
    SetDlgItemText(IDC_TS_INCREMENT, QStringLiteral("1"));
  }
}

// Checks the first channel, then the last, then the timeslot; value only receives the parsed
// number, which is not kept. Any failure returns with the dialog still open.
void CAddTrafficChannelDlg::OnOK() {
  if (!UpdateData(true)) return;
  int value = 0;
  if (!ParseTchArfcnForSystem(m_strFirst.c_str(), nullptr, m_nSystemType, &value, true)) return;
  if (!ParseTchArfcnForSystem(m_strLast.c_str(), nullptr, m_nSystemType, &value, true)) return;
  if (!ParseTimeslot(m_strTimeslot.c_str(), &value)) return;
  EndDialog(kui::IDOK);
}

// --- Add Power Level -----------------------------------------------------------------

CAddPowerLevelDlg::CAddPowerLevelDlg(QWidget* parent)
    : kui::Dialog(IDD_ADD_POWER_LEVEL, parent),
      highest_(LoadStr(kStrPowerHighest)),
      middle_(LoadStr(kStrPowerMiddle)),
      lowest_(LoadStr(kStrPowerLowest)) {
  setWindowTitle(QStringLiteral("Add Power Level"));
  auto* first = EditableCombo(this);
  auto* auto_increment = new QCheckBox(QStringLiteral("Use Auto Increment"), this);
  auto* increment = new QLineEdit(this);
  spin_ = new UpDownControl(increment, this);
  auto* last = EditableCombo(this);
  auto* increment_label = new QLabel(QStringLiteral("Increment:"), this);
  auto* last_label = new QLabel(QStringLiteral("Last Power Level:"), this);
  RegisterControl(IDC_LEVEL_FIRST, first);
  RegisterControl(IDC_AUTO_INCREMENT, auto_increment);
  RegisterControl(IDC_LEVEL_INCREMENT_LABEL, increment_label);
  RegisterControl(IDC_LEVEL_INCREMENT, increment);
  RegisterControl(IDC_LEVEL_INCREMENT_SPIN, spin_);
  RegisterControl(IDC_LEVEL_LAST_LABEL, last_label);
  RegisterControl(IDC_LEVEL_LAST, last);
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("(First) Power Level:"), this), 0, 0);
  grid->addWidget(first, 0, 1);
  grid->addWidget(auto_increment, 1, 0, 1, 3);
  grid->addWidget(increment_label, 2, 0);
  grid->addWidget(increment, 2, 1);
  grid->addWidget(spin_, 2, 2);
  grid->addWidget(last_label, 3, 0);
  grid->addWidget(last, 3, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
  // Three triggers rerun the rule: a checkbox click reads the current first text, typing passes
  // the new text, and a list pick passes the chosen item's text.
  connect(auto_increment, &QCheckBox::clicked, this,
          [this] { ApplyControlRule(GetDlgItemText(IDC_LEVEL_FIRST).toStdString()); });
  connect(first, &QComboBox::editTextChanged, this,
          [this](const QString& text) { ApplyControlRule(text.toStdString()); });
  connect(first, &QComboBox::activated, this, [this, first](int index) {
    ApplyControlRule(first->itemText(index).toStdString());
  });
}

void CAddPowerLevelDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_CBString(dx, IDC_LEVEL_FIRST, m_strFirst);
  kui::DDX_Check(dx, IDC_AUTO_INCREMENT, m_bAutoIncrement);
  kui::DDX_Text(dx, IDC_LEVEL_INCREMENT, m_nIncrement);
  // The increment range is checked only when reading the controls, not when filling them.
  if (dx.save()) kui::DDV_MinMaxInt(dx, m_nIncrement, 1, 1024);
  kui::DDX_CBString(dx, IDC_LEVEL_LAST, m_strLast);
}

bool CAddPowerLevelDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  // Setting the position writes "5" into the increment edit.
  spin_->SetRange(0, 31);
  spin_->SetPos(5);
  auto* first = GetDlgItemAs<QComboBox>(IDC_LEVEL_FIRST);
  auto* last = GetDlgItemAs<QComboBox>(IDC_LEVEL_LAST);
  {
    // Blocking first's signals stops clear and setEditText from running the rule midway; it runs
    // once afterwards with m_strFirst.
    const QSignalBlocker block(first);
    first->clear();
    last->clear();
    // The three power words come first in the first list; the last list gets only the numeric
    // levels for the system.
    for (const std::string* word : {&highest_, &middle_, &lowest_}) {
      first->addItem(QString::fromStdString(*word));
    }
    for (int level : PowerLevelNumbersFor(m_nSystemType)) {
      first->addItem(Number(level));
      last->addItem(Number(level));
    }
    // Emptying the lists emptied their edits too.
    first->setEditText(QString::fromStdString(m_strFirst));
    last->setEditText(QString::fromStdString(m_strLast));
  }
  ApplyControlRule(m_strFirst);
  return true;
}

// PowerDialogRule decides from the first text and the checkbox whether auto increment and the
// range controls are enabled and whether the increment resets to "1".
void CAddPowerLevelDlg::ApplyControlRule(const std::string& first_text) {
  const PowerDialogEnabling e =
      PowerDialogRule(first_text, IsDlgButtonChecked(IDC_AUTO_INCREMENT) == 1);
  EnableControl(IDC_AUTO_INCREMENT, e.auto_increment);
  for (int id : {IDC_LEVEL_LAST_LABEL, IDC_LEVEL_LAST, IDC_LEVEL_INCREMENT_LABEL,
                 IDC_LEVEL_INCREMENT, IDC_LEVEL_INCREMENT_SPIN}) {
    EnableControl(id, e.range);
  }
  if (e.reset_increment) SetDlgItemText(IDC_LEVEL_INCREMENT, QStringLiteral("1"));
}

void CAddPowerLevelDlg::OnOK() {
  if (!UpdateData(true)) return;
  const std::string typed = m_strFirst;
  std::string first = typed;
  // A typed power word is replaced by the fixed word "Highest", "Middle" or "Lowest" before
  // parsing, whatever text the string table loaded for it.
  if (typed == highest_) first = "Highest";
  if (typed == middle_) first = "Middle";
  if (typed == lowest_) first = "Lowest";
  int value = 0;
  if (!ParseMsPowerForSystem(first.c_str(), m_nSystemType, &value)) return;
  // A range needs a numeric first level and auto increment on, and only then is the last level
  // parsed; for a word such as Highest, the flag is cleared so a single level is returned.
  if (IsNumericLevelText(typed) && m_bAutoIncrement) {
    if (!ParseMsPowerForSystem(m_strLast.c_str(), m_nSystemType, &value)) return;
  } else {
    m_bAutoIncrement = 0;
  }
  // The caller receives the fixed word in m_strFirst, not the loaded text.
  m_strFirst = first;
  EndDialog(kui::IDOK);
}

}  // namespace kestrova

/*
 * Builds the two read-only windows that show the mobile's registration details and its last SMS:
 * each is a borderless kui::Dialog inside a CManualInfoFrame top-level widget. A request from the
 * manual loop arrives through ShowInfo or ShowSms. For a non-zero command the dialog is first
 * filled from the library (ReadMobileInfo or ReadSmsFields), and then ShowCommand hides, raises or
 * places the frame. The frame takes its contents' size at the first showing and afterwards only
 * grows. Close, Escape and the close box all hide it, so each window, and the capability table and
 * index the mobile dialog holds, persist between requests.
 */
#include "manual/mobile_info/mobile_info_wnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "core/bridge/string_table.h"
#include "kui/strings.h"
#include "kui/win_ids.h"
#include "kui/window_fit.h"

namespace kestrova {
namespace {

// String-table ids for the two window captions, loaded with LoadStr in the frame constructor.
inline constexpr int kStrMobileInfoCaption = 27164;
inline constexpr int kStrSmsCaption = 27171;

// Its size hint follows its text, so a long band list or IMEI widens the window.
QLineEdit* ReadOnlyEdit(kui::Dialog* dialog, int id) {
  // Registered under its id so that Fill can write it with SetDlgItemText.
  auto* edit = new kui::ReadOnlyField(dialog);
  dialog->RegisterControl(id, edit);
  return edit;
}

using kui::Q;

}  // namespace

CManualInfoFrame::CManualInfoFrame(int caption_id, kui::Dialog* dialog)
    : QWidget(nullptr), dialog_(dialog) {
  setWindowTitle(Q(LoadStr(caption_id)));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // Qt::Widget drops the dialog's own window flags, so it becomes an embedded child rather than a
  // second window, and the zero margins make the frame's size the dialog's size.
  dialog->setParent(this, Qt::Widget);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(dialog);
}

void CManualInfoFrame::ShowCommand(int command) {
  if (command == 0) {
    hide();
    return;
  }
  // Already shown: Fill may have put longer texts in, so the window is only refitted and raised,
  // and it stays where the operator left it.
  if (isVisible()) {
    FitContents();
    raise();
    return;
  }
  // Sized before it is placed, so the whole window lands on the screen, in
  // front of the window the loop's request came to.
  FitContents();
  kui::ShowInFront(this, QApplication::activeWindow());
}

void CManualInfoFrame::FitContents() {
  // The first call takes adjustSize's result outright, shrinking included; sized_ makes every
  // later call take the grow-only path.
  if (!sized_) {
    adjustSize();
    sized_ = true;
    return;
  }
  // The layout is activated so that sizeHint reflects the latest texts, and then each dimension
  // keeps the larger value. For example, a 300x200 window whose hint becomes 340x180 grows to
  // 340x200.
  layout()->activate();
  const QSize need = size().expandedTo(sizeHint());
  if (need != size()) resize(need);
}

void CManualInfoFrame::showEvent(QShowEvent* event) {
  // Each show event refits as well; after the first fit this can only grow the window.
  QWidget::showEvent(event);
  FitContents();
}

void CManualInfoFrame::closeEvent(QCloseEvent* event) {
  // The window lives as long as the main window; closing only hides it.
  event->ignore();
  hide();
}

CMobileInfoDlg::CMobileInfoDlg() : kui::Dialog(237) {
  auto* form = new QFormLayout;
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "IMEI:"), ReadOnlyEdit(this, 1019));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "IMSI:"), ReadOnlyEdit(this, 1477));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Power Class:"), ReadOnlyEdit(this, 1478));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Revision:"), ReadOnlyEdit(this, 1479));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Frequency Capability:"), ReadOnlyEdit(this, 1253));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "SMS:"), ReadOnlyEdit(this, 1489));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Encryption:"), ReadOnlyEdit(this, 1480));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Authentication Response:"), ReadOnlyEdit(this, 1481));

  // The GPRS labels have ids of their own, not IDC_STATIC, so that Fill can hide them together
  // with their fields when the mobile is not attached.
  auto* group = new QGroupBox(QStringLiteral("GPRS Attach Info"), this);
  RegisterControl(1716, group);
  auto* gprs = new QFormLayout(group);
  gprs->addRow(kui::MakeLabel(this, 1721, "GPRS Encryption:"), ReadOnlyEdit(this, 1720));
  auto* type_row = new QHBoxLayout;
  type_row->addWidget(ReadOnlyEdit(this, 1714));
  gprs->addRow(kui::MakeLabel(this, 1717, "Access technology type:"), type_row);
  auto* class_row = new QHBoxLayout;
  class_row->addWidget(ReadOnlyEdit(this, 1715));
  // The up-down control: two small buttons under one id's role.
  auto* up_down = new QWidget(group);
  auto* buttons = new QVBoxLayout(up_down);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(0);
  auto* up = new QPushButton(QStringLiteral("\u25b2"), up_down);
  auto* down = new QPushButton(QStringLiteral("\u25bc"), up_down);
  up->setObjectName(QStringLiteral("up"));
  down->setObjectName(QStringLiteral("down"));
  buttons->addWidget(up);
  buttons->addWidget(down);
  RegisterControl(1713, up_down);
  // Up steps forward (+1) and down steps back (-1) through the capability table, and both the type
  // and the class fields follow.
  QObject::connect(up, &QPushButton::clicked, this, [this] { Step(1); });
  QObject::connect(down, &QPushButton::clicked, this, [this] { Step(-1); });
  // Sits in the type row, beside the access-technology field, although it drives both rows.
  type_row->addWidget(up_down);
  gprs->addRow(kui::MakeLabel(this, 1718, "Multislot class:"), class_row);
  // Shown instead of the group's rows when the mobile is not attached; Fill decides which one
  // shows.
  auto* not_attached = kui::MakeLabel(this, 1719, "GPRS Not Attached");
  gprs->addRow(not_attached);
  not_attached->hide();

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(MakeButton(kui::IDOK, QStringLiteral("Close")));
  layout->addLayout(row);
}

void CMobileInfoDlg::Fill(const MobileInfoFields& f, bool attached) {
  // Visibility depends only on the attached flag, and the registration fields below are written in
  // both cases.
  for (int id : {1713, 1714, 1715, 1717, 1718, 1720, 1721}) ShowControl(id, attached);
  ShowControl(1719, !attached);
  SetDlgItemText(1019, Q(f.imei));
  SetDlgItemText(1477, Q(f.imsi));
  SetDlgItemText(1478, Q(f.power_class));
  SetDlgItemText(1479, Q(f.revision));
  SetDlgItemText(1253, Q(f.frequency_capability));
  SetDlgItemText(1489, Q(f.sms));
  SetDlgItemText(1480, Q(f.encryption));
  SetDlgItemText(1481, Q(f.auth_response));
  // When the mobile is not attached, the previous table and index stay as they were.
  if (attached) {
    SetDlgItemText(1720, Q(f.gprs_encryption));
    table_ = f.capabilities;
    // The index survives a refill, so the operator stays on the same entry. It resets only when
    // the new table is too short for it: index 4 against a 3-entry table becomes 0.
    if (index_ >= static_cast<int>(table_.size())) index_ = 0;
    ShowEntry();
  }
}

void CMobileInfoDlg::Step(int delta) {
  // For example, index 2 stepping +1 in a 3-entry table goes to 0, and stepping -1 from 0 goes to
  // 2.
  index_ = StepCapability(index_, delta, static_cast<int>(table_.size()));
  ShowEntry();
}

void CMobileInfoDlg::ShowEntry() {
  SetDlgItemText(1714, Q(CapabilityTypeText(table_, index_)));
  SetDlgItemText(1715, Q(CapabilityClassText(table_, index_)));
}

// Hides the hosting frame instead of closing the dialog. OnCancel forwards here, so Close and
// Escape act like the frame's close box.
void CMobileInfoDlg::OnOK() {
  if (QWidget* frame = parentWidget()) frame->hide();
}

CSmsDlg::CSmsDlg() : kui::Dialog(298) {
  auto* form = new QFormLayout;
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Message received from mobile:"),
               ReadOnlyEdit(this, 1631));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Destination Address:"), ReadOnlyEdit(this, 1635));
  form->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Alphabet:"), ReadOnlyEdit(this, 1636));
  auto* group = new QGroupBox(QStringLiteral("Validity period information"), this);
  auto* validity = new QFormLayout(group);
  validity->addRow(kui::MakeLabel(this, kui::IDC_STATIC, "Format:"), ReadOnlyEdit(this, 1637));
  static constexpr const char* kLabels[] = {"Year:", "Month:", "Week:", "Day:",
                                            "Hour:", "Minute:", "Second:"};
  // Row i pairs label 1647+i with field 1638+i, and Fill uses the same offsets to write
  // validity[i] and to enable the label from present[i].
  for (int i = 0; i < 7; ++i) {
    validity->addRow(kui::MakeLabel(this, 1647 + i, kLabels[i]), ReadOnlyEdit(this, 1638 + i));
  }
  // The time-zone label has its own id so that Fill can enable it only when a time-zone text is
  // present.
  validity->addRow(kui::MakeLabel(this, 1654, "TZ:"), ReadOnlyEdit(this, 1646));
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(group);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(MakeButton(kui::IDOK, QStringLiteral("Close")));
  layout->addLayout(row);
}

void CSmsDlg::Fill(const SmsFields& f) {
  SetDlgItemText(1631, Q(f.message));
  SetDlgItemText(1635, Q(f.destination));
  SetDlgItemText(1636, Q(f.alphabet));
  SetDlgItemText(1637, Q(f.format));
  // Absent parts are written as empty texts, which clears a previous message's values, and their
  // labels are disabled.
  for (int i = 0; i < 7; ++i) {
    SetDlgItemText(1638 + i, Q(f.validity[static_cast<size_t>(i)]));
    EnableControl(1647 + i, f.present[static_cast<size_t>(i)]);
  }
  SetDlgItemText(1646, Q(f.time_zone));
  EnableControl(1654, !f.time_zone.empty());
}

void CSmsDlg::OnOK() {
  if (QWidget* frame = parentWidget()) frame->hide();
}

CMobileInfoWnd::CMobileInfoWnd()
    : CManualInfoFrame(kStrMobileInfoCaption, new CMobileInfoDlg) {}

// data carries the attached flag, which decides both what is read from the library and which GPRS
// controls show. A hide request (0) reads nothing and leaves the last contents in place.
void CMobileInfoWnd::ShowInfo(int command, intptr_t data) {
  if (command != 0) dialog().Fill(ReadMobileInfo(data != 0), data != 0);
  ShowCommand(command);
}

CSmsWnd::CSmsWnd() : CManualInfoFrame(kStrSmsCaption, new CSmsDlg) {}

void CSmsWnd::ShowSms(int command) {
  if (command != 0) dialog().Fill(ReadSmsFields());
  ShowCommand(command);
}

}  // namespace kestrova

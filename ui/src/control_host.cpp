// Controls by id, data exchange, commands and help of dialogs and pages.
#include "kui/control_host.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <utility>

#include <kplatform/numbers.h>

#include "control_text.h"
#include "kui/ddx.h"
#include "kui/help.h"
#include "kui/strings.h"
#include "kui/win_ids.h"

namespace kui {

// When no context is set, help opens at HID_BASE_RESOURCE plus the dialog id: dialog 100 gets
// 0x20000 + 100 = 131172.
ControlHost::ControlHost(int dialog_id)
    : dialog_id_(dialog_id), help_context_(HID_BASE_RESOURCE + dialog_id) {}

ControlHost::~ControlHost() = default;

// IDC_STATIC and null are ignored, so labels never enter the map. Registering an id a second time
// warns and then replaces the first widget. Each registered button's click is routed to OnCommand
// with its id, so buttons need no connection of their own.
void ControlHost::RegisterControl(int id, QWidget* control) {
  if (id == IDC_STATIC || control == nullptr) return;
  if (GetDlgItem(id) != nullptr && GetDlgItem(id) != control) {
    qWarning("kui: dialog %d registers control id %d twice", dialog_id_, id);
  }
  controls_[id] = control;
  control->setProperty("kui_id", id);
  // An unnamed control is named id_ plus its id, for example id_1001, so it can be found by object
  // name.
  if (control->objectName().isEmpty()) control->setObjectName(QStringLiteral("id_%1").arg(id));
  if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    QObject::connect(button, &QAbstractButton::clicked, button, [this, id] { OnCommand(id); });
  }
}

QWidget* ControlHost::GetDlgItem(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second.data();
}

// A linear scan over the map. A control that was never registered answers IDC_STATIC.
int ControlHost::GetControlId(const QWidget* control) const {
  for (const auto& [id, widget] : controls_) {
    if (widget == control) return id;
  }
  return IDC_STATIC;
}

// An empty list makes no group. An id that is not a registered button is warned about and left out
// of the QButtonGroup. It is still kept in the list recorded under the first id, so the index
// DDX_Radio uses for a button stays its position in this list. The group is owned by the host
// widget.
void ControlHost::RegisterRadioGroup(std::initializer_list<int> ids) {
  if (ids.size() == 0) return;
  auto* group = new QButtonGroup(HostWidget());
  group->setExclusive(true);
  for (int id : ids) {
    if (auto* button = GetDlgItemAs<QAbstractButton>(id)) {
      button->setCheckable(true);
      group->addButton(button);
    } else {
      qWarning("kui: dialog %d: radio group member %d is no registered button", dialog_id_, id);
    }
  }
  radio_groups_[*ids.begin()] = std::vector<int>(ids);
}

std::vector<int> ControlHost::RadioGroup(int first_id) const {
  const auto it = radio_groups_.find(first_id);
  return it == radio_groups_.end() ? std::vector<int>{} : it->second;
}

void ControlHost::EnableControl(int id, bool enable) {
  if (QWidget* control = GetDlgItem(id)) control->setEnabled(enable);
}

// An unknown id reads as disabled.
bool ControlHost::IsControlEnabled(int id) const {
  const QWidget* control = GetDlgItem(id);
  return control != nullptr && control->isEnabled();
}

void ControlHost::ShowControl(int id, bool show) {
  if (QWidget* control = GetDlgItem(id)) control->setVisible(show);
}

// An unknown id gives an empty string, since ControlText returns one for null.
QString ControlHost::GetDlgItemText(int id) const { return internal::ControlText(GetDlgItem(id)); }

void ControlHost::SetDlgItemText(int id, const QString& text) {
  if (QWidget* control = GetDlgItem(id)) internal::SetControlText(control, text);
}

void ControlHost::SetDlgItemTextId(int id, int string_id) { SetDlgItemText(id, LoadString(string_id)); }

// The text is trimmed and parsed as a 32-bit integer. On failure, *value is left as it was and
// false is returned.
bool ControlHost::GetDlgItemInt(int id, int* value) const {
  const QByteArray text = GetDlgItemText(id).trimmed().toUtf8();
  int32_t parsed = 0;
  if (!kplatform::ParseNumber(std::string_view(text.constData(), text.size()), &parsed)) return false;
  *value = parsed;
  return true;
}

void ControlHost::SetDlgItemInt(int id, int value) {
  SetDlgItemText(id, QString::fromStdString(kplatform::FormatInt(value)));
}

// On a check box, 2 means the partial third state. Other buttons know only checked (any nonzero
// value) or unchecked.
void ControlHost::CheckDlgButton(int id, int check) {
  if (auto* box = GetDlgItemAs<QCheckBox>(id)) {
    box->setCheckState(check == 2 ? Qt::PartiallyChecked : check ? Qt::Checked : Qt::Unchecked);
  } else if (auto* button = GetDlgItemAs<QAbstractButton>(id)) {
    button->setChecked(check != 0);
  }
}

int ControlHost::IsDlgButtonChecked(int id) const {
  if (auto* box = GetDlgItemAs<QCheckBox>(id)) {
    switch (box->checkState()) {
      case Qt::Checked: return 1;
      case Qt::PartiallyChecked: return 2;
      default: return 0;
    }
  }
  const auto* button = GetDlgItemAs<QAbstractButton>(id);
  return button != nullptr && button->isChecked() ? 1 : 0;
}

void ControlHost::GotoDlgCtrl(int id) { internal::FocusForCorrection(GetDlgItem(id)); }

void ControlHost::DoDataExchange(DataExchange&) {}

// The exchange stops at the first refused entry. False therefore means that no control after that
// entry was exchanged.
bool ControlHost::UpdateData(bool save) {
  DataExchange dx(*this, save);
  DoDataExchange(dx);
  return !dx.failed();
}

bool ControlHost::OnInitDialog() {
  UpdateData(false);
  return true;
}

void ControlHost::SetCommandHandler(int id, std::function<void()> handler) {
  command_handlers_[id] = std::move(handler);
}

// Returns false for an id with no handler or an empty one, so Dialog::OnCommand goes on to its OK,
// Cancel and Help defaults.
bool ControlHost::OnCommand(int id) {
  const auto it = command_handlers_.find(id);
  if (it == command_handlers_.end() || !it->second) return false;
  // A copy: the handler may replace itself.
  const std::function<void()> handler = it->second;
  handler();
  return true;
}

void ControlHost::OnHelp() { ShowHelp(help_context_, HostWidget()); }

}  // namespace kui

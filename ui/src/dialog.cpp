// The dialog base: modal and modeless runs, OK / Cancel / Help by command id.
#include "kui/dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>

#include "kui/test_mode.h"
#include "kui/window_fit.h"

namespace kui {
namespace {

// Windows gives the keyboard back to the owner when a modal dialog ends. A
// window manager left to itself may give it to no window of ours (after a
// box and its dialog close together), and the owner's keys then do nothing.
void ReturnKeyboardToOwner(const QWidget* dialog) {
  QWidget* owner = dialog->parentWidget() != nullptr ? dialog->parentWidget()->window() : nullptr;
  if (owner == nullptr || !owner->isVisible()) return;
  const QWidget* active = QApplication::activeWindow();
  if (active != nullptr && active != dialog && active->isVisible()) return;
  owner->activateWindow();
}

}  // namespace

Dialog::Dialog(int dialog_id, QWidget* parent) : QDialog(parent), ControlHost(dialog_id) {
  setObjectName(QStringLiteral("dialog_%1").arg(dialog_id));
}

Dialog::~Dialog() = default;

int Dialog::DoModal() {
  running_ = true;
  end_result_ = 0;
  OnInitDialog();
  // A dialog may decide in OnInitDialog that it has nothing to ask.
  if (!running_) return end_result_;
  FitFirstSize();
  if (ScriptedUi* script = ScriptedUi::Active()) {
    const int result = script->RunDialog(*this);
    ReturnKeyboardToOwner(this);
    return result;
  }
  exec();
  // exec() can also end without EndDialog (the window destroyed under it);
  // that counts as Cancel.
  if (running_) {
    running_ = false;
    end_result_ = IDCANCEL;
  }
  ReturnKeyboardToOwner(this);
  return end_result_;
}

void Dialog::CreateModeless() {
  running_ = true;
  end_result_ = 0;
  OnInitDialog();
  if (!running_) return;
  FitFirstSize();
  show();
}

// The size its contents ask for, and the title whole in its title bar: a
// short dialog with a long title would otherwise show "About Kes...".
void Dialog::FitFirstSize() {
  if (!isWindow()) return;
  if (!testAttribute(Qt::WA_Resized)) adjustSize();
  FitTitle(this);
}

void Dialog::EndDialog(int result) {
  end_result_ = result;
  running_ = false;
  QDialog::done(result);
}

void Dialog::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

bool Dialog::OnCommand(int id) {
  if (ControlHost::OnCommand(id)) return true;
  switch (id) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    case IDHELP: OnHelp(); return true;
    default: return false;
  }
}

QPushButton* Dialog::MakeButton(int id, const QString& text) {
  auto* button = new QPushButton(text, this);
  RegisterControl(id, button);
  return button;
}

QHBoxLayout* Dialog::MakeButtonRow(std::initializer_list<int> ids) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  for (int id : ids) {
    QPushButton* button = nullptr;
    switch (id) {
      case IDOK:
        button = MakeButton(IDOK, QStringLiteral("OK"));
        button->setDefault(true);
        break;
      case IDCANCEL: button = MakeButton(IDCANCEL, QStringLiteral("Cancel")); break;
      case IDHELP: button = MakeButton(IDHELP, QStringLiteral("&Help")); break;
      default: continue;
    }
    row->addWidget(button);
  }
  return row;
}

// Whatever asks the QDialog to accept or reject (a button box, the close
// box, Esc) becomes the command the dialog's own code handles.
void Dialog::accept() { OnCommand(IDOK); }

void Dialog::reject() { OnCommand(IDCANCEL); }

void Dialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    OnHelp();
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

QLabel* MakeLabel(Dialog* dialog, int id, const char* text) {
  auto* label = new QLabel(QString::fromUtf8(text), dialog);
  if (id != IDC_STATIC) dialog->RegisterControl(id, label);
  return label;
}

}  // namespace kui

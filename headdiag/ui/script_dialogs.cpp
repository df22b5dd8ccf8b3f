/*
 * Builds the modal dialogs a script's window requests open and writes each answer back into the
 * request record. ScriptDialog lays out a read-only prompt and a button row, and takes one input
 * widget between them. The list dialogs, the decimal and hex number dialogs and the string dialog
 * all derive from it. PerformScriptRequest picks the dialog by request code, casts the record to
 * the matching struct, runs the dialog modally and copies out the result, the value or the text.
 * Script text crosses the boundary as Latin-1 in both directions.
 */
#include "script_dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstring>

#include "kui/ddx.h"
#include "kui/list_choice.h"
#include "kui/message_box.h"

namespace headdiag::ui {
namespace {

// Script texts are bytes; every byte shows as its own character.
QString FromScript(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QListWidget* NewList(const SelectRequest& request, QAbstractItemView::SelectionMode mode,
                     QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode(mode);
  // A null item list gives an empty list. Sorting stays off so each row index is the item's
  // position in the request, which the 1-based select-one result and the select-multiple bit mask
  // both rely on.
  list->setSortingEnabled(false);
  if (request.items != nullptr)
    for (const std::string& item : *request.items) list->addItem(FromScript(item));
  return list;
}

// A list dialog opens with the focus on its list, Tab going on to OK and
// Cancel, so that the arrow keys choose at once (the list, made after the
// buttons, came after them in the tab order and the focus started above it).
void FocusTheList(kui::Dialog& dialog, int prompt_id, QListWidget* list) {
  if (QWidget* prompt = dialog.GetDlgItem(prompt_id)) QWidget::setTabOrder(prompt, list);
  if (QWidget* ok = dialog.GetDlgItem(kui::IDOK)) QWidget::setTabOrder(list, ok);
  list->setFocus();
}

}  // namespace

ScriptDialog::ScriptDialog(int dialog_id, const QString& caption, const QString& prompt,
                           int prompt_id, bool with_cancel, QWidget* parent)
    : kui::Dialog(dialog_id, parent) {
  setWindowTitle(caption);
  auto* prompt_edit = new QPlainTextEdit(prompt, this);
  prompt_edit->setReadOnly(true);
  prompt_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  RegisterControl(prompt_id, prompt_edit);
  column_ = new QVBoxLayout(this);
  column_->addWidget(prompt_edit);
  if (with_cancel)
    column_->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL}));
  else
    column_->addLayout(MakeButtonRow({kui::IDOK}));
}

// The prompt is layout item 0 and the button row, added in the constructor, is item 1. Inserting
// at index 1 places the input between them, so this must run after the base constructor; a second
// call would land above the first input.
void ScriptDialog::SetInput(QWidget* input) { column_->insertWidget(1, input); }

// ---- lists ----------------------------------------------------------------

CSelectOneDlg::CSelectOneDlg(const SelectRequest& request, QWidget* parent)
    : ScriptDialog(133, FromScript(request.caption), FromScript(request.prompt),
                   kSelectOnePrompt, true, parent),
      list_(NewList(request, QAbstractItemView::SingleSelection, this)),
      initial_(request.initial) {
  RegisterControl(kSelectOneList, list_);
  SetInput(list_);
  // The first Down chooses the first item when none is selected, and Enter
  // on the chosen item takes it as a double click does.
  auto* choice = new kui::ListChoice(list_, kui::ListChoice::Enter::kTakesTheRow);
  connect(choice, &kui::ListChoice::taken, this, [this](int row) {
    // Results are 1-based: row 0 taken gives 1, leaving 0 free to mean nothing chosen.
    result_ = row + 1;
    EndDialog(kui::IDOK);
  });
}

bool CSelectOneDlg::OnInitDialog() {
  list_->clearSelection();
  // initial is 1-based too: 3 makes row 2 current. A value of 0 or one past the list's end leaves
  // no row current.
  if (initial_ >= 1 && initial_ <= list_->count()) list_->setCurrentRow(initial_ - 1);
  FocusTheList(*this, kSelectOnePrompt, list_);
  return false;
}

void CSelectOneDlg::OnOK() {
  const QList<QListWidgetItem*> selected = list_->selectedItems();
  // With the list empty or nothing selected, the result is 0, the same as a cancel.
  result_ = selected.isEmpty() ? 0 : list_->row(selected.front()) + 1;
  EndDialog(kui::IDOK);
}

CSelectMultipleDlg::CSelectMultipleDlg(const SelectRequest& request, QWidget* parent)
    : ScriptDialog(134, FromScript(request.caption), FromScript(request.prompt),
                   kSelectMultiplePrompt, true, parent),
      list_(NewList(request, QAbstractItemView::ExtendedSelection, this)),
      initial_(request.initial) {
  RegisterControl(kSelectMultipleList, list_);
  SetInput(list_);
  new kui::ListChoice(list_);  // the first Down chooses the first item
}

bool CSelectMultipleDlg::OnInitDialog() {
  list_->clearSelection();
  // Bit i of initial selects item i, for the first 32 items only. For example, initial 5 (binary
  // 101) selects items 0 and 2.
  for (int i = 0; i < std::min(list_->count(), 32); ++i)
    if ((static_cast<uint32_t>(initial_) >> i) & 1u) list_->item(i)->setSelected(true);
  FocusTheList(*this, kSelectMultiplePrompt, list_);
  return false;
}

void CSelectMultipleDlg::OnOK() {
  uint32_t bits = 0;
  for (int i = 0; i < list_->count(); ++i)
    if (list_->item(i)->isSelected()) bits |= 1u << (i % 32);
  result_ = static_cast<int32_t>(bits);
  EndDialog(kui::IDOK);
}

// ---- numbers --------------------------------------------------------------

NumberDialog::NumberDialog(int dialog_id, int prompt_id, int edit_id, int up_down_id, bool hex,
                           const NumberRequest& request, QWidget* parent)
    : ScriptDialog(dialog_id, FromScript(request.caption), FromScript(request.prompt),
                   prompt_id, false, parent),
      hex_(hex),
      value_(request.value),
      minimum_(request.minimum),
      maximum_(request.maximum) {
  auto* row = new QWidget(this);
  edit_ = new QLineEdit(row);
  if (!hex) edit_->setAlignment(Qt::AlignRight);
  up_ = new QToolButton(row);
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(row);
  down_->setArrowType(Qt::DownArrow);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(edit_);
  layout->addWidget(up_);
  layout->addWidget(down_);
  RegisterControl(edit_id, edit_);
  RegisterControl(up_down_id, up_);
  SetInput(row);
  // The arrows step from the text currently in the edit, not from value_. Step falls back to
  // value_ only when that text does not parse.
  connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

bool NumberDialog::OnInitDialog() {
  // DoDataExchange returns early when loading, so this is the only place the edit gets its
  // starting text. In hex, -1 shows as "0xffffffff".
  edit_->setText(Show(value_));
  return true;
}

QString NumberDialog::Show(int32_t value) const {
  // The cast to unsigned makes a negative value show as its 32-bit pattern rather than with a
  // minus sign.
  if (hex_) return QStringLiteral("0x") + QString::number(static_cast<uint32_t>(value), 16);
  return QString::number(value);
}

// Steps the shown number by one within the limits (a reversed pair of
// limits, as the hex dialog gets for a negative minimum, counts the same).
void NumberDialog::Step(int direction) {
  bool ok = false;
  QString text = edit_->text().trimmed();
  int64_t now;
  if (hex_) {
    if (text.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) text = text.mid(2);
    // Reads the digits unsigned, then reinterprets them as signed 32-bit, so "0xFFFFFFFF" becomes
    // -1 before the step.
    now = static_cast<int32_t>(text.toUInt(&ok, 16));
  } else {
    now = text.toInt(&ok);
  }
  if (!ok) now = value_;
  const int64_t low = std::min(minimum_, maximum_), high = std::max(minimum_, maximum_);
  // The sum is formed in 64 bits, so stepping up from 2147483647 gives 2147483648 and clamps to
  // the high limit instead of wrapping. With limits 10 and 2 the range is still 2 to 10.
  const auto next = static_cast<int32_t>(std::clamp<int64_t>(now + direction, low, high));
  edit_->setText(Show(next));
}

CEditDecDlg::CEditDecDlg(const NumberRequest& request, QWidget* parent)
    : NumberDialog(132, kEditDecPrompt, kEditDecEdit, kEditDecUpDown, false, request, parent) {}

void CEditDecDlg::DoDataExchange(kui::DataExchange& dx) {
  if (!dx.save()) return;  // OnInitDialog shows the value
  // The number starts from value_, and value_ changes only when the range check passes. An
  // out-of-range decimal entry is refused, whereas the hex dialog clamps it.
  int number = value_;
  kui::DDX_Text(dx, kEditDecEdit, number);
  kui::DDV_MinMaxInt(dx, number, minimum_, maximum_);
  if (!dx.failed()) value_ = number;
}

CEditHexDlg::CEditHexDlg(const NumberRequest& request, QWidget* parent)
    : NumberDialog(131, kEditHexPrompt, kEditHexEdit, kEditHexUpDown, true, request, parent) {}

void CEditHexDlg::DoDataExchange(kui::DataExchange& dx) {
  if (!dx.save()) return;
  kui::DDX_Text(dx, kEditHexEdit, text_);
  // The length check runs on the text as typed, prefix included, so "0x123456" fits the limit of 8
  // but "0x12345678" does not.
  kui::DDV_MaxChars(dx, text_, kEditHexMaxChars);
  if (dx.failed()) return;
  QString digits = text_.trimmed();
  if (digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) digits = digits.mid(2);
  // Read as far as the digits go, as strtoul does; no digits read as 0.
  qsizetype end = 0;
  while (end < digits.size() && std::isxdigit(digits[end].toLatin1())) ++end;
  const auto number = static_cast<int32_t>(digits.left(end).toUInt(nullptr, 16));
  // Out-of-range input is clamped rather than refused: with limits 0 and 255, "1FF" reads as 511
  // and is stored as 255.
  value_ = number < minimum_ ? minimum_ : number > maximum_ ? maximum_ : number;
}

// ---- text -----------------------------------------------------------------

CEditStringDlg::CEditStringDlg(const StringRequest& request, QWidget* parent)
    : ScriptDialog(130, FromScript(request.caption), FromScript(request.prompt),
                   kEditStringPrompt, false, parent),
      edit_(new QLineEdit(this)),
      text_(request.buffer == nullptr ? QString() : QString::fromLatin1(request.buffer)) {
  RegisterControl(kEditStringEdit, edit_);
  SetInput(edit_);
}

void CEditStringDlg::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, kEditStringEdit, text_);
  // Only limits what OK accepts: the edit itself shows a longer text whole.
  if (dx.save()) kui::DDV_MaxChars(dx, text_, kEditStringMaxChars);
}

// ---- message box and the requests -----------------------------------------

int32_t ShowScriptMessageBox(QWidget* owner, const MessageBoxRequest& request) {
  unsigned flags = kui::MB_OK;
  switch (request.style) {
    case 'C': flags = kui::MB_OKCANCEL; break;
    case 'Y': flags = kui::MB_YESNO; break;
    case 'N': flags = kui::MB_YESNOCANCEL; break;
    case 'R': flags = kui::MB_RETRYCANCEL; break;
    default: break;
  }
  switch (request.icon) {
    case '!': flags |= kui::MB_ICONEXCLAMATION; break;
    case '?': flags |= kui::MB_ICONQUESTION; break;
    case 'X': flags |= kui::MB_ICONSTOP; break;
    case 'i': flags |= kui::MB_ICONINFORMATION; break;
    default: break;
  }
  const int answer =
      kui::MessageBox(owner, FromScript(request.text), FromScript(request.caption), flags);
  // For example, style 'N' with Cancel gives 3, while style 'C' with Cancel, or 'Y' with No, gives
  // 2. An unknown style letter shows a lone OK button, which always gives 1.
  if (answer == kui::IDOK || answer == kui::IDYES || answer == kui::IDRETRY) return 1;
  if (answer == kui::IDCANCEL && request.style == 'N') return 3;
  return 2;
}

void PerformScriptRequest(QWidget* owner, WindowRequest code, void* record) {
  switch (code) {
    case WindowRequest::kSelectOne: {
      auto& r = *static_cast<SelectRequest*>(record);
      CSelectOneDlg dialog(r, owner);
      r.result = dialog.DoModal() == kui::IDOK ? dialog.result() : 0;
      break;
    }
    case WindowRequest::kSelectMultiple: {
      auto& r = *static_cast<SelectRequest*>(record);
      CSelectMultipleDlg dialog(r, owner);
      r.result = dialog.DoModal() == kui::IDOK ? dialog.result() : 0;
      break;
    }
    case WindowRequest::kMessageBox: {
      auto& r = *static_cast<MessageBoxRequest*>(record);
      r.result = ShowScriptMessageBox(owner, r);
      break;
    }
    case WindowRequest::kEditHex: {
      auto& r = *static_cast<NumberRequest*>(record);
      CEditHexDlg dialog(r, owner);
      if (dialog.DoModal() == kui::IDOK) r.value = dialog.value();
      break;
    }
    case WindowRequest::kEditDecimal: {
      auto& r = *static_cast<NumberRequest*>(record);
      CEditDecDlg dialog(r, owner);
      // Only a confirmed dialog writes the value, so a cancel leaves the record's value as it was
      // sent.
      r.result = dialog.DoModal() == kui::IDOK ? 1 : 0;
      if (r.result == 1) r.value = dialog.value();
      break;
    }
    case WindowRequest::kEditString: {
      auto& r = *static_cast<StringRequest*>(record);
      CEditStringDlg dialog(r, owner);
      r.result = dialog.DoModal() == kui::IDOK ? 1 : 0;
      // The copy keeps one byte for the terminator: with a capacity of 8, the text "abcdefghij" is
      // stored as "abcdefg" plus the null byte. A null buffer or a capacity of 0 gets no copy,
      // although the result still reports 1.
      if (r.result == 1 && r.buffer != nullptr && r.capacity > 0) {
        const QByteArray bytes = dialog.text().toLatin1();
        const size_t n = std::min<size_t>(static_cast<size_t>(bytes.size()),
                                          static_cast<size_t>(r.capacity) - 1);
        std::memcpy(r.buffer, bytes.constData(), n);
        r.buffer[n] = '\0';
      }
      break;
    }
    // These two codes open no dialog here, and their record is left untouched.
    case WindowRequest::kShowTraceFlags:
    case WindowRequest::kShowStopped:
      break;
  }
}

}  // namespace headdiag::ui

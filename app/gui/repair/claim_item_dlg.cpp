// The item dialog's widgets.
#include "claim_item_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/bridge/message_box.h"
#include "help_on_f1.h"
#include "core/bridge/string_table.h"
#include "kui/strings.h"
#include "repair/claim/claim_messages.h"

namespace kestrova {
namespace {

// Item kinds as the definitions number them. Any kind other than kCombo or kCheck is built as an
// edit, single-line or multi-line by `lines`.
constexpr int kEdit = 1, kCombo = 2, kCheck = 3;
// The dialog is built at run time and has no dialog id to take its help
// context from; its page is one of the program's own topics.
constexpr int kItemDialogHelpTopic = 961;
constexpr int kComboLineHeight = 12;  // dialog units, as an edit

using kui::Q;

// Dialog units to pixels by the font's average character width and height.
struct BaseUnits {
  // `x` is the mean advance of the 52 letters and `y` is the font's line height.
  explicit BaseUnits(const QFont& font) {
    QFontMetrics m(font);
    x = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) /
        52.0;
    y = m.height();
  }
  // One horizontal dialog unit is x/4 pixels and one vertical unit is y/8. With x=6 and y=13, the
  // box {10, 8, 40, 12} becomes (15, 13, 60, 19); 12*13/8 = 19.5 is truncated to 19.
  QRect Rect(const DialogBox& b) const {
    return QRect(static_cast<int>(b.x * x / 4), static_cast<int>(b.y * y / 8),
                 static_cast<int>(b.width * x / 4), static_cast<int>(b.height * y / 8));
  }
  double x = 6, y = 13;
};

}  // namespace

// The layout is made from `defs` with their separators, but controls come from `items_` without
// them. layout.items[i] must therefore place the i-th non-separator item.
CItemConfigDlg::CItemConfigDlg(const std::vector<ClaimFormItemDef>& defs, QWidget* owner)
    : QDialog(owner) {
  RegisterClaimFormStrings();
  const ItemDialogLayout layout = LayoutItemDialog(defs);
  items_ = ItemsWithoutSeparators(defs);
  const BaseUnits units(font());
  setWindowTitle(Q(LoadStr(kStrClaimItemCaption)));
  for (size_t i = 0; i < items_.size(); ++i) {
    ClaimFormItemDef& item = items_[i];
    const ItemDialogLayout::Item& place = layout.items[i];
    auto* label = new QLabel(this);
    // Item i's label is named 1000+2i and its control 1001+2i, so item 3 gives 1006 and 1007.
    label->setObjectName(QString::number(1000 + 2 * i));
    label->setGeometry(units.Rect(place.label));
    QWidget* control = nullptr;
    if (item.kind == kCombo) {
      auto* combo = new QComboBox(this);
      for (const auto& choice : item.choices) combo->addItem(Q(choice.first));
      combo->setCurrentIndex(InitialComboSelection(&item));
      label->setText(Q(item.label));
      // Only a user pick in a combo, or a click on a check box, reruns the rules; typing in an
      // edit does not.
      connect(combo, &QComboBox::activated, this, [this] { ApplyItemRules(); });
      control = combo;
    } else if (item.kind == kCheck) {
      auto* check = new QCheckBox(Q(item.label), this);
      // An initial_index of 1 means checked. The check box carries the item's label itself, so the
      // separate QLabel stays empty.
      check->setChecked(item.initial_index == 1);
      connect(check, &QCheckBox::clicked, this, [this] { ApplyItemRules(); });
      control = check;
    } else if (item.lines > 1) {
      auto* edit = new QPlainTextEdit(Q(item.initial_text), this);
      edit->setTabChangesFocus(true);
      label->setText(Q(item.label));
      control = edit;
    } else {
      auto* edit = new QLineEdit(Q(item.initial_text), this);
      // A mandatory single-line edit is drawn with a 2-pixel border.
      if (item.mandatory) edit->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid; }"));
      label->setText(Q(item.label));
      control = edit;
    }
    control->setObjectName(QString::number(1001 + 2 * i));
    QRect box = units.Rect(place.control);
    // A Windows combo's height includes its dropped list; Qt sizes the list
    // itself, and the closed box is one edit line high.
    if (item.kind == kCombo) box.setHeight(units.Rect({0, 0, 0, kComboLineHeight}).height());
    control->setGeometry(box);
    controls_.push_back(control);
  }
  auto* ok = new QPushButton(Q(LoadStr(kStrClaimItemOk)), this);
  ok->setObjectName(QStringLiteral("1"));
  ok->setDefault(true);
  ok->setGeometry(units.Rect(layout.ok));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* cancel = new QPushButton(Q(LoadStr(kStrClaimItemCancel)), this);
  cancel->setObjectName(QStringLiteral("2"));
  cancel->setGeometry(units.Rect(layout.cancel));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The dialog's fixed size is the layout's width and height, converted like any box.
  setFixedSize(units.Rect({0, 0, layout.width, layout.height}).size());
  OpenHelpOnF1(this, kItemDialogHelpTopic);
  // Run once at the end, so every control starts with its rule-given enabled state and `disabled_`
  // is filled before accept() reads it.
  ApplyItemRules();
}

// A combo gives its current index, a check box 1 or 0, and an edit 0.
int CItemConfigDlg::State(size_t i) const {
  if (auto* combo = qobject_cast<QComboBox*>(controls_[i])) return combo->currentIndex();
  if (auto* check = qobject_cast<QCheckBox*>(controls_[i])) return check->isChecked() ? 1 : 0;
  return 0;
}

// A combo or a check box gives an empty string.
std::string CItemConfigDlg::Text(size_t i) const {
  if (auto* edit = qobject_cast<QLineEdit*>(controls_[i])) return edit->text().toStdString();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(controls_[i])) {
    // Lines end with CR LF, as a multi-line edit field gives them.
    return edit->toPlainText().replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString();
  }
  return {};
}

// One state is collected per control in item order. The rule results in `disabled_` follow the
// same order. The qualified name calls the free rule function, not this method.
void CItemConfigDlg::ApplyItemRules() {
  std::vector<int> states;
  for (size_t i = 0; i < controls_.size(); ++i) states.push_back(State(i));
  disabled_ = kestrova::ApplyItemRules(items_, states);
  for (size_t i = 0; i < controls_.size(); ++i) controls_[i]->setEnabled(!disabled_[i]);
}

// Only enabled kEdit items that are mandatory are checked. The first empty one shows a message and
// takes the focus, and the dialog stays open.
void CItemConfigDlg::accept() {
  for (size_t i = 0; i < items_.size(); ++i) {
    const ClaimFormItemDef& item = items_[i];
    if (item.kind == kEdit && item.mandatory && !disabled_[i] && Text(i).empty()) {
      ShowMessage(kStrClaimMandatoryEmpty, kStrClaimValidationCaption, kMbOk | kMbIconExclamation,
                  0);
      controls_[i]->setFocus();
      return;
    }
  }
  // Cleared first, so the names and values hold only this acceptance: one pair per item, in item
  // order.
  names_.clear();
  values_.clear();
  for (size_t i = 0; i < items_.size(); ++i) {
    names_.push_back(items_[i].name);
    values_.push_back(ItemValue(items_[i], Text(i), State(i), disabled_[i]));
  }
  QDialog::accept();
}

// On Cancel it returns false and leaves `names` and `values` untouched.
bool RunItemConfigDialog(const std::vector<ClaimFormItemDef>& defs, QWidget* owner,
                         std::vector<std::string>* names, std::vector<std::string>* values) {
  CItemConfigDlg dialog(defs, owner);
  if (dialog.exec() != QDialog::Accepted) return false;
  *names = dialog.names();
  *values = dialog.values();
  return true;
}

}  // namespace kestrova

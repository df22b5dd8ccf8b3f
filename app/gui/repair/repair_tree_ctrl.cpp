/*
 * Shows a RepairTreeModel in a QTreeWidget. The model holds the data. Sync clears the widget and
 * rebuilds it from the model, keeping maps between widget items and model items both ways. Menus
 * come from the model, are built as QMenus, run through run_menu, and their command ids go to
 * OnMenuCommand. That function opens the entry dialogs, hands the results to the model, and calls
 * Changed to resync and notify data_changed.
 */
#include "repair_tree_ctrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QWhatsThis>

#include "kui/dialog.h"
#include "gui/results/page_text.h"
#include "repair_entry_dlgs.h"

namespace kestrova {
namespace {

// Where the keyboard's menu opens, from the top-left corner of the text.
constexpr int kKeyboardMenuDx = 50;
// Offsets in pixels from the current item's top-left corner, used by Shift+F9, Shift+F10 and the
// menu key.
constexpr int kKeyboardMenuDy = 15;

// An entry with id 0 becomes a submenu filled from its `popup` list, recursively. Any other entry
// becomes an action carrying its id as data. Greyed entries are disabled.
void AddEntries(QMenu* menu, const std::vector<RepairMenuEntry>& entries) {
  for (const RepairMenuEntry& entry : entries) {
    const QString text = QString::fromStdString(entry.text);
    if (entry.id == 0) {
      QMenu* popup = menu->addMenu(text);
      AddEntries(popup, entry.popup);
      popup->setEnabled(!entry.greyed);
      continue;
    }
    QAction* action = menu->addAction(text);
    action->setData(entry.id);
    action->setEnabled(!entry.greyed);
  }
}

}  // namespace

// run_menu can be replaced; the default shows the menu modally and returns the chosen action's id,
// or 0 when the menu is dismissed.
CRepairTreeCtrl::CRepairTreeCtrl(RepairTreeModel::CodeSetLookup lookup, QWidget* parent)
    : QTreeWidget(parent), model_(std::move(lookup)) {
  setHeaderHidden(true);
  setRootIsDecorated(false);  // lines and buttons below the root, none at it
  // Entries keep their whole text: the one column is as wide as its widest
  // entry, and a horizontal scroll bar reaches what the window cannot show.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  run_menu = [](QMenu& menu, const QPoint& at) {
    QAction* chosen = menu.exec(at);
    return chosen != nullptr ? chosen->data().toInt() : 0;
  };
}

// Must run before Sync relies on images_, since item images are indexes into it. The closing Sync
// redraws the icons.
void CRepairTreeCtrl::CreateImageList() {
  images_[kImageRoot] = PageIcon(QColor(40, 90, 160), 'I');
  images_[kImageCode] = PageIcon(QColor(200, 120, 20), 'C');
  images_[kImagePart] = PageIcon(QColor(60, 140, 60), 'P');
  images_[kImageSection] = PageIcon(QColor(150, 150, 150), '+');
  images_[kImageSectionSelected] = PageIcon(QColor(230, 190, 40), '+');
  // The selected section shows its own image.
  images_[kImageSection].addPixmap(images_[kImageSectionSelected].pixmap(16, 16), QIcon::Selected);
  setIconSize(QSize(16, 16));
  Sync();
}

int CRepairTreeCtrl::LoadUnit(const std::string* imei, bool keep_mode) {
  const int result = model_.LoadUnit(imei, keep_mode);
  Sync();
  return result;
}

// Only the root's text changes, so the root widget item is updated in place without a full Sync.
int CRepairTreeCtrl::SetImeiText(const std::string& imei) {
  const int result = model_.SetImeiText(imei);
  if (QTreeWidgetItem* root = WidgetItem(model_.root())) {
    root->setText(0, QString::fromStdString(model_.root()->text));
  }
  return result;
}

void CRepairTreeCtrl::Rebuild() {
  model_.Rebuild();
  Sync();
}

// Resync and notify only when the model actually added an item.
void CRepairTreeCtrl::AddDataItem(const std::string& text, int32_t data, int image) {
  if (model_.AddDataItem(text, data, image) != nullptr) Changed();
}

// A cancelled dialog changes nothing.
void CRepairTreeCtrl::EnterNewPart() {
  CPartInfoDlg dlg(DialogOwner());
  if (dlg.DoModal() != kui::IDOK) return;
  if (model_.EnterNewPart(dlg.part) != nullptr) Changed();
}

void CRepairTreeCtrl::RestoreRepairData(const std::vector<RepairSection>& sections,
                                        int warranty_mode) {
  model_.RestoreRepairData(sections, warranty_mode);
  Sync();
}

// --- mirror ------------------------------------------------------------------

void CRepairTreeCtrl::Sync() {
  // The current item is remembered as a model item, because clear() deletes the widget items.
  const RepairTreeItem* current = ModelItem(currentItem());
  model_of_.clear();
  widget_of_.clear();
  clear();
  RepairTreeItem* root = model_.mutable_root();
  // With no root, the tree stays empty and the maps are cleared.
  if (root == nullptr) return;
  auto* widget = new QTreeWidgetItem(this);
  AddWidgetItems(widget, *root);
  // Every level of entered data is shown opened.
  expandAll();
  // The current item is restored only if that model item is still in the tree.
  if (QTreeWidgetItem* again = WidgetItem(current)) setCurrentItem(again);
}

void CRepairTreeCtrl::AddWidgetItems(QTreeWidgetItem* widget, RepairTreeItem& item) {
  widget->setText(0, QString::fromStdString(item.text));
  // item.image must be a valid index into images_.
  widget->setIcon(0, images_[static_cast<size_t>(item.image)]);
  model_of_[widget] = &item;
  widget_of_[&item] = widget;
  for (const auto& child : item.children) {
    AddWidgetItems(new QTreeWidgetItem(widget), *child);
  }
}

void CRepairTreeCtrl::Changed() {
  Sync();
  if (data_changed) data_changed();
}

QTreeWidgetItem* CRepairTreeCtrl::WidgetItem(const RepairTreeItem* item) const {
  const auto it = widget_of_.find(item);
  return it != widget_of_.end() ? it->second : nullptr;
}

RepairTreeItem* CRepairTreeCtrl::ModelItem(QTreeWidgetItem* item) const {
  const auto it = model_of_.find(item);
  return it != model_of_.end() ? it->second : nullptr;
}

// Only y is compared, so a right-click anywhere across a row's height, even beyond its text, finds
// that row.
QTreeWidgetItem* CRepairTreeCtrl::ItemAtRow(int y) const {
  for (QTreeWidgetItem* item = topLevelItem(0); item != nullptr; item = itemBelow(item)) {
    const QRect rect = visualItemRect(item);
    if (rect.isValid() && y >= rect.top() && y <= rect.bottom()) return item;
  }
  return nullptr;
}

// --- menus and commands ------------------------------------------------------

QWidget* CRepairTreeCtrl::DialogOwner() { return window(); }

std::optional<RepairMenu> CRepairTreeCtrl::OpenMenu(QTreeWidgetItem* item) {
  return model_.OpenMenu(ModelItem(item));
}

QMenu* CRepairTreeCtrl::BuildMenu(const RepairMenu& menu, QWidget* parent) {
  auto* qmenu = new QMenu(parent);
  AddEntries(qmenu, menu.entries);
  return qmenu;
}

// The unique_ptr deletes the menu once it has run. An id of 0 means nothing was chosen.
void CRepairTreeCtrl::ShowMenu(QTreeWidgetItem* item, const QPoint& at) {
  const std::optional<RepairMenu> menu = OpenMenu(item);
  if (!menu) return;
  std::unique_ptr<QMenu> qmenu(BuildMenu(*menu, this));
  const int id = run_menu ? run_menu(*qmenu, at) : 0;
  if (id != 0) OnMenuCommand(id);
}

// The command applies to model_.menu_item(). The root's commands go to window_command when one is
// set, otherwise to the model.
void CRepairTreeCtrl::OnMenuCommand(int id) {
  RepairTreeItem* item = model_.menu_item();
  if (item == nullptr) return;
  if (item->kind == RepairTreeItem::Kind::kRoot) {
    if (window_command) {
      window_command(id);
    } else {
      OnWindowCommand(id);
    }
    return;
  }
  // The option index is the id minus kFirstOptionCommand: kFirstOptionCommand + 2 adds option 2.
  if (id >= kFirstOptionCommand && id <= kLastOptionCommand) {
    if (model_.AddOption(id - kFirstOptionCommand, DialogValueAsker(DialogOwner())) != nullptr) {
      Changed();
    }
    return;
  }
  const RepairIndexNode* section = item->section;
  switch (id) {
    case ID_SELECT_CODE: {
      if (section == nullptr) return;
      CSelectionDlg dlg(section->codes, DialogValueAsker(DialogOwner()), DialogOwner());
      if (dlg.DoModal() == kui::IDOK) AddDataItem(dlg.selection_text, dlg.leaf, kImageCode);
      return;
    }
    case ID_ENTER_CODE: {
      if (section == nullptr) return;
      CRepairCodeDlg dlg(*section, DialogValueAsker(DialogOwner()), DialogOwner());
      if (dlg.DoModal() == kui::IDOK) AddDataItem(dlg.path_text, dlg.leaf, kImageCode);
      return;
    }
    case ID_ADD_PART_CODE: {
      if (section == nullptr) return;
      // A section without a parts list gets the free-form part information dialog instead of the
      // list.
      if (section->parts == nullptr) {
        EnterNewPart();
        return;
      }
      CPartsSelectDlg dlg(*section->parts, DialogOwner());
      if (dlg.DoModal() == kui::IDOK) AddDataItem(dlg.part_text, dlg.position, kImagePart);
      return;
    }
    default:
      if (model_.OnCommand(id)) Changed();
      return;
  }
}

void CRepairTreeCtrl::OnWindowCommand(int id) {
  if (model_.OnCommand(id)) Changed();
}

// --- input -------------------------------------------------------------------

void CRepairTreeCtrl::keyPressEvent(QKeyEvent* event) {
  // In What's This mode, keys go to QTreeWidget unchanged.
  if (QWhatsThis::inWhatsThisMode()) {
    QTreeWidget::keyPressEvent(event);
    return;
  }
  if ((event->modifiers() & Qt::ShiftModifier) &&
      (event->key() == Qt::Key_F9 || event->key() == Qt::Key_F10)) {
    if (QTreeWidgetItem* item = currentItem()) {
      const QPoint corner = visualItemRect(item).topLeft();
      ShowMenu(item, viewport()->mapToGlobal(corner + QPoint(kKeyboardMenuDx, kKeyboardMenuDy)));
    }
    event->accept();
    return;
  }
  // function_keys gets the key after the menu keys; if it handles the key, the tree does not.
  if (function_keys && function_keys(event)) {
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

void CRepairTreeCtrl::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // The menu key: Shift+F10's path.
    if (QTreeWidgetItem* item = currentItem()) {
      const QPoint corner = visualItemRect(item).topLeft();
      ShowMenu(item, viewport()->mapToGlobal(corner + QPoint(kKeyboardMenuDx, kKeyboardMenuDy)));
    }
    return;
  }
  // A mouse menu opens for the row under the pointer and at the pointer; outside any row, no menu
  // opens.
  const QPoint in_viewport = viewport()->mapFromGlobal(event->globalPos());
  if (QTreeWidgetItem* item = ItemAtRow(in_viewport.y())) ShowMenu(item, event->globalPos());
}

}  // namespace kestrova

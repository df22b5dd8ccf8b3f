// CRepairTreeCtrl: the repair tree of the main window (control 1005), a
// thin QTreeWidget over a RepairTreeModel. The model holds the items and
// the rules; this control mirrors the model's items after every change,
// opens the context menus the model describes, and runs the commands that
// need a dialog (the entry dialogs of repair_entry_dlgs.h, owned by the
// window above the control).
//
// The root's menu belongs to the main window: its commands go out through
// `window_command`, and the window hands them back with OnWindowCommand.
// Widget items carry no pointers of their own; the control maps them to
// the model's items, and the map is rebuilt with the widget items, so a
// configuration reload (LoadUnit with keep-mode) leaves nothing stale.
//
// Only the window thread touches it.
#pragma once

#include <QIcon>
#include <QTreeWidget>
#include <array>
#include <functional>
#include <map>
#include <optional>

#include "repair/repair_tree_model.h"

class QMenu;

namespace kestrova {

class CRepairTreeCtrl : public QTreeWidget {
  Q_OBJECT

 public:
  explicit CRepairTreeCtrl(RepairTreeModel::CodeSetLookup lookup, QWidget* parent = nullptr);

  // The five images, drawn by us: root, code, part, section, selected section.
  void CreateImageList();
  int LoadUnit(const std::string* imei, bool keep_mode);
  int SetImeiText(const std::string& imei);
  void Rebuild();
  // Appends an entered item under the menu item.
  void AddDataItem(const std::string& text, int32_t data, int image);
  // A part entered by hand through dialog 229.
  void EnterNewPart();
  std::vector<RepairSection> GetRepairData() const { return model_.GetRepairData(); }
  void RestoreRepairData(const std::vector<RepairSection>& sections, int warranty_mode);

  int32_t data_item_count() const { return model_.data_item_count(); }
  const RepairTreeModel& model() const { return model_; }

  // The context menu of a widget item (none for no item); it becomes the
  // menu item.
  std::optional<RepairMenu> OpenMenu(QTreeWidgetItem* item);
  // The Qt menu of a described one; each command's action carries its id.
  static QMenu* BuildMenu(const RepairMenu& menu, QWidget* parent);
  // Opens the menu of `item` at `at` (screen) and runs the chosen command.
  void ShowMenu(QTreeWidgetItem* item, const QPoint& at);
  // A command chosen in one of the tree's menus (the root's go out to the
  // window).
  void OnMenuCommand(int id);
  // The root menu's commands, back from the main window.
  void OnWindowCommand(int id);

  // The widget item of a model item, and back.
  QTreeWidgetItem* WidgetItem(const RepairTreeItem* item) const;
  RepairTreeItem* ModelItem(QTreeWidgetItem* item) const;
  // The first visible item whose row holds the viewport's `y`.
  QTreeWidgetItem* ItemAtRow(int y) const;

  // Set by the main window.
  std::function<void(int id)> window_command;      // the root menu's commands
  std::function<void()> data_changed;              // entered data changed
  std::function<bool(QKeyEvent* event)> function_keys;
  // Runs a menu at a screen point and gives the chosen id (0 none); tests
  // replace it, the program keeps QMenu::exec.
  std::function<int(QMenu& menu, const QPoint& at)> run_menu;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  QWidget* DialogOwner();
  void Sync();
  void AddWidgetItems(QTreeWidgetItem* widget, RepairTreeItem& item);
  void Changed();

  RepairTreeModel model_;
  std::array<QIcon, 5> images_;
  std::map<const QTreeWidgetItem*, RepairTreeItem*> model_of_;
  std::map<const RepairTreeItem*, QTreeWidgetItem*> widget_of_;
};

}  // namespace kestrova

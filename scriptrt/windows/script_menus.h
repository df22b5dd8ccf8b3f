// Script menus on the main window's menu bar: WINMENU's items and pop-ups,
// command ids 300 + item id, and the lookup the main window makes when the
// person chooses one. Choosing only records the command: the script
// function runs later from the run-time's frame (RunChosen in
// qt_script_windows.h), never inside Qt's dispatch.
#pragma once

#include <QPointer>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "language/node.h"

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace kmorv {

class Runtime;

constexpr int kFirstMenuCommand = 300;

struct MenuFunction {
  std::string name;
  std::string text;  // the item's text, for the title while it runs
};

class ScriptMenus {
 public:
  // `bar` may be null: then only pop-ups of the script's own can be made.
  explicit ScriptMenus(QMenuBar* bar = nullptr);
  ~ScriptMenus();
  ScriptMenus(const ScriptMenus&) = delete;
  ScriptMenus& operator=(const ScriptMenus&) = delete;

  int WinMenu(Runtime& rt, ValueNode* args);
  // Removes every script item (each run start).
  void DeleteAllMenuItems();
  // The function and text of a script item's command id (300 or more); none
  // for other commands and for items without a function.
  std::optional<MenuFunction> FindMenuFunction(int command) const;
  // The next command the person chose, oldest first.
  std::optional<int> TakeChosen();

  // The action of a command id, for tests; null when there is none.
  QAction* Action(int command) const;

 private:
  struct Item {
    int id = 0;
    int parent = 0;
    bool popup = false;
    QPointer<QAction> action;  // the item, or the pop-up's entry in its parent
    QPointer<QMenu> menu;      // a pop-up's own menu
    std::string function, text;
  };
  int Add(Runtime& rt, ValueNode* args, bool popup);
  int Delete(Runtime& rt, ValueNode* args);
  int Modify(Runtime& rt, ValueNode* args);
  void DeleteItem(int id);
  QWidget* ParentMenu(int parent) const;
  Item* Find(int id);

  QPointer<QMenuBar> bar_;
  QPointer<QMenu> help_;  // parent -1
  std::vector<Item> items_;  // creation order
  std::deque<int> chosen_;
};

}  // namespace kmorv

// Script menus; see script_menus.h.
#include "windows/script_menus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "language/command_results.h"
#include "language/runtime.h"

namespace kmorv {
namespace {

// Parent ids for Add: -1 is the Help menu found when the object was built, 0 is the menu bar
// itself, and any other value must be the id of a script pop-up.
constexpr int kHelpMenuParent = -1;
constexpr int kMenuBarParent = 0;

// Fails with the message `faulty` when the argument is missing or does not evaluate to an integer;
// callers only compare the result with kFailed.
int IntegerArg(Runtime& rt, ValueNode* arg, const char* faulty, int32_t* out) {
  if (arg == nullptr || rt.Evaluate(arg) != kInteger) return rt.Fail(faulty);
  *out = rt.result().integer;
  return 1;
}


// Letters apply in order, so later ones win: "CU" leaves the action checkable but unchecked, while
// 'U' alone never makes it checkable; unknown letters are skipped.
void ApplyLetters(QAction* action, const std::string& letters) {
  for (char c : letters) {
    switch (c) {
      case 'C': action->setCheckable(true), action->setChecked(true); break;
      case 'U': action->setChecked(false); break;
      case 'D': action->setEnabled(false); break;
      case 'E': action->setEnabled(true); break;
      case 'S': action->setSeparator(true); break;
      default: break;  // 'N' and 'V' start a new column on Windows; Qt's menus have one
    }
  }
}

}  // namespace

// The Help menu is found once: script items put on the bar before it would
// shift its place.
ScriptMenus::ScriptMenus(QMenuBar* bar)
    : bar_(bar), help_(bar != nullptr && bar->actions().size() >= 2 ? bar->actions()[1]->menu() : nullptr) {}

// Deleting the items removes their actions and menus from the bar, which outlives this object.
ScriptMenus::~ScriptMenus() { DeleteAllMenuItems(); }

// The pointer goes stale after any push_back or erase on items_, so it must not be held across
// DeleteItem.
ScriptMenus::Item* ScriptMenus::Find(int id) {
  auto it = std::find_if(items_.begin(), items_.end(), [id](const Item& i) { return i.id == id; });
  return it == items_.end() ? nullptr : &*it;
}

// Only plain items answer; a pop-up's id never maps to a command.
QAction* ScriptMenus::Action(int command) const {
  for (const Item& i : items_) {
    if (!i.popup && kFirstMenuCommand + i.id == command) return i.action;
  }
  return nullptr;
}

// Null for an unknown id, for the id of a plain item, or when the bar or Help menu no longer
// exists.
QWidget* ScriptMenus::ParentMenu(int parent) const {
  if (parent == kMenuBarParent) return bar_;
  if (parent == kHelpMenuParent) return help_;
  for (const Item& i : items_) {
    if (i.popup && i.id == parent) return i.menu;
  }
  return nullptr;
}

// The first argument is the operation letter as an integer; the remaining arguments are left to
// Add, Delete or Modify.
int ScriptMenus::WinMenu(Runtime& rt, ValueNode* args) {
  int32_t op = 0;
  if (IntegerArg(rt, args, "#1", &op) == kFailed) return kFailed;
  switch (op) {
    case 'A': return Add(rt, args->next, false);
    case 'M': return Add(rt, args->next, true);
    case 'D': return Delete(rt, args->next);
    case 'F': return Modify(rt, args->next);
    default: return rt.Fail("Illegal menu operation");
  }
}

int ScriptMenus::Add(Runtime& rt, ValueNode* args, bool popup) {
  Item item;
  int32_t parent = 0, position = 0;
  std::string letters;
  if (TextArg(rt, args, "#2", &item.text) == kFailed) return kFailed;
  if (IntegerArg(rt, args->next, "#3", &parent) == kFailed) return kFailed;
  if (IntegerArg(rt, args->next->next, "#4", &position) == kFailed) return kFailed;
  if (!popup) {
    ValueNode* rest = args->next->next->next;
    if (TextArg(rt, rest, "#5", &letters) == kFailed) return kFailed;
    if (TextArg(rt, rest->next, "#6", &item.function) == kFailed) return kFailed;
  }
  QWidget* container = ParentMenu(parent);
  if (container == nullptr) return rt.Fail("No such parent menu id");
  item.parent = parent;
  item.popup = popup;
  // The new id is one above the largest live id: with items 1 and 4 the next is 5, and once every
  // item is gone ids start again at 1.
  for (const Item& i : items_) item.id = std::max(item.id, i.id);
  ++item.id;
  const QString text = QString::fromLocal8Bit(item.text.c_str());
  if (popup) {
    item.menu = new QMenu(text, container);
    item.action = item.menu->menuAction();
  } else {
    item.action = new QAction(text, container);
    item.action->setData(kFirstMenuCommand + item.id);
    ApplyLetters(item.action, letters);
    // The action is the connection's context, so deleting it drops the connection; triggering only
    // queues the command for TakeChosen.
    QObject::connect(item.action, &QAction::triggered, item.action,
                     [this, command = kFirstMenuCommand + item.id] { chosen_.push_back(command); });
  }
  const QList<QAction*> existing = container->actions();
  QAction* before = nullptr;
  // On the bar, position -1 inserts before the last existing entry; on the bar or any menu, a
  // position past the end or another negative value appends, since `before` stays null.
  if (position == -1 && parent == kMenuBarParent) {
    if (!existing.isEmpty()) before = existing.back();
  } else if (position >= 0 && position < existing.size()) {
    before = existing[position];
  }
  container->insertAction(before, item.action);
  const int id = item.id;
  items_.push_back(std::move(item));
  if (bar_ != nullptr) bar_->update();
  rt.result().integer = id;
  return kInteger;
}

void ScriptMenus::DeleteItem(int id) {
  Item* item = Find(id);
  if (item == nullptr) return;
  // Children are removed first, and each recursive call deletes their own children in the same
  // way.
  if (item->popup) {
    std::vector<int> children;
    for (const Item& i : items_) {
      if (i.parent == id) children.push_back(i.id);
    }
    for (int child : children) DeleteItem(child);
    // The recursive erase_if calls move elements of items_, so the pointer is looked up again.
    item = Find(id);
    delete item->menu.data();  // takes its entry out of the parent menu
  } else {
    delete item->action.data();
  }
  std::erase_if(items_, [id](const Item& i) { return i.id == id; });
}

int ScriptMenus::Delete(Runtime& rt, ValueNode* args) {
  int32_t id = 0;
  if (IntegerArg(rt, args, "#2", &id) == kFailed) return kFailed;
  // Id -1 removes every script item and is echoed as the result.
  if (id == -1) {
    DeleteAllMenuItems();
  } else {
    if (Find(id) == nullptr) return rt.Fail("No such menu item to delete");
    DeleteItem(id);
  }
  if (bar_ != nullptr) bar_->update();
  rt.result().integer = id;
  return kInteger;
}

int ScriptMenus::Modify(Runtime& rt, ValueNode* args) {
  int32_t id = 0;
  std::string letters;
  if (IntegerArg(rt, args, "#2", &id) == kFailed) return kFailed;
  if (TextArg(rt, args->next, "#3", &letters) == kFailed) return kFailed;
  Item* item = Find(id);
  if (item == nullptr) return rt.Fail("No such menu item to modify");
  ApplyLetters(item->action, letters);
  if (bar_ != nullptr) bar_->update();
  rt.result().integer = id;
  return kInteger;
}

void ScriptMenus::DeleteAllMenuItems() {
  while (!items_.empty()) DeleteItem(items_.front().id);
  chosen_.clear();
}

std::optional<MenuFunction> ScriptMenus::FindMenuFunction(int command) const {
  if (command < kFirstMenuCommand) return std::nullopt;
  for (const Item& i : items_) {
    // Items with an empty function give no result, so a chosen command can still come back empty
    // here.
    if (!i.popup && kFirstMenuCommand + i.id == command && !i.function.empty()) {
      return MenuFunction{i.function, i.text};
    }
  }
  return std::nullopt;
}

// Commands come out in the order they were triggered.
std::optional<int> ScriptMenus::TakeChosen() {
  if (chosen_.empty()) return std::nullopt;
  const int command = chosen_.front();
  chosen_.pop_front();
  return command;
}

}  // namespace kmorv

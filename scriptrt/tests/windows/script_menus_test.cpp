// Script menus on kmorv's main window under the offscreen platform: WINMENU's
// items get commands 300 + id in the menu the script named, and choosing one
// yields its function for the driver to run.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "windows/qt_pump.h"
#include "windows/qt_script_windows.h"
#include "run_with_windows.h"
#include "windows/win_main.h"

namespace kmorv {
namespace {

TEST(ScriptMenu, Issue51_ItemsOneAndTwoGiveCommands301And302AndAChoiceGivesTheirFunction) {
  KmorvMainWindow main({});
  QtScriptWindows windows(&main);
  // 65 'A': item 1 on the bar before Help, item 2 first in the Help menu;
  // item 3 has no function.
  EXPECT_EQ(RunWith(R"k((PRINT (WINMENU 65 "&Tools" 0 -1 "" "tools") (WINMENU 65 "Run &g" -1 0 "" "g")
                             (WINMENU 65 "Plain" -1 0 "" "")))k",
                     windows),
            "123");
  QMenu* help = main.menuBar()->actions()[2]->menu();
  ASSERT_NE(help, nullptr);
  struct Row {
    int command;
    const char* text;
    QWidget* container;
    const char* function;
  };
  const Row kRows[] = {
      {301, "&Tools", main.menuBar(), "tools"},
      {302, "Run &g", help, "g"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.command);
    QAction* action = windows.menus().Action(r.command);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text().toStdString(), r.text);
    EXPECT_EQ(action->data().toInt(), r.command);
    EXPECT_TRUE(r.container->actions().contains(action));
    const std::optional<MenuFunction> found = windows.menus().FindMenuFunction(r.command);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->name, r.function);
    EXPECT_EQ(found->text, r.text);
  }
  EXPECT_EQ(main.menuBar()->actions()[1], windows.menus().Action(301)) << "before Help";
  EXPECT_FALSE(windows.menus().FindMenuFunction(303).has_value());
  EXPECT_FALSE(windows.menus().FindMenuFunction(299).has_value());

  // Chosen in this order; the item without a function is passed over.
  windows.menus().Action(302)->trigger();
  windows.menus().Action(303)->trigger();
  windows.menus().Action(301)->trigger();
  std::optional<MenuFunction> first = windows.TakeChosenFunction();
  std::optional<MenuFunction> second = windows.TakeChosenFunction();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->name, "g");
  EXPECT_EQ(second->name, "tools");
  EXPECT_FALSE(windows.TakeChosenFunction().has_value());

  // A new run starts without the last run's items.
  windows.DeleteAllMenuItems();
  EXPECT_EQ(windows.menus().Action(301), nullptr);
  EXPECT_EQ(main.menuBar()->actions().size(), 2);
  EXPECT_EQ(help->actions().size(), 1);
}

}  // namespace
}  // namespace kmorv

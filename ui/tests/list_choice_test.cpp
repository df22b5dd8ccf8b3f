// Keyboard and mouse choosing alike in a list.
#include "kui/list_choice.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <vector>

namespace kui {
namespace {

// A dialog with a list, a default OK button, and a count of the keys that
// reach the dialog itself.
class ListDialog : public QDialog {
 public:
  ListDialog(QAbstractItemView* list, ListChoice::Enter enter) : list_(list) {
    list->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(list);
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setDefault(true);
    layout->addWidget(ok_);
    connect(ok_, &QPushButton::clicked, this, [this] { ++ok_presses; });
    choice_ = new ListChoice(list, enter);
    connect(choice_, &ListChoice::chosen, this, [this](int row) { chosen.push_back(row); });
    connect(choice_, &ListChoice::taken, this, [this](int row) { taken.push_back(row); });
  }

  // Shown, with the list focused as Tab focuses it.
  void ShowWithListFocused() {
    show();
    activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(this));
    list_->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
  }

  QAbstractItemView* list() const { return list_; }
  ListChoice* choice() const { return choice_; }

  std::vector<int> chosen, taken;
  std::vector<int> keys_reaching_dialog;
  int ok_presses = 0;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    keys_reaching_dialog.push_back(event->key());
    QDialog::keyPressEvent(event);
  }
  void reject() override {}  // Esc is only counted

 private:
  QAbstractItemView* list_;
  QPushButton* ok_ = nullptr;
  ListChoice* choice_ = nullptr;
};

using Kinds = std::vector<std::pair<const char*, std::function<QAbstractItemView*(int rows)>>>;

// Both kinds of list the dialogs use, with rows "alpha", "bravo", ...
Kinds ListKinds(QAbstractItemView::SelectionMode mode) {
  static const char* const kNames[] = {"alpha", "bravo", "charlie", "delta"};
  return {
      {"list widget",
       [mode](int rows) -> QAbstractItemView* {
         auto* list = new QListWidget;
         list->setSelectionMode(mode);
         for (int i = 0; i < rows; ++i) list->addItem(QString::fromLatin1(kNames[i]));
         return list;
       }},
      {"tree widget as a list",
       [mode](int rows) -> QAbstractItemView* {
         auto* tree = new QTreeWidget;
         tree->setRootIsDecorated(false);
         tree->setColumnCount(2);
         tree->setSelectionMode(mode);
         for (int i = 0; i < rows; ++i) {
           new QTreeWidgetItem(tree, {QString::fromLatin1(kNames[i]), QStringLiteral("x")});
         }
         return tree;
       }},
  };
}

// ux-3: with the focus on a list that had no chosen row, the first Down
// skipped the first row, and in a list of one row Down, Up and Home chose
// nothing. Each row: the keys after the list got the focus, the row left
// chosen and the rows reported chosen on the way.
TEST(ListChoice, UX3_TheFirstMoveKeyChoosesARowAsAClickWould) {
  struct Case {
    const char* why;
    QAbstractItemView::SelectionMode mode;
    int rows;
    std::vector<int> keys;
    int want_row;
    std::vector<int> want_chosen;
  };
  const auto kSingle = QAbstractItemView::SingleSelection;
  const auto kExtended = QAbstractItemView::ExtendedSelection;
  const auto kMulti = QAbstractItemView::MultiSelection;
  const Case kCases[] = {
      {"the focus alone chooses nothing", kSingle, 3, {}, -1, {}},
      {"down chooses the row the focus marks", kSingle, 3, {Qt::Key_Down}, 0, {0}},
      {"then down goes on", kSingle, 3, {Qt::Key_Down, Qt::Key_Down}, 1, {0, 1}},
      {"up chooses the marked row", kSingle, 3, {Qt::Key_Up}, 0, {0}},
      {"page down chooses the marked row", kSingle, 3, {Qt::Key_PageDown}, 0, {0}},
      {"end chooses the last", kSingle, 3, {Qt::Key_End}, 2, {2}},
      {"home chooses the first", kSingle, 3, {Qt::Key_Home}, 0, {0}},
      {"one row: down", kSingle, 1, {Qt::Key_Down}, 0, {0}},
      {"one row: up", kSingle, 1, {Qt::Key_Up}, 0, {0}},
      {"one row: home", kSingle, 1, {Qt::Key_Home}, 0, {0}},
      {"one row: down again reports nothing new", kSingle, 1, {Qt::Key_Down, Qt::Key_Down}, 0, {0}},
      {"down past the end stays on the last", kSingle, 2,
       {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}, 1, {0, 1}},
      {"space chooses the marked row, and again", kSingle, 3, {Qt::Key_Space, Qt::Key_Space}, 0,
       {0, 0}},
      {"a typed letter chooses its row", kSingle, 3, {Qt::Key_C}, 2, {2}},
      {"extended: down chooses the marked row", kExtended, 3, {Qt::Key_Down}, 0, {0}},
      {"multiple: down moves the mark, space chooses", kMulti, 3, {Qt::Key_Down, Qt::Key_Space}, 1,
       {1}},
  };
  for (const Case& c : kCases) {
    for (const auto& [kind, make] : ListKinds(c.mode)) {
      SCOPED_TRACE(std::string(c.why) + ", " + kind);
      ListDialog dialog(make(c.rows), ListChoice::Enter::kPressesDefaultButton);
      dialog.ShowWithListFocused();
      for (int key : c.keys) QTest::keyClick(dialog.list(), static_cast<Qt::Key>(key));
      EXPECT_EQ(dialog.choice()->ChosenRow(), c.want_row);
      EXPECT_EQ(dialog.chosen, c.want_chosen);
      EXPECT_TRUE(dialog.taken.empty());
    }
  }
}

// A click reports its row as the keyboard does; what the program does to
// the list reports nothing.
TEST(ListChoice, AClickChoosesAndTheProgramsOwnChangesAreNotReported) {
  for (const auto& [kind, make] : ListKinds(QAbstractItemView::SingleSelection)) {
    SCOPED_TRACE(kind);
    ListDialog dialog(make(3), ListChoice::Enter::kPressesDefaultButton);
    dialog.ShowWithListFocused();
    QAbstractItemView* list = dialog.list();
    list->setCurrentIndex(list->model()->index(2, 0));
    EXPECT_TRUE(dialog.chosen.empty());
    const QRect second = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(dialog.chosen, std::vector<int>{1}) << "one report for one click";
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(dialog.chosen, (std::vector<int>{1, 1})) << "a click on the chosen row";
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(dialog.taken, std::vector<int>{1});
  }
}

// Enter takes the chosen row where the dialog asks for that, and then does
// not press the default button too; otherwise it presses it once.
TEST(ListChoice, EnterTakesTheChosenRowOrPressesTheDefaultButton) {
  struct Case {
    const char* why;
    ListChoice::Enter enter;
    std::vector<int> keys_before;
    std::vector<int> want_taken;
    int want_ok_presses;
  };
  const auto kTakes = ListChoice::Enter::kTakesTheRow;
  const auto kDefault = ListChoice::Enter::kPressesDefaultButton;
  const Case kCases[] = {
      {"a chosen row is taken", kTakes, {Qt::Key_Down, Qt::Key_Down}, {1}, 0},
      {"no chosen row: the default button", kTakes, {}, {}, 1},
      {"a dialog whose Enter is its default button", kDefault, {Qt::Key_Down}, {}, 1},
  };
  for (const Case& c : kCases) {
    for (const auto& [kind, make] : ListKinds(QAbstractItemView::SingleSelection)) {
      SCOPED_TRACE(std::string(c.why) + ", " + kind);
      ListDialog dialog(make(3), c.enter);
      dialog.ShowWithListFocused();
      for (int key : c.keys_before) QTest::keyClick(dialog.list(), static_cast<Qt::Key>(key));
      QTest::keyClick(dialog.list(), Qt::Key_Return);
      EXPECT_EQ(dialog.taken, c.want_taken);
      EXPECT_EQ(dialog.ok_presses, c.want_ok_presses);
    }
  }
}

// The keys the list handles here still reach the dialog once when the list
// leaves them (Down on the last row), and the others pass untouched.
TEST(ListChoice, KeysTheListLeavesReachTheDialogOnce) {
  for (const auto& [kind, make] : ListKinds(QAbstractItemView::SingleSelection)) {
    SCOPED_TRACE(kind);
    ListDialog dialog(make(1), ListChoice::Enter::kTakesTheRow);
    dialog.ShowWithListFocused();
    QTest::keyClick(dialog.list(), Qt::Key_Down);  // chooses the row
    EXPECT_TRUE(dialog.keys_reaching_dialog.empty());
    QTest::keyClick(dialog.list(), Qt::Key_Down);  // nowhere to go
    QTest::keyClick(dialog.list(), Qt::Key_Escape);
    QTest::keyClick(dialog.list(), Qt::Key_F1);
    EXPECT_EQ(dialog.keys_reaching_dialog,
              (std::vector<int>{Qt::Key_Down, Qt::Key_Escape, Qt::Key_F1}));
  }
}

}  // namespace
}  // namespace kui

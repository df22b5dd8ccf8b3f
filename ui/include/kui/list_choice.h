// Keyboard and mouse choose alike in a flat list (a QListWidget, or a
// QTreeWidget or table used as a list of rows).
//
// A list that gets the focus with no current row marks its first row
// without selecting it, and Qt's move keys go on from that mark: the first
// Down skipped the first row, and in a list of one row no key chose
// anything. A dialog that watches its list with a ListChoice gets, instead:
//   - while no row is selected, the first move key selects one as a click
//     would: Up, Down, PageUp and PageDown the marked row (the first when
//     none is marked), Home the first, End the last. Only for single and
//     extended selection; in a multiple-selection list the keys move the
//     mark and Space chooses, as a Windows list box of that kind does;
//   - chosen(row) for a row chosen by a click and for one the keyboard
//     leaves chosen (current and selected: the move keys, Space, typed
//     letters), so the dialog does the same for both;
//   - taken(row) for a double click, and, with Enter::kTakesTheRow, for
//     Enter on a chosen row; that Enter then does not also press the
//     dialog's default button. Without a chosen row, or with
//     Enter::kPressesDefaultButton, Enter reaches the default button as
//     before.
// What the program does to the list itself (filling it, a typed key field
// choosing a row) is not reported.
//
// The keys that move or select are handled by the list here, inside this
// filter, so that the row chosen before and after can be compared: create
// the ListChoice before any other event filter of the list, or that filter
// will not see those keys.
#pragma once

#include <QObject>

class QAbstractItemView;
class QKeyEvent;

namespace kui {

class ListChoice : public QObject {
  Q_OBJECT

 public:
  enum class Enter { kPressesDefaultButton, kTakesTheRow };

  // Watches `view`, which owns this object.
  explicit ListChoice(QAbstractItemView* view, Enter enter = Enter::kPressesDefaultButton);

  // The row that is current and selected, -1 when none is.
  int ChosenRow() const;

 Q_SIGNALS:
  void chosen(int row);
  void taken(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool ChooseOnFirstMove(const QKeyEvent* key);

  QAbstractItemView* view_;
  Enter enter_;
};

}  // namespace kui

// Message boxes with the Win32 style flags and answers.
//
//   int answer = kui::MessageBox(owner, text, caption,
//                                kui::MB_YESNO | kui::MB_ICONQUESTION | kui::MB_DEFBUTTON2);
//
// The box is modal to `owner` (to the application when it is null) and
// returns the id of the button pressed (IDOK ... IDNO). With a help context
// other than 0, F1 opens the help window on that topic while the box stays
// open; MB_HELP adds a Help button that does the same. A button's
// underlined letter answers as a click, Alt or not (Y and N in a Yes/No
// box, as in Windows). In the test mode
// (test_mode.h) the box is recorded and answered by the script instead.
//
// GUI thread only; other threads go through the program's request bridge.
#pragma once

#include <QDialog>
#include <QString>

#include "kui/box_layout.h"
#include "kui/win_ids.h"

class QLabel;

namespace kui {

int MessageBox(QWidget* owner, const QString& text, const QString& caption,
               unsigned flags = MB_OK, int help_id = 0);

// The caption of boxes that are given none, e.g. the prompts of a refused
// entry ("Kestrova" in the main program; the application name until set).
void SetDefaultCaption(const QString& caption);
QString DefaultCaption();

// The box window itself, exposed for tests that drive a real box:
// object name "kui_message_box", each button's object name "button_<id>".
class MessageBoxWindow : public QDialog {
  Q_OBJECT

 public:
  MessageBoxWindow(QWidget* owner, const QString& text, const QString& caption,
                   unsigned flags, int help_id);

  unsigned flags() const { return flags_; }
  int help_id() const { return help_id_; }
  QString text() const;
  const BoxLayout& layout() const { return layout_; }
  // The button of an answer id (or IDHELP), nullptr when the box has none.
  QPushButton* Button(int id) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  // Esc and the close box: the escape answer, or nothing when the box has
  // none (it must be answered with a button).
  void reject() override;

 private:
  void OpenHelp();
  QPushButton* ButtonOfMnemonic(const QKeyEvent* event) const;

  unsigned flags_;
  int help_id_;
  BoxLayout layout_;
  QLabel* text_label_ = nullptr;
};

}  // namespace kui

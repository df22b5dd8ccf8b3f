#include "help_on_f1.h"

#include <QKeyEvent>
#include <QWidget>

#include "kui/help.h"

namespace kestrova {
namespace {

// Sees the keys that the window's controls leave to the window, F1 among
// them, whichever control has the focus.
class HelpKeyFilter final : public QObject {
 public:
  HelpKeyFilter(QWidget* window, int help_id) : QObject(window), help_id_(help_id) {
    window->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
    key->accept();
    kui::ShowHelp(help_id_, static_cast<QWidget*>(watched));
    return true;
  }

 private:
  int help_id_;
};

}  // namespace

void OpenHelpOnF1(QWidget* window, int help_id) { new HelpKeyFilter(window, help_id); }

}  // namespace kestrova

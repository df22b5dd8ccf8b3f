// The help window: topic pages by help context id, shown in a QTextBrowser.
//
// Topics are HTML files in the help directory, one per context id
// ("<id>.html"), with "index.html" as the contents page (context 0). The
// program points the directory at its installation tree (the bundled
// dist/help); without that, $KESTROVA_HELP_DIR, else "help" beside the
// program, is used.
//
// One help window for the process, kept in front of the program's windows.
// It belongs to the window it was asked from (a modal box or dialog when
// one is up, so that it can be used at once). When that window closes it
// passes on, still open, to the window the operator comes back to: the next
// modal dialog, else the closed window's own owner, else the program's main
// window. Opened afresh it stands beside the window it explains where the
// screen has the room, at its normal size (or the operator's) when the room
// holds it; Esc closes it.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;
class QLabel;

namespace kui {

void SetHelpDirectory(const QString& directory);
QString HelpDirectory();
// The file of a topic (context 0: the contents page).
QString HelpTopicPath(int help_id);

// Opens (or raises) the help window on the topic of `help_id`, asked from
// `opener` (by default the active modal or active window).
void ShowHelp(int help_id, QWidget* opener = nullptr);

class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  // The one window; created on first use when `create` is set.
  static HelpWindow* Instance(bool create = true);

  void ShowTopic(int help_id, QWidget* opener = nullptr);
  // The context id of the topic shown (-1 before the first).
  int CurrentTopic() const { return topic_; }
  // False when the topic's file was missing and the contents were shown
  // with a note instead.
  bool TopicFound() const { return found_; }
  QTextBrowser* browser() const { return browser_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  HelpWindow();
  // The window the help is asked from now: the modal one when one is up.
  QWidget* OwnerFor(QWidget* opener) const;
  // The window the help passes on to when its owner `closing` hides.
  QWidget* NextOwner(const QWidget* closing) const;
  void Follow(QWidget* owner);

  QTextBrowser* browser_ = nullptr;
  QLabel* note_ = nullptr;
  QPointer<QWidget> owner_;
  int topic_ = -1;
  bool found_ = false;
  // The size each opening starts from: the window's own, or the last one
  // the operator gave it; and the size the last opening gave it.
  QSize normal_size_;
  QSize given_size_;
};

}  // namespace kui

// kdbm's dialogs on kui. Each takes what it edits by value or reference and
// leaves the running of operations to the window, except Extract and
// Create, which run their one operation on OK.
#pragma once

// Before Qt: its "slots" macro would rename the engine's slot table.
#include "kdbm.h"

#include <QStringList>

#include "kui/dialog.h"
#include "progress.h"

class QLabel;
class QListWidget;

namespace kdbm {

// The help topic of the Help Topics command, and of F1 in every dialog:
// the manager's help is one page.
constexpr int kKdbmHelpTopic = 960;

// Dialog ids of our own (the templates are known by name).
enum DialogId {
  kSelDatabaseDialog = 401,
  kSelExtractDialog,
  kCreateDatabaseDialog,
  kSelLogFileDialog,
  kSelArcFileDialog,
  kSetProgressDialog,
  kAboutBoxDialog,
  kProcessingDialog,
};

// Control ids.
enum ControlId {
  kIdcProgressCaption = 209,
  kIdcProgressCount = 212,
  kIdcInterval = 211,
  kIdcDatabaseList = 202,
  kIdcDeleteArchive = 204,
  kIdcStatusLabel = 205,
  kIdcStatuses = 206,
  kIdcDetails = 207,
  kIdcKey = 213,
  kIdcInstance = 214,
  kIdcBrowse = 216,
  kIdcUseDescription = 217,
  kIdcDescriptionName = 218,
  kIdcCreateName = 219,
  kIdcAppendLog = 230,
  kIdcNoLog = 231,
  kIdcCreateLog = 232,
  kIdcLogName = 233,
  kIdcLogNameLabel = 234,
};

// A refused entry: the system beep. Counted, so tests can see it.
void Beep();
int BeepCount();

// "SelDatabase": the directory's files matching a pattern.
class SelDatabaseDialog : public kui::Dialog {
  Q_OBJECT

 public:
  enum class Extra { kNone, kStatuses, kDeleteArchive, kDetails };
  SelDatabaseDialog(QWidget* parent, const QString& caption, const QString& pattern, Extra extra);

  bool OnInitDialog() override;
  void OnOK() override;

  QListWidget* list() const { return list_; }
  // After OK: the chosen file names (with extensions) in list order.
  QStringList chosen() const { return chosen_; }
  bool deleteArchive() const { return delete_archive_; }
  bool details() const { return details_; }
  QString statuses() const { return statuses_; }

 private:
  QString pattern_;
  QListWidget* list_ = nullptr;
  QStringList chosen_;
  bool delete_archive_ = false;
  bool details_ = false;
  QString statuses_;
};

// "SelExtract": database, record key and instance; OK runs the extract.
class ExtractDialog : public kui::Dialog {
  Q_OBJECT

 public:
  explicit ExtractDialog(QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;
};

// "CreateDatabase": one name; OK creates it.
class CreateDatabaseDialog : public kui::Dialog {
  Q_OBJECT

 public:
  explicit CreateDatabaseDialog(QWidget* parent);
  void OnOK() override;
};

// "SelLogFile": where listing text goes besides the pane.
class LogFileDialog : public kui::Dialog {
  Q_OBJECT

 public:
  explicit LogFileDialog(QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  void EnableName();
  void Browse();
};

// "SelArcFile": the selection description file.
class DescriptionFileDialog : public kui::Dialog {
  Q_OBJECT

 public:
  explicit DescriptionFileDialog(QWidget* parent);
  bool OnInitDialog() override;
  void OnOK() override;
};

// "SetProgress": the progress display's update interval.
class ProgressIntervalDialog : public kui::Dialog {
  Q_OBJECT

 public:
  ProgressIntervalDialog(QWidget* parent, ProgressCounter* counter);
  bool OnInitDialog() override;
  void OnOK() override;

 private:
  ProgressCounter* counter_;
};

// "AboutBox".
class AboutDialog : public kui::Dialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent);
};

// "Processing": the modeless progress display with Cancel.
class ProgressDialog : public kui::Dialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(QWidget* parent);
  void OnOK() override {}
  // Cancel only raises the flag; the operation decides.
  void OnCancel() override { cancelled_ = true; }
  // The flag, cleared by reading it.
  bool TakeCancel() {
    const bool c = cancelled_;
    cancelled_ = false;
    return c;
  }

 private:
  bool cancelled_ = false;
};

}  // namespace kdbm

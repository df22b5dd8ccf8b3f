/*
 * Builds the dialog that asks what to do with intermediate-file data not yet logged to the
 * manager. It shows one row per entry of kChoices, with a button beside its explanation. Each
 * button stores its choice and ends the dialog with it. AskManagerBacklogChoice runs the dialog
 * modally and returns that choice.
 */
#include "manager_backlog_dlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrova {
namespace {

struct ChoiceButton {
  int id;
  const char* label;
  const char* text;
  ManagerBacklogChoice choice;
};
// Rows appear on screen in the order of this table.
constexpr ChoiceButton kChoices[] = {
    {IDC_BACKLOG_LOG_ALL, "Log All", "Log all stored data to Kestrova-Manager.",
     kBacklogAnswerLogAll},
    {IDC_BACKLOG_PROMPT, "Prompt", "Prompt for each unit's data.", kBacklogAnswerPrompt},
    {IDC_BACKLOG_SKIP_ALL, "Skip All", "Skip all the stored data (which will be lost).",
     kBacklogAnswerSkipAll},
    {IDC_BACKLOG_IGNORE, "Ignore",
     "Do not log any data now, but leave it intact to be logged at a future time.",
     kBacklogAnswerIgnore},
};

}  // namespace

CManagerBacklogDlg::CManagerBacklogDlg(QWidget* parent) : kui::Dialog(IDD_MANAGER_BACKLOG, parent) {
  setWindowTitle(QStringLiteral("Kestrova-Manager Data Logging"));
  auto* grid = new QGridLayout;
  int row = 0;
  for (const ChoiceButton& c : kChoices) {
    QPushButton* button = MakeButton(c.id, QString::fromLatin1(c.label));
    // Auto-default is off, so no choice becomes the button that Enter presses.
    button->setAutoDefault(false);
    SetCommandHandler(c.id, [this, choice = c.choice] {
      choice_ = choice;
      EndDialog(choice);
    });
    auto* text = new QLabel(QString::fromLatin1(c.text), this);
    text->setWordWrap(true);
    grid->addWidget(button, row, 0);
    grid->addWidget(text, row, 1);
    ++row;
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("The intermediate file contains data which has not yet been logged to "
                     "Kestrova-Manager.\n\nPlease select one of the following options:"),
      this));
  layout->addLayout(grid);
  setMinimumWidth(480);
}

int AskManagerBacklogChoice(QWidget* owner) {
  CManagerBacklogDlg dlg(owner);
  dlg.DoModal();
  // A choice below zero becomes Ignore, which leaves the stored data intact to be logged later.
  return dlg.choice() >= 0 ? dlg.choice() : kBacklogAnswerIgnore;
}

}  // namespace kestrova

/*
 * Builds the backlog dialog from a table of four answer buttons. MakeChoiceGrid lays them out and
 * is given the address of `choice_`, which is read after the modal run. AskManagerBacklogChoice
 * runs the dialog over its owner and always returns an answer between 0 and 3.
 */
#include "manager_backlog_dlg.h"

#include <QLabel>
#include <QVBoxLayout>

#include "gui/unit/choice_buttons.h"

namespace kestrova {
namespace {

// Each entry gives a button id, its caption, the text describing it, and the answer number the
// spool sender expects.
constexpr ChoiceButton kBacklogChoices[] = {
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
  QGridLayout* grid = MakeChoiceGrid(this, kBacklogChoices, &choice_);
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
  // A `choice_` still at -1 becomes kBacklogAnswerIgnore (3).
  return dlg.choice() >= 0 ? dlg.choice() : kBacklogAnswerIgnore;
}

}  // namespace kestrova

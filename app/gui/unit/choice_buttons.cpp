/*
 * Builds the data-logging prompts' grid, one row per choice with its button and wrapped
 * explanation, each button recording its answer and ending the dialog.
 */
#include "choice_buttons.h"

#include <QLabel>
#include <QPushButton>

namespace kestrova {

QGridLayout* MakeChoiceGrid(kui::Dialog* dialog, std::span<const ChoiceButton> choices,
                            int* chosen) {
  auto* grid = new QGridLayout;
  int row = 0;
  for (const ChoiceButton& c : choices) {
    QPushButton* button = dialog->MakeButton(c.id, QString::fromLatin1(c.label));
    // Off, so a focused answer button does not become the default that Enter presses.
    button->setAutoDefault(false);
    dialog->SetCommandHandler(c.id, [dialog, chosen, choice = c.choice] {
      *chosen = choice;
      dialog->EndDialog(choice);
    });
    auto* text = new QLabel(QString::fromLatin1(c.text), dialog);
    text->setWordWrap(true);
    grid->addWidget(button, row, 0);
    grid->addWidget(text, row, 1);
    ++row;
  }
  return grid;
}

}  // namespace kestrova

// F1 in the claim-form windows built on QDialog alone: Configure Forms,
// Select Forms and the claim item dialog. (A kui::Dialog answers F1
// itself.)
#pragma once

class QWidget;

namespace kestrova {

// F1 pressed anywhere in `window` opens the help window on `help_id`, as
// it does in every other dialog of the program.
void OpenHelpOnF1(QWidget* window, int help_id);

}  // namespace kestrova

// Page 1 of the script wizard without its window: the three texts that head
// the new script as comments and the choice of where later pages take their
// starting values.
#pragma once

#include <string>

#include "authoring/wizard/wizard_script.h"

namespace kestrova {

struct WizardPage1Model {
  std::string title;
  std::string author;
  std::string description;
  int defaults_source = 0;  // item of "Select default values ...": 0, 1, 2
  int visited = 0;          // Next was pressed once

  // Next, after the values were read: refuses a text whose comment line the
  // script could not hold (the message names the field, which `refused`
  // returns); warns with 27431 when the source changed after an earlier
  // Next; then takes the source for the later pages. True: go on.
  bool Next(HeaderField* refused = nullptr);
};

}  // namespace kestrova

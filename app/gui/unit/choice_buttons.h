// The data-logging prompts' layout: one button per answer, its explanation
// beside it.
#pragma once

#include <QGridLayout>

#include <span>

#include "kui/dialog.h"

namespace kestrova {

struct ChoiceButton {
  int id;
  const char* label;
  const char* text;
  int choice;
};

// The buttons of `choices` on `dialog`, in a grid; a click stores its answer
// in `*chosen` and ends the dialog with it.
QGridLayout* MakeChoiceGrid(kui::Dialog* dialog, std::span<const ChoiceButton> choices,
                            int* chosen);

}  // namespace kestrova

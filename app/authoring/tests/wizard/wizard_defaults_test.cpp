// The wizard's defaults come back to those of a fresh program on Reset: the
// pages then start from "Default settings" and the first system type.
#include <gtest/gtest.h>

#include "authoring/wizard/wizard_shared.h"

namespace kestrova {
namespace {

TEST(WizardDefaults, ResetGivesTheStartingChoices) {
  TheWizardDefaults().source = kWizardSourceCurrent;
  TheWizardDefaults().system_type = 3;
  TheWizardDefaults().Reset();
  EXPECT_EQ(TheWizardDefaults().source, kWizardSourceDefault);
  EXPECT_EQ(TheWizardDefaults().system_type, 0);
}

}  // namespace
}  // namespace kestrova

// The completion's claim-form services, served by the claim-form engine
// (repair/claim_form.h): a listed form is checked against the unit with its
// errors shown, printed through the engine's targets, and asked for its
// test-run association. Printer targets need the printer hook; without one
// only the text-file targets print.
#pragma once

#include "repair/unit_completion.h"

namespace kestrova {

// Sets the three claim-form services; the others are left as they are.
void UseClaimFormEngine(CompletionServices* services);

}  // namespace kestrova

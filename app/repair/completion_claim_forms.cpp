/*
 * Routes the completion's three claim-form services to the claim-form engine; each lambda passes
 * its form, and the unit where there is one, straight through, and reports success only when the
 * engine answers 1.
 */
#include "repair/completion_claim_forms.h"

#include "repair/claim/claim_form.h"

namespace kestrova {

void UseClaimFormEngine(CompletionServices* services) {
  services->validate_claim_form = [](const std::string& form, const DatalogRecord& unit) {
    return ValidateClaimForm(form, unit, true) == 1;
  };
  services->print_claim_form = [](const std::string& form, const DatalogRecord& unit) {
    return PrintClaimForm(form, unit) == 1;
  };
  services->claim_form_association = [](const std::string& form) {
    return GetClaimFormAssociation(form);
  };
}

}  // namespace kestrova

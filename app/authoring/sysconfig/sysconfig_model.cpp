/*
 * Looks up each of the nine page models by its enum value and runs the OK sequence over them.
 * Every page is validated in kOkOrder before any page stores, so a refusal leaves the settings as
 * they were. Then all pages apply in that same order, and the configuration is written once.
 */
#include "authoring/sysconfig/sysconfig_model.h"

#include "core/config/config.h"

namespace kestrova {

namespace {

// The order operators have always met the refusals in: the Database page
// first, then the tabs from the left.
constexpr ConfigPage kOkOrder[] = {
    ConfigPage::kDatabase,       ConfigPage::kTestset, ConfigPage::kAutotest,
    ConfigPage::kControlScripts, ConfigPage::kLookup,  ConfigPage::kManualTest,
    ConfigPage::kRepair,         ConfigPage::kGeneral, ConfigPage::kDetails,
};

}  // namespace

ConfigPageModel& SystemConfigModel::Page(ConfigPage page) {
  switch (page) {
    case ConfigPage::kTestset: return testset;
    case ConfigPage::kAutotest: return autotest;
    case ConfigPage::kControlScripts: return control_scripts;
    case ConfigPage::kLookup: return lookup;
    case ConfigPage::kManualTest: return manual_test;
    case ConfigPage::kRepair: return repair;
    case ConfigPage::kGeneral: return general;
    case ConfigPage::kDatabase: return database;
    case ConfigPage::kDetails: return details;
  }
  // Reached only for a value outside the enumerators; the Test set page is returned then.
  return testset;
}

bool SystemConfigModel::Accept(const std::function<ConfigPageHost&(ConfigPage)>& host_of,
                               ConfigPage* refused) {
  for (ConfigPage page : kOkOrder) {
    if (!Page(page).Validate(host_of(page))) {
      if (refused != nullptr) *refused = page;
      return false;
    }
  }
  // host_of is called again for each page here, after once per page in the validating loop.
  for (ConfigPage page : kOkOrder) Page(page).Apply(host_of(page));
  // A set save hook takes the place of SaveConfiguration, so the sequence can run without calling
  // it.
  if (save) {
    save();
  } else {
    SaveConfiguration();
  }
  return true;
}

}  // namespace kestrova

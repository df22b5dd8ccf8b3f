// The System Configuration sheet without its window: its nine page models
// and the OK sequence. Nothing is stored until every page passed its
// checks; then every page stores its values and the whole configuration
// is written to the registry.
//
//   OK: Validate Database, Test set, Autotest, Control scripts, Lookup,
//       Manual test, Repair, General, Job details; the first refusal ends
//       OK with nothing stored (the sheet stays open)
//    -> Apply in the same order (the Test set page acts on the link)
//    -> SaveConfiguration
#pragma once

#include <array>
#include <functional>

#include "authoring/sysconfig/sysconfig_page.h"
#include "authoring/sysconfig/sysconfig_repair_model.h"
#include "authoring/sysconfig/sysconfig_scripts_model.h"
#include "authoring/sysconfig/sysconfig_testset_model.h"

namespace kestrova {

// Tab order of the pages.
enum class ConfigPage : int {
  kTestset = 0,
  kAutotest,
  kControlScripts,
  kLookup,
  kManualTest,
  kRepair,
  kGeneral,
  kDatabase,
  kDetails,
};
inline constexpr int kConfigPageCount = 9;

struct SystemConfigModel {
  explicit SystemConfigModel(TestSetApplyHooks hooks = {}) : testset(std::move(hooks)) {}

  TestsetPageModel testset;
  AutotestPageModel autotest;
  ControlScriptPageModel control_scripts;
  LookupPageModel lookup;
  ManualTestPageModel manual_test;
  RepairConfigPageModel repair;
  InfoPageModel general;
  DatabasePageModel database;
  DetailsPageModel details;

  ConfigPageModel& Page(ConfigPage page);

  // The OK sequence; `host_of` gives each page's window. True: stored and
  // saved. False: `refused` (optional) names the page that failed.
  bool Accept(const std::function<ConfigPageHost&(ConfigPage)>& host_of,
              ConfigPage* refused = nullptr);
  // Writes the configuration; the program's is SaveConfiguration.
  std::function<void()> save;
};

}  // namespace kestrova

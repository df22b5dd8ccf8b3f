#include "test_registry.h"

#include "core/config/config.h"
#include "core/config/language.h"
#include "core/config/settings.h"
#include "core/config/station.h"
#include "core/run/script_engine.h"
#include "core/bridge/string_table.h"
#include "core/bridge/test_seams.h"

namespace kestrova::testing {

CoreTest::CoreTest() : registry_env_("KESTROVA_REGISTRY", registry_dir_.path().c_str()) {
  TheStation().Reset();
  TestSeams().Reset();
  TheStepStandIns().Reset();
  SetInstallDirectory(install_dir_.path());
  TheLanguage().Reset();
  TheLanguage().sub = 2;
  SetInterfaceLanguage(TextLanguage::kEnglish);
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
}

CoreTest::~CoreTest() {
  TheStation().Reset();
  TestSeams().Reset();
  TheStepStandIns().Reset();
}

}  // namespace kestrova::testing

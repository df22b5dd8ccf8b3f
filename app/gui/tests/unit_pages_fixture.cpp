/*
 * Gives each unit page test reset language state, English texts, default settings and LoadStr as
 * the string lookup.
 */
#include "unit_pages_fixture.h"

#include "core/bridge/core_strings.h"
#include "core/config/language.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kui/strings.h"
#include "kui/testkit/app_environment.h"

namespace {

// Added during static initialisation, so gtest sets the environment up before the first test in
// this binary runs.
[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new kui::testing::AppEnvironment("gui_unit_pages_test"));

}  // namespace

namespace kestrova::testing {

UnitPagesTest::UnitPagesTest() {
  TheLanguage().Reset();
  TheLanguage().sub = 2;
  SetInterfaceLanguage(TextLanguage::kEnglish);
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
  kui::SetStringLookup(&LoadStr);
}

}  // namespace kestrova::testing

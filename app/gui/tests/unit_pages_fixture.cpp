#include "unit_pages_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "core/core_strings.h"
#include "core/language.h"
#include "core/settings.h"
#include "core/string_table.h"
#include "kui/strings.h"

namespace {

class PagesEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "gui_unit_pages_test";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
  }
  void TearDown() override { delete app_; }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new PagesEnvironment);

}  // namespace

namespace kestrova::testing {

UnitPagesTest::UnitPagesTest() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kpages-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  registry_dir_ = pattern;
  setenv("KESTROVA_REGISTRY", registry_dir_.c_str(), 1);
  g_uiLanguage = kLangEnglish;
  g_uiSubLanguage = 2;
  SetInterfaceLanguage(TextLanguage::kEnglish);
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
  kui::SetStringLookup(&LoadStr);
}

UnitPagesTest::~UnitPagesTest() {
  unsetenv("KESTROVA_REGISTRY");
  std::error_code ec;
  std::filesystem::remove_all(registry_dir_, ec);
}

}  // namespace kestrova::testing

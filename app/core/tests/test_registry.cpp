#include "test_registry.h"

#include <cstdlib>
#include <filesystem>

#include "core/config.h"
#include "core/language.h"
#include "core/settings.h"
#include "core/string_table.h"

namespace kestrova::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kcore-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  const char* old = std::getenv(name);
  had_old_ = old != nullptr;
  if (had_old_) old_ = old;
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_old_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

CoreTest::CoreTest() : registry_env_("KESTROVA_REGISTRY", registry_dir_.path().c_str()) {
  SetProfileName("");
  SetInstallDirectory(install_dir_.path());
  g_uiLanguage = kLangEnglish;
  g_uiSubLanguage = 2;
  SetInterfaceLanguage(TextLanguage::kEnglish);
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
}

CoreTest::~CoreTest() {
  SetInstallDirectory("");
  SetProfileName("");
}

}  // namespace kestrova::testing

// kestrova-dist-setup <tree>: prepares the registry so that kestrova runs
// on the bundled installation tree with the simulated test set (run.sh).
// The machine's InstallDir and the user's Configdir and ControlScripts (the
// bundled quick test, so that Go/NoGo mode has a script to start) are
// written only when they are absent, so a configuration the user changed is
// kept; SoftMode is switched on every time.
#include <cstdio>
#include <filesystem>
#include <string>

#include "core/config.h"
#include "kplatform/paths.h"
#include "kplatform/registry.h"

namespace {

using kplatform::Hive;
using kplatform::RegKey;

bool HasValue(const RegKey& key, const char* name) {
  std::string text;
  return key.QueryString(name, &text) == kplatform::kErrorSuccess;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "kestrova-dist-setup: cannot write %s to the registry\n", what);
  return false;
}

bool Setup(const std::string& tree) {
  RegKey install;
  if (RegKey::Create(Hive::kLocalMachine, kestrova::kInstallKeyPath, &install) != 0) {
    return Fail("the install key");
  }
  if (!HasValue(install, "InstallDir") && install.SetString("InstallDir", tree) != 0) {
    return Fail("InstallDir");
  }
  RegKey app;
  if (RegKey::Create(Hive::kCurrentUser, kestrova::kAppKeyPath, &app) != 0) {
    return Fail("the application key");
  }
  if (!HasValue(app, "Configdir") &&
      app.SetString("Configdir", kplatform::JoinPath(tree, "Config")) != 0) {
    return Fail("Configdir");
  }
  const std::string quick_test = kplatform::JoinPath(tree, "Scripts/GSM 900 Quick Test.seq");
  if (!HasValue(app, "ControlScripts") && app.SetString("ControlScripts", quick_test) != 0) {
    return Fail("ControlScripts");
  }
  if (app.SetDword("SoftMode", 1) != 0) return Fail("SoftMode");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kestrova-dist-setup <installation tree>\n");
    return 2;
  }
  std::error_code ec;
  const std::filesystem::path tree = std::filesystem::canonical(argv[1], ec);
  if (ec || !std::filesystem::is_directory(tree)) {
    std::fprintf(stderr, "kestrova-dist-setup: %s is no directory\n", argv[1]);
    return 2;
  }
  return Setup(tree.string()) ? 0 : 1;
}

// The 3D controls with a "CTL3D32.Dll" beside the program: this test program
// is built into a directory of its own together with the fixture module
// (ctl3d_fixture.c), so the module rule finds it there.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "tolvex32.h"

namespace {

bool FixtureLoaded() {
  void* handle = dlopen(TOLVEX_CTL3D_FIXTURE, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(TolvexControls3d, RegistersWithTheModuleAndUnloadsIt) {
  ktest::TempDir dir;
  const std::string log = dir.Join("calls");
  ktest::ScopedEnv env("KP_CTL3D_LOG", log.c_str());
  int instance = 0;
  char expected_instance[32];
  std::snprintf(expected_instance, sizeof expected_instance, "%p", static_cast<void*>(&instance));
  const std::string at = expected_instance;

  ASSERT_EQ(Enable3D(&instance), 1);
  EXPECT_TRUE(FixtureLoaded());
  EXPECT_EQ(ktest::ReadFile(log), "Ctl3dRegister " + at + "\nCtl3dAutoSubclass " + at + "\n");

  EXPECT_EQ(Disable3D(&instance), 1);
  EXPECT_FALSE(FixtureLoaded());
  EXPECT_EQ(ktest::ReadFile(log),
            "Ctl3dRegister " + at + "\nCtl3dAutoSubclass " + at + "\nCtl3dUnregister " + at + "\n");
  // Unloaded: a second Disable3D has nothing to unregister.
  EXPECT_EQ(Disable3D(&instance), 0);
}

}  // namespace

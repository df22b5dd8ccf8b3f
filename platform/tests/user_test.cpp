/*
 * Checks that UserName prefers the password-database entry for the effective user over $USER, and
 * that RuntimeDirectory yields the temp directory when XDG_RUNTIME_DIR names a missing directory
 * or is unset.
 */
#include "kplatform/user.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include "kplatform/paths.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using ktest::ScopedEnv;
using ktest::TempDir;

TEST(User, NameComesFromThePasswordDatabaseFirst) {
  ScopedEnv user("USER", "someone-else");
  const passwd* pw = ::getpwuid(::geteuid());
  // With no entry for the effective uid, the USER value set above becomes the expected name.
  if (pw != nullptr) {
    EXPECT_EQ(UserName(), pw->pw_name);
  } else {
    EXPECT_EQ(UserName(), "someone-else");
  }
}

TEST(User, RuntimeDirectoryFallsBackToTheTempDirectory) {
  TempDir dir;
  ScopedEnv tmp("TMPDIR", dir.path());
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.path() + "/");
    EXPECT_EQ(RuntimeDirectory(), dir.path());
  }
  {
    ScopedEnv runtime("XDG_RUNTIME_DIR", dir.Join("missing"));
    EXPECT_EQ(RuntimeDirectory(), dir.path());
  }
  ScopedEnv runtime("XDG_RUNTIME_DIR", std::nullopt);
  EXPECT_EQ(RuntimeDirectory(), TempDirectory());
}

}  // namespace
}  // namespace kplatform

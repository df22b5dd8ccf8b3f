// Module loading by the suite's names, against two small modules built beside
// this test: libkptestmod.so (answers 41) and kpplainmod.so (answers 42).
#include "kplatform/module.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include "ktest/temp_dir.h"

namespace kplatform {
namespace {

using AnswerFn = int (*)();

// Its address lies in the test program itself, so ModulePathOf must map it to the executable.
int LocalFunction() { return 7; }

TEST(ModuleCandidates, FollowTheNamingRule) {
  const std::string dir = ProgramDirectory();
  struct Case {
    const char* name;
    std::vector<std::string> want;
  };
  // A trailing .dll in any case is dropped. A bare name yields lib<name>.so and then <name>.so,
  // each first in the program directory and then unqualified for the loader's search. A name
  // already of the form lib*.so or lib*.so.N is used as given. A name with a directory part gets
  // only the two forms in that directory. Empty names, a bare ".dll" and a trailing slash give no
  // candidates.
  const Case kCases[] = {
      {"visa32.dll", {dir + "/libvisa32.so", dir + "/visa32.so", "libvisa32.so", "visa32.so"}},
      {"KestrovaCust.Dll",
       {dir + "/libKestrovaCust.so", dir + "/KestrovaCust.so", "libKestrovaCust.so",
        "KestrovaCust.so"}},
      {"KESTROVA_FR", {dir + "/libKESTROVA_FR.so", dir + "/KESTROVA_FR.so", "libKESTROVA_FR.so",
                       "KESTROVA_FR.so"}},
      {"libvisa.so", {dir + "/libvisa.so", "libvisa.so"}},
      {"libfoo.so.1", {dir + "/libfoo.so.1", "libfoo.so.1"}},
      {"/opt/x/Cust.DLL", {"/opt/x/libCust.so", "/opt/x/Cust.so"}},
      {"sub/y", {"sub/liby.so", "sub/y.so"}},
      {"", {}},
      {".dll", {}},
      {"/opt/x/", {}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ModuleCandidates(c.name), c.want);
  }
}

TEST(LoadModule, FindsATestModuleByEveryNameForm) {
  const std::string dir = ProgramDirectory();
  struct Case {
    std::string name;
    int answer;
    std::string file;
  };
  // kpplainmod has no lib-prefixed file, so the first candidate misses and <name>.so is the one
  // found. Every case must load the copy in the program directory.
  const Case kCases[] = {
      {"kptestmod", 41, "libkptestmod.so"},
      {"kptestmod.dll", 41, "libkptestmod.so"},
      {"KPTESTMOD.DLL", 41, "libkptestmod.so"},
      {"KpTestMod.Dll", 41, "libkptestmod.so"},
      {"libkptestmod", 41, "libkptestmod.so"},
      {"libkptestmod.so", 41, "libkptestmod.so"},
      {dir + "/kptestmod.dll", 41, "libkptestmod.so"},
      {"kpplainmod.dll", 42, "kpplainmod.so"},  // found by the second form
      {"KPPLAINMOD", 42, "kpplainmod.so"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error = "untouched";
    auto module = LoadModule(c.name, &error);
    ASSERT_NE(module, nullptr) << error;
    EXPECT_EQ(module->path(), dir + "/" + c.file);
    auto answer = module->Function<AnswerFn>("KpTestModuleAnswer");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), c.answer);
    // Mapping the exported function's address back to a file must give the same path the module
    // reports.
    EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(answer)), dir + "/" + c.file);
  }
}

// Absent, empty and null names all yield nullptr rather than failing.
TEST(LoadModule, MissingSymbolIsNull) {
  auto module = LoadModule("kptestmod.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->Symbol("NoSuchExport"), nullptr);
  EXPECT_EQ(module->Symbol(""), nullptr);
  EXPECT_EQ(module->Symbol(nullptr), nullptr);
  // Decorated Windows names are no ELF symbols.
  EXPECT_EQ(module->Symbol("_KpTestModuleAnswer@0"), nullptr);
}

// The error text names the candidates tried; a name with a directory reports "<path>: not found".
// The second call shows that the error pointer may be left out.
TEST(LoadModule, MissingModuleSaysWhatWasTried) {
  struct Case {
    const char* name;
    const char* mentions;
  };
  const Case kCases[] = {
      {"KestrovaNoSuchModule.dll", "libKestrovaNoSuchModule.so"},
      {"/nonexistent-dir/x.dll", "/nonexistent-dir/libx.so: not found"},
      {"", "empty name"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_EQ(LoadModule(c.name, &error), nullptr);
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    EXPECT_EQ(LoadModule(c.name), nullptr);  // no error text wanted
  }
}

// A file with a matching candidate name that is not a loadable library must fail, and the error
// must name that file.
TEST(LoadModule, AFileThatIsNoLibraryFailsCleanly) {
  ktest::TempDir dir;
  const std::string path = dir.Write("libbroken.so", "not an ELF file");
  std::string error;
  EXPECT_EQ(LoadModule(dir.Join("broken.dll"), &error), nullptr);
  EXPECT_NE(error.find(path), std::string::npos) << error;
}

TEST(ModulePathOf, NamesTheProgramAndTheLibraries) {
  char exe[4096];
  // readlink does not add a terminating NUL, so the string is built from the returned length n.
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string program(exe, static_cast<size_t>(n));
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&LocalFunction)), program);
  EXPECT_EQ(ProgramDirectory(), program.substr(0, program.rfind('/')));
  // ProgramDirectory itself lives in libkplatform.so beside the program. Null and stack addresses
  // belong to no module and give "".
  EXPECT_EQ(ModulePathOf(reinterpret_cast<const void*>(&ProgramDirectory)),
            ProgramDirectory() + "/libkplatform.so");
  EXPECT_EQ(ModulePathOf(nullptr), "");
  int on_stack = 0;
  EXPECT_EQ(ModulePathOf(&on_stack), "");
}

}  // namespace
}  // namespace kplatform

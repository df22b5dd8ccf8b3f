// Finding the VISA library: the variable's file or nothing, then a vendor
// library, then ours beside the program; a missing library or operation is
// 31 with a trace line that names it.
#include "visa_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kplatform/module.h"
#include "ktest/scoped_env.h"
#include "trace.h"

namespace cdlib {
namespace {

// The trace lines written while it lives.
class TraceCapture {
 public:
  TraceCapture() : file_(std::tmpfile()) { SetTraceFile(file_); }
  ~TraceCapture() {
    SetTraceFile(nullptr);
    std::fclose(file_);
  }
  std::string Text() {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0) text.append(buffer, n);
    return text;
  }

 private:
  FILE* file_;
};

std::string OurLibrary() { return kplatform::ProgramDirectory() + "/libkvisa.so"; }

TEST(VisaLoader, UnloadableOrIncompleteLibraryIs31WithItsName) {
  struct LoaderCase {
    std::string library;
    std::string named;  // what the trace line must name
  };
  const LoaderCase cases[] = {
      // A set variable is the choice, even with our library beside the program.
      {"/nonexistent/libvendorvisa.so", "/nonexistent/libvendorvisa.so"},
      {kplatform::ProgramDirectory() + "/libkplatform.so", "has no viOpenDefaultRM"},
  };
  for (const LoaderCase& c : cases) {
    SCOPED_TRACE(c.library);
    ktest::ScopedEnv env("KESTROVA_VISA_LIBRARY", c.library.c_str());
    TraceCapture trace;
    VisaApi api;
    EXPECT_EQ(LoadVisaLibrary(&api), TS_ERR_VISA_SESSION);
    EXPECT_EQ(api.module, nullptr);
    EXPECT_EQ(api.viOpen, nullptr);
    const std::string text = trace.Text();
    EXPECT_NE(text.find("!!! VISA library"), std::string::npos) << text;
    EXPECT_NE(text.find(c.named), std::string::npos) << text;
  }
}

TEST(VisaLoader, NamedLibraryGivesEveryOperation) {
  ktest::ScopedEnv env("KESTROVA_VISA_LIBRARY", OurLibrary().c_str());
  VisaApi api;
  ASSERT_EQ(LoadVisaLibrary(&api), TS_OK);
  ASSERT_NE(api.module, nullptr);
  EXPECT_EQ(api.module->path(), OurLibrary());
  ViSession rm = VI_NULL;
  ASSERT_EQ(api.viOpenDefaultRM(&rm), VI_SUCCESS);
  ViSession vi = VI_NULL;
  EXPECT_EQ(api.viOpen(rm, "ASRL7:INSTR", VI_NO_LOCK, 0, &vi), VI_ERROR_INV_RSRC_NAME);
  EXPECT_EQ(api.viClose(rm), VI_SUCCESS);
}

TEST(VisaLoader, WithoutTheVariableOursBesideTheProgramAnswers) {
  if (kplatform::LoadModule("libvisa.so")) GTEST_SKIP() << "a vendor VISA is installed";
  ktest::ScopedEnv env("KESTROVA_VISA_LIBRARY", nullptr);
  VisaApi api;
  ASSERT_EQ(LoadVisaLibrary(&api), TS_OK);
  EXPECT_EQ(api.module->path(), OurLibrary());
}

}  // namespace
}  // namespace cdlib

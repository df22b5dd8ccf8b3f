// Loading and unloading the shipped library.
#include <string>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "module_fixture.h"

namespace cdlib {
namespace {

using testing_support::CdlibFile;
using testing_support::Library;

TEST(Load, SecondLoadSharesTheFirst) {
  std::string error;
  auto first = Library::Open(CdlibFile(), &error);
  ASSERT_NE(first, nullptr) << error;
  first->Function<void* (*)(int)>("SetLanguage")(3);
  auto second = Library::Open(CdlibFile(), &error);
  ASSERT_NE(second, nullptr) << error;
  EXPECT_EQ(first->handle(), second->handle());
  int language = -1;
  second->Function<void (*)(int*)>("GetLanguage")(&language);
  EXPECT_EQ(language, 3);
}

// Unloading ends the library's own threads first (here the level-settling
// thread of a link the caller left open), so the code they run is never
// unmapped under them; a fresh load starts from the load values.
TEST(Load, UnloadWithALinkLeftOpen) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    std::string error;
    auto library = Library::Open(CdlibFile(), &error);
    ASSERT_NE(library, nullptr) << error;
    int language = -1;
    library->Function<void (*)(int*)>("GetLanguage")(&language);
    EXPECT_EQ(language, 0);
    library->Function<void (*)(int)>("SetSimulationMode")(1);
    EXPECT_EQ(library->Function<int (*)(const char*, int)>("OpenComms")("COM1", 0), TS_OK);
    library->Function<void* (*)(int)>("SetLanguage")(2);
  }
}

}  // namespace
}  // namespace cdlib

// The shipped library as a program sees it: an abort event made by the
// platform library is the same object inside libcdlib.so, and the judging
// works through the exported names.
#include <string>

#include "cdlib.h"
#include "gtest/gtest.h"
#include "kplatform/kplatform.h"
#include "module_fixture.h"

namespace cdlib {
namespace {

using testing_support::CdlibFile;
using testing_support::Library;

TEST(ModuleCalls, AbortEventCrossesIntoTheLibrary) {
  std::string error;
  auto library = Library::Open(CdlibFile(), &error);
  ASSERT_NE(library, nullptr) << error;
  using Procedure = int (*)(KpHandle, int, int);
  auto registration = library->Function<Procedure>("Register");
  ASSERT_NE(registration, nullptr);
  library->Function<void (*)(int)>("SetSimulationMode")(0);
  // No event and no limit: refused.
  EXPECT_EQ(registration(nullptr, -1, 1), TS_ERR_INVALID_REQUEST);
  // A pointer that is no event of the platform library: refused.
  int not_an_event = 0;
  EXPECT_EQ(registration(&not_an_event, 5, 1), TS_ERR_INVALID_REQUEST);
  // A real event passes the checks and reaches the test head, which has no
  // link: 14.
  KpHandle abort = KpCreateEvent(1, 0);
  ASSERT_NE(abort, nullptr);
  EXPECT_EQ(registration(abort, 5, 1), TS_ERR_PORT_NOT_SET_UP);
  KpCloseHandle(abort);
}

TEST(ModuleCalls, EvaluateThroughTheExportedNames) {
  std::string error;
  auto library = Library::Open(CdlibFile(), &error);
  ASSERT_NE(library, nullptr) << error;
  auto evaluate = library->Function<int (*)(int, int*, int*, int*)>("EvaluateRxLev");
  ASSERT_NE(evaluate, nullptr);
  int pass = -1, low = -1, high = -1;
  ASSERT_EQ(evaluate(35, &pass, &low, &high), TS_OK);  // generator at its load value -80.0 dBm
  EXPECT_EQ(pass, 1);
  EXPECT_EQ(low, 27);
  EXPECT_EQ(high, 35);
  EXPECT_NE(library->Symbol("GPRS_MeasureRxLev"), nullptr);
  EXPECT_NE(library->Symbol("GPRS_MeasureRxQual"), nullptr);
}

}  // namespace
}  // namespace cdlib

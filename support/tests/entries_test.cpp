// The fixed answers of the support library: system type and version, the
// graph and serial entries with no thunk behind them, and the 3D controls
// where no "CTL3D32.Dll" exists (this test program's directory holds none).
#include <gtest/gtest.h>

#include "tolvex32.h"

namespace {

TEST(TolvexSystem, ReportsWindowsNt40) {
  EXPECT_EQ(SysType(), 2);
  EXPECT_EQ(MajorVersion(), 4);
  EXPECT_EQ(MinorVersion(), 0);
}

TEST(TolvexCompatEntries, FailAtOnceWithTheirTypesFailureValue) {
  char text[] = "title";
  int32_t words[2] = {1, 2};
  char buffer[8] = {};
  EXPECT_EQ(TolvexAGOpen(), -1);
  EXPECT_EQ(TolvexAGTitleG(text), -1);
  EXPECT_EQ(TolvexAGLabels(2, words), -1);
  EXPECT_EQ(TolvexGSOpenChildWin(1, 0.0, 0.1, 0.2, 0.3, 0.4, 2, 3, text), -1);
  EXPECT_EQ(TolvexGSGetAXExt(1), -1.0);
  EXPECT_EQ(TolvexAGInfo(3), -1.0);
  EXPECT_EQ(rs232_read(1, buffer, sizeof buffer), -1);
  EXPECT_EQ(rs232_init(1, 2, 3, 4), -1);
}

TEST(TolvexControls3d, WithoutTheModuleBothCallsGiveZero) {
  int instance = 0;
  EXPECT_EQ(Enable3D(&instance), 0);
  EXPECT_EQ(Disable3D(&instance), 0);
}

}  // namespace

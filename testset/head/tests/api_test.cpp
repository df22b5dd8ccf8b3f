// The head back end as the library's frame sees it: open, identity, trace and
// close against the emulated head.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "backend.h"
#include "cdlib.h"
#include "head.h"
#include "kplatform/clock.h"
#include "kplatform/serial.h"
#include "ktest/scoped_env.h"
#include "scenario.h"

namespace cdlib {
namespace {

class HeadBackendTest : public ::testing::Test {
 protected:
  // Each test gets a fresh emulated head on a pty, scripted with firmware 2.5, a serial number and
  // one startup-log line; a failed start ends the test and shows the emulator's error.
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(r740::StartOnPty("firmware 2 5\nserial 00012345/0678\n"
                                 "startup-log 3 Synth unlocked\n",
                                 &pty_, &emulator_, &error))
        << error;
  }
  void TearDown() override {
    // HeadBackend() gives every test the same back end, so a link a test left open is closed here;
    // otherwise the next test's OpenComms would get TS_ERR_PORT_ALREADY_OPEN.
    if (HeadBackend().IsLinkOpen()) (void)HeadBackend().CloseComms(false);
  }

  kplatform::FakeClock clock_;
  kplatform::ScopedClock use_clock_{&clock_};
  kplatform::PtyPair pty_;
  std::unique_ptr<r740::R740Head> emulator_;
};

TEST_F(HeadBackendTest, OpenIdentityAndClose) {
  Backend& head = HeadBackend();
  EXPECT_EQ(head.kind(), BackendKind::kHead);
  EXPECT_FALSE(head.IsLinkOpen());
  std::string text;
  // Before any OpenComms, the identity queries fail with TS_ERR_PORT_NOT_SET_UP instead of
  // reaching a port.
  EXPECT_EQ(head.GetSerialNumber(&text), TS_ERR_PORT_NOT_SET_UP) << "no link";

  OpenRequest request;
  request.port = pty_.device;
  ASSERT_EQ(head.OpenComms(request), TS_OK);
  EXPECT_TRUE(head.IsLinkOpen());
  EXPECT_EQ(head.OpenedFirmwareVersion().major, 2);
  EXPECT_EQ(head.OpenedFirmwareVersion().minor, 5);
  EXPECT_EQ(head.MinimumFirmwareVersion().major, 2);
  EXPECT_EQ(head.MinimumFirmwareVersion().minor, 0);

  ASSERT_EQ(head.GetSerialNumber(&text), TS_OK);
  // The scripted 00012345/0678 comes back with leading zeros cut, to six characters before the
  // slash and three after.
  EXPECT_EQ(text, "012345/678");
  ASSERT_EQ(head.GetSoftwareVersion(&text), TS_OK);
  // Firmware 2 5 is shown with a two-digit minor.
  EXPECT_EQ(text, "2.05");
  ASSERT_EQ(head.GetStartupLog(&text), TS_OK);
  // The one scripted startup-log line is returned with CR LF after it.
  EXPECT_EQ(text, "Synth unlocked\r\n");
  EnabledOptions options;
  ASSERT_EQ(head.GetEnabledOptions(&options), TS_OK);
  EXPECT_EQ(options.gsm900 + options.dcs1800 + options.pcs1900, 3);
  int gsm850 = 0;
  ASSERT_EQ(head.GetEnabledOptionsExt(&gsm850), TS_OK);
  EXPECT_EQ(gsm850, 1);

  // A second open is refused while the link is open, even when it asks for VISA, so the
  // already-open check comes before the VISA path.
  EXPECT_EQ(head.OpenComms(request), TS_ERR_PORT_ALREADY_OPEN);
  request.use_visa = true;
  EXPECT_EQ(head.OpenComms(request), TS_ERR_PORT_ALREADY_OPEN);
  EXPECT_EQ(head.CloseComms(/*quit_level_thread=*/true), TS_OK);
  EXPECT_FALSE(head.IsLinkOpen());
  // The second close finds no link to close.
  EXPECT_EQ(head.CloseComms(true), TS_ERR_PORT_NOT_SET_UP);
  {
    // A VISA open goes to the VISA library; with none to load it is 31.
    ktest::ScopedEnv no_library("KESTROVA_VISA_LIBRARY", "/nonexistent/libvisa.so");
    // The failed VISA open leaves no link behind.
    EXPECT_EQ(head.OpenComms(request), TS_ERR_VISA_SESSION);
    EXPECT_FALSE(head.IsLinkOpen());
  }
}

TEST_F(HeadBackendTest, FirmwareTooOldThenSkippedCheck) {
  r740::Scenario old;
  old.firmware_major = 1;
  old.firmware_minor = 5;
  // The emulator on the pty is replaced by one that reports firmware 1.5, below the 2.0 minimum
  // shown in the first test.
  emulator_->Stop();
  emulator_ = std::make_unique<r740::R740Head>(old);
  ASSERT_TRUE(emulator_->Start(pty_.master_fd));

  OpenRequest request;
  request.port = pty_.device;
  EXPECT_EQ(HeadBackend().OpenComms(request), TS_ERR_INCOMPATIBLE_VERSION);
  EXPECT_FALSE(HeadBackend().IsLinkOpen());
  // The refused open still records the version it read, so a caller can see why the open failed.
  EXPECT_EQ(HeadBackend().OpenedFirmwareVersion().major, 1);
  EXPECT_EQ(HeadBackend().OpenedFirmwareVersion().minor, 5);
  request.check_version = false;
  // With check_version false, the same old head opens.
  EXPECT_EQ(HeadBackend().OpenComms(request), TS_OK);
}

TEST_F(HeadBackendTest, LinkTrafficGoesToTheCommsTrace) {
  char* text = nullptr;
  size_t size = 0;
  std::FILE* trace = open_memstream(&text, &size);
  // open_memstream collects the trace in memory; debug output is switched off before the stream is
  // closed, so nothing writes to a closed FILE.
  SetDebugFile(trace);
  OpenRequest request;
  request.port = pty_.device;
  ASSERT_EQ(HeadBackend().OpenComms(request), TS_OK);
  SetDebugFile(nullptr);
  std::fclose(trace);
  const std::string log(text, size);
  std::free(text);
  // The hunt's "ZI" as frame 1..31 and its reply.
  EXPECT_NE(log.find("===>"), std::string::npos);
  // Each of the four markers only has to appear somewhere in the captured text; their order is not
  // checked.
  EXPECT_NE(log.find(" 05 "), std::string::npos);
  EXPECT_NE(log.find("<***"), std::string::npos);
  EXPECT_NE(log.find("<==="), std::string::npos);
}

}  // namespace
}  // namespace cdlib

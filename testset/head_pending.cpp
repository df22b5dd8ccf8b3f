// Stands in for the test-head back end while head/ is not part of the build
// (no head/CMakeLists.txt yet): a head with no link open.
#include "backend.h"

namespace cdlib {
namespace {

class PendingHeadBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::kHead; }
  TestSetError SetUpComms(const LineSettings&) override { return TS_OK; }
  TestSetError OpenComms(const OpenRequest&) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError CloseComms(bool) override { return TS_ERR_PORT_NOT_SET_UP; }
  bool IsLinkOpen() const override { return false; }
  TestSetError GetSerialNumber(std::string*) override { return TS_ERR_PORT_NOT_SET_UP; }
  TestSetError GetSoftwareVersion(std::string*) override { return TS_ERR_PORT_NOT_SET_UP; }
  FirmwareVersion OpenedFirmwareVersion() const override { return {}; }
  FirmwareVersion MinimumFirmwareVersion() const override { return {2, 0}; }
  TestSetError GetEnabledOptions(EnabledOptions* options) override {
    *options = {1, 1, 1};
    return TS_OK;
  }
  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = 1;
    return TS_OK;
  }
  TestSetError GetStartupLog(std::string*) override { return TS_ERR_PORT_NOT_SET_UP; }
};

}  // namespace

Backend& HeadBackend() {
  static Backend* const backend = new PendingHeadBackend;
  return *backend;
}

}  // namespace cdlib

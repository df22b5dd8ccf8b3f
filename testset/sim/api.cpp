// The simulation back end: answers every operation without a test set, so
// scripts and views can run without hardware.
//
// So far it carries the connection and identity operations. Not yet here:
// SimulationThread with its pending-change slots, the simulated protocol
// state and procedures, canned registration and attach data, random
// readings, the all-Tx latch and the synthesised traces.
#include "backend.h"
#include "frame.h"
#include "level_settle.h"
#include "version.h"

#include <atomic>

namespace cdlib::sim {
namespace {

constexpr const char* kSerialNumber = "SimulatedR7XX";
constexpr const char* kSoftwareVersion = "1.0";
constexpr FirmwareVersion kMinimumFirmware{2, 0};

class SimBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::kSimulation; }

  TestSetError SetUpComms(const LineSettings&) override { return TS_OK; }

  // A second open of the simulated link succeeds too; the frame keeps the
  // one level-settling thread.
  TestSetError OpenComms(const OpenRequest&) override {
    open_.store(true);
    return TS_OK;
  }

  TestSetError CloseComms(bool quit_level_thread) override {
    if (!open_.load()) return TS_ERR_PORT_NOT_SET_UP;
    if (quit_level_thread) QuitLevelSettleThread();
    open_.store(false);
    return TS_OK;
  }

  bool IsLinkOpen() const override { return open_.load(); }

  TestSetError GetSerialNumber(std::string* serial) override {
    *serial = kSerialNumber;
    return TS_OK;
  }

  TestSetError GetSoftwareVersion(std::string* version) override {
    *version = kSoftwareVersion;
    return TS_OK;
  }

  // An engineering library accepts only engineering firmware, so the
  // simulated set claims 0.00 to it.
  FirmwareVersion OpenedFirmwareVersion() const override {
    return IsEngineeringVersion(LibraryVersionText()) ? FirmwareVersion{0, 0} : kMinimumFirmware;
  }

  FirmwareVersion MinimumFirmwareVersion() const override { return kMinimumFirmware; }

  TestSetError GetEnabledOptions(EnabledOptions* options) override {
    *options = {1, 1, 1};
    return TS_OK;
  }

  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = CurrentTestSetType() == kTestSetHead ? 1 : 0;
    return TS_OK;
  }

  TestSetError GetStartupLog(std::string* log) override {
    log->clear();
    return TS_OK;
  }

 private:
  std::atomic<bool> open_{false};
};

}  // namespace
}  // namespace cdlib::sim

namespace cdlib {

Backend& SimulationBackend() {
  static Backend* const backend = new sim::SimBackend;
  return *backend;
}

}  // namespace cdlib

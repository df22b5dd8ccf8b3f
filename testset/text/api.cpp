// The text-command back end for the R760A/R770 sets.
//
// So far it answers as a set with no link open: the link, the command set
// and the settings, calls and measurements are built next. Opening answers
// 24 ("Not Implemented yet.") until the link exists.
#include "backend.h"

namespace cdlib::text {
namespace {

constexpr FirmwareVersion kMinimumFirmware{8, 10};

class TextBackend final : public Backend {
 public:
  BackendKind kind() const override { return BackendKind::kText; }

  // Recorded for the next link; applied at once only to an open serial link.
  TestSetError SetUpComms(const LineSettings& line) override {
    line_ = line;
    return TS_OK;
  }

  TestSetError OpenComms(const OpenRequest&) override { return TS_ERR_NOT_IMPLEMENTED; }
  TestSetError CloseComms(bool) override { return TS_ERR_PORT_NOT_SET_UP; }
  bool IsLinkOpen() const override { return false; }

  TestSetError GetSerialNumber(std::string*) override { return TS_ERR_PORT_NOT_SET_UP; }
  TestSetError GetSoftwareVersion(std::string*) override { return TS_ERR_PORT_NOT_SET_UP; }
  FirmwareVersion OpenedFirmwareVersion() const override { return {}; }
  FirmwareVersion MinimumFirmwareVersion() const override { return kMinimumFirmware; }
  TestSetError GetEnabledOptions(EnabledOptions*) override { return TS_ERR_PORT_NOT_SET_UP; }

  // The text sets have no GSM 850 option.
  TestSetError GetEnabledOptionsExt(int* gsm850) override {
    *gsm850 = 0;
    return TS_OK;
  }

  // The text sets keep no power-up log.
  TestSetError GetStartupLog(std::string* log) override {
    log->clear();
    return TS_OK;
  }

 private:
  LineSettings line_;
};

}  // namespace
}  // namespace cdlib::text

namespace cdlib {

Backend& TextBackend() {
  static Backend* const backend = new text::TextBackend;
  return *backend;
}

}  // namespace cdlib

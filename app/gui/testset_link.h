// The main program's one link to the test set, as the main window sees it:
// open (forced or not, with or without error messages), closed, and whether
// it is open. The full connection with its retries, version rule and
// settings download is its own module; until it is installed, the main
// window uses DirectTestSetLink, which opens the library the least way.
#pragma once

#include <string>

namespace kestrova {

class TestSetLink {
 public:
  virtual ~TestSetLink() = default;
  // OpenTestSet(forced, report_errors): true when the test set is open.
  virtual bool Open(bool forced, bool report_errors) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

// The port name OpenComms is given: "COM" + the port number, "-+" in front
// when the firmware version check is off (NOVCHK).
std::string TestSetPortName(int com_port, bool no_version_check);

// SetSimulationMode(SoftMode), SetTestSetType(TesterType), SetUpComms(the
// line settings), OpenComms(port name, serial). No settings download, no
// warm-up retry, no version rule. A failure is shown only when asked for
// ("Unable to open test set" text of the library's error).
class DirectTestSetLink final : public TestSetLink {
 public:
  bool Open(bool forced, bool report_errors) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  // The library's result of the last OpenComms (0 when it opened).
  int last_error() const { return last_error_; }

 private:
  bool open_ = false;
  int opened_type_ = -1;
  int opened_soft_mode = -1;
  int last_error_ = 0;
};

}  // namespace kestrova

// The main program's one link to the test set, as the main window sees it:
// open (forced or not, with or without error messages), closed, whether it
// is open, and the port settings applied again after a configuration change.
// The window talks to this face only, so its tests can count what it asks;
// the program itself uses SessionTestSetLink, the core's connection with its
// prompts, version rule, warm-up wait and settings download.
#pragma once

namespace kestrova {

class TestSetLink {
 public:
  virtual ~TestSetLink() = default;
  // OpenTestSet(forced, report_errors): true when the test set is open.
  virtual bool Open(bool forced, bool report_errors) = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // After System Configuration: a new tester type or port closes the link,
  // then the stored line settings are applied. False when they failed.
  virtual bool Reconfigure() = 0;
};

// The core's session (testset_session.h).
class SessionTestSetLink final : public TestSetLink {
 public:
  bool Open(bool forced, bool report_errors) override;
  void Close() override;
  bool IsOpen() const override;
  bool Reconfigure() override;
};

}  // namespace kestrova

/*
 * Opens and closes the test set library's link directly. Open sets the simulation mode, tester
 * type and line settings, then opens the named port. It remembers the type and simulation mode it
 * opened with, so an unforced Open reuses the link until either setting changes. A failure is kept
 * in last_error_ and shown only when asked for.
 */
#include "testset_link.h"

#include "cdlib.h"
#include "command_line.h"
#include "core/core_strings.h"
#include "core/message_box.h"
#include "core/string_table.h"
#include "core/settings.h"

namespace kestrova {

namespace {

// "Error opening testset communications channel: %1%2" with the library's
// text of the error.
void ReportOpenError(int error) {
  char detail[CDLIB_ERROR_TEXT_BYTES] = {};
  GetErrorString(error, detail);
  std::string text = LoadStr(27850);
  if (size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, detail);
  // Only the first %1 takes the library's detail and the first %2 is removed, so "channel: %1%2"
  // with the detail "timeout" reads "channel: timeout".
  if (size_t at = text.find("%2"); at != std::string::npos) text.erase(at, 2);
  ShowMessageText(text.c_str(), kStrKestrova, kMbOk | kMbIconExclamation, 0);
}

}  // namespace

std::string TestSetPortName(int com_port, bool no_version_check) {
  std::string name = no_version_check ? "-+COM" : "COM";
  return name + std::to_string(com_port);
}

bool DirectTestSetLink::Open(bool forced, bool report_errors) {
  // A changed tester type or simulation setting needs a new link.
  const bool changed = opened_type_ != cfg::TesterType || opened_soft_mode != cfg::SoftMode;
  if (open_ && !forced && !changed) return true;
  // Close clears open_, so if the reopen below fails the link reads as closed instead of staying
  // open on the old settings.
  if (open_) Close();
  SetSimulationMode(cfg::SoftMode);
  int error = SetTestSetType(cfg::TesterType);
  if (error == 0) error = SetUpComms(cfg::BaudRate, cfg::Parity, cfg::EightBits, cfg::StopBits);
  if (error == 0) {
    error = OpenComms(TestSetPortName(cfg::ComPort, g_noVersionCheck != 0).c_str(), 0);
  }
  last_error_ = error;
  if (error != 0) {
    if (report_errors) ReportOpenError(error);
    return false;
  }
  open_ = true;
  opened_type_ = cfg::TesterType;
  opened_soft_mode = cfg::SoftMode;
  return true;
}

void DirectTestSetLink::Close() {
  if (!open_) return;
  (void)CloseComms();
  open_ = false;
}

}  // namespace kestrova

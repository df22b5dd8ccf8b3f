// Opening and closing the head for the test-set library; see head_comms.h.
#include "head_comms.h"

#include "head_codes.h"
#include "kplatform/clock.h"

namespace cdlib::head {

namespace {

HeadInitStep Step(HeadMessage m, uint32_t pause_ms = 0) { return {std::move(m), true, pause_ms}; }

}  // namespace

std::vector<HeadInitStep> HeadInitSequence(bool visa) {
  std::vector<HeadInitStep> steps = {
      Step(HeadMessage("DD"), 5000),      // initialise the signal processors
      Step(HeadMessage("DW").Byte(192)),  // AGC window limit
      Step(HeadMessage("GB").Byte(0)),    // RRC mode
      Step(HeadMessage("GE").Byte(0)),    // enquiry mode
      Step(HeadMessage("GS").Byte(0)),    // SIO
      Step(HeadMessage("GR").Byte(0)),    // reject-RACH mode
      Step(HeadMessage("GW").Byte(4)),    // reject-RACH wait
      Step(HeadMessage("GT").Byte(1)),    // MO call alert
      Step(HeadMessage("GX").Byte(0)),    // extensions
      Step(HeadMessage("AI").Byte(1)),    // IMSI attach
      Step(HeadMessage("II").Word(1)),    // cell identity
      Step(HeadMessage("MB").Byte(15)),   // radio link time-out
      Step(HeadMessage("MS").Byte(0).Byte(0).Byte(7)),
      Step(HeadMessage("IO").Byte(1)),  // page by IMSI
      Step(HeadMessage("IQ").Byte(0)),  // cipher key sequence
      Step(HeadMessage("IT").Long(1)),  // TMSI
      Step(HeadMessage("AC").Byte(0)),  // cell not barred
      Step(HeadMessage("AA").Word(0)),  // access classes
      Step(HeadMessage("BU")),
      Step(HeadMessage("BV")),
      Step(HeadMessage("DB").Byte(1)),  // unsolicited reports on
      Step(HeadMessage("DC").Byte(1)),  // measurement auto-trigger
      Step(HeadMessage("DI").Byte(0)),
      {HeadMessage("DM").Byte(1), false, 0},  // receiver closed; no reply awaited
      Step(HeadMessage("MY").Byte(6)),        // reselection hysteresis
      Step(HeadMessage("BW").Byte(1), 1000),
      Step(HeadMessage("BW").Byte(0), 1000),
  };
  if (visa) steps.insert(steps.begin() + 2, Step(HeadMessage("DA").Byte(0)));  // system type
  return steps;
}

HeadComms::HeadComms(HeadExchange& exchange, HeadLink& serial, HeadCommsOptions options,
                     HeadLink* visa)
    : exchange_(exchange),
      serial_(serial),
      visa_(visa),
      link_(&serial),
      commands_(exchange),
      options_(std::move(options)) {}

int HeadComms::SetBaudRate(int rate_index) {
  // The closed link only records it, for its next open.
  const int serial = serial_.ChangeHeadBaudRate(rate_index);
  const int visa = visa_ != nullptr ? visa_->ChangeHeadBaudRate(rate_index) : kOk;
  return visa_ != nullptr && visa_->IsOpen() ? visa : serial;
}

int HeadComms::Open(std::string_view port, bool check_version, bool use_visa) {
  if (IsOpen()) return kErrPortAlreadyOpen;
  firmware_ = {};
  if (use_visa && visa_ == nullptr) return kErrSetupComms;
  link_ = use_visa ? visa_ : &serial_;
  if (options_.cancel_deferred_action) options_.cancel_deferred_action();
  // OpenLink closes the link itself when a later step of its own fails.
  int result = link_->OpenLink(port);
  if (result != kOk) return result;
  result = OpenSteps(check_version);
  if (result != kOk) (void)Close();
  return result;
}

int HeadComms::OpenSteps(bool check_version) {
  int result = link_->HuntHeadBaudRate();
  if (result != kOk) return result;
  HeadMessage reply;
  result = commands_.ProcExecQ(&reply);
  if (result != kOk) return result;
  if (reply.ParamByte(0) == 0) {
    // The loader runs: start the application. Nothing answers while it
    // starts, so the serial link does not judge the send; a VISA write
    // that fails means the session is lost.
    result = commands_.JumpToAddress(kHeadLoaderStartAddress);
    if (link_ == visa_ && result != kOk) return result;
    kplatform::SleepMs(5000);
  }
  if (link_->ChangeHeadBaudRate(link_->configured_rate()) != kOk) return kErrCommsSetup;
  uint8_t major = 0;
  uint8_t minor = 0;
  const int read = ReadHeadVersion(exchange_, &major, &minor);
  if (read == kOk) firmware_ = {major, minor};
  if (check_version) {
    result = CheckFirmware(read);
    if (result != kOk) return result;
  }
  result = commands_.ProcExecQ(&reply);
  if (result != kOk) return result;
  if (reply.ParamByte(0) == 3) return kErrNotWarmedUp;  // awaiting PLL lock
  return SendInitSequence();
}

int HeadComms::CheckFirmware(int read_result) const {
  if (read_result != kOk) return read_result;
  if (options_.engineering_library) {
    return firmware_.major == 0 && firmware_.minor == 0 ? kOk : kErrIncompatibleVersion;
  }
  return firmware_.major >= kMinimumHeadMajor ? kOk : kErrIncompatibleVersion;
}

int HeadComms::SendInitSequence() {
  for (const HeadInitStep& step : HeadInitSequence(link_ == visa_)) {
    if (step.message.Is("DB")) autonomous_on_ = true;
    const int result =
        step.waits ? exchange_.HeadCommand(step.message) : exchange_.BuildHeadFrame(step.message);
    if (result != kOk) return result;
    if (step.pause_ms != 0) kplatform::SleepMs(step.pause_ms);
  }
  return kOk;
}

int HeadComms::Close(const std::function<void()>& quit_level_thread) {
  if (!link_->IsOpen()) return kErrPortNotSetUp;
  if (autonomous_on_) {
    (void)commands_.AutonomousMessage(0);  // reports off; the head's answer does not matter
    autonomous_on_ = false;
  }
  return link_->CloseHeadComms(quit_level_thread);
}

}  // namespace cdlib::head

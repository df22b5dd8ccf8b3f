/*
 * Moves the GPRS Tests page's values between the built-in defaults, the stored settings and the
 * test set. DefaultGprsPage and both constructors fill the same GprsPageValues, writing limits
 * with TwoDecimals and counts with std::to_string. Check and Store read them back with LeadingReal
 * and LeadingInt, so what counts is always the leading number of the text. The Current page keeps
 * what it read in read_, and its Store compares every field against that copy.
 */
#include "authoring/settings/gprs_page_model.h"

#include <charconv>

#include "authoring/settings/send_changed.h"
#include "authoring/steps/default_test_settings.h"
#include "authoring/steps/validators.h"
#include "cdlib.h"
#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {
namespace {

using testset_calls::Call;

// Past blanks and a '+', which from_chars does not take.
const char* NumberStart(const std::string& text) {
  // Skips the same characters that isspace accepts in the C locale, so a leading tab or newline is
  // passed over.
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
  // The '+' is dropped only when no '-' follows it; for "+-5" it stays, from_chars then fails on
  // it, and the caller returns 0.
  if (*p == '+' && p[1] != '-') ++p;
  return p;
}

}  // namespace

double LeadingReal(const std::string& text) {
  const char* p = NumberStart(text);
  const char* end = text.c_str() + text.size();
  double value = 0;
  // from_chars leaves value untouched when no number starts at p or the number is out of range, so
  // "abc" and "1e999" both give 0; it stops at the first character that cannot continue the
  // number, so "2.5 %" gives 2.5.
  std::from_chars(p, end, value, std::chars_format::general);
  return value;
}

int LeadingInt(const std::string& text) {
  const char* p = NumberStart(text);
  const char* end = text.c_str() + text.size();
  int value = 0;
  // Decimal digits only, with no fraction: "12.9" gives 12 and "0x10" gives 0.
  std::from_chars(p, end, value);
  return value;
}

std::string TwoDecimals(double value) {
  // Large enough for any finite double written in fixed notation with two decimals; 2.5 becomes
  // "2.50".
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

GprsPageValues DefaultGprsPage() {
  const DefaultTestSettingsValues& d = kDefaultTestSettings;
  GprsPageValues v;
  v.enable_network = 1;
  v.coding_scheme = d.gprs_coding_scheme;
  v.attach_timeout = d.gprs_attach_timeout;
  v.test_mode = d.gprs_test_mode;
  v.bler_limit = TwoDecimals(d.gprs_bler_limit);
  v.bler_samples = std::to_string(d.gprs_bler_samples);
  v.ber_limit = TwoDecimals(d.gprs_ber_limit);
  v.ber_samples = std::to_string(d.gprs_ber_samples);
  v.ra_code = d.gprs_ra_code_index;
  v.ra_colour = d.gprs_ra_colour;
  return v;
}

bool GprsPageModel::Check() {
  const GprsPageValues& v = values;
  // Text fields are checked as the same leading number that Store will use, so "5abc" is checked
  // as 5; the chain stops at the first validator that refuses.
  return ValidateGprsCodingScheme(v.coding_scheme, nullptr) &&
         ValidateGprsAttachTimeout(v.attach_timeout, nullptr) &&
         ValidateGprsTestMode(v.test_mode, nullptr) &&
         ValidateGprsBlerLimit(LeadingReal(v.bler_limit), nullptr) &&
         ValidateGprsBlerSamples(LeadingInt(v.bler_samples), nullptr) &&
         ValidateGprsBerLimit(LeadingReal(v.ber_limit), nullptr) &&
         ValidateGprsBerSamples(LeadingInt(v.ber_samples), nullptr) &&
         ValidateGprsRaCode(v.ra_code, nullptr) && ValidateGprsRaColour(v.ra_colour, nullptr);
}

InitialGprsPage::InitialGprsPage() {
  GprsPageValues& v = values;
  // The stored numbers get the same text form as the defaults, so a stored BLER limit of 1 shows
  // as "1.00".
  v.enable_network = cfg::GPRS_EnableNetwork;
  v.coding_scheme = cfg::GPRS_ChannelCodingScheme;
  v.attach_timeout = cfg::GPRS_AttachTimeout;
  v.test_mode = cfg::GPRS_TestMode;
  v.bler_limit = TwoDecimals(cfg::GPRS_BLER_Limit);
  v.bler_samples = std::to_string(cfg::GPRS_BLER_Samples);
  v.ber_limit = TwoDecimals(cfg::GPRS_BER_Limit);
  v.ber_samples = std::to_string(cfg::GPRS_BER_Samples);
  v.ra_code = cfg::GPRS_RoutingAreaCode;
  v.ra_colour = cfg::GPRS_RoutingAreaColour;
}

void InitialGprsPage::Store() {
  const GprsPageValues& v = values;
  cfg::GPRS_EnableNetwork = v.enable_network;
  cfg::GPRS_ChannelCodingScheme = v.coding_scheme;
  cfg::GPRS_AttachTimeout = v.attach_timeout;
  cfg::GPRS_TestMode = v.test_mode;  // the next download brings it into force
  cfg::GPRS_BLER_Limit = LeadingReal(v.bler_limit);
  cfg::GPRS_BLER_Samples = LeadingInt(v.bler_samples);
  cfg::GPRS_BER_Limit = LeadingReal(v.ber_limit);
  cfg::GPRS_BER_Samples = LeadingInt(v.ber_samples);
  cfg::GPRS_RoutingAreaCode = v.ra_code;
  cfg::GPRS_RoutingAreaColour = v.ra_colour;
}

CurrentGprsPage::CurrentGprsPage() {
  GprsPageValues& v = values;
  double bler_limit = 0, ber_limit = 0;
  int bler_samples = 0, ber_samples = 0;
  Call("GPRS_GetEnableGprsNetwork", ::GPRS_GetEnableGprsNetwork, &v.enable_network);
  Call("GPRS_GetCcs", ::GPRS_GetCcs, &v.coding_scheme);
  Call("GPRS_GetAttachTimeOut", ::GPRS_GetAttachTimeOut, &v.attach_timeout);
  // The test set is not asked for the test mode; the program's own record is shown, which is how
  // Auto can appear.
  v.test_mode = cfg::CurrentGprsTestMode;
  Call("GPRS_GetRxblerLimits", ::GPRS_GetRxblerLimits, &bler_limit);
  Call("GPRS_GetRxblerSamples", ::GPRS_GetRxblerSamples, &bler_samples);
  Call("GPRS_GetRxberLimits", ::GPRS_GetRxberLimits, &ber_limit);
  Call("GPRS_GetRxberSamples", ::GPRS_GetRxberSamples, &ber_samples);
  Call("GPRS_GetRacode", ::GPRS_GetRacode, &v.ra_code);
  Call("GPRS_GetRacolour", ::GPRS_GetRacolour, &v.ra_colour);
  v.bler_limit = TwoDecimals(bler_limit);
  v.bler_samples = std::to_string(bler_samples);
  v.ber_limit = TwoDecimals(ber_limit);
  v.ber_samples = std::to_string(ber_samples);
  // This copy is taken after formatting, so Store compares against the texts exactly as the page
  // first showed them.
  read_ = v;
}

void CurrentGprsPage::Store() {
  const GprsPageValues& v = values;
  const GprsPageValues& was = read_;
  SendChanged("GPRS_SetEnableGprsNetwork", ::GPRS_SetEnableGprsNetwork, v.enable_network,
              was.enable_network, kStrGprsNetworkError);
  SendChanged("GPRS_SetCcs", ::GPRS_SetCcs, v.coding_scheme, was.coding_scheme,
              kStrGprsCodingSchemeError);
  SendChanged("GPRS_SetAttachTimeOut", ::GPRS_SetAttachTimeOut, v.attach_timeout,
              was.attach_timeout, kStrGprsAttachTimeoutError);
  // The program's record follows every change, but the test set is sent only A or B: going from A
  // to Auto sends nothing, while going from Auto to B sends B.
  if (v.test_mode != was.test_mode) {
    cfg::CurrentGprsTestMode = v.test_mode;
    if (v.test_mode != kGprsTestModeAuto) {
      // A nonzero result from Call is the test set's error code; it is shown in a box and the
      // remaining fields are still sent.
      if (int error = Call("GPRS_SetTestMode", ::GPRS_SetTestMode, v.test_mode)) {
        ShowTestSetError(kStrGprsTestModeError, error);
      }
    }
  }
  // Compared as read back, so a text that only looks different sends nothing.
  SendChanged("GPRS_SetRxblerLimits", ::GPRS_SetRxblerLimits, LeadingReal(v.bler_limit),
              LeadingReal(was.bler_limit), kStrGprsRxblerLimitsError);
  // Counts are compared as integers, so a read-back "200" and an edited " +200" are equal and
  // nothing is sent.
  SendChanged("GPRS_SetRxblerSamples", ::GPRS_SetRxblerSamples, LeadingInt(v.bler_samples),
              LeadingInt(was.bler_samples), kStrGprsRxblerSamplesError);
  SendChanged("GPRS_SetRxberLimits", ::GPRS_SetRxberLimits, LeadingReal(v.ber_limit),
              LeadingReal(was.ber_limit), kStrGprsRxberLimitsError);
  SendChanged("GPRS_SetRxberSamples", ::GPRS_SetRxberSamples, LeadingInt(v.ber_samples),
              LeadingInt(was.ber_samples), kStrGprsRxberSamplesError);
  SendChanged("GPRS_SetRacode", ::GPRS_SetRacode, v.ra_code, was.ra_code, kStrGprsRaCodeError);
  SendChanged("GPRS_SetRacolour", ::GPRS_SetRacolour, v.ra_colour, was.ra_colour,
              kStrGprsRaColourError);
}

}  // namespace kestrova

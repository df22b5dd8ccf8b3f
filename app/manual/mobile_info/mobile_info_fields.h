// What the Mobile Information and SMS windows show, as texts: formatters
// and the fills from the test-set library, with no window, so that tests
// check them alone.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace kestrova {

// Frequency band bits of a registration.
inline constexpr int kBandPgsm900 = 0x01;
inline constexpr int kBandEgsm900 = 0x02;
inline constexpr int kBandGsm1800 = 0x04;
inline constexpr int kBandGsm1900 = 0x08;
inline constexpr int kBandGsm850 = 0x10;
inline constexpr int kBandRgsm900 = 0x20;

// The access-technology table holds at most this many entries.
inline constexpr int kMaxCapabilities = 9;

std::string PowerClassText(int power_class, int low_band_class, int high_band_class, int bands);
std::string FrequencyCapabilityText(int bands);
std::string RevisionText(int revision);
std::string SmsSupportText(int sms);  // 0 empty, 1 "No", 2 "Yes"
std::string AuthResponseText(unsigned response, int auth_ok);

struct GprsCapability {
  int type = 0;            // access technology
  int multislot_class = 0;
};

struct MobileInfoFields {
  std::string imei, imsi, power_class, revision, frequency_capability, sms, encryption,
      auth_response;
  std::string gprs_encryption;
  std::vector<GprsCapability> capabilities;  // at most kMaxCapabilities
};

// The table from the attach records: `count` as the test head sent it,
// held to 0..kMaxCapabilities (`records` holds that many).
std::vector<GprsCapability> CapabilityTable(const unsigned char (*records)[5], int count);

// Reads the last registration (and, when attached, the attach) from the
// library. The buffers start zeroed; a failed call leaves its fields empty.
MobileInfoFields ReadMobileInfo(bool attached);

// The table index after a step of the up-down control: wraps at both ends;
// 0 for an empty table.
int StepCapability(int index, int delta, int count);
// The shown entry's texts ("" when the table is empty).
std::string CapabilityTypeText(const std::vector<GprsCapability>& table, int index);
std::string CapabilityClassText(const std::vector<GprsCapability>& table, int index);

std::string SmsMessageText(const std::string& text, int length, int coding);
std::string SmsAlphabetText(int coding);
std::string ValidityFormatText(int format);

struct SmsFields {
  std::string message, destination, alphabet, format;
  // Year, month, weeks, day, hours, minutes, seconds: "" when absent.
  std::array<std::string, 7> validity;
  std::array<bool, 7> present{};
  std::string time_zone;  // only for the absolute format
};

// Reads the last message from the mobile; a failed call leaves every
// field empty.
SmsFields ReadSmsFields();
// The same from the values the library returned.
SmsFields MakeSmsFields(const std::string& text, int length, int coding,
                        const std::string& destination, int format, const int validity[9]);

}  // namespace kestrova

// The records through which the results of procedures reach the caller:
// the back ends fill them, the exports copy them field by field into the
// caller's storage (cutting texts to the caller's buffer sizes of cdlib.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "cdlib.h"

namespace cdlib {

// ProtocolState values that the library tests.
inline constexpr int kStateControlChannel = 3;
inline constexpr int kStateTrafficSpeech = 4;
inline constexpr int kStateBerLoopback = 5;
inline constexpr int kStateRberLoopback = 6;
inline constexpr int kStateTchTest = 9;
inline constexpr int kStateGprsTest = 10;

// ProtocolMode: 0-10 on every set, 11-14 on the test head only.
inline constexpr int kLastProtocolMode = 14;
inline constexpr int kProtocolModeGprsHandoff = 14;

// ProtocolStateReport with the no-bursts flag of the read.
struct ProtocolStateRecord {
  int state = kStateControlChannel;
  int event = 0;
  int detail = 0;
  int no_bursts = 0;  // 1: the mobile sends no bursts
  int registered = 0;
  int attached = 0;   // GPRS
};

struct RegistrationRecord {
  std::string imsi;  // up to 15 digits
  std::string imei;
  int power_class = 0;
  int power_class_low = 0;
  int power_class_high = 0;
  int revision = 0;
  int a5 = 0;
  int bands = 0;  // MobileBandBits
  uint32_t auth_response = 0;
  int sms = 0;  // 0 unknown, 1 no, 2 yes
};

// DialledDigits: for an emergency call the text 1000 of the current text
// module and the flag 1.
struct DialledRecord {
  std::string digits;
  int emergency = 0;
};
// The record of an emergency call, in the current language.
DialledRecord EmergencyCallRecord();

// SmsValidityPeriod: year, month, weeks, day, hours, minutes, seconds, time
// zone, single-shot flag; -1 where absent.
inline constexpr size_t kValidityFields = 9;
using SmsValidity = std::array<int, kValidityFields>;

struct MoSmsRecord {
  std::string text;  // up to 160 characters
  int length = 0;
  int coding = 0;
  std::string destination;  // up to 50 digits
  int validity_format = 0;  // 0 none, 1 relative, 2 absolute, 3 enhanced
  SmsValidity validity{-1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The head's raw mobile-originated SMS report (GetMoSmsData2).
inline constexpr size_t kMoSmsBlockBytes = 23;
struct MoSmsBlock {
  int a = 0;
  int b = 0;
  std::array<uint8_t, kMoSmsBlockBytes> data{};
};

// MtSmsStatusInfo.
inline constexpr size_t kSmsAddressBytes = 23;
struct MtSmsStatusRecord {
  int reference = 0;
  int status = 0;
  std::array<uint8_t, kSmsAddressBytes> address{};  // byte 0 its length
  SmsTimestamp service_centre_time{};
  SmsTimestamp discharge_time{};
};

// GprsAccessCapability: byte 0 the access technology, byte 3 the multislot
// class, bytes 1, 2 and 4 passed through.
inline constexpr size_t kAccessCapabilityRecords = 9;
struct GprsAttachRecord {
  std::string identity;
  std::string imei;
  int gea = 0;
  std::array<int, 3> report_values{};
  int count = 0;
  std::array<GprsAccessCapability, kAccessCapabilityRecords> records{};
};

}  // namespace cdlib

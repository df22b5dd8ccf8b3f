/*
 * Reads the mobile's registration data, its GPRS attach data and its mobile-originated SMS from
 * the library, and turns them into the texts of the mobile info window. ReadMobileInfo and
 * ReadSmsFields make the library calls. The text helpers work only on their arguments and on
 * LoadStr lookups, so they can be called on their own. A failed call leaves its fields empty. The
 * GPRS capability table is built once per reading and then browsed by index with StepCapability
 * and the two CapabilityText functions.
 */
#include "manual/mobile_info/mobile_info_fields.h"

#include <algorithm>
#include <cstdio>

#include "cdlib.h"
#include "core/results/helpers.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

inline constexpr int kStrPhase = 28331;
inline constexpr int kStrValid = 28335;
inline constexpr int kStrInvalid = 28336;
inline constexpr int kStrYes = 28902;
inline constexpr int kStrNo = 28903;
inline constexpr int kStr8BitData = 29619;
inline constexpr int kStrUcs2Data = 29620;
// SmsAlphabetText adds the coding to this id, so the three strings must keep consecutive ids.
inline constexpr int kStrAlphabetDefault = 27175;  // then 8-bit, UCS2
inline constexpr int kStrFormatNone = 27178;
// ValidityFormatText adds format - 1 to this id for formats 1 to 3.
inline constexpr int kStrFormatRelative = 27172;  // then absolute, enhanced

// Any of the three 900 variants counts as GSM 900 in PowerClassText.
inline constexpr int kAnyGsm900 = kBandPgsm900 | kBandEgsm900 | kBandRgsm900;

std::string ReplaceFirst(std::string text, const std::string& what, const std::string& with) {
  // Only the first occurrence is replaced; when it is absent, the text comes back unchanged.
  if (const size_t at = text.find(what); at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// A library text buffer as a string, whatever the call left in it.
template <size_t N>
std::string Text(const std::array<char, N>& buffer) {
  // The copy stops at the first NUL, or at the end of the buffer when the library wrote none, so
  // it never reads past the buffer.
  return std::string(buffer.data(), std::find(buffer.begin(), buffer.end(), '\0'));
}

}  // namespace

std::string PowerClassText(int power_class, int low, int high, int bands) {
  const char* names = nullptr;
  // The band pairs are tried in order, so a mobile with 900, 1800 and 1900 shows the 900/1800
  // pair. For example, low 3, high 1 and bands 900|1800 give "3 (GSM 900), 1 (GSM 1800)";
  // otherwise the plain class, such as "4", is shown.
  if (low != 0 && high != 0) {
    if ((bands & kAnyGsm900) != 0 && (bands & kBandGsm1800) != 0) {
      names = "%d (GSM 900), %d (GSM 1800)";
    } else if ((bands & kAnyGsm900) != 0 && (bands & kBandGsm1900) != 0) {
      names = "%d (GSM 900), %d (GSM 1900)";
    } else if ((bands & kBandGsm850) != 0 && (bands & kBandGsm1900) != 0) {
      names = "%d (GSM 850), %d (GSM 1900)";
    }
  }
  char text[64];
  if (names != nullptr) {
    std::snprintf(text, sizeof text, names, low, high);
  } else {
    std::snprintf(text, sizeof text, "%d", power_class);
  }
  return text;
}

std::string FrequencyCapabilityText(int bands) {
  // The listing order comes from this table, not from the bit values.
  static constexpr std::pair<int, const char*> kOrder[] = {
      {kBandGsm850, "GSM 850"},   {kBandEgsm900, "E-GSM 900"}, {kBandRgsm900, "R-GSM 900"},
      {kBandPgsm900, "P-GSM 900"}, {kBandGsm1800, "GSM 1800"}, {kBandGsm1900, "GSM 1900"}};
  std::string text;
  for (const auto& [bit, name] : kOrder) {
    if ((bands & bit) == 0) continue;
    if (!text.empty()) text += ", ";
    text += name;
  }
  return text;
}

std::string RevisionText(int revision) { return LoadStr(kStrPhase) + " " + std::to_string(revision); }

std::string SmsSupportText(int sms) {
  if (sms == 1) return LoadStr(kStrNo);
  if (sms == 2) return LoadStr(kStrYes);
  return {};
}

std::string AuthResponseText(unsigned response, int auth_ok) {
  char hex[16];
  // The response is shown as eight lowercase hex digits, padded with zeros.
  std::snprintf(hex, sizeof hex, "%8.8x", response);
  return std::string(hex) + " (" + LoadStr(auth_ok != 0 ? kStrValid : kStrInvalid) + ")";
}

MobileInfoFields ReadMobileInfo(bool attached) {
  MobileInfoFields f;
  std::array<char, CDLIB_DIALLED_BYTES> digits{};
  int emergency = 0;
  // A failed read counts as no emergency call, so the IMSI and the authentication response are
  // still shown.
  if (GetDialledDigits(digits.data(), &emergency) != 0) emergency = 0;

  std::array<char, CDLIB_REG_IMSI_BYTES> imsi{};
  std::array<char, CDLIB_REG_IMEI_BYTES> imei{};
  int power_class = 0, low = 0, high = 0, revision = 0, a5 = 0, bands = 0, auth_ok = 0, sms = 0;
  unsigned response = 0;
  if (GetRegistrationInfo(imsi.data(), imei.data(), &power_class, &low, &high, &revision, &a5,
                          &bands, &auth_ok, &response, &sms) == 0) {
    f.imei = FormatImei(Text(imei), revision);
    // During an emergency call, the IMSI and the authentication response stay empty.
    if (emergency == 0) {
      f.imsi = FormatImsi(Text(imsi), cfg::CurrentImsiMNC3);
      f.auth_response = AuthResponseText(response, auth_ok);
    }
    f.power_class = PowerClassText(power_class, low, high, bands);
    f.revision = RevisionText(revision);
    f.frequency_capability = FrequencyCapabilityText(bands);
    f.sms = SmsSupportText(sms);
    f.encryption = CipherSetText(a5);
  }
  // The GPRS attach data is read only when the mobile is attached; otherwise the GPRS encryption
  // and the capabilities stay empty.
  if (attached) {
    std::array<char, CDLIB_GPRS_IDENTITY_BYTES> identity{};
    std::array<char, CDLIB_REG_IMEI_BYTES> attach_imei{};
    int gea = 0, v1 = 0, v2 = 0, v3 = 0, count = 0;
    GprsAccessCapability records[kMaxCapabilities] = {};
    if (GPRS_GetAttachInfo(identity.data(), attach_imei.data(), &gea, &v1, &v2, &v3, &count,
                           records) == 0) {
      f.gprs_encryption = GprsCipherSetText(gea);
      unsigned char octets[kMaxCapabilities][5];
      // Every record slot is copied; only the first `count` are used, after CapabilityTable clamps
      // the count.
      for (int i = 0; i < kMaxCapabilities; ++i) {
        std::copy(std::begin(records[i].octets), std::end(records[i].octets), octets[i]);
      }
      f.capabilities = CapabilityTable(octets, count);
    }
  }
  return f;
}

std::vector<GprsCapability> CapabilityTable(const unsigned char (*records)[5], int count) {
  // The count comes from the test head: never past the records passed.
  count = std::clamp(count, 0, kMaxCapabilities);
  std::vector<GprsCapability> table;
  // Each entry takes octet 0 as its band type and octet 3 as its multislot class.
  for (int i = 0; i < count; ++i) table.push_back({records[i][0], records[i][3]});
  return table;
}

int StepCapability(int index, int delta, int count) {
  if (count <= 0) return 0;
  // The index wraps at either end rather than taking a modulo. For example, with count 3, index 2
  // + 1 gives 0, index 0 - 1 gives 2, and index 0 + 5 gives 0.
  index += delta;
  if (index < 0) return count - 1;
  if (index >= count) return 0;
  return index;
}

std::string CapabilityTypeText(const std::vector<GprsCapability>& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return {};
  // An unknown band type, for which the name is nullptr, shows as empty, just like an index out of
  // range.
  const char* name = FrequencyBandName(table[static_cast<size_t>(index)].type);
  return name != nullptr ? name : "";
}

std::string CapabilityClassText(const std::vector<GprsCapability>& table, int index) {
  if (index < 0 || index >= static_cast<int>(table.size())) return {};
  return std::to_string(table[static_cast<size_t>(index)].multislot_class);
}

std::string SmsMessageText(const std::string& text, int length, int coding) {
  // For 8-bit and UCS2 data, the raw bytes are not shown; instead, the loaded text with "%1"
  // replaced by the length, such as "12", is shown.
  if (coding == 1) return ReplaceFirst(LoadStr(kStr8BitData), "%1", std::to_string(length));
  if (coding == 2) return ReplaceFirst(LoadStr(kStrUcs2Data), "%1", std::to_string(length));
  return text;
}

std::string SmsAlphabetText(int coding) {
  return coding >= 0 && coding <= 2 ? LoadStr(kStrAlphabetDefault + coding) : std::string();
}

std::string ValidityFormatText(int format) {
  if (format == 0) return LoadStr(kStrFormatNone);
  return format >= 1 && format <= 3 ? LoadStr(kStrFormatRelative + format - 1) : std::string();
}

SmsFields MakeSmsFields(const std::string& text, int length, int coding,
                        const std::string& destination, int format, const int validity[9]) {
  SmsFields f;
  f.message = SmsMessageText(text, length, coding);
  f.destination = destination;
  f.alphabet = SmsAlphabetText(coding);
  f.format = ValidityFormatText(format);
  for (size_t i = 0; i < f.validity.size(); ++i) {
    f.present[i] = validity[i] != -1;
    if (f.present[i]) f.validity[i] = std::to_string(validity[i]);
  }
  // The time zone is shown only for format 2, taken from entry 7.
  if (format == 2 && validity[7] != -1) f.time_zone = std::to_string(validity[7]);
  return f;
}

SmsFields ReadSmsFields() {
  std::array<char, CDLIB_SMS_TEXT_BYTES> text{};
  std::array<char, CDLIB_SMS_ADDRESS_BYTES> destination{};
  int length = 0, coding = 0, format = 0;
  // Every entry starts at -1, which MakeSmsFields treats as absent, so any entry the library
  // leaves untouched shows as empty.
  int validity[9] = {-1, -1, -1, -1, -1, -1, -1, -1, -1};
  if (GetMoSmsData(text.data(), &length, &coding, destination.data(), &format, validity) != 0) {
    // A failed read gives all fields empty, including the present flags.
    return {};
  }
  return MakeSmsFields(Text(text), length, coding, Text(destination), format, validity);
}

}  // namespace kestrova

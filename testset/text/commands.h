// The command set of the R760A/R770 sets: one formatter per command line
// and one parser per query reply, without any I/O (link.h sends them).
//
// Formatters return the whole line with its end: LF, or CR LF for the two
// authentication commands. Values in tenths (levels in 0.1 dBm, offsets in
// 0.1 dB) go out with two decimals. Parsers take the reply line as the
// reader stored it and return 0, or 5 ("Incorrect Response") when a field
// they need is missing; a field that is not a number reads as 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cdlib.h"
#include "settings_rules.h"

namespace cdlib::text {

// ---- Words ------------------------------------------------------------
// ":SYS:TY" and ":SYS:VA" words of GsmSystemType 0-4; nullptr for others.
const char* SystemWord(int system_type);
const char* VariantWord(int system_type);
// ":SYM:MOD" word of a ProtocolMode 0-10; nullptr for others.
const char* ProtocolModeWord(int mode);
// ":SYM:SPEECH" word of a TchMode.
const char* TchModeWord(int tch_mode);

// ---- Command lines ----------------------------------------------------
std::string RemoteSerialLine();                  // ":US:REMOTEO SERIAL"
std::string RemoteStatusLine(bool on);           // ":US:RS ON|OFF"
std::string SystemsModeLine();                   // ":TE SYSTEMS"
std::string MeasContinuousLine(bool on);         // ":MEASC ON|OFF"
std::string SystemVerboseLine(bool on);          // ":SYS:VE ON|OFF"
std::string SystemTypeLine(std::string_view word);
std::string VariantLine(std::string_view word);
std::string ModulationLine(bool on);
std::string GeneratorFrequencyLine(int64_t hertz);
std::string BcchLine(int arfcn);
std::string TchLine(int arfcn);
std::string TimeslotLine(int timeslot);
std::string MsPowerLine(int level);
std::string TimingAdvanceLine(int timing_advance);
std::string GeneratorLevelLine(int tenths_dbm);   // ":SYM:RF -80.50DBM"
std::string ProtocolModeLine(std::string_view word);
std::string SpeechLine(std::string_view word);
std::string InputOffsetLine(int tenths_db);       // ":US:I 1.50DB"
std::string OutputOffsetLine(int tenths_db);      // ":US:RF 1.50DB"
std::string SamplesLine(RxQuantity quantity, int64_t count);
std::string BurstsLine(TxBurstQuantity quantity, int bursts);
std::string TxMeasModeLine(int mode);
std::string LacLine(int lac);
std::string BccLine(int bcc);
std::string NccLine(int ncc);
std::string MncLine(int mnc);
std::string MccLine(int mcc);
std::string TchTscLine(int tsc);
std::string CellBarredLine(bool barred);
std::string MinLevelLine(int rx_lev);              // ":SYS:MINR <rx_lev - 110>DBM"
std::string ChallengeLine(int word_number, uint32_t word);  // CR LF
std::string ResponseLine(uint32_t response);               // CR LF
std::string ImsiAttachLine(bool allowed);
// IMSI digits as "MCC-MNC-rest"; callers pass digits only.
std::string ImsiLine(std::string_view digits);

// ---- Query lines and their headers ---------------------------------------
inline constexpr const char* kIdnQuery = "*Idn?\n";
inline constexpr const char* kIdnHeaders = "ZQ\x01Zorvik";
inline constexpr const char* kOptQuery = "*OPT?\n";
inline constexpr const char* kTestModeQuery = ":TE?\n";

// ---- Reply parsers --------------------------------------------------------
struct FirmwareText {
  std::string text;  // as GetSoftwareVersion returns it
  int major = 0;
  int minor = 0;
};
// "*Idn?": the third comma-separated field.
TestSetError ParseSerialNumber(std::string_view reply, std::string* serial);
TestSetError ParseFirmware(std::string_view reply, FirmwareText* firmware);

struct BandOptions {
  int gsm900 = 0;
  int dcs1800 = 0;
  int pcs1900 = 0;
};
TestSetError ParseOptions(std::string_view reply, BandOptions* options);

// ":SYS:LA?", ":SYS:BCC?": the first number of the line.
TestSetError ParseFirstNumber(std::string_view reply, int* value);
// ":SYS:TY?", ":SYS:VA?", ":TE?": the word after the first blank.
TestSetError ParseWord(std::string_view reply, std::string* word);
// ":SYS:IMSI?": the quoted IMSI without its '-'.
TestSetError ParseQuotedImsi(std::string_view reply, std::string* imsi);
// ":RFP?": the generator range by the RF port word.
TestSetError ParseRfPort(std::string_view reply, LevelRange* range);
// ":SYM:CH:C?" and the like: the integer after the first blank.
TestSetError ParseIntAfterBlank(std::string_view reply, int* value);
// ":SYM:RF?": the level in tenths of dBm.
TestSetError ParseLevel(std::string_view reply, int* tenths_dbm);
// ":SYM:MODE?": the rest of the line after the first blank.
TestSetError ParseMode(std::string_view reply, std::string* mode);

struct ProtocolStatus {
  int settled = 0;
  int state = 0;
  int sub_state = 0;
  int failed = 0;
  int fifth = 0;
};
TestSetError ParseProtocolStatus(std::string_view reply, ProtocolStatus* status);
// ":SYM:CA?": 1 when the word begins "NO_BURSTS".
TestSetError ParseCallStatus(std::string_view reply, int* no_bursts);
TestSetError ParseAuthResponse(std::string_view reply, bool* present, uint32_t* response);

// ":SYM:IME?", ":SYM:IMS?": an identity longer than `max_chars` is refused
// (5), and so is an IMSI (`digits_only`) with anything but digits, rather
// than overflow the record or page a wrong identity.
TestSetError ParseIdentity(std::string_view reply, size_t max_chars, bool digits_only,
                           bool* valid, std::string* identity);
TestSetError ParseDialled(std::string_view reply, bool* valid, std::string* digits);
// ":SYM:MES?": at most `max_chars` of the word after the first blank.
TestSetError ParseMessage(std::string_view reply, size_t max_chars, std::string* message);

struct Classmark {
  int valid = 0;
  int class_low = 0;
  int class_high = 0;
  int revision = 0;
  int bands = 0;
  int multiband = 0;
  int a5 = 0;
  int sms = 0;
};
TestSetError ParseClassmark(std::string_view reply, Classmark* classmark);

struct Reports {
  int present = 0;
  int power_level = 0;
  int timing_advance = 0;
  int rx_lev = 0;
  int rx_qual = 0;
  int valid = 0;
};
TestSetError ParseReports(std::string_view reply, Reports* reports);

// A measured value with its completion status (measure.h numbering).
struct StatusValue {
  double value = 0;
  int status = 0;
  int64_t count = 0;  // samples so far, where the reply gives them
};
struct BerResults {
  int valid = 0;
  StatusValue ber1, ber2;
};
TestSetError ParseBer(std::string_view reply, BerResults* results);
struct RberResults {
  int valid = 0;
  StatusValue rber1b, rber2, fer;
};
TestSetError ParseRber(std::string_view reply, RberResults* results);
struct TxResults {
  int valid = 0;
  int second = 0;
  StatusValue freq, peak_phase, rms_phase, timing, power;
  int profile_pass = 0;
  int profile_status = 0;
};
TestSetError ParseTx(std::string_view reply, TxResults* results);

// Completion status from a value and its count, and from a status code.
int StatusFromCount(double value, int64_t count);
int StatusFromCode(int code);
int PowerStatusFromCode(int code);

}  // namespace cdlib::text

// The main program's settings: program-wide variables named by their
// registry value names, and the two value tables that load and save them
// (ConfigTable: the system configuration; TestSettingsTable: the initial
// test settings). The variables are changed only on the user-interface
// thread (settings sheets and commands, which are disabled during a run);
// workers read them without a lock.
//
// Each list below is written once and expands three times: the variables'
// declarations here, their definitions and the table rows in settings.cpp.
// The order of a list is the table order, which is also the order values
// are read and written in.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace kestrova {

// NUM(name, default): REG_DWORD, a signed 32-bit variable.
// TEXT(name, default): REG_SZ, a text variable.
// REAL(name, default): REG_BINARY of 8 bytes, a double (IEEE 754, little-endian).
// Defaults marked "computed" are set by LoadStartupConfig from the install
// directory or the interface language before the table is read.
#define KESTROVA_CONFIG_TABLE(NUM, TEXT, REAL)                   \
  NUM(TesterType, 0)                                             \
  NUM(ComPort, 0)                                                \
  NUM(BaudRate, 2)                                               \
  NUM(EightBits, 1)                                              \
  NUM(StopBits, 0)                                               \
  NUM(Parity, 0)                                                 \
  TEXT(SimTAC, "000000")                                         \
  TEXT(SimRest, "000000000")                                     \
  NUM(SimRandom, 0)                                              \
  TEXT(DefaultScript, "")                                        \
  TEXT(ScriptDir, "") /* computed */                             \
  NUM(FailMode, 0)                                               \
  NUM(ReportLang, -1) /* computed */                             \
  NUM(DraftReport, 0)                                            \
  NUM(PrintNoValues, 0)                                          \
  NUM(DisplayNoValues, 0)                                        \
  TEXT(NotesCommand, "")                                         \
  NUM(UseGoNogoNotes, 0)                                         \
  TEXT(NotesTitle, "&Notes")                                     \
  NUM(UseRepair, 1)                                              \
  NUM(UseAlarm, 0)                                               \
  NUM(AlarmTime, 20)                                             \
  NUM(NoPassReqd, 0)                                             \
  NUM(LocalCodes, 0)                                             \
  NUM(PartEntry, 2)                                              \
  TEXT(Configdir, "") /* computed */                             \
  NUM(DbJob, 0)                                                  \
  NUM(DbHistory, 0)                                              \
  NUM(LogVardeni, 0)                                             \
  NUM(LogODBC, 0)                                                \
  NUM(LogCustom, 0)                                              \
  NUM(VDremote, 0)                                               \
  TEXT(VDSystem, "")                                             \
  TEXT(VDfile, "") /* computed */                                \
  TEXT(ODBCfile, "")                                             \
  TEXT(Name, "")                                                 \
  TEXT(Address, "")                                              \
  TEXT(Telephone, "")                                            \
  TEXT(Fax, "")                                                  \
  TEXT(Field1, "Field #1")                                       \
  TEXT(Field2, "Field #2")                                       \
  TEXT(Field3, "Field #3")                                       \
  TEXT(Field4, "Field #4")                                       \
  NUM(UseImei, 1)                                                \
  NUM(UseField, 0)                                               \
  NUM(Field, 0)                                                  \
  TEXT(UserKey, "")                                              \
  TEXT(TchTestDir, "") /* computed */                            \
  NUM(RestoreTchTest, 0)                                         \
  TEXT(ControlScripts, "") /* computed */                        \
  NUM(UseLastScript, 1)                                          \
  TEXT(PassStatus, "P")                                          \
  TEXT(PassSubStatus, "Repaired/Passed")                         \
  TEXT(FailStatus, "C")                                          \
  TEXT(FailSubStatus, "Failed (No Repair)")                      \
  NUM(PrintResultsPass, 1)                                       \
  NUM(PrintWarrantyFormPass, 0)                                  \
  NUM(PrintLocalFormPass, 0)                                     \
  NUM(LogResultsPass, 0)                                         \
  NUM(PrintResultsFail, 0)                                       \
  NUM(PrintWarrantyFormFail, 0)                                  \
  NUM(PrintLocalFormFail, 0)                                     \
  NUM(LogResultsFail, 0)                                         \
  TEXT(LookupScriptType, "") /* computed */                      \
  NUM(LookupScriptNoMatch, 0)                                    \
  NUM(CableLookupMethod1, 0)                                     \
  NUM(CableLookupMethod2, 0)                                     \
  TEXT(CableTable1, "")                                          \
  TEXT(CableTable2, "")                                          \
  NUM(CableNoMatch1, 0)                                          \
  NUM(ChannelMatch, 0)

// The RBER class II limit and sample count had no value names of their own in
// older releases; Rber2Lim and Rber2Samples follow their siblings. The
// authentication words are our own fixed defaults (a DWORD holds the
// unsigned word's bits).
#define KESTROVA_TEST_SETTINGS_TABLE(NUM, TEXT, REAL)            \
  NUM(SystemType, 0)                                             \
  NUM(BCCH, 62)                                                  \
  NUM(TCH, 1)                                                    \
  NUM(TN, 1)                                                     \
  NUM(PL, 9)                                                     \
  NUM(RACHPL, 2)                                                 \
  NUM(TA, 0)                                                     \
  NUM(GenLevel, -800)                                            \
  NUM(LoBandOffset, 0)                                           \
  NUM(HiBandOffset, 0)                                           \
  NUM(LoBandTxOffset, kOffsetNotSet)                             \
  NUM(LoBandRxOffset, kOffsetNotSet)                             \
  NUM(HiBandTxOffset, kOffsetNotSet)                             \
  NUM(HiBandRxOffset, kOffsetNotSet)                             \
  NUM(RegTimeout, 30)                                            \
  NUM(ProtTimeout, 20)                                           \
  NUM(ImsiDetach, 1)                                             \
  NUM(AuthEnabled, 1)                                            \
  NUM(MinRx, -1100)                                              \
  REAL(TopPowerLo, -2.0)                                         \
  REAL(TopPowerHi, 2.0)                                          \
  REAL(StdPowerLo, -3.0)                                         \
  REAL(StdPowerHi, 3.0)                                          \
  REAL(MidPowerLo, -4.0)                                         \
  REAL(MidPowerHi, 4.0)                                          \
  REAL(LowPowerLo, -5.0)                                         \
  REAL(LowPowerHi, 5.0)                                          \
  REAL(FreqLimit, 0.1)                                           \
  NUM(FreqBursts, 20)                                            \
  REAL(TimingLimit, 1.0)                                         \
  REAL(RMSLimit, 5.0)                                            \
  NUM(RMSBursts, 20)                                             \
  REAL(PeakLimit, 20.0)                                          \
  NUM(PeakBursts, 20)                                            \
  NUM(Average, 1)                                                \
  NUM(RxLevLo, 4)                                                \
  NUM(RxLevHi, 6)                                                \
  NUM(RxQualLim, 4)                                              \
  REAL(Ber1Lim, 0.41)                                            \
  NUM(Ber1Samples, 45500)                                        \
  REAL(Ber2Lim, 2.439)                                           \
  NUM(Ber2Samples, 8200)                                         \
  REAL(Rber1bLim, 0.41)                                          \
  NUM(Rber1bSamples, 33000)                                      \
  REAL(Rber2Lim, 2.439)                                          \
  NUM(Rber2Samples, 8200)                                        \
  REAL(FerLim, 0.2)                                              \
  NUM(FerSamples, 500)                                           \
  NUM(MCC, 1)                                                    \
  NUM(MNC, 1)                                                    \
  NUM(LAC, 1)                                                    \
  NUM(NCC, 1)                                                    \
  NUM(BCC, 1)                                                    \
  NUM(TCHtrain, 5)                                               \
  NUM(BcastMNC3, 0)                                              \
  TEXT(IMSIdefault, "001010123456789")                           \
  NUM(Auth1, DwordBits(0x01234567u))                             \
  NUM(Auth2, DwordBits(0x89ABCDEFu))                             \
  NUM(Auth3, DwordBits(0xFEDCBA98u))                             \
  NUM(Auth4, DwordBits(0x76543210u))                             \
  NUM(AuthResponse, DwordBits(0x5A3C96E1u))                      \
  NUM(DisplayImsiMNC3, 0)                                        \
  NUM(UseEFRCodec, 0)                                            \
  TEXT(DefaultSMS, "SMS Test Message")                           \
  NUM(GPRS_EnableNetwork, 1)                                     \
  NUM(GPRS_ChannelCodingScheme, 0)                               \
  NUM(GPRS_AttachTimeout, 30)                                    \
  NUM(GPRS_TestMode, 2)                                          \
  REAL(GPRS_BLER_Limit, 10.0)                                    \
  NUM(GPRS_BLER_Samples, 400)                                    \
  REAL(GPRS_BER_Limit, 2.44)                                     \
  NUM(GPRS_BER_Samples, 20000)                                   \
  NUM(GPRS_RoutingAreaCode, 0)                                   \
  NUM(GPRS_RoutingAreaColour, 0)

// A cable offset that was never stored: it takes the band's single offset.
inline constexpr int32_t kOffsetNotSet = 99999;

constexpr int32_t DwordBits(uint32_t word) { return static_cast<int32_t>(word); }

// A saved window placement; valid only when its whole group was read.
struct SavedWindowPos {
  int valid = 0;
  int x = 0, y = 0, width = 0, height = 0;
};

namespace cfg {

#define KESTROVA_DECLARE_NUM(name, def) extern int32_t name;
#define KESTROVA_DECLARE_TEXT(name, def) extern std::string name;
#define KESTROVA_DECLARE_REAL(name, def) extern double name;
KESTROVA_CONFIG_TABLE(KESTROVA_DECLARE_NUM, KESTROVA_DECLARE_TEXT, KESTROVA_DECLARE_REAL)
KESTROVA_TEST_SETTINGS_TABLE(KESTROVA_DECLARE_NUM, KESTROVA_DECLARE_TEXT, KESTROVA_DECLARE_REAL)
#undef KESTROVA_DECLARE_NUM
#undef KESTROVA_DECLARE_TEXT
#undef KESTROVA_DECLARE_REAL

// Single values under the application key.
extern int32_t SoftMode;  // 1: the simulated test set is used

// Saved window placements (x, y for the main and manual-settings windows;
// width, height for the Go/NoGo size; all four for the trace window).
extern SavedWindowPos MainWindowPos;
extern SavedWindowPos GoNogoWindowSize;
extern SavedWindowPos TraceWindowPos;
extern SavedWindowPos ManSetWindowPos;

// Run-time values started from the settings at load; steps, manual mode and
// the Current Settings sheet change these, never the stored settings.
extern int32_t CurrentImsiMNC3;
extern std::string CurrentSmsText;
extern int32_t CurrentGprsTestMode;

}  // namespace cfg

// One row of a value table. Exactly one of text, number and real is set and
// decides the stored type; the default of that kind goes with it.
struct ConfigValue {
  const char* name;
  std::string* text;
  int32_t* number;
  double* real;
  const char* text_default;
  int32_t number_default;
  double real_default;
};

std::span<const ConfigValue> ConfigTable();
std::span<const ConfigValue> TestSettingsTable();

// Every variable of `table` := its default (the computed ones to "" or -1
// until LoadStartupConfig sets them).
void ApplyTableDefaults(std::span<const ConfigValue> table);
// The row named `name` (compared without case, as the registry does), or
// nullptr.
const ConfigValue* FindConfigValue(std::span<const ConfigValue> table, const char* name);

}  // namespace kestrova

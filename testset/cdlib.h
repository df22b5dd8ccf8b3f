/* libcdlib.so: the test-set control library.
 *
 * Every operation of the main program on a radio test set goes through the
 * functions declared here: they check their arguments, then hand the call to
 * the simulation back end (when the simulation switch is on) or to the back
 * end of the test-set type (0 the R740 test head, 1 an R760A/R770 set).
 *
 * Conventions of every export:
 *  - C linkage, plain names; ints are 32-bit, booleans are ints (nonzero on).
 *  - Operations that talk to a test set, start something or check arguments
 *    return a TestSetError (0 success); GetErrorString gives its text.
 *    Get operations that only copy a stored value return nothing.
 *  - Buffers are the caller's and must have the sizes given below. The
 *    library keeps no pointer to them after the call, except the two trace
 *    targets (SetDebugWindow, SetDebugFile), which it uses until they are
 *    cleared.
 *  - One caller thread at a time.
 *  - Texts are NUL-terminated byte strings; the language modules hold UTF-8.
 */
#ifndef CDLIB_CDLIB_H_
#define CDLIB_CDLIB_H_

#include <stdio.h>

#include "kplatform/kplatform.h" /* KpHandle: abort events */

#define CDLIB_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes. 73 has no text; any code without an entry reads
 * "Unknown Error Code: " followed by the code. */
typedef enum TestSetError {
  TS_OK = 0,
  TS_ERR_INVALID_REQUEST = 1,
  TS_ERR_TRANSMISSION = 2,
  TS_ERR_USER_ABORT = 3,
  TS_ERR_RESPONSE_TIMEOUT = 4,
  TS_ERR_INCORRECT_RESPONSE = 5,
  TS_ERR_PORT_OPEN = 6,
  TS_ERR_PORT_ALREADY_OPEN = 7,
  TS_ERR_SETUP_COMMS = 8,
  TS_ERR_PURGE = 9,
  TS_ERR_COMMS_TIMEOUTS = 10,
  TS_ERR_COMMS_SETUP = 11,
  TS_ERR_BAUD_DETECT = 12,
  TS_ERR_RECEIVER_SETUP = 13,
  TS_ERR_PORT_NOT_SET_UP = 14,
  TS_ERR_RX_EVENT = 15,
  TS_ERR_THREAD_EVENT = 16,
  TS_ERR_RX_BUFFER_EVENT = 17,
  TS_ERR_ABORT_EVENT = 18,
  TS_ERR_BUFFER_MUTEX = 19,
  TS_ERR_RS232_MUTEX = 20,
  TS_ERR_SEQUENCE_THREAD = 21,
  TS_ERR_PORT_NOT_CLOSED = 22,
  TS_ERR_NOT_SUPPORTED = 23,
  TS_ERR_NOT_IMPLEMENTED = 24,
  TS_ERR_LEVEL_THREAD = 25,
  TS_ERR_LEVEL_EVENT = 26,
  TS_ERR_OUT_OF_RANGE = 27,
  TS_ERR_INVALID_HARDWARE = 28,
  TS_ERR_PROTOCOL_TIMEOUT = 29,
  TS_ERR_SYSTEM_TIMEOUT = 30,
  TS_ERR_VISA_SESSION = 31,
  TS_ERR_NOT_BER_MODE = 32,
  TS_ERR_NOT_RBER_MODE = 33,
  TS_ERR_NOT_TALKBACK_MODE = 34,
  TS_ERR_NOT_ON_CONTROL_CHANNEL = 35,
  TS_ERR_NOT_ON_TRAFFIC_CHANNEL = 36,
  TS_ERR_NOT_TCH_TEST_MODE = 37,
  TS_ERR_LOOPBACK_END_TIMEOUT = 38,
  TS_ERR_LOOPBACK_START_TIMEOUT = 39,
  TS_ERR_AUTH_MISMATCH = 40,
  TS_ERR_COMM_STATE = 41,
  TS_ERR_WRITE = 42,
  TS_ERR_INCOMPATIBLE_VERSION = 43,
  TS_ERR_OPTION_NOT_AVAILABLE = 44,
  TS_ERR_POWER_REPORT_MISMATCH = 45,
  TS_ERR_TIMING_REPORT_MISMATCH = 46,
  TS_ERR_COMMAND = 47,
  TS_ERR_INVALID_COMMAND = 48,
  TS_ERR_COMMAND_LENGTH = 49,
  TS_ERR_PARAMETER_RANGE = 50,
  TS_ERR_UNRECOGNISED_COMMAND = 51,
  TS_ERR_LEVEL_CALIBRATION = 52,
  TS_ERR_FREQUENCY_CALIBRATION = 53,
  TS_ERR_OUTPUT_LEVEL = 54,
  TS_ERR_INSUFFICIENT_HARDWARE = 55,
  TS_ERR_NOT_WARMED_UP = 56,
  TS_ERR_GEN_LEVEL = 57,
  TS_ERR_CONTROL_BAND = 58,
  TS_ERR_TRAFFIC_BAND = 59,
  TS_ERR_ILLEGAL_POWER_LEVEL = 60,
  TS_ERR_LEVEL_CHANGED = 61,
  TS_ERR_LEVEL_OFFSET = 62,
  TS_ERR_POWER_FOR_CLASS = 63,
  TS_ERR_CALL_REJECTED = 64,
  TS_ERR_INVALID_IMEI = 65,
  TS_ERR_SMS_MEMORY_FULL = 66,
  TS_ERR_SMS_UNKNOWN = 67,
  TS_ERR_SMS_NOT_CAPABLE = 68,
  TS_ERR_NOT_REGISTERED = 69,
  TS_ERR_EFR_TALKBACK_ONLY = 70,
  TS_ERR_NOT_GPRS_TEST_MODE = 71,
  TS_ERR_INVALID_IN_GPRS_TEST_MODE = 72,
  TS_ERR_GPRS_OPTION_NOT_ENABLED = 74
} TestSetError;

/* Buffer sizes the caller provides. */
#define CDLIB_ERROR_TEXT_BYTES 101   /* GetErrorString, GetErrorStringLang */
#define CDLIB_SERIAL_BYTES 32        /* GetSerialNumber */
#define CDLIB_VERSION_BYTES 32       /* GetSoftwareVersion, GetOpenCommsFwVer, GetMinReqFwVer */
#define CDLIB_LIBRARY_VERSION_BYTES 51 /* GetCeldrinVersion */
#define CDLIB_STARTUP_LOG_BYTES 1024 /* GetStartupLog */
#define CDLIB_IMSI_BYTES 20          /* the IMSI store: 19 characters and NUL */
#define CDLIB_CLI_DATA_BYTES 23      /* SetCliData, GetCliData */

/* The SMS service-centre time stamp: year, month, day, hour, minute,
 * second and time zone, each as two semi-octets; passed on unchanged. */
typedef struct SmsTimestamp {
  unsigned char octets[7];
} SmsTimestamp;

/* The neighbour-cell description that the test head broadcasts; passed on
 * unchanged. */
typedef struct NeighbourCellData {
  unsigned char octets[16];
} NeighbourCellData;

/* ---- Errors and languages ---------------------------------------------- */

/* The text of `code` in the current language, at most 100 bytes plus NUL
 * (cut at a character boundary). */
CDLIB_API void GetErrorString(int code, char* text);
/* The same in `language` (1 French, 2 German, 3 Chinese traditional,
 * 4 Chinese simplified); any other value, or a language whose module is
 * not loaded, gives the library's own English text. */
CDLIB_API void GetErrorStringLang(int code, char* text, int language);
/* Stores `language` (any value) and makes its module the current one when
 * present. The first call loads the language modules that lie beside the
 * library: its own file name with ".so" replaced by "_FR.so", "_GR.so",
 * "_CH.so" and "_CS.so" (libcdlib.so -> libcdlib_FR.so ...). Returns an
 * opaque handle of the chosen module: the library's own for 0 and any value
 * outside 1-4, NULL when the chosen module is absent (the current module then
 * stays as it was). */
CDLIB_API void* SetLanguage(int language);
CDLIB_API void GetLanguage(int* language);

/* ---- Simulation switches ----------------------------------------------- */

/* Nonzero: every operation goes to the simulation back end. Close the link
 * before changing it. */
CDLIB_API void SetSimulationMode(int on);
/* Identity of the simulated mobile: with tacOnly nonzero the first six
 * characters of tac and ten zeros; otherwise the tac and the serial. NULL
 * texts count as empty. Returns the number of characters of the identity. */
CDLIB_API int SetSimulationTAC(const char* tac, int tacOnly, const char* serial);

/* ---- Connection and identity ------------------------------------------- */

/* 0 the R740 test head, 1 an R760A/R770 set; 28 for other values, 7 while a
 * link is open. */
CDLIB_API int SetTestSetType(int type);
CDLIB_API void GetTestSetType(int* type);
/* rate 0 2400, 1 4800, 2 9600, 3 14400, 4 19200, 5 38400; parity 0 none,
 * 1 even, 2 odd, 3 mark, 4 space; dataBits8 nonzero for 8 bits, 0 for 7;
 * stopBits 0 one, 1 one and a half, 2 two. */
CDLIB_API int SetUpComms(int rate, int parity, int dataBits8, int stopBits);
/* port: "COMn", a device path, or with useVisa a VISA resource name; a
 * leading "-+" skips the firmware-version check. 56: the test set is still
 * warming up, call again. */
CDLIB_API int OpenComms(const char* port, int useVisa);
/* 0, 14 when nothing was open, 22 when the port could not be closed. */
CDLIB_API int CloseComms(void);
CDLIB_API int GetSerialNumber(char* serial);
CDLIB_API int GetSoftwareVersion(char* version);
CDLIB_API void GetOpenCommsFwVer(char* version);
CDLIB_API void GetMinReqFwVer(char* version);
/* The library's own version text ("0.0" in an engineering build); always 0. */
CDLIB_API int GetCeldrinVersion(char* version);
CDLIB_API int GetEnabledOptions(int* gsm900, int* dcs1800, int* pcs1900);
CDLIB_API int GetEnabledOptionsExt(int* gsm850);
/* The test head's power-up error lines, each ending in CR LF. */
CDLIB_API int GetStartupLog(char* log);
/* Luhn check digit over the first 14 decimal digits of imei (other
 * characters are skipped). mode 1 only checks that 14 digits are there
 * (digit 0). Fewer than 14 digits: 65 and digit -1. */
CDLIB_API int GetImeiCheckDigit(const char* imei, int mode, int* digit);

/* ---- Comms trace ------------------------------------------------------- */

/* The trace view target. The library calls the sink from whichever thread
 * exchanges data with the test set, with complete text to append to the view
 * (entries end in "\r\n"). A sink must not block: it queues the text (for
 * example to the GUI thread) and returns, since the GUI thread itself calls
 * the library. */
typedef void (*CdlibTraceSink)(void* context, const char* text);

/* Sets the view target; NULL stops it. Once the call returns, the previous
 * sink is no longer called and its context may be freed. */
CDLIB_API void SetDebugWindow(CdlibTraceSink sink, void* context);
/* Sets the trace stream; NULL stops it. The stream stays the caller's: the
 * library never opens or closes it, and once the call returns it no longer
 * uses the previous stream, which the caller may then close. */
CDLIB_API void SetDebugFile(FILE* stream);

/* ---- Settings ------------------------------------------------------------
 *
 * The library keeps every test setting; it lives as long as the library is
 * loaded, and closing, reopening or switching the simulation keeps it. A
 * setter checks its argument (27 "Value Out Of Range" unless said), hands
 * the value to the back end in use and stores it only when that returned 0;
 * with no link open the test head and the text-command sets answer 14 and
 * nothing is stored, while the simulation accepts. A getter copies the
 * stored value and returns nothing. Pointers of getters may be NULL (nothing
 * is written there). Levels and offsets are in 0.1 dB(m).
 *
 * System types (GsmSystemType): 0 GSM 900, 1 DCS 1800, 2 PCS 1900,
 * 3 900/1800, 4 900/1900, 5 GSM 850, 6 850/1900. Each has its own record of
 * BCCH ARFCN, TCH ARFCN, TCH timeslot, MS power level and RACH power level;
 * the setters below change the record of the current system type. */

/* 44 when the test set lacks a band option of the type, or for a type
 * outside 0-6; an error of the test set restores the previous type. */
CDLIB_API int SetSystemType(int type);
CDLIB_API void GetSystemType(int* type);
/* 1-124, 128-251 or 512-885. */
CDLIB_API int SetBcchArfcn(int arfcn);
/* The record of systemType (0-6; another value writes nothing). A
 * text-command set re-reads the current channels first. */
CDLIB_API void GetBcchArfcn(int systemType, int* arfcn);
/* ARFCN 0-124, 512-885 or 975-1023, on the test head also 128-251 and
 * 955-974; timeslot 0-7. SetTchTn is the same operation. */
CDLIB_API int SetTchArfcn(int arfcn, int timeslot);
CDLIB_API int SetTchTn(int arfcn, int timeslot);
CDLIB_API void GetTchArfcn(int systemType, int* arfcn);
CDLIB_API void GetTchTn(int systemType, int* timeslot);
/* The power-control level of the traffic channel. Legal levels: types 0
 * and 5: 0-19; 1: 0-15, 29-31; 2: 0-15, 30-31; 3: 0-19, 29-31; 4 and 6:
 * 0-19, 30-31; else 60. -300 - k, -200 - k and -100 - k stand for the
 * highest, middle and lowest level of the mobile's power class moved k
 * levels towards lower power. */
CDLIB_API int SetMsPower(int level);
CDLIB_API void GetMsPower(int systemType, int* level);
/* The maximum power level on the random-access channel; as SetMsPower.
 * Test head and simulation only (24 on a text-command set). */
CDLIB_API int SetMsRachPower(int level);
/* On a text-command set the record's MS power level. */
CDLIB_API void GetMsRachPower(int systemType, int* level);
/* Nominal power (dBm) of a level 0-31 in the band of the current TCH; 27
 * for other levels. */
CDLIB_API int PowerToDbm(int level, double* dbm);

/* Timing advance 0-63. */
CDLIB_API int SetMsTiming(int timingAdvance);
CDLIB_API void GetMsTiming(int* timingAdvance);
/* Waits until the mobile reports the requested power level (45 when it
 * does not) or timing advance (46); 3 when abortEvent (may be NULL) is set. */
CDLIB_API int WaitForMsPower(KpHandle abortEvent);
CDLIB_API int WaitForMsTiming(KpHandle abortEvent);
/* What the mobile last reported, with its valid flag. */
CDLIB_API int GetReportedMsPower(int* level, int* valid);
CDLIB_API int GetReportedMsTiming(int* timingAdvance, int* valid);

/* -1200 to -400 (27); 62 when the level behind an output offset of the
 * system type's bands leaves the generator's range. Measurements then wait
 * for the level to settle. */
CDLIB_API int SetRfgenLevel(int level);
CDLIB_API void GetRfgenLevel(int* level);
/* Waits without limit until the generator level has settled; 3 when
 * abortEvent (may be NULL) is set first; 1 for a handle that is no event. */
CDLIB_API int WaitForRfgenLevel(KpHandle abortEvent);
/* Cable offsets: -500 to 200 with the test head, -400 to 200 with a
 * text-command set; 62 when the stored generator level and the (output)
 * offset leave the generator's range. SetRfOffset sets input and output
 * of each band to one value. The low band holds GSM 900 and 850 channels,
 * the high band DCS 1800 and PCS 1900 channels (ARFCN 512-885). */
CDLIB_API int SetRfOffset(int lowBand, int highBand);
CDLIB_API int SetLoBandRfOffset(int input, int output);
CDLIB_API int SetHiBandRfOffset(int input, int output);
/* Input offsets of the band in use, of the low band, of the high band. */
CDLIB_API void GetRfOffset(int* current, int* lowBand, int* highBand);
CDLIB_API void GetCurrentBandRfOffset(int* input, int* output);
CDLIB_API void GetLoBandRfOffset(int* input, int* output);
CDLIB_API void GetHiBandRfOffset(int* input, int* output);
/* Tunes the generator to the TCH's downlink frequency plus offsetHz;
 * stores nothing. */
CDLIB_API int AddTchFreqOffset(int offsetHz);
CDLIB_API int SetModulation(int on);
CDLIB_API void GetModulation(int* on);

/* TchMode: 0 talkback, 1 BER loopback, 2 RBER loopback, 3 silence, 4 test
 * sound. mode + 100 stores mode without sending anything. */
CDLIB_API int SetTchMode(int mode);
CDLIB_API void GetTchMode(int* mode);
/* Enhanced full-rate codec for talkback; 23 for on with a text-command set. */
CDLIB_API int SetEnableEFRCodec(int on);
/* The request and the codec the test set last acknowledged (both 0 with a
 * text-command set). */
CDLIB_API void GetEnableEFRCodec(int* requested, int* active);
/* Test head only (0-128); no effect elsewhere. Nothing is stored. */
CDLIB_API int SetFFTMode(int mode);

/* ---- Cell identity and access ---- */
CDLIB_API int SetLac(int lac);         /* 0-65535 */
/* A text-command set is read first; the result is that read's. */
CDLIB_API int GetLac(int* lac);
CDLIB_API int SetBcc(int bcc);         /* 0-7 */
CDLIB_API int SetNcc(int ncc);         /* 0-7 */
CDLIB_API int GetBcc(int* bcc);        /* as GetLac */
CDLIB_API void GetNcc(int* ncc);
/* Three-digit MNC broadcast; 23 for on with a text-command set. */
CDLIB_API int SetBroadcastMNC3(int on);
CDLIB_API void GetBroadcastMNC3(int* on);
/* 0-99; 0-999 while the three-digit broadcast is on with the test head. */
CDLIB_API int SetMnc(int mnc);
CDLIB_API void GetMnc(int* mnc);
CDLIB_API int SetMcc(int mcc);         /* 0-999 */
CDLIB_API void GetMcc(int* mcc);
CDLIB_API int SetTchTsc(int tsc);      /* 0-7 */
CDLIB_API void GetTchTsc(int* tsc);
CDLIB_API int SetCellBarAccess(int barred);
CDLIB_API void GetCellBarAccess(int* barred);
/* -1109 to -470 (0.1 dBm). */
CDLIB_API int SetMinLevelForAccess(int level);
CDLIB_API void GetMinLevelForAccess(int* level);
CDLIB_API int SetImsiAttach(int allowed);
CDLIB_API void GetImsiAttach(int* allowed);
/* The IMSI the mobile is paged with: digits only, at most 19 (27). */
CDLIB_API int SetImsi(const char* imsi);
/* Copies the IMSI (a text-command set is read first) into imsi, which holds
 * CDLIB_IMSI_BYTES; returns the bytes copied, NUL included. */
CDLIB_API int GetImsi(char* imsi);
/* Stored only: whether the response after registration is compared. */
CDLIB_API int SetAuthentCheck(int on);
CDLIB_API void GetAuthentCheck(int* on);
/* The 128-bit challenge as four words, w0 first. */
CDLIB_API int SetAuthentChallenge(unsigned w0, unsigned w1, unsigned w2, unsigned w3);
CDLIB_API void GetAuthentChallenge(unsigned* w0, unsigned* w1, unsigned* w2, unsigned* w3);
CDLIB_API int SetAuthentResponse(unsigned response);
CDLIB_API void GetAuthentResponse(unsigned* response);
/* Test head only: 24 elsewhere (a text-command set also stores 0). */
CDLIB_API int SetEnquiryMode(int mode);
CDLIB_API void GetEnquiryMode(int* mode);
/* Test head only: continues after a held protocol event (28-30). */
CDLIB_API int ResumeProtocol(int event, int a, int b);

/* ---- Measurement settings ---- */
CDLIB_API int SetRxber1Samples(unsigned count);   /* 1 to 32 760 000 */
CDLIB_API int SetRxber2Samples(unsigned count);   /* 1 to 14 040 000 */
CDLIB_API int SetRxrber1bSamples(unsigned count); /* 1 to 23 760 000 */
CDLIB_API int SetRxrber2Samples(unsigned count);  /* 1 to 14 040 000 */
CDLIB_API int SetRxferSamples(unsigned count);    /* 1 to 180 000 */
CDLIB_API void GetRxber1Samples(int* count);
CDLIB_API void GetRxber2Samples(int* count);
CDLIB_API void GetRxrber1bSamples(int* count);
CDLIB_API void GetRxrber2Samples(int* count);
CDLIB_API void GetRxferSamples(int* count);
CDLIB_API int SetTxFreqBursts(int bursts);        /* 1-255 */
CDLIB_API int SetTxRmsPhaseBursts(int bursts);    /* 1-255 */
CDLIB_API int SetTxPeakPhaseBursts(int bursts);   /* 1-255 */
CDLIB_API void GetTxFreqBursts(int* bursts);
CDLIB_API void GetTxRmsPhaseBursts(int* bursts);
CDLIB_API void GetTxPeakPhaseBursts(int* bursts);
/* 0 worst case, other values average. */
CDLIB_API int SetTxMeasMode(int mode);
CDLIB_API void GetTxMeasMode(int* mode);
/* Seconds; stored only. */
CDLIB_API void SetRegistrationTimeOut(int seconds);
CDLIB_API void GetRegistrationTimeOut(int* seconds);
CDLIB_API void SetProtocolTimeOut(int seconds);
CDLIB_API void GetProtocolTimeOut(int* seconds);

/* ---- Extended signalling of the test head ----
 * While SetEnableExtensions is off these answer 24, except SetCliData.
 * The simulation answers 24 and a text-command set 23; for
 * SetEnableExtensions, SetSIO, SetMOCallAlert, SetBcchAgcOpen,
 * SetNeighbourCellUserDefined and SetRrcMode the stored value then
 * becomes 0. */
CDLIB_API int SetEnableExtensions(int on);
CDLIB_API void GetEnableExtensions(int* on);
CDLIB_API int SetSIO(int value);
CDLIB_API void GetSIO(int* value);
CDLIB_API int SetMOCallAlert(int value);
CDLIB_API void GetMOCallAlert(int* value);
CDLIB_API int SetBcchAgcOpen(int value);
CDLIB_API void GetBcchAgcOpen(int* value);
CDLIB_API int SetNeighbourCellUserDefined(int value);
CDLIB_API void GetNeighbourCellUserDefined(int* value);
CDLIB_API int SetRrcMode(int value);
CDLIB_API void GetRrcMode(int* value);
CDLIB_API int SetCellId(int value);
CDLIB_API void GetCellId(int* value);
CDLIB_API int SetRejectRachMode(int value);
CDLIB_API void GetRejectRachMode(int* value);
/* 0-255 (27, checked first). */
CDLIB_API int SetRejectRachWait(int wait);
CDLIB_API void GetRejectRachWait(int* wait);
CDLIB_API int SetUseClearFromLandCause(int on);
CDLIB_API void GetUseClearFromLandCause(int* on);
/* Passed to the test head; nothing is stored. */
CDLIB_API int SetMtSmsServiceCentreAddress(const char* address);
CDLIB_API int SetMtSmsOriginatingAddress(const char* address);
CDLIB_API int SetMtSmsServiceCentreTimestamp(const SmsTimestamp* stamp);
CDLIB_API int SetNeighbourCellData(const NeighbourCellData* cells);
CDLIB_API int SetClearFromLandCauseData(int cause);
/* CDLIB_CLI_DATA_BYTES bytes: byte 0 the count (at most 22, else 27) of the
 * bytes that follow. 23 with a text-command set. */
CDLIB_API int SetCliData(const char* cli);
CDLIB_API void GetCliData(char* cli);

/* ---- Judging limits ---- */
/* Tolerances (dB) of power-level group 0-3; another group is ignored (Set
 * returns 0, Get writes nothing). */
CDLIB_API int SetTxPowerLimits(int group, double upper, double lower);
CDLIB_API void GetTxPowerLimits(int group, double* upper, double* lower);
CDLIB_API int SetRmsPhaseLimits(double degrees);
CDLIB_API void GetRmsPhaseLimits(double* degrees);
CDLIB_API int SetPeakPhaseLimits(double degrees);
CDLIB_API void GetPeakPhaseLimits(double* degrees);
CDLIB_API int SetTxTimingLimit(double bits);
CDLIB_API void GetTxTimingLimit(double* bits);
CDLIB_API int SetTxFreqLimits(double ppm);
CDLIB_API void GetTxFreqLimits(double* ppm);
/* Percent, 0 to 100. */
CDLIB_API int SetRxber1Limits(double percent);
CDLIB_API void GetRxber1Limits(double* percent);
CDLIB_API int SetRxber2Limits(double percent);
CDLIB_API void GetRxber2Limits(double* percent);
CDLIB_API int SetRxrber1bLimits(double percent);
CDLIB_API void GetRxrber1bLimits(double* percent);
CDLIB_API int SetRxrber2Limits(double percent);
CDLIB_API void GetRxrber2Limits(double* percent);
CDLIB_API int SetRxferLimits(double percent);
CDLIB_API void GetRxferLimits(double* percent);
CDLIB_API int SetRxQualLimits(int limit);                  /* 0-7 */
CDLIB_API void GetRxQualLimits(int* limit);
/* RxLev tolerances (dB, 0-63) below -70.0 dBm and from there up. */
CDLIB_API int SetRxLevLimits(int lowLevels, int otherLevels);
CDLIB_API void GetRxLevLimits(int* lowLevels, int* otherLevels);

/* ---- GPRS settings ----
 * Test head and simulation; a text-command set answers 24 and stores
 * nothing, except where said. */
/* Stored whatever the result; 74 for on with a text-command set. */
CDLIB_API int GPRS_SetEnableGprsNetwork(int on);
CDLIB_API void GPRS_GetEnableGprsNetwork(int* on);
/* Stored only; 0. */
CDLIB_API int GPRS_SetAttachTimeOut(int seconds);
CDLIB_API void GPRS_GetAttachTimeOut(int* seconds);
/* Channel coding scheme, stored whatever the result. */
CDLIB_API int GPRS_SetCcs(int scheme);
CDLIB_API void GPRS_GetCcs(int* scheme);
CDLIB_API int GPRS_SetRacode(int code);       /* 0-255 */
CDLIB_API void GPRS_GetRacode(int* code);
CDLIB_API int GPRS_SetRacolour(int colour);   /* 0-7 */
CDLIB_API void GPRS_GetRacolour(int* colour);
/* 0 A, 1 B, 2 Auto; 72 while in GPRS test mode. */
CDLIB_API int GPRS_SetTestMode(int mode);
CDLIB_API void GPRS_GetTestMode(int* mode);
/* Any count but 0. */
CDLIB_API int GPRS_SetRxberSamples(int count);
CDLIB_API void GPRS_GetRxberSamples(int* count);
CDLIB_API int GPRS_SetRxblerSamples(int count);
CDLIB_API void GPRS_GetRxblerSamples(int* count);
/* Percent, 0 to 100; stored only. */
CDLIB_API int GPRS_SetRxberLimits(double percent);
CDLIB_API void GPRS_GetRxberLimits(double* percent);
CDLIB_API int GPRS_SetRxblerLimits(double percent);
CDLIB_API void GPRS_GetRxblerLimits(double* percent);

/* ---- Call processing ----------------------------------------------------
 *
 * Every procedure that waits for the mobile takes ProcedureWait first:
 *  - abortEvent: an event of the caller (KpCreateEvent), or NULL. Once it is
 *    set the procedure is cancelled at the test set and the result is 3;
 *  - timeoutSec: the longest wait in seconds, -1 for none. NULL together
 *    with -1 is refused with 1 before anything is sent;
 *  - cancelOnTimeout: nonzero: a wait that ends with 29 (the test set
 *    reported a failure) or 30 (timeoutSec passed) cancels the procedure.
 *    Zero: the procedure is left running and its WaitFor partner, with the
 *    same three arguments, waits for it again without starting it anew.
 * The library keeps the abort event only while the wait runs. Before the
 * first command every procedure waits for the generator level to settle
 * (the abort event gives 3 there too). Further results: 35 the procedure
 * needs the control channel, 36 a traffic channel, 71 GPRS test mode, 69 a
 * registered mobile; 27 for a channel outside the ranges of SetTchArfcn. */

/* Buffer sizes of the call-processing records. */
#define CDLIB_DIALLED_BYTES 50      /* DialledDigits: 49 characters and NUL */
#define CDLIB_REG_IMSI_BYTES 19     /* GetRegistrationInfo imsi */
#define CDLIB_REG_IMEI_BYTES 21     /* GetRegistrationInfo imei, GPRS_GetAttachInfo imei */
#define CDLIB_SMS_TEXT_BYTES 161    /* GetMoSmsData text */
#define CDLIB_SMS_ADDRESS_BYTES 51  /* GetMoSmsData destination */
#define CDLIB_SMS_BLOCK_BYTES 23    /* GetMoSmsData2, SetMtSmsStatusInfo address */
#define CDLIB_GPRS_IDENTITY_BYTES 20 /* GPRS_GetAttachInfo identity */
#define CDLIB_TRACE_BLOCK_BYTES 272 /* TraceProfile */

/* ProtocolMode (SetProtocolMode). 11-14 on the test head only. */
#define PM_REGISTRATION 0
#define PM_PAGE 1
#define PM_HANDOFF 2
#define PM_CLEARDOWN 3
#define PM_TCHTEST 4
#define PM_BCCH 5
#define PM_TALKBACK 6
#define PM_BER 7
#define PM_RBER 8
#define PM_SILENCE 9
#define PM_TESTSOUND 10
#define PM_GPRS_REGISTRATION 11
#define PM_GPRS_ROUTING_UPDATE 12
#define PM_GPRS_TESTMODE 13
#define PM_GPRS_HANDOFF 14

/* ProtocolState values that the library tests. */
#define PS_CONTROL_CHANNEL 3
#define PS_TRAFFIC_SPEECH 4
#define PS_BER_LOOPBACK 5
#define PS_RBER_LOOPBACK 6
#define PS_TCH_TEST 9
#define PS_GPRS_TEST 10

/* Called once, on the calling thread inside the wait, when the mobile
 * answers a paging call. */
typedef void (*CdlibAnsweredCallback)(void);

/* Location update: the cell broadcasts LAC + 1 (35 off the control channel);
 * then GetRegistrationInfo. 40 when the authentication check is on and the
 * response differs. */
CDLIB_API int Register(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForRegister(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
/* A mobile-originated call set up on the traffic channel tchArfcn/timeslot;
 * dialled (CDLIB_DIALLED_BYTES) receives the dialled digits. */
CDLIB_API int PlaceCall(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout, int tchArfcn,
                        int timeslot, char* dialled);
CDLIB_API int WaitForPlaceCall(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                               char* dialled);
/* A mobile-terminated call with the stored IMSI; 64 when the mobile
 * rejects it. */
CDLIB_API int PageMobile(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout, int tchArfcn,
                         int timeslot);
CDLIB_API int PageMobileEx(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout, int tchArfcn,
                           int timeslot, CdlibAnsweredCallback answered);
CDLIB_API int WaitForPageMobile(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForPageMobileEx(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                  CdlibAnsweredCallback answered);
/* The mobile clears the call. */
CDLIB_API int Cleardown(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForCleardown(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
/* The network clears the call. */
CDLIB_API int ClearFromLand(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForClearFromLand(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
/* Hands the call over to tchArfcn/timeslot (36 on the control channel). */
CDLIB_API int Handoff(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout, int tchArfcn,
                      int timeslot);
CDLIB_API int WaitForHandoff(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int TchTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                          int tchArfcn);
CDLIB_API int WaitForTchTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int EndTchTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForEndTchTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
/* SMS; 23 with a text-command set. 66 memory full, 67 unknown SMS error,
 * 68 not SMS capable, 69 not registered; 1 for a NULL text. */
CDLIB_API int MtSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout, const char* text);
CDLIB_API int WaitForMtSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int MoSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForMoSms(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
/* Test head only (23 elsewhere). */
CDLIB_API int MtSmsStatus(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForMtSmsStatus(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);

/* Start sending without waiting (1 for a NULL text). */
CDLIB_API int StartMtSms(const char* text);
CDLIB_API int StartMtSmsStatus(void);
/* The fields of the next status report: address CDLIB_SMS_BLOCK_BYTES bytes,
 * byte 0 its length. Test head only (23 elsewhere); 1 for a NULL pointer. */
CDLIB_API int SetMtSmsStatusInfo(int reference, int status, const char* address,
                                 const SmsTimestamp* scTime, const SmsTimestamp* dischargeTime);
/* Switches a call on a traffic channel to talkback for a speech check. */
CDLIB_API int SpeechQual(void);
/* Drives the signalling into `mode` (PM_*). */
CDLIB_API int SetProtocolMode(int mode);
/* The oldest unread protocol state report with the no-bursts flag. */
CDLIB_API int GetProtocolState(int* state, int* event, int* detail, int* noBursts,
                               int* registered);
CDLIB_API int GetProtocolStateGprs(int* state, int* event, int* detail, int* noBursts,
                                   int* registered, int* attached);
/* noBursts 1 when the mobile sends no bursts. */
CDLIB_API int GetCallStatus(int* noBursts);
/* The last registration: imsi CDLIB_REG_IMSI_BYTES, imei CDLIB_REG_IMEI_BYTES;
 * authOk 1 when the response equals the expected one. */
CDLIB_API int GetRegistrationInfo(char* imsi, char* imei, int* powerClass, int* powerClassLow,
                                  int* powerClassHigh, int* revision, int* a5, int* bands,
                                  int* authOk, unsigned* authResponse, int* sms);
/* digits CDLIB_DIALLED_BYTES. */
CDLIB_API int GetDialledDigits(char* digits, int* emergency);
/* text CDLIB_SMS_TEXT_BYTES, destination CDLIB_SMS_ADDRESS_BYTES; validity:
 * year, month, weeks, day, hours, minutes, seconds, time zone, single-shot
 * (-1 where absent). 23 with a text-command set. */
CDLIB_API int GetMoSmsData(char* text, int* length, int* coding, char* destination,
                           int* validityFormat, int validity[9]);
/* Test head only (24 elsewhere): data CDLIB_SMS_BLOCK_BYTES. */
CDLIB_API int GetMoSmsData2(int* a, int* b, char* data);

/* ---- Measurements ---------------------------------------------------------
 *
 * Per quantity: TestX waits for the settled generator level, checks the
 * protocol state, reads until the result is complete or its deadline passes
 * (30), then judges it with EvaluateX; MeasureX is one reading with its
 * MeasurementStatus (0 no valid result, 1 not complete, 2 complete); EvaluateX
 * judges a given value against the stored limits (every bound inclusive) and
 * returns 0. The abort event (may be NULL) gives 3 at any point. Needs: 36
 * the transmitter, RxQual and RxLev tests on the control channel; 63 an MS
 * power level not legal for the mobile's class; 32 and 33 the error rates
 * outside BER or RBER loopback. Power in dBm, frequency error in Hz, phase
 * errors in degrees, timing error in bits, error rates in percent (progress
 * in whole percent of the sample count). */

CDLIB_API int TestTxPower(KpHandle abortEvent, double* dbm, int* pass, double* upper,
                          double* lower);
CDLIB_API int MeasureTxPower(KpHandle abortEvent, double* dbm, int* status);
/* atTchLevel nonzero: against the nominal power of the TCH power level;
 * zero: an access burst against the RACH level. */
CDLIB_API int EvaluateTxPower(double dbm, int atTchLevel, int* pass, double* upper,
                              double* lower);
CDLIB_API int TestTxTiming(KpHandle abortEvent, double* bits, int* pass, double* upper,
                           double* lower);
CDLIB_API int MeasureTxTiming(KpHandle abortEvent, double* bits, int* status);
/* aroundTimingAdvance nonzero: the window around the stored timing advance. */
CDLIB_API int EvaluateTxTiming(double bits, int aroundTimingAdvance, int* pass, double* upper,
                               double* lower);
/* The test set's own verdict on the burst profile. */
CDLIB_API int TestTxProfile(KpHandle abortEvent, int* pass);
CDLIB_API int MeasureTxProfile(KpHandle abortEvent, int* pass, int* status);
CDLIB_API int TestRmsPhase(KpHandle abortEvent, double* degrees, int* pass, double* limit);
CDLIB_API int MeasureRmsPhase(KpHandle abortEvent, double* degrees, int* status);
CDLIB_API int EvaluateRmsPhase(double degrees, int* pass, double* limit);
CDLIB_API int TestPeakPhase(KpHandle abortEvent, double* degrees, int* pass, double* limit);
CDLIB_API int MeasurePeakPhase(KpHandle abortEvent, double* degrees, int* status);
CDLIB_API int EvaluatePeakPhase(double degrees, int* pass, double* limit);
CDLIB_API int TestTxFreq(KpHandle abortEvent, double* hz, int* pass, double* limitHz);
CDLIB_API int MeasureTxFreq(KpHandle abortEvent, double* hz, int* status);
CDLIB_API int EvaluateTxFreq(double hz, int* pass, double* limitHz);

CDLIB_API int TestRxber1(KpHandle abortEvent, double* percent, int* pass, double* limit);
CDLIB_API int MeasureRxber1(KpHandle abortEvent, double* percent, int* progress, int* status);
CDLIB_API int EvaluateRxber1(double percent, int* pass, double* limit);
CDLIB_API int TestRxber2(KpHandle abortEvent, double* percent, int* pass, double* limit);
CDLIB_API int MeasureRxber2(KpHandle abortEvent, double* percent, int* progress, int* status);
CDLIB_API int EvaluateRxber2(double percent, int* pass, double* limit);
CDLIB_API int TestRxrber1b(KpHandle abortEvent, double* percent, int* pass, double* limit);
CDLIB_API int MeasureRxrber1b(KpHandle abortEvent, double* percent, int* progress, int* status);
CDLIB_API int EvaluateRxrber1b(double percent, int* pass, double* limit);
CDLIB_API int TestRxrber2(KpHandle abortEvent, double* percent, int* pass, double* limit);
CDLIB_API int MeasureRxrber2(KpHandle abortEvent, double* percent, int* progress, int* status);
CDLIB_API int EvaluateRxrber2(double percent, int* pass, double* limit);
CDLIB_API int TestRxfer(KpHandle abortEvent, double* percent, int* pass, double* limit);
CDLIB_API int MeasureRxfer(KpHandle abortEvent, double* percent, int* progress, int* status);
CDLIB_API int EvaluateRxfer(double percent, int* pass, double* limit);

CDLIB_API int TestRxQual(KpHandle abortEvent, int* rxQual, int* pass, int* limit);
CDLIB_API int MeasureRxQual(KpHandle abortEvent, int* rxQual, int* valid);
CDLIB_API int EvaluateRxQual(int rxQual, int* pass, int* limit);
CDLIB_API int TestRxLev(KpHandle abortEvent, int* rxLev, int* pass, int* low, int* high);
CDLIB_API int MeasureRxLev(KpHandle abortEvent, int* rxLev, int* valid);
/* The window around the stored generator level, as RxLev 0-63. */
CDLIB_API int EvaluateRxLev(int rxLev, int* pass, int* low, int* high);

/* Both BER quantities (Rxber1, Rxber2). */
CDLIB_API int TestAllBer(KpHandle abortEvent, double* ber1, double* ber2, int* pass1, int* pass2,
                         double* limit1, double* limit2);
CDLIB_API int MeasureAllBer(KpHandle abortEvent, double* ber1, double* ber2, int* progress1,
                            int* progress2, int* status1, int* status2);
CDLIB_API int EvaluateAllBer(double ber1, int* pass1, double ber2, int* pass2, double* limit1,
                             double* limit2);
/* The three RBER quantities (Rxrber1b, Rxrber2, Rxfer). */
CDLIB_API int TestAllRber(KpHandle abortEvent, double* rber1b, double* rber2, double* fer,
                          int* pass1b, int* pass2, int* passFer, double* limit1b, double* limit2,
                          double* limitFer);
CDLIB_API int MeasureAllRber(KpHandle abortEvent, double* rber1b, double* rber2, double* fer,
                             int* progress1b, int* progress2, int* progressFer, int* status1b,
                             int* status2, int* statusFer);
CDLIB_API int EvaluateAllRber(double rber1b, int* pass1b, double rber2, int* pass2, double fer,
                              int* passFer, double* limit1b, double* limit2, double* limitFer);
/* All six transmitter quantities. */
CDLIB_API int TestAllTx(KpHandle abortEvent, double* freqHz, double* rmsPhase, double* peakPhase,
                        double* timing, double* dbm, double* freqLimit, double* rmsLimit,
                        double* peakLimit, double* timingUpper, double* timingLower,
                        double* powerUpper, double* powerLower, int* profilePass, int* freqPass,
                        int* rmsPass, int* peakPass, int* timingPass, int* powerPass);
/* notReady 1 while the measurement has not started; trafficBurst 1 for a
 * normal burst, 0 for an access burst. */
CDLIB_API int MeasureAllTx(KpHandle abortEvent, int* notReady, int* trafficBurst, double* freqHz,
                           double* rmsPhase, double* peakPhase, double* timing, double* dbm,
                           int* profilePass, int* freqStatus, int* rmsStatus, int* peakStatus,
                           int* timingStatus, int* powerStatus, int* profileStatus);
/* trafficBurst is both the timing and the power flag. */
CDLIB_API int EvaluateAllTx(double freqHz, int* freqPass, double* freqLimit, double rmsPhase,
                            int* rmsPass, double* rmsLimit, double peakPhase, int* peakPass,
                            double* peakLimit, double timing, int* timingPass,
                            double* timingUpper, double* timingLower, double dbm,
                            int trafficBurst, int* powerPass, double* powerUpper,
                            double* powerLower);

/* The latest measurement report of the mobile. */
CDLIB_API int GetAllRxReports(int* rxLev, int* rxQual, int* reportedPowerLevel,
                              int* reportedTimingAdvance, int* valid);
/* Trace kind 0-5 into block (CDLIB_TRACE_BLOCK_BYTES); 24 on a
 * text-command set. The first and third arguments are not used. */
CDLIB_API int TraceProfile(int unused1, int kind, int unused2, char* block);
/* The trace levels (0.01 dB) at two marker positions; INT_MIN below the
 * range, INT_MAX above it. Test head only (24 elsewhere). */
CDLIB_API int TracePoint(int unused, int kind, int position1, int position2, int* level1,
                         int* level2);

/* ---- GPRS procedures and measurements -------------------------------------
 * Test head and simulation; a text-command set answers 24 (without any
 * wait). The procedures follow ProcedureWait; the GPRS_ tests need GPRS test
 * mode (71) and are judged by the same Evaluate operations and limits. */

/* GprsAccessCapability: byte 0 the access technology (0 GSM P, 1 GSM E,
 * 2 GSM R, 3 GSM 1800, 4 GSM 1900, 5 GSM 450, 6 GSM 480, 7 GSM 850,
 * 8 GSM 700), byte 3 the multislot class; bytes 1, 2, 4 passed through. */
typedef struct GprsAccessCapability {
  unsigned char octets[5];
} GprsAccessCapability;

/* Registration followed by GPRS attach, from the control channel. Refused
 * with 1 when abortEvent is NULL and either time-out is -1; the wait lasts
 * at most the sum of the two. */
CDLIB_API int RegisterGprsAttach(KpHandle abortEvent, int registrationTimeoutSec,
                                 int attachTimeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForRegisterGprsAttach(KpHandle abortEvent, int registrationTimeoutSec,
                                        int attachTimeoutSec, int cancelOnTimeout);
CDLIB_API int GprsAttach(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForGprsAttach(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int StartGprsTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout,
                                int arfcn, int timeslot);
CDLIB_API int WaitForStartGprsTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int StopGprsTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int WaitForStopGprsTestMode(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);
CDLIB_API int GprsHandoff(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout, int arfcn,
                          int timeslot);
CDLIB_API int WaitForGprsHandoff(KpHandle abortEvent, int timeoutSec, int cancelOnTimeout);

CDLIB_API int GPRS_TestRxber(KpHandle abortEvent, double* percent, int* pass, double* limit);
CDLIB_API int GPRS_MeasureRxber(KpHandle abortEvent, double* percent, int* progress,
                                int* status);
CDLIB_API int GPRS_EvaluateRxber(double percent, int* pass, double* limit);
CDLIB_API int GPRS_TestRxbler(KpHandle abortEvent, double* percent, int* pass, double* limit);
CDLIB_API int GPRS_MeasureRxbler(KpHandle abortEvent, double* percent, int* progress,
                                 int* status);
CDLIB_API int GPRS_EvaluateRxbler(double percent, int* pass, double* limit);
/* The latest GPRS receive report. */
CDLIB_API int GPRS_GetAllRxReports(int* rxLev, int* rxQual, int* received);
/* The last attach: identity CDLIB_GPRS_IDENTITY_BYTES, imei
 * CDLIB_REG_IMEI_BYTES; all nine records are written, the first count valid. */
CDLIB_API int GPRS_GetAttachInfo(char* identity, char* imei, int* gea, int* value1, int* value2,
                                 int* value3, int* count, GprsAccessCapability records[9]);
CDLIB_API int GPRS_TestTxPower(KpHandle abortEvent, double* dbm, int* pass, double* upper,
                               double* lower);
CDLIB_API int GPRS_TestTxTiming(KpHandle abortEvent, double* bits, int* pass, double* upper,
                                double* lower);
CDLIB_API int GPRS_TestTxProfile(KpHandle abortEvent, int* pass);
CDLIB_API int GPRS_TestRmsPhase(KpHandle abortEvent, double* degrees, int* pass, double* limit);
CDLIB_API int GPRS_TestPeakPhase(KpHandle abortEvent, double* degrees, int* pass, double* limit);
CDLIB_API int GPRS_TestTxFreq(KpHandle abortEvent, double* hz, int* pass, double* limitHz);
CDLIB_API int GPRS_TestAllTx(KpHandle abortEvent, double* freqHz, double* rmsPhase,
                             double* peakPhase, double* timing, double* dbm, double* freqLimit,
                             double* rmsLimit, double* peakLimit, double* timingUpper,
                             double* timingLower, double* powerUpper, double* powerLower,
                             int* profilePass, int* freqPass, int* rmsPass, int* peakPass,
                             int* timingPass, int* powerPass);
CDLIB_API int GPRS_TestRxLev(KpHandle abortEvent, int* rxLev, int* pass, int* low, int* high);
CDLIB_API int GPRS_TestRxQual(KpHandle abortEvent, int* rxQual, int* pass, int* limit);
CDLIB_API int GPRS_MeasureTxPower(KpHandle abortEvent, double* dbm, int* status);
CDLIB_API int GPRS_MeasureTxTiming(KpHandle abortEvent, double* bits, int* status);
CDLIB_API int GPRS_MeasureTxProfile(KpHandle abortEvent, int* pass, int* status);
CDLIB_API int GPRS_MeasureRmsPhase(KpHandle abortEvent, double* degrees, int* status);
CDLIB_API int GPRS_MeasurePeakPhase(KpHandle abortEvent, double* degrees, int* status);
CDLIB_API int GPRS_MeasureTxFreq(KpHandle abortEvent, double* hz, int* status);
CDLIB_API int GPRS_MeasureAllTx(KpHandle abortEvent, int* notReady, int* trafficBurst,
                                double* freqHz, double* rmsPhase, double* peakPhase,
                                double* timing, double* dbm, int* profilePass, int* freqStatus,
                                int* rmsStatus, int* peakStatus, int* timingStatus,
                                int* powerStatus, int* profileStatus);
/* The next GPRS receive report's RxLev or RxQual. Exported under the plain
 * names only: a decorated "_Name@12" cannot be an ELF symbol. */
CDLIB_API int GPRS_MeasureRxLev(KpHandle abortEvent, int* rxLev, int* valid);
CDLIB_API int GPRS_MeasureRxQual(KpHandle abortEvent, int* rxQual, int* valid);

/* The test head's over-temperature warning: the text 1001 (above 70
 * degrees) or 1002 (above 105 degrees) of the current language. The library
 * calls the hook on its reader thread and reads nothing from the head until
 * the hook returns, so the hook shows the warning (on the GUI thread, as a
 * system-modal box) and returns once the operator has closed it. With no
 * hook (NULL) the text goes to the comms trace and to stderr. A warning that
 * arrives while the hook is replaced may still reach the previous one. */
typedef void (*CdlibTemperatureHook)(void* context, const char* text);
CDLIB_API void SetHeadTemperatureHook(CdlibTemperatureHook hook, void* context);

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* CDLIB_CDLIB_H_ */

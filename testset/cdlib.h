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

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* CDLIB_CDLIB_H_ */

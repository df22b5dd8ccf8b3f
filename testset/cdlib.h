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

#ifdef __cplusplus
}  /* extern "C" */
#endif

#endif /* CDLIB_CDLIB_H_ */

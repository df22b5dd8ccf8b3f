// The exported entry points: check the arguments, pick the back end, copy
// results into the caller's buffers. Nothing unwinds into a C caller.
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "backend.h"
#include "cdlib.h"
#include "cdlib_strings.h"
#include "error_text.h"
#include "export_support.h"
#include "frame.h"
#include "imei.h"
#include "language.h"
#include "level_settle.h"
#include "sim/identity.h"
#include "trace.h"
#include "version.h"

namespace cdlib {
namespace {

// The caller's buffer sizes (cdlib.h).
constexpr size_t kSerialBytes = CDLIB_SERIAL_BYTES;
constexpr size_t kSerialPaddedBytes = 16;  // serial texts come NUL-padded to 16 bytes
constexpr size_t kVersionBytes = CDLIB_VERSION_BYTES;
constexpr size_t kLibraryVersionBytes = CDLIB_LIBRARY_VERSION_BYTES;
constexpr size_t kStartupLogBytes = CDLIB_STARTUP_LOG_BYTES;

// A port name starting with these characters opens without the firmware version check. The prefix
// is removed first, so "-+COM3" opens "COM3".
constexpr std::string_view kSkipVersionCheck = "-+";
// The mode of GetImeiCheckDigit that answers 0 for a valid IMEI instead of its check digit.
constexpr int kImeiModeDigitsOnly = 1;

// "%d.%02.2d": 2, 5 -> "2.05"; 8, 10 -> "8.10".
std::string FormatVersion(FirmwareVersion v) {
  char buf[32];
  // The major takes at most the first 12 bytes, leaving the other 20 for the dot, a padding zero
  // and the minor.
  char* p = std::to_chars(buf, buf + 12, v.major).ptr;
  *p++ = '.';
  // Only a minor of 0 to 9 gets the leading zero, so 5 becomes "05"; a minor of 10 or more, or a
  // negative one, is written as it is.
  if (v.minor >= 0 && v.minor < 10) *p++ = '0';
  p = std::to_chars(p, buf + sizeof buf, v.minor).ptr;
  return std::string(buf, p);
}

void CopyVersion(FirmwareVersion v, char* out) {
  try {
    CopyText(FormatVersion(v), out, kVersionBytes);
  } catch (...) {
    // An exception while formatting or copying leaves an empty string rather than the old buffer
    // contents.
    if (out != nullptr) out[0] = '\0';
  }
}

void CopyErrorText(int language, int code, char* text) {
  // A NULL buffer gets nothing, not even a terminator.
  if (text == nullptr) return;
  try {
    CopyText(ErrorText(Texts(), language, code), text, CDLIB_ERROR_TEXT_BYTES);
  } catch (...) {
    text[0] = '\0';
  }
}

}  // namespace

bool AbortEventOf(KpHandle handle, std::shared_ptr<kplatform::Event>* event) {
  // Cleared first, so a NULL or non-event handle leaves no event from an earlier call in *event.
  event->reset();
  // NULL means the caller gave no abort event; that is accepted, with *event left empty.
  if (handle == nullptr) return true;
  *event = kplatform::EventFromHandle(handle);
  // False when the handle names no event, which the callers report as an invalid request.
  return *event != nullptr;
}

LevelRange GeneratorRange() {
  // A text-command set is asked for its own range; for the head, the default LevelRange stands for
  // its fixed range.
  if (CurrentTestSetType() == kTestSetText) {
    return BackendOf(BackendKind::kText).GeneratorLevelRange();
  }
  return LevelRange{};
}

}  // namespace cdlib

using namespace cdlib;

// ---- Errors and languages ---------------------------------------------------

extern "C" CDLIB_API void GetErrorString(int code, char* text) {
  CopyErrorText(CurrentTextLanguage(), code, text);
}

extern "C" CDLIB_API void GetErrorStringLang(int code, char* text, int language) {
  CopyErrorText(language, code, text);  // English for any other value
}

extern "C" CDLIB_API void* SetLanguage(int language) {
  try {
    // Any exception from selecting the language turns into a NULL result.
    return SelectLanguage(language);
  } catch (...) {
    return nullptr;
  }
}

extern "C" CDLIB_API void GetLanguage(int* language) {
  if (language != nullptr) *language = StoredLanguage();
}

// ---- Simulation switches ----------------------------------------------------

extern "C" CDLIB_API void SetSimulationMode(int on) { SetSimulationSwitch(on != 0); }

extern "C" CDLIB_API int SetSimulationTAC(const char* tac, int tacOnly, const char* serial) {
  return Guarded([&] {
    // NULL strings are passed on as empty ones, and any nonzero tacOnly becomes true.
    return sim::SetSimulatedIdentity(tac != nullptr ? tac : "", tacOnly != 0,
                                     serial != nullptr ? serial : "");
  });
}

// ---- Connection and identity ------------------------------------------------

extern "C" CDLIB_API int SetTestSetType(int type) {
  // This is checked before the type itself, so while the simulated link is open even an unknown
  // type gets PORT_ALREADY_OPEN.
  if (SimulationSwitch() && BackendOf(BackendKind::kSimulation).IsLinkOpen()) {
    return TS_ERR_PORT_ALREADY_OPEN;
  }
  // Only the head and text-command types pass. This check comes before the open-link check, so an
  // unknown type gets INVALID_HARDWARE even with a link open.
  if (type != kTestSetHead && type != kTestSetText) return TS_ERR_INVALID_HARDWARE;
  if (AnyTestSetLinkOpen()) return TS_ERR_PORT_ALREADY_OPEN;
  // Stored only after both checks, so the type is not changed while a test-set link is open.
  StoreTestSetType(type);
  return TS_OK;
}

extern "C" CDLIB_API void GetTestSetType(int* type) {
  if (type != nullptr) *type = CurrentTestSetType();
}

extern "C" CDLIB_API int SetUpComms(int rate, int parity, int dataBits8, int stopBits) {
  return Guarded([&] {
    LineSettings line;
    // The rate is an index and is passed on unchecked; the back end in use decides on it.
    line.rate_index = rate;
    line.parity = parity;
    line.data_bits8 = dataBits8 != 0;
    line.stop_bits = stopBits;
    return ActiveBackend().SetUpComms(line);
  });
}

extern "C" CDLIB_API int OpenComms(const char* port, int useVisa) {
  // With no port name there is nothing to open: PORT_OPEN is returned without asking the back end.
  if (port == nullptr) return TS_ERR_PORT_OPEN;
  return Guarded([&] {
    std::string_view name(port);
    OpenRequest request;
    request.use_visa = useVisa != 0;
    if (name.starts_with(kSkipVersionCheck)) {
      name.remove_prefix(kSkipVersionCheck.size());
      request.check_version = false;
    }
    request.port = name;
    Backend& backend = ActiveBackend();
    const TestSetError opened = backend.OpenComms(request);
    if (opened != TS_OK) return static_cast<int>(opened);
    // The level-settled event is set after a successful open and before the settle thread is
    // started.
    GetEvent(FrameEvent::kLevelSettled).Set();
    // If the thread does not start, the link just opened is closed again without asking to quit a
    // thread that never ran. LEVEL_THREAD is returned whatever the close answers.
    if (StartLevelSettleThread() != TS_OK) {
      (void)backend.CloseComms(/*quit_level_thread=*/false);
      return static_cast<int>(TS_ERR_LEVEL_THREAD);
    }
    return static_cast<int>(TS_OK);
  });
}

extern "C" CDLIB_API int CloseComms(void) {
  // Closing here also asks the level settle thread to quit, unlike the close inside OpenComms.
  return Guarded([] { return ActiveBackend().CloseComms(/*quit_level_thread=*/true); });
}

extern "C" CDLIB_API int GetSerialNumber(char* serial) {
  if (serial == nullptr) return TS_ERR_INVALID_REQUEST;
  return Guarded([&] {
    std::string text;
    const TestSetError result = ActiveBackend().GetSerialNumber(&text);
    if (result != TS_OK) return static_cast<int>(result);
    CopyText(text, serial, kSerialBytes);
    // Example: for the text "AB12", used is 5, so bytes 5 to 15 are zeroed; a text of 15 or more
    // characters gets no padding.
    const size_t used = std::strlen(serial) + 1;
    if (used < kSerialPaddedBytes) std::memset(serial + used, 0, kSerialPaddedBytes - used);
    return static_cast<int>(TS_OK);
  });
}

extern "C" CDLIB_API int GetSoftwareVersion(char* version) {
  if (version == nullptr) return TS_ERR_INVALID_REQUEST;
  return Guarded([&] {
    std::string text;
    const TestSetError result = ActiveBackend().GetSoftwareVersion(&text);
    // The caller's buffer is written only on success.
    if (result == TS_OK) CopyText(text, version, kVersionBytes);
    return static_cast<int>(result);
  });
}

extern "C" CDLIB_API void GetOpenCommsFwVer(char* version) {
  CopyVersion(ActiveBackend().OpenedFirmwareVersion(), version);
}

extern "C" CDLIB_API void GetMinReqFwVer(char* version) {
  CopyVersion(ActiveBackend().MinimumFirmwareVersion(), version);
}

extern "C" CDLIB_API int GetCeldrinVersion(char* version) {
  const std::string_view text = LibraryVersionText();
  // An empty library version text is reported as "Unknown", and the call answers TS_OK.
  CopyText(text.empty() ? "Unknown" : text, version, kLibraryVersionBytes);
  return TS_OK;
}

extern "C" CDLIB_API int GetEnabledOptions(int* gsm900, int* dcs1800, int* pcs1900) {
  // All three outputs are required; one NULL refuses the call before the back end is asked.
  if (gsm900 == nullptr || dcs1800 == nullptr || pcs1900 == nullptr) {
    return TS_ERR_INVALID_REQUEST;
  }
  return Guarded([&] {
    EnabledOptions options;
    const TestSetError result = ActiveBackend().GetEnabledOptions(&options);
    // On failure the caller's three values are left untouched.
    if (result == TS_OK) {
      *gsm900 = options.gsm900;
      *dcs1800 = options.dcs1800;
      *pcs1900 = options.pcs1900;
    }
    return static_cast<int>(result);
  });
}

extern "C" CDLIB_API int GetEnabledOptionsExt(int* gsm850) {
  if (gsm850 == nullptr) return TS_ERR_INVALID_REQUEST;
  return Guarded([&] {
    int value = 0;
    const TestSetError result = ActiveBackend().GetEnabledOptionsExt(&value);
    if (result == TS_OK) *gsm850 = value;
    return static_cast<int>(result);
  });
}

extern "C" CDLIB_API int GetStartupLog(char* log) {
  if (log == nullptr) return TS_ERR_INVALID_REQUEST;
  // Emptied before the back end is asked, so a failed call or an exception leaves an empty string.
  log[0] = '\0';
  return Guarded([&] {
    std::string text;
    const TestSetError result = ActiveBackend().GetStartupLog(&text);
    if (result == TS_OK) CopyText(text, log, kStartupLogBytes);
    return static_cast<int>(result);
  });
}

extern "C" CDLIB_API int GetImeiCheckDigit(const char* imei, int mode, int* digit) {
  std::optional<int> check;
  // A NULL IMEI is treated like an invalid one: INVALID_IMEI with digit -1.
  if (imei != nullptr) check = ImeiCheckDigit(imei);
  int result_digit = -1;
  int result = TS_ERR_INVALID_IMEI;
  if (check) {
    // In digits-only mode a valid IMEI reports 0 instead of its check digit; the result is TS_OK
    // in both modes.
    result_digit = mode == kImeiModeDigitsOnly ? 0 : *check;
    result = TS_OK;
  }
  // The digit is written even on failure, as -1, whenever the pointer is not NULL.
  if (digit != nullptr) *digit = result_digit;
  return result;
}

// ---- Comms trace ------------------------------------------------------------

extern "C" CDLIB_API void SetDebugWindow(CdlibTraceSink sink, void* context) {
  // The sink and its context are passed on together.
  SetTraceSink(sink, context);
}

extern "C" CDLIB_API void SetDebugFile(FILE* stream) { SetTraceFile(stream); }

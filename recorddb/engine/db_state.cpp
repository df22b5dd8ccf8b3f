// The engine's process-wide state: directory, name limit, flags, error
// texts, time conversions and the host's wait hook.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/krecdb.h"
#include "kplatform/clock.h"

namespace krecdb {
namespace {

// Texts by code; codes without a text (0, 11, past the end) are internal.
constexpr const char* kErrorTexts[] = {
    nullptr,
    "Write error on FTI file",
    "Write error on FDB file",
    "Mismatched \"'s in ADIF record",
    "Illegal mode",
    "Unexpected error",
    "Database open error",
    "Database lock error",
    "Unable to locate key",
    "Unable to create database",
    "Unbalanced ()'s in ADIF record",
    nullptr,
    "Database name too long",
    "Invalid database header",
    "Illegal database name",
};

// Used when the volume cannot say how long a name may be.
constexpr int kFallbackNameLimit = 8;
// Room left in a file name for ".fdb" and ".fti".
constexpr int kExtensionRoom = 4;

WaitSecondsHook g_wait_hook = nullptr;

void CloseHandle(int* fd) {
  if (*fd >= 0) ::close(*fd);
  *fd = -1;
}

}  // namespace

DatabaseEngineState& EngineState() {
  static DatabaseEngineState state;
  return state;
}

int Fail(int error, int result) {
  EngineState().lastError = error;
  return result;
}

const char* DbDirectory(const char* directory) {
  DatabaseEngineState& s = EngineState();
  if (directory != nullptr) {
    s.directory.assign(directory, strnlen(directory, kMaxDirectory));
    s.directoryKnown = 1;
    // The global lock lives in the old directory's lock file.
    CloseHandle(&s.lockFileHandle);
    CloseHandle(&s.logFileHandle);
    s.lockHeld = 0;
    s.nameLimit = -1;
  } else if (!s.directoryKnown) {
    if (const char* env = std::getenv("KDBASE")) {
      s.directory.assign(env, strnlen(env, kMaxDirectory));
    }
    s.directoryKnown = 1;
  }
  return s.directory.c_str();
}

int DbMaxNameLength() {
  DatabaseEngineState& s = EngineState();
  if (s.nameLimit < 0) {
    errno = 0;
    const long max = ::pathconf(DbDirectory(nullptr), _PC_NAME_MAX);
    s.nameLimit = max > kExtensionRoom ? int(max) - kExtensionRoom : kFallbackNameLimit;
  }
  return s.nameLimit;
}

void DbSetFlush(int on) { EngineState().flushAfterWrite = on ? 1 : 0; }

int DbLastError() { return EngineState().lastError; }

const char* DbErrorText(int code) {
  constexpr int kCount = int(sizeof kErrorTexts / sizeof kErrorTexts[0]);
  if (code >= 0 && code < kCount && kErrorTexts[code] != nullptr) return kErrorTexts[code];
  char text[40];
  std::snprintf(text, sizeof text, "Internal error %d", code);
  EngineState().errorText = text;
  return EngineState().errorText.c_str();
}

int DbInit() {
  DbDirectory(nullptr);
  return 0;
}

int CheckDatabaseName(const char* name) {
  if (name == nullptr) return kErrIllegalName;
  const size_t length = std::strlen(name);
  if (length > kMaxSlotName || length > size_t(DbMaxNameLength())) return kErrNameTooLong;
  // A plain name only: anything that could leave the directory is refused.
  if (length == 0 || std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
    return kErrIllegalName;
  }
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= 0x20 || c >= 0x80 || c == '/' || c == '\\') return kErrIllegalName;
  }
  return 0;
}

std::string DatabasePath(std::string_view name, std::string_view extension) {
  std::string path = DbDirectory(nullptr);
  path += '/';
  path += name;
  path += extension;
  return path;
}

time_t DbLocalTime(time_t t, int /*to_stored*/) { return t; }

time_t DbDateToTime(const struct tm& date) {
  struct Field {
    int tm::*member;
    time_t step;  // seconds added per unit of difference
  };
  // Months and days step short of their length so a guess never jumps a
  // whole unit past its target.
  static constexpr Field kFields[] = {
      {&tm::tm_year, 31536000}, {&tm::tm_mon, 2332800}, {&tm::tm_mday, 72000},
      {&tm::tm_hour, 1200},     {&tm::tm_min, 60},      {&tm::tm_sec, 1},
  };
  time_t guess =
      ((((time_t(date.tm_year) - 70) * 365 + time_t(date.tm_mon) * 30 + date.tm_mday) * 24 +
        date.tm_hour) *
           60 +
       date.tm_min) *
          60 +
      date.tm_sec;
  guess = DbLocalTime(guess, 0);
  for (int round = 0; round < 100; ++round) {
    struct tm got {};
    if (::localtime_r(&guess, &got) == nullptr) return -1;
    bool agree = true;
    for (const Field& f : kFields) {
      const time_t d = time_t(date.*f.member) - time_t(got.*f.member);
      if (d != 0) {
        guess += d * f.step;
        agree = false;
        break;
      }
    }
    if (agree) return guess;
  }
  return -1;
}

void SetWaitSecondsHook(WaitSecondsHook hook) { g_wait_hook = hook; }

void WaitSeconds(int seconds) {
  if (g_wait_hook != nullptr) {
    g_wait_hook(seconds);
  } else if (seconds > 0) {
    kplatform::SleepMs(uint32_t(seconds) * 1000u);
  }
}

}  // namespace krecdb

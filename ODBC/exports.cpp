// The six entry points of libkxodbc.so. Each checks what a C caller can get
// wrong and hands over; no exception reaches the caller.
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>
#include <span>
#include <utility>

#include "error_text.h"
#include "kxodbc.h"
#include "language.h"
#include "script_run.h"
#include "sqlact.h"
#include "variables.h"

namespace kxodbc {
namespace {

// The item of the program and memory errors raised in this file.
constexpr const char* kLibrary = "kxodbc";

// A fresh record: the value fields not of its type hold -1, -1.0 and no text.
bool StartVariable(OD_Variable* variable, const char* name, int type) {
  if (variable == nullptr || name == nullptr) return false;
  if (type < OD_TYPE_INTEGER || type > OD_TYPE_TIMESTAMP) return false;
  // Zeroing leaves string_value null and has_value, untyped and the length at 0. Because strncpy
  // copies at most OD_NAME_MAX characters into a field of OD_NAME_MAX + 1, the name stays
  // terminated.
  std::memset(variable, 0, sizeof *variable);
  std::strncpy(variable->name, name, OD_NAME_MAX);
  variable->type = type;
  variable->integer_value = -1;
  variable->real_value = -1.0;
  return true;
}

// What the caller hands over must describe arrays that exist, and a row
// that can be picked from them.
bool ValidRequest(const char* path, const char* section, const char* subsection,
                  int parameter_count, const OD_Variable* parameters, int return_count,
                  const OD_Variable* returns, int row_argument) {
  if (path == nullptr || section == nullptr || subsection == nullptr) return false;
  if (parameter_count < 0 || return_count < 0) return false;
  if (parameter_count > 0 && parameters == nullptr) return false;
  if (return_count > 0 && returns == nullptr) return false;
  if (row_argument < -1) return false;
  // A row argument is a position in parameters, so it needs at least one; -1 means none.
  if (row_argument >= 0 && parameter_count == 0) return false;
  return true;
}

int Execute(const char* path, const char* section, const char* subsection, int parameter_count,
            OD_Variable* parameters, int return_count, OD_Variable* returns, int row_argument,
            OD_Error* error) {
  // A bad request fails before the process-wide Sqlact is used, so this path needs no EndRun.
  if (!ValidRequest(path, section, subsection, parameter_count, parameters, return_count,
                    returns, row_argument)) {
    SetProgramError(error, kLibrary);
    return kRunError;
  }
  RunRequest request{path,
                     section,
                     subsection,
                     std::span<OD_Variable>(parameters, static_cast<size_t>(parameter_count)),
                     std::span<OD_Variable>(returns, static_cast<size_t>(return_count)),
                     row_argument};
  // The process's single Sqlact is passed as both of RunScript's Sqlact arguments.
  Sqlact& sqlact = ProcessSqlact();
  const RunResult result = RunScript(request, sqlact, sqlact, error);
  // Every run that returns normally is followed by EndRun. A run that throws skips this line and
  // gets EndRun from the catch in OD_ExecuteScript.
  sqlact.EndRun();
  return result;
}

}  // namespace
}  // namespace kxodbc

using namespace kxodbc;

extern "C" {

KXODBC_API int OD_ExecuteScript(const char* path, const char* section, const char* subsection,
                                int parameter_count, OD_Variable* parameters, int return_count,
                                OD_Variable* returns, int row_argument, OD_Error* error) {
  if (error == nullptr) return kRunError;  // nowhere to say why
  try {
    return Execute(path, section, subsection, parameter_count, parameters, return_count, returns,
                   row_argument, error);
  } catch (...) {
    // Any exception is reported as code 14 with the library's name as item.
    ProcessSqlact().EndRun();
    SetError(error, kMemory, -1, -1, kLibrary);
    return kRunError;
  }
}

KXODBC_API int OD_InitParamVariable(OD_Variable* variable, const char* name, int type, ...) {
  // The record is built in a local and copied out only after every value is read, so a failure
  // leaves the caller's record as it was.
  OD_Variable made;
  if (!StartVariable(&made, name, type)) return 0;
  va_list values;
  va_start(values, type);
  bool ok = true;
  switch (type) {
    case OD_TYPE_INTEGER:
      made.integer_value = va_arg(values, int);
      break;
    case OD_TYPE_REAL:
      made.real_value = va_arg(values, double);
      break;
    case OD_TYPE_STRING: {
      const char* text = va_arg(values, const char*);
      // A null text fails the call; whatever StoreString left in made is freed below.
      ok = text != nullptr && StoreString(&made, text);
      break;
    }
    case OD_TYPE_TIMESTAMP: {
      OD_Timestamp& t = made.timestamp_value;
      // Integer arguments of a variadic call arrive as int, so each is read as int and narrowed to
      // its field.
      t.year = static_cast<int16_t>(va_arg(values, int));
      t.month = static_cast<uint16_t>(va_arg(values, int));
      t.day = static_cast<uint16_t>(va_arg(values, int));
      t.hour = static_cast<uint16_t>(va_arg(values, int));
      t.minute = static_cast<uint16_t>(va_arg(values, int));
      t.second = static_cast<uint16_t>(va_arg(values, int));
      t.fraction = va_arg(values, uint32_t);
      break;
    }
  }
  va_end(values);
  // A null variable is checked only after the arguments are consumed, and the copy is still freed;
  // for the other types string_value is null, so free does nothing.
  if (!ok || variable == nullptr) {
    std::free(made.string_value);
    return 0;
  }
  // A parameter always starts with a value, and a length of 0 rather than the -1 of NULL.
  made.has_value = 1;
  made.length_or_indicator = 0;
  *variable = made;
  return 1;
}

KXODBC_API int OD_InitReturnVariable(OD_Variable* variable, const char* name, int type) {
  return StartVariable(variable, name, type) ? 1 : 0;
}

KXODBC_API void OD_TidyUpVariables(int count1, OD_Variable* array1, int count2,
                                   OD_Variable* array2) {
  // Both arrays are handled alike. A null array is skipped whatever its count, and a count of zero
  // or less frees nothing.
  for (auto [count, array] : {std::pair{count1, array1}, std::pair{count2, array2}}) {
    if (array == nullptr) continue;
    for (int i = 0; i < count; ++i) {
      std::free(array[i].string_value);
      // Clearing the pointer and size means a second tidy-up of the same arrays frees only null
      // pointers.
      array[i].string_value = nullptr;
      array[i].buffer_size = 0;
      array[i].has_value = 0;
    }
  }
}

KXODBC_API int OD_TidyUpSQL(void) {
  ProcessSqlact().TidyUp();
  return 0;
}

KXODBC_API void* OD_SetLanguage(int primary, int sub) {
  try {
    // An exception while loading gives null, the same answer as a module that does not load.
    return ProcessLanguages().Select(primary, sub);
  } catch (...) {
    return nullptr;
  }
}

}  // extern "C"

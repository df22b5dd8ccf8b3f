/*
 * Builds and runs one exchange block. Its parameters and returns are held in two vectors of
 * OD_Variable, passed to OD_ExecuteScript by address and count, and released in the destructor.
 * After the run, returns are looked up by name. The file also composes the operator's error text
 * from a run's result, the library's error record and the block's location, and registers the
 * exchange's string table once per process.
 */
#include "repair/exchange/exchange_block.h"

#include <cstring>
#include <ctime>
#include <mutex>

#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

// The ids match the kStrExchange constants in the header. LoadStr finds these texts only after
// RegisterExchangeStrings has run.
constexpr StringEntry kExchangeStrings[] = {
    {27446, "Kestrova-Exchange Error"},
    {28801, "Retrieving Job details via Kestrova-Exchange..."},
    {28802, "Retrieving Unit History via Kestrova-Exchange..."},
    {28803, "Logging data via Kestrova-Exchange..."},
    {28804, "Kestrova-Exchange found no row: the unit was not logged completely"},
    {28805, "Kestrova-Exchange ran no statement: the unit was not logged completely"},
    {28806, "Kestrova-Exchange gave a repair LEVEL outside 0 to 63: the history was not read"},
};

constexpr size_t kBaseKeyChars = 14;

// Every run's variables fit without moving; a move would be harmless (the
// records are plain), but the arrays are handed out by address.
constexpr size_t kReserve = 64;

// Picks the opening line of the error box by result. Results 1 (no row) and 6 (ran nothing) give a
// text only when logging, and any result not listed gives none. A library error shows its message,
// followed by the offending item when there is one.
std::string FirstPart(int result, const OD_Error& error, bool logging) {
  switch (result) {
    case OD_RESULT_FILE_NOT_OPENED:
      return "Failed to open Kestrova-Exchange configuration file";
    case OD_RESULT_NO_ROW:
      return logging ? LoadStr(kStrExchangeLogNoRow) : std::string();
    case OD_RESULT_NO_SECTION:
      return "Unable to  locate Kestrova-Exchange script section";
    case OD_RESULT_NO_SUBSECTION:
      return "Unable to locate Kestrova-Exchange script sub-section";
    case OD_RESULT_ERROR: {
      std::string text = error.message;
      if (error.item[0] != '\0') text += std::string(": ") + error.item;
      return text;
    }
    case OD_RESULT_RAN_NOTHING:
      return logging ? LoadStr(kStrExchangeLogRanNothing) : std::string();
    default:
      return {};
  }
}

std::string SectionLines(const BlockName& block) {
  return std::string("\r\n\r\nScript Section: ") + block.section +
         "\r\n\r\nScript sub-section: " + block.subsection;
}

}  // namespace

void RegisterExchangeStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kExchangeStrings); });
}

std::string ExchangeBaseKey(const std::string& imei) { return imei.substr(0, kBaseKeyChars); }

std::string ExchangeErrorText(int result, const OD_Error& error, const BlockName& block,
                              bool logging) {
  if (result == OD_RESULT_RAN) return {};
  // Outside logging, no row and ran-nothing are the normal ends of a lookup or a read loop, so
  // they show no box.
  if (!logging && (result == OD_RESULT_NO_ROW || result == OD_RESULT_RAN_NOTHING)) return {};
  RegisterExchangeStrings();
  std::string text = FirstPart(result, error, logging);
  text += "\r\n\r\nKestrova-Exchange Configuration File: " + block.path;
  // Only a library error carries a script line and column.
  if (result == OD_RESULT_ERROR) {
    text += "\r\n\r\nLine: " + std::to_string(error.line) +
            "   Column: " + std::to_string(error.column);
  }
  // A file that could not be opened has no section to point at, so the section lines are left out.
  if (result != OD_RESULT_FILE_NOT_OPENED) text += SectionLines(block);
  return text;
}

std::string ExchangeLevelErrorText(int32_t level, const BlockName& block) {
  RegisterExchangeStrings();
  return LoadStr(kStrExchangeBadLevel) + ": " + std::to_string(level) +
         "\r\n\r\nKestrova-Exchange Configuration File: " + block.path + SectionLines(block);
}

ExchangeBlock::ExchangeBlock() {
  params_.reserve(kReserve);
  returns_.reserve(kReserve);
}

// The variables are handed back whatever the run gave, even when Run was never called.
ExchangeBlock::~ExchangeBlock() {
  OD_TidyUpVariables(static_cast<int>(params_.size()), params_.data(),
                     static_cast<int>(returns_.size()), returns_.data());
}

void ExchangeBlock::Text(const char* name, const std::string& value) {
  params_.emplace_back();
  OD_InitParamVariable(&params_.back(), name, OD_TYPE_STRING, value.c_str());
}

void ExchangeBlock::Int(const char* name, int32_t value) {
  params_.emplace_back();
  OD_InitParamVariable(&params_.back(), name, OD_TYPE_INTEGER, value);
}

void ExchangeBlock::Real(const char* name, double value) {
  params_.emplace_back();
  OD_InitParamVariable(&params_.back(), name, OD_TYPE_REAL, value);
}

void ExchangeBlock::Stamp(const char* name, int64_t seconds) {
  const time_t t = static_cast<time_t>(seconds);
  tm local{};
  localtime_r(&t, &local);  // that instant's own daylight-saving state
  params_.emplace_back();
  // Example: seconds 0, read in a UTC zone, gives 1970-01-01 00:00:00 after the +1900 year and +1
  // month corrections.
  OD_InitParamVariable(&params_.back(), name, OD_TYPE_TIMESTAMP, local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                       local.tm_sec, 0u);
}

void ExchangeBlock::ReturnText(const char* name) {
  returns_.emplace_back();
  OD_InitReturnVariable(&returns_.back(), name, OD_TYPE_STRING);
}

void ExchangeBlock::ReturnInt(const char* name) {
  returns_.emplace_back();
  OD_InitReturnVariable(&returns_.back(), name, OD_TYPE_INTEGER);
}

void ExchangeBlock::ReturnReal(const char* name) {
  returns_.emplace_back();
  OD_InitReturnVariable(&returns_.back(), name, OD_TYPE_REAL);
}

// The row index is the position of row_name among the parameters, and the last match wins. It is
// -1 when no name is given or none matches. The library's error details land in error_, which
// error() exposes.
int ExchangeBlock::Run(const BlockName& block, const char* row_name) {
  int row = -1;
  if (row_name != nullptr) {
    for (size_t i = 0; i < params_.size(); ++i) {
      if (std::strcmp(params_[i].name, row_name) == 0) row = static_cast<int>(i);
    }
  }
  return OD_ExecuteScript(block.path.c_str(), block.section, block.subsection,
                          static_cast<int>(params_.size()), params_.data(),
                          static_cast<int>(returns_.size()), returns_.data(), row, &error_);
}

const OD_Variable* ExchangeBlock::FindReturn(const char* name) const {
  for (const OD_Variable& v : returns_) {
    // The first return with that name decides: if it has no value, the lookup gives nullptr rather
    // than searching further.
    if (std::strcmp(v.name, name) == 0) return v.has_value ? &v : nullptr;
  }
  return nullptr;
}

std::string ExchangeBlock::TextOf(const char* name) const {
  const OD_Variable* v = FindReturn(name);
  // A text return that has a value but a null string also reads as empty.
  return v != nullptr && v->string_value != nullptr ? v->string_value : std::string();
}

int32_t ExchangeBlock::IntOf(const char* name) const {
  const OD_Variable* v = FindReturn(name);
  return v != nullptr ? v->integer_value : 0;
}

double ExchangeBlock::RealOf(const char* name) const {
  const OD_Variable* v = FindReturn(name);
  return v != nullptr ? v->real_value : 0.0;
}

}  // namespace kestrova

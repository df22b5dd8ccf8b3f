// One run of an exchange script block through libkxodbc: the parameters
// and returns a block takes, the run, the reading of its returns, and the
// text of the box that reports a failed run.
//
// A block's variables live from the first Param/Return to the destructor,
// which always hands them back with OD_TidyUpVariables, whatever the run
// gave. Texts pass into the library as copies and come out as std::string:
// a text return without a value reads as the empty text, so a key the
// installation's script does not fill can still be passed on to the next
// block (the library refuses a null text parameter).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kxodbc.h"

namespace kestrova {

// Caption of the exchange's error box, and the activity-line texts.
inline constexpr int kStrExchangeCaption = 27446;
inline constexpr int kStrExchangeJobLookup = 28801;
inline constexpr int kStrExchangeHistory = 28802;
inline constexpr int kStrExchangeLogging = 28803;
// First lines of our own for a logging block that found no row (1) or ran
// nothing (6): the unit is not stored whole.
inline constexpr int kStrExchangeLogNoRow = 28804;
inline constexpr int kStrExchangeLogRanNothing = 28805;
// First line of our own for a history row whose repair LEVEL is outside
// 0..kMaxRepairLevel: the history is not read.
inline constexpr int kStrExchangeBadLevel = 28806;

void RegisterExchangeStrings();

// The IMEI cut to its first 14 characters (the check digit dropped).
std::string ExchangeBaseKey(const std::string& imei);

// Where a block lives.
struct BlockName {
  std::string path;  // the exchange script file
  const char* section;
  const char* subsection;
};

// The text of the error box for a run's result; empty when the result
// shows nothing (1, 2 and 6, unless `logging` asks for 1 and 6 too).
std::string ExchangeErrorText(int result, const OD_Error& error, const BlockName& block,
                              bool logging = false);
// The box of a history whose repair rows give `level` outside 0..63.
std::string ExchangeLevelErrorText(int32_t level, const BlockName& block);

class ExchangeBlock {
 public:
  ExchangeBlock();
  ~ExchangeBlock();
  ExchangeBlock(const ExchangeBlock&) = delete;
  ExchangeBlock& operator=(const ExchangeBlock&) = delete;

  void Text(const char* name, const std::string& value);
  void Int(const char* name, int32_t value);
  void Real(const char* name, double value);
  // The local time of `seconds` (since 1970 UTC) with that instant's own
  // daylight-saving state; fraction 0.
  void Stamp(const char* name, int64_t seconds);

  void ReturnText(const char* name);
  void ReturnInt(const char* name);
  void ReturnReal(const char* name);

  // Runs the block; `row_name` names the integer parameter whose value picks
  // the row of each query, nullptr for none (writes).
  int Run(const BlockName& block, const char* row_name = nullptr);
  const OD_Error& error() const { return error_; }

  // Returns after a run that gave 2: none reads as "", 0 or 0.0.
  std::string TextOf(const char* name) const;
  int32_t IntOf(const char* name) const;
  double RealOf(const char* name) const;

 private:
  const OD_Variable* FindReturn(const char* name) const;

  std::vector<OD_Variable> params_;
  std::vector<OD_Variable> returns_;
  OD_Error error_{};
};

}  // namespace kestrova

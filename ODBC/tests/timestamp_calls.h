// TIMESTAMPADD and TIMESTAMPDIFF calls of every interval word, one and two
// words, one to three arguments, with a value inside the call, after it or
// none, counting rows of
//   t (name TEXT, ts TIMESTAMP): 'a', 'b', 'c'
// and what the PostgreSQL driver (psqlodbc 13.02) does with each call, as
// its statement log and valgrind showed it: it picks the call's words by
// the interval's first word in any case, maps TIMESTAMPADD for all but
// SQL_TSI_QUARTER and TIMESTAMPDIFF for FRAC_SECOND to DAY, and both name
// the third argument first.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kxodbc::testing {

inline constexpr const char* kTimestampCallsSchema =
    "DROP TABLE IF EXISTS t; CREATE TABLE t (name TEXT, ts TIMESTAMP);"
    "INSERT INTO t VALUES ('a', '2026-12-15'), ('b', '2026-12-16'), ('c', '2026-12-17')";

inline constexpr std::array<std::string_view, 9> kIntervalWords = {
    "FRAC_SECOND", "SECOND", "MINUTE", "HOUR", "DAY", "WEEK", "MONTH", "QUARTER", "YEAR"};

struct TimestampCall {
  enum Driver {
    kRuns,           // mapped whole: runs
    kDriverRefuses,  // a missing argument at the end of its table: "param not found"
    kUnsetMemory,    // a missing argument past it: read from a slot never set
    kServerRefuses,  // not mapped: written as it stands, which the server refuses
    kValueDropped,   // mapped whole, with the value's "?" among what it drops
  };
  enum Value { kNone, kInside, kParameterAfter, kLiteralAfter };

  std::string call;  // the clause
  std::string body;  // the block's line, "1: $C = SELECT count(*) AS r<n> ..."
  std::string mark;  // "AS r<n> ", which finds it in the server's log
  Driver driver;
  Value value;
  int count = 0;  // rows counted with V = "b", where it runs
};

inline bool MapsInterval(std::string_view function, std::string_view word) {
  if (function == "TIMESTAMPADD") return word != "QUARTER";
  return word == "FRAC_SECOND" || word == "SECOND" || word == "MINUTE" || word == "HOUR" ||
         word == "DAY";
}

inline std::vector<TimestampCall> TimestampCalls() {
  std::vector<TimestampCall> calls;
  for (const std::string function : {"TIMESTAMPADD", "TIMESTAMPDIFF"}) {
    for (const std::string_view word : kIntervalWords) {
      const std::string upper = "SQL_TSI_" + std::string(word);
      std::string lower = upper;
      for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      struct Interval {
        std::string text;
        TimestampCall::Value value;
      };
      const Interval intervals[] = {{upper, TimestampCall::kNone},
                                    {lower + " x", TimestampCall::kNone},
                                    {upper + " $V", TimestampCall::kInside}};
      for (const Interval& interval : intervals) {
        for (int arguments = 1; arguments <= 3; ++arguments) {
          std::string call = "{fn " + function + "(" + interval.text;
          if (arguments >= 2) call += function == "TIMESTAMPADD" ? ", 1" : ", ts";
          if (arguments >= 3) {
            call += function == "TIMESTAMPADD" ? ", ts" : ", ts + interval '1 day'";
          }
          call += ")}";
          const std::string test = function == "TIMESTAMPADD" ? " > ts" : " >= 0";
          TimestampCall::Driver driver = TimestampCall::kServerRefuses;
          if (MapsInterval(function, word)) {
            driver = arguments == 3   ? TimestampCall::kRuns
                     : arguments == 2 ? TimestampCall::kDriverRefuses
                                      : TimestampCall::kUnsetMemory;
          }
          const auto add = [&](TimestampCall::Value value, const std::string& after) {
            const std::string mark = "AS r" + std::to_string(calls.size()) + " ";
            TimestampCall row{call,   "1: $C = SELECT count(*) " + mark + "FROM t WHERE " + call +
                                          test + after + "\n",
                              mark,   driver, value};
            if (driver == TimestampCall::kRuns && value == TimestampCall::kInside) {
              row.driver = TimestampCall::kValueDropped;
            }
            row.count = value == TimestampCall::kNone ? 3 : 1;
            calls.push_back(row);
          };
          if (interval.value == TimestampCall::kInside) {
            add(TimestampCall::kInside, "");
            continue;
          }
          add(TimestampCall::kNone, "");
          add(TimestampCall::kParameterAfter, " AND name = $V");
          add(TimestampCall::kLiteralAfter, " AND name = '@V'");
        }
      }
    }
  }
  return calls;
}

}  // namespace kxodbc::testing

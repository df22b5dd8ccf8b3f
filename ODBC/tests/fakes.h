// Test doubles for the two interfaces the script run hands work to, and a
// helper that runs one block of a script text written to a temporary file.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "error_text.h"
#include "ktest/temp_dir.h"
#include "script_run.h"
#include "statement.h"
#include "variables.h"

namespace kxodbc::testing {

// Records every call; a data-source name starting "down" cannot connect.
class RecordingConnections : public ConnectionList {
 public:
  void BeginLines() override { calls.push_back("begin"); }
  bool Connect(int index, const std::string& dsn, const std::string& user,
               const std::string& password) override {
    calls.push_back(std::to_string(index) + " " + dsn + "|" + user + "|" + password);
    return dsn.rfind("down", 0) != 0 && !dsn.empty();
  }
  void EndLines() override { calls.push_back("end"); }
  void CloseAll() override { calls.push_back("close all"); }

  std::vector<std::string> calls;
};

// One executed statement as the executor saw it.
struct ExecutedCall {
  int connection;
  std::string text;
  std::vector<std::string> results;
  std::vector<std::string> parameters;
  int row;
};

// Answers each call from a script of answers (kDone when the script runs
// out); an answer may fill result variables first.
class ScriptedExecutor : public StatementExecutor {
 public:
  struct Answer {
    ExecuteResult result = ExecuteResult::kDone;
    int error_code = 0;
    std::function<void(const SqlStatement&)> fill = {};
  };

  ExecuteResult Execute(const SqlStatement& statement, int row, OD_Error* error) override {
    ExecutedCall call{statement.connection, statement.text, {}, {}, row};
    for (const OD_Variable* v : statement.results) call.results.emplace_back(NameOf(*v));
    for (const OD_Variable* v : statement.parameters) call.parameters.emplace_back(NameOf(*v));
    calls.push_back(call);
    if (answers.empty()) return ExecuteResult::kDone;
    Answer answer = answers.front();
    answers.pop_front();
    if (answer.fill) answer.fill(statement);
    if (answer.result == ExecuteResult::kError) {
      SetError(error, answer.error_code, -1, -1);
    }
    return answer.result;
  }
  SqlReaders ReadersOf(int) override {
    return {backslash_escapes, escape_scan, reading_now, driver_charset, client_encoding_now};
  }

  std::deque<Answer> answers;
  bool backslash_escapes = true;
  EscapeScan escape_scan = EscapeScan::kAnywhere;
  // The connection's answers, asked.
  std::function<std::optional<bool>(std::string* why)> reading_now;
  std::function<std::optional<PgDriverCharset>(std::string* why)> driver_charset;
  std::function<std::optional<std::string>(std::string* why)> client_encoding_now;
  std::vector<ExecutedCall> calls;
};

// Caller-side variables, made the way the caller's entry points make them.
inline OD_Variable Param(const char* name, int32_t value) {
  OD_Variable v{};
  std::strncpy(v.name, name, OD_NAME_MAX);
  v.type = OD_TYPE_INTEGER;
  v.integer_value = value;
  v.real_value = -1.0;
  v.has_value = 1;
  return v;
}
inline OD_Variable Param(const char* name, double value) {
  OD_Variable v = Param(name, int32_t{-1});
  v.type = OD_TYPE_REAL;
  v.real_value = value;
  return v;
}
inline OD_Variable Param(const char* name, const char* text) {
  OD_Variable v = Param(name, int32_t{-1});
  v.type = OD_TYPE_STRING;
  EXPECT_TRUE(StoreString(&v, text));
  return v;
}
inline OD_Variable Return(const char* name, int32_t type) {
  OD_Variable v{};
  std::strncpy(v.name, name, OD_NAME_MAX);
  v.type = type;
  v.integer_value = -1;
  v.real_value = -1.0;
  return v;
}

// Frees the string buffers of caller arrays, as the caller's tidy-up does.
inline void FreeStrings(std::vector<OD_Variable>& variables) {
  for (OD_Variable& v : variables) {
    std::free(v.string_value);
    v.string_value = nullptr;
  }
}

// Runs section "S", subsection "B" of a file holding `header` + body.
struct BlockRunner {
  std::vector<OD_Variable> params;
  std::vector<OD_Variable> returns;
  int row_argument = -1;
  RecordingConnections connections;
  ScriptedExecutor executor;
  OD_Error error{};

  ~BlockRunner() {
    FreeStrings(params);
    FreeStrings(returns);
  }

  RunResult RunFile(const std::string& text, const std::string& section = "S",
                    const std::string& subsection = "B") {
    ktest::TempDir dir;
    RunRequest request{dir.Write("x.odbc", text), section, subsection, params, returns,
                       row_argument};
    return RunScript(request, connections, executor, &error);
  }
  RunResult RunBody(const std::string& body) { return RunFile("{S}\n<B>\n" + body); }

  OD_Variable* Find(const char* name) {
    for (OD_Variable& v : params)
      if (NameOf(v) == name) return &v;
    for (OD_Variable& v : returns)
      if (NameOf(v) == name) return &v;
    return nullptr;
  }
};

}  // namespace kxodbc::testing

// kmorv-run transcripts in process: a script in; its standard output,
// standard error (fatal messages, EPRINT) and exit code out. TRACE shows the
// failure texts. Shared by the transcript tables of every command family.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/krecdb.h"
#include "ktest/temp_dir.h"
#include "runner.h"

namespace kmorv {

struct Transcript {
  std::string out;
  std::string err;
  int code = 0;
};

inline Transcript RunText(const std::string& script, std::vector<std::string> args = {},
                          const std::function<void(ScriptRun&)>& setup = {}) {
  char* out_buf = nullptr;
  char* err_buf = nullptr;
  size_t out_len = 0, err_len = 0;
  std::FILE* out = open_memstream(&out_buf, &out_len);
  std::FILE* err = open_memstream(&err_buf, &err_len);
  ScriptRun run;
  run.text = script;
  run.name = "t.kmv";
  run.args = std::move(args);
  run.out = out;
  run.err = err;
  if (setup) setup(run);
  Transcript t;
  t.code = RunScript(run);
  std::fclose(out);
  std::fclose(err);
  t.out.assign(out_buf, out_len);
  t.err.assign(err_buf, err_len);
  std::free(out_buf);
  std::free(err_buf);
  return t;
}

struct Case {
  const char* why;
  std::string script;
  std::string out = "";
  std::string err = "";
  int code = 0;
};

inline void RunCases(const std::vector<Case>& cases, const std::vector<std::string>& args = {},
                     const std::function<void(ScriptRun&)>& setup = {}) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.script);
    const Transcript t = RunText(c.script, args, setup);
    EXPECT_EQ(t.out, c.out);
    EXPECT_EQ(t.err, c.err);
    EXPECT_EQ(t.code, c.code);
  }
}

// A fresh database directory for the engine while it lives: the library
// searches of a test find only what the test wrote there.
class ScopedDatabaseDirectory {
 public:
  ScopedDatabaseDirectory() {
    krecdb::DbClose(nullptr);
    krecdb::DbDirectory(dir_.path().c_str());
  }
  ~ScopedDatabaseDirectory() {
    krecdb::DbClose(nullptr);
    krecdb::DbDirectory(".");
  }
  ScopedDatabaseDirectory(const ScopedDatabaseDirectory&) = delete;
  ScopedDatabaseDirectory& operator=(const ScopedDatabaseDirectory&) = delete;
  const ktest::TempDir& dir() const { return dir_; }

 private:
  ktest::TempDir dir_;
};

}  // namespace kmorv

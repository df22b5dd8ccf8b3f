// Shared pieces of kdbm's tests: transfer records written by hand, running
// the program as a process, and an in-process fixture with a recording host.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kdbm.h"
#include "ktest/temp_dir.h"

namespace kdbm::test {

// One transfer record as export writes it (name, key and data given in
// their encoded form).
inline std::string XptRecord(const std::string& db, const std::string& key, unsigned char status,
                             const std::string& time, const std::string& flags, char type,
                             const std::string& data) {
  std::string r = "\f\"" + db + "\"\"" + key + "\"+";
  r.push_back(char(status));
  r += "\"" + time + "\"\"" + flags + "\"";
  r.push_back(type);
  return r + data + "\f";
}

// The fixture database "orders" (time 1000000000 is 9 Sep 2001 01:46:40 UTC).
inline std::string OrdersXpt() {
  const std::string t = "1000000000";
  return XptRecord("orders", "ABCDEFGHIJKL", 'U', t, "0", 'U', "(a)") +
         XptRecord("orders", "ABCDEFGHIJKL", 'U', t, "0", 'U', "(b)") +
         XptRecord("orders", "ABCDEFGHIJKL", 'U', t, "0", 'U', "(c)") +
         XptRecord("orders", "VAR1", 1, t, "0", 'V', "one") +
         XptRecord("orders", "VAR1", 1, t, "0", 'V', "two") +
         XptRecord("orders", "FUNC", 2, t, "0", 'F', "(f)") +
         XptRecord("orders", "p5", 5, t, "0", 'X', "five") +
         XptRecord("orders", "arch", 'P', t, "8", 'U', "(p)") +
         XptRecord("orders", "sold", 'S', t, "0", 'B', "A\t\b01\b\?\?") +
         XptRecord("orders", "gone", 'D', t, "0", 'U', "(g)");
}

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs kdbm with `args` in `cwd` without a display (TZ UTC), waiting for it;
// `env` (name, value pairs) is set on top, e.g. a display. With `uid` (this
// process being root) it runs as that user, in that user's group.
RunResult RunKdbm(const std::string& cwd, const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env = {},
                  int uid = -1);
// The user a test runs kdbm as when it needs a second user.
inline constexpr int kNobody = 65534;

// Boxes and pane text as a test sees them; questions answered from a queue
// (then No).
class RecordingHost final : public OutputHost {
 public:
  bool Box(BoxKind kind, const std::string& caption, const std::string& text) override {
    boxes.push_back(caption + ":" + text);
    if (kind != BoxKind::kQuestion) return false;
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.erase(answers.begin());
    return yes;
  }
  void Pane(const std::string& text) override { pane += text; }

  std::vector<std::string> boxes;
  std::vector<bool> answers;
  std::string pane;
};

// A fresh engine and manager over a fresh directory.
class ManagerTest : public ::testing::Test {
 protected:
  ManagerTest();
  ~ManagerTest() override;

  std::string Path(const std::string& name) const { return dir_.Join(name); }
  // Writes one instance through the engine, as another program would.
  void Write(const std::string& db, const std::string& key, const std::string& data,
             int status = 'U', int type = 'U');

  ktest::TempDir dir_;
  RecordingHost host_;
};

}  // namespace kdbm::test

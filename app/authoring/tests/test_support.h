// Shared fixture of the authoring tests: records every message box and sets
// the configured tester type.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "authoring/steps/validators.h"
#include "ktest/comma_locale.h"
#include "core/bridge/message_box.h"

namespace kestrova::testing {

struct Box {
  std::string caption;
  std::string text;
  int flags = 0;
};

class RecordingSink final : public MessageBoxSink {
 public:
  void Show(UiMessageBoxArgs& args) override {
    boxes.push_back({args.caption, args.text, args.flags});
    args.result = kIdOk;
  }
  std::vector<Box> boxes;
};

inline int fake_tester_type = 0;
inline int TesterTypeForTests() { return fake_tester_type; }

class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = GetMessageBoxSink();
    SetMessageBoxSink(&sink_);
    SetTester(0);
  }
  void TearDown() override {
    SetMessageBoxSink(previous_);
    SetTesterTypeSource(nullptr);
  }

  void SetTester(int type) {
    fake_tester_type = type;
    SetTesterTypeSource(TesterTypeForTests);
  }

  // Every refusal is exactly one exclamation box under "Syntax Error ...".
  // Returns its text, or "" (and a failure) when the count is not one.
  std::string OnlyBoxText() {
    EXPECT_EQ(sink_.boxes.size(), 1u);
    if (sink_.boxes.size() != 1) return "";
    const Box& box = sink_.boxes.front();
    EXPECT_EQ(box.caption, "Syntax Error ...");
    EXPECT_EQ(box.flags, kMbIconExclamation);
    return box.text;
  }
  size_t BoxCount() const { return sink_.boxes.size(); }
  void ClearBoxes() { sink_.boxes.clear(); }

  // One integer reader's table: each text with the value when accepted,
  // else the whole text of its one refusal box.
  struct IntCase {
    const char* text;
    int value;        // when accepted
    const char* box;  // nullptr: accepted
  };
  struct IntReader {
    const char* name;
    std::function<bool(char*, int*)> parse;
    std::vector<IntCase> cases;
  };

  void Run(const IntReader& r) {
    for (const IntCase& c : r.cases) {
      SCOPED_TRACE(std::string(r.name) + " of '" + c.text + "'");
      ClearBoxes();
      std::string buffer = c.text;  // readers may write into the text
      int value = -12345;
      const bool ok = r.parse(buffer.data(), &value);
      if (c.box == nullptr) {
        EXPECT_TRUE(ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(BoxCount(), 0u);
      } else {
        EXPECT_FALSE(ok);
        EXPECT_EQ(OnlyBoxText(), c.box);
      }
    }
  }

  RecordingSink sink_;

 private:
  MessageBoxSink* previous_ = nullptr;
};

using ktest::CommaLocale;

}  // namespace kestrova::testing

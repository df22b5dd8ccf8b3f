// Helpers of the generator tests: a built list as its written lines, and
// the proof that a written list loads back as the same steps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/run/script_file.h"
#include "core/run/script_step.h"
#include "ktest/temp_dir.h"
#include "test_support.h"

namespace kestrova::testing {

inline std::vector<std::string> Lines(const ScriptStepList& steps) {
  std::vector<std::string> lines;
  for (const ScriptStep* s = steps.head(); s != nullptr; s = s->next) {
    lines.push_back(FormatScriptStep(*s));
  }
  return lines;
}

// Writes the list with WriteScriptFile, reads the file with ParseScript and
// checks that no box was shown and every step came back (a comment's
// leading tabs are skipped by the loader). Returns the file's bytes.
inline std::string ExpectReadsBack(const ScriptStepList& steps, RecordingSink& sink) {
  ktest::TempDir dir;
  const std::string path = dir.Join("built.seq");
  const size_t boxes_before = sink.boxes.size();
  EXPECT_EQ(WriteScriptFile(steps, path), 1);
  std::string text;
  EXPECT_TRUE(ReadScriptText(path, &text));
  ScriptStepList loaded;
  EXPECT_EQ(ParseScript(text, &loaded), 1);
  EXPECT_EQ(sink.boxes.size(), boxes_before);
  EXPECT_EQ(loaded.size(), steps.size());
  const ScriptStep* a = steps.head();
  const ScriptStep* b = loaded.head();
  for (int i = 0; a != nullptr && b != nullptr; ++i, a = a->next, b = b->next) {
    SCOPED_TRACE("step " + std::to_string(i) + ": " + FormatScriptStep(*a));
    EXPECT_EQ(a->def, b->def);
    EXPECT_EQ(a->params.slots, b->params.slots);
    std::string expected_text = a->params.text.value_or("");
    if (a->def->step_id == kComment) {
      expected_text.erase(0, expected_text.find_first_not_of('\t'));
    }
    EXPECT_EQ(b->params.text.value_or(""), expected_text);
  }
  return text;
}

}  // namespace kestrova::testing

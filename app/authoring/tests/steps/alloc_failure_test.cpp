// An exhausted heap while a text argument is copied: the one refusal of the
// text readers. The global operator new of this test program can be told to
// fail its next allocation once.
#include <cstdlib>
#include <new>
#include <string>

#include "authoring/steps/step_syntax.h"
#include "authoring/steps/value_parsers.h"
#include "authoring/tests/test_support.h"

namespace {
bool fail_next_allocation = false;
}  // namespace

// The replacement pair below is malloc and free underneath; GCC cannot see
// that they belong together once the standard library's delete is inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (fail_next_allocation) {
    fail_next_allocation = false;
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace kestrova::testing {
namespace {

// Longer than any string kept without a heap buffer.
constexpr const char* kLongText = "Connect the handset to the test set, then press OK";

using AllocFailureTest = ParserTest;

TEST_F(AllocFailureTest, TextReadersReportMemoryAllocationError) {
  std::string out = "unchanged";
  fail_next_allocation = true;
  EXPECT_FALSE(ParseText(kLongText, &out));
  EXPECT_EQ(OnlyBoxText(), std::string("Memory Allocation Error  :- ") + kLongText);
  EXPECT_EQ(out, "unchanged");

  ClearBoxes();
  std::string trimmed = std::string("  ") + kLongText + "  ";
  fail_next_allocation = true;
  EXPECT_FALSE(ParseTrimmedText(trimmed.data(), &out));
  EXPECT_EQ(OnlyBoxText(), std::string("Memory Allocation Error  :- ") + kLongText);
}

TEST_F(AllocFailureTest, TextStepKeepsNoText) {
  std::string line = kLongText;
  ScriptStepParams params;
  fail_next_allocation = true;
  EXPECT_FALSE(ParseStepArgs(*FindStepSyntax("Prompt"), line.data(), params));
  EXPECT_FALSE(params.text.has_value());
  EXPECT_EQ(OnlyBoxText(), std::string("Memory Allocation Error  :- ") + kLongText);
}

}  // namespace
}  // namespace kestrova::testing

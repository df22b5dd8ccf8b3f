// Random bytes through the reader and the compiler: every input gives forms,
// the error exit or a fatal text, never a crash or a read past a buffer. The
// sanitizer build runs this too, which is where a stray read shows.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "language/compiler.h"
#include "language/errors.h"
#include "language/reader.h"
#include "language/value_store.h"

namespace kmorv {
namespace {

// Bytes with the syntax characters over-represented, so that random input
// reaches deep into forms, strings, escapes and comments.
std::string RandomText(std::mt19937& rng) {
  static const char kSyntax[] = "()[]{};'\"\\x0123456789abcdefABCDEF+-.eE \n\t";
  std::uniform_int_distribution<int> length(0, 300);
  std::uniform_int_distribution<int> pick(0, 3);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<size_t> syntax(0, sizeof kSyntax - 2);
  std::string text(static_cast<size_t>(length(rng)), '\0');
  for (char& c : text) c = pick(rng) == 0 ? static_cast<char>(byte(rng)) : kSyntax[syntax(rng)];
  return text;
}

TEST(ReaderFuzz, RandomBytesNeverCrashTheReader) {
  std::mt19937 rng(48);
  int forms = 0, exits = 0, fatals = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng);
    ValueStore store;
    Reader reader;
    reader.PushText(text);
    try {
      // Read until the text is used up; a "no form" skips one token.
      for (int guard = 0; guard < 1000; ++guard) {
        if (reader.ReadForm(store.main_pool()) != nullptr) {
          ++forms;
        } else if (reader.NextToken().type == kEndOfInput) {
          break;
        }
      }
    } catch (const ReaderError&) {
      ++exits;
    } catch (const FatalExit&) {
      ++fatals;
    }
  }
  // The mix must reach every outcome, or the input is not exercising much.
  EXPECT_GT(forms, 0);
  EXPECT_GT(exits, 0);
  EXPECT_GT(fatals, 0);
}

TEST(ReaderFuzz, RandomBytesNeverCrashTheCompiler) {
  std::mt19937 rng(4848);
  int compiled = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = RandomText(rng);
    ValueStore store;
    ValueNode* forms = nullptr;
    CompileError error;
    if (CompileScript(text, store.program_pool(), &forms, &error)) {
      ++compiled;
    } else {
      ++refused;
      EXPECT_FALSE(error.message.empty());
    }
  }
  EXPECT_GT(compiled, 0);
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kmorv

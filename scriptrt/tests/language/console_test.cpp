// The console markup and the driver selection.
#include "language/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace kmorv {
namespace {

// Each case gives the text after the "@", the command ParseMarkupNumbers must return, the
// semicolons it counted, the first two numbers and where parsing stopped. For example, "12;34Cz"
// yields 12 and 34 across one semicolon, command 'C' and rest "z".
TEST(Markup, ParsesNumbersAndTheCommand) {
  struct Case {
    const char* text;  // after the "@"
    int command;
    int semicolons;
    int n0, n1;
    const char* rest;
  };
  // At the edges, nine numbers return -1 with 8 semicolons and stop at "x". Empty text returns 0,
  // and an overlong number is held at 2147483647.
  const Case kCases[] = {
      {">x", '>', 0, 0, 0, "x"},
      {"3>x", '>', 0, 3, 0, "x"},
      {";5^rest", '^', 1, 0, 5, "rest"},
      {"12;34Cz", 'C', 1, 12, 34, "z"},
      {"1;2;3;4;5;6;7;8;x", -1, 8, 1, 2, "x"},
      {"", 0, 0, 0, 0, ""},
      {"99999999999999>", '>', 0, 2147483647, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    Markup m;
    const char* after = nullptr;
    EXPECT_EQ(ParseMarkupNumbers(c.text, &m, &after), c.command);
    EXPECT_EQ(m.semicolons, c.semicolons);
    EXPECT_EQ(m.numbers[0], c.n0);
    EXPECT_EQ(m.numbers[1], c.n1);
    EXPECT_STREQ(after, c.rest);
  }
}

TEST(Console, SelectsTheRowForTheMode) {
  char* buf = nullptr;
  size_t len = 0;
  std::FILE* out = open_memstream(&buf, &len);
  StreamConsole window(out, stdin);
  int server_texts = 0;
  ConsoleDriver server;
  server.context = &server_texts;
  // Counts each text the server row receives and returns 0 through the comma operator, so the
  // count shows whether this row was the selected one.
  server.put_text = [](void* count, const char*) { return ++*static_cast<int*>(count), 0; };

  Console console;
  console.set_window_row(window.Driver());
  console.set_server_row(server);
  console.PutText("dropped");  // nothing is active before the first selection
  console.SelectConsoleDriver(1, false);  // only mode 2 selects
  console.PutText("dropped");
  console.SelectConsoleDriver(2, false);
  console.PutText("window");
  console.SelectConsoleDriver(2, true);
  console.PutText("server");
  // open_memstream sets buf and len only at a flush or close, so the stream is closed before they
  // are read.
  std::fclose(out);
  EXPECT_EQ(std::string(buf, len), "window");
  EXPECT_EQ(server_texts, 1);
  std::free(buf);
}

TEST(Console, ReadsKeys) {
  char text[] = "a\r\n\x7f";
  // The size leaves out the terminating NUL, so the stream ends after the 0x7f byte and the fifth
  // ReadKey gives -1. Both "\r" and "\n" read as kKeyEnter.
  std::FILE* in = fmemopen(text, sizeof text - 1, "r");
  StreamConsole console(stdout, in);
  EXPECT_EQ(console.ReadKey(), 'a');
  EXPECT_EQ(console.ReadKey(), kKeyEnter);
  EXPECT_EQ(console.ReadKey(), kKeyEnter);
  EXPECT_EQ(console.ReadKey(), kKeyBackspace);
  EXPECT_EQ(console.ReadKey(), -1);
  std::fclose(in);
}

}  // namespace
}  // namespace kmorv

// An exchange script as read from its file, with what every run of it looks
// up before its block: the connection lines at the top and the lines that
// may be section or subsection lines. Made once per version of the file
// (the script cache keeps it between runs) and never changed after, so runs
// share it; each run walks it with a Reader of its own.
//
// Header lines are split as Windows read them in text mode: LF ends a line
// and a CR just before it is dropped; a lone CR is an ordinary character.
// One trailing 0x1A is dropped from the text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "connection_line.h"

namespace kxodbc {

class ScriptText {
 public:
  explicit ScriptText(std::string text);
  ScriptText(const ScriptText&) = delete;
  ScriptText& operator=(const ScriptText&) = delete;

  struct Connection {
    ConnectionLine values;
    int line = 0;
  };
  // A line whose first character is "{" or "<", without its line end.
  struct HeaderLine {
    std::string_view text;
    int line = 0;       // its number, from 1
    size_t start = 0;   // offsets in text(): where it starts,
    size_t next = 0;    // and where the line after it starts
  };

  std::string_view text() const { return text_; }
  // The connection lines at the top, up to the first line that is not one;
  // the body reading resumes at that line.
  const std::vector<Connection>& connections() const { return connections_; }
  size_t after_connections() const { return after_connections_; }
  int after_connections_line() const { return after_connections_line_; }
  // Every header line of the file, in order.
  const std::vector<HeaderLine>& headers() const { return headers_; }

 private:
  std::string text_;
  std::vector<Connection> connections_;
  size_t after_connections_ = 0;
  int after_connections_line_ = 1;
  std::vector<HeaderLine> headers_;
};

}  // namespace kxodbc

// Connection lines at the top of an exchange script file:
//
//   <index> = "DSN=<name>;UID=<user>;PWD=<password>"
//
// matched by hand the way the C library's scan pattern
//   " %d = \"DSN=%99[^;];UID=%99[^;];PWD=%99[^\"]\""
// matches: a blank in the pattern takes any run of white space, also none;
// the index is an optionally signed decimal; each value has 1 to 99
// characters. A line is a connection line as soon as its index matches; the
// values after the first step that fails stay empty.
//
// One departure, on purpose: a value of more than 99 characters fails its
// step instead of being cut to 99, so a long data-source name can never
// connect to a different, shorter one. The empty value then fails to connect.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kxodbc {

struct ConnectionLine {
  int index = 0;
  std::string data_source;
  std::string user;
  std::string password;
};

inline constexpr size_t kMaxConnectionValue = 99;

// The line without its line end. Nothing when the index does not match (or
// lies beyond 32 bits, or the line holds a NUL).
std::optional<ConnectionLine> MatchConnectionLine(std::string_view line);

}  // namespace kxodbc

// The model of the PostgreSQL driver's rewrite that the "@" and "$" guard
// checks statements through, against the driver itself: generated
// statements through the driver, the server's statement log against what
// the model sends, with either standard_conforming_strings.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "at_guard_server.h"
#include "generated_statements.h"
#include "pg_driver_client.h"
#include "pg_driver_model.h"

namespace kxodbc::testing {
namespace {

constexpr const char* kMemoryFault = "<memory fault>";

// The model's text with each parameter's value as the driver writes it
// in, or "<refused>".
std::string ModelSends(const std::string& text, const std::vector<BoundValue>& values,
                       bool backslash_escapes,
                       PgDriverCharset charset = PgDriverCharset::kSingleBytes) {
  const PgDriverText sent =
      RewriteAsPostgresDriver(Trace(text, {}), WritingOf(values, backslash_escapes, charset));
  if (sent.outcome == PgDriverText::Outcome::kMemoryFault) return kMemoryFault;
  if (sent.outcome == PgDriverText::Outcome::kUnknown) return "<unknown>";
  if (sent.outcome == PgDriverText::Outcome::kRefused || sent.taken.size() > values.size()) {
    return "<refused>";
  }
  const auto bound_here = [&](size_t i) {
    return i < sent.text.size() && (sent.text[i].source == TextSource::kBoundQuote ||
                                    sent.text[i].source == TextSource::kBoundText ||
                                    sent.text[i].source == TextSource::kBoundCode);
  };
  std::string out;
  for (size_t i = 0; i < sent.text.size(); ++i) {
    if (!bound_here(i)) {
      out.push_back(sent.text[i].c);
    } else if (!bound_here(i + 1) || sent.text[i + 1].at != sent.text[i].at) {
      // At the value's last character: the value that "?" took.
      const size_t k = static_cast<size_t>(
          std::find(sent.taken.begin(), sent.taken.end(), sent.text[i].at) - sent.taken.begin());
      out += values[k].Written(backslash_escapes);
    }
  }
  return out;
}

// Runs `statements` through the data source "kestrova_client", each with
// `values` bound as the library binds them (an empty one is left out);
// what the server's log shows it got, by the number after "SELECT ",
// logged as a statement or, when the server could not parse it, with its
// error.
std::map<size_t, std::string> SentThroughTheDriver(const ktest::PostgresServer& server,
                                                   const std::vector<std::string>& statements,
                                                   const std::vector<BoundValue>& values) {
  {
    PgDriverClient client("kestrova_client");
    for (const std::string& text : statements) {
      if (!text.empty()) client.Execute(text, values);
    }
  }
  std::map<size_t, std::string> logged;
  std::ifstream log(server.LogPath());
  for (std::string line; std::getline(log, line);) {
    for (const std::string mark : {"LOG:  statement: ", "STATEMENT:  "}) {
      const size_t at = line.find(mark + "SELECT ");
      if (at == std::string::npos) continue;
      const std::string text = line.substr(at + mark.size());
      size_t number = 0;
      if (std::sscanf(text.c_str(), "SELECT %zu ", &number) == 1 && number < statements.size() &&
          text.rfind("SELECT " + std::to_string(number) + " ", 0) == 0) {
        logged[number] = text;
      }
    }
  }
  return logged;
}

std::string CallsAlike(std::string text) {
  for (size_t at = 0; (at = text.find("(SELECT * FROM ", at)) != std::string::npos;) {
    text.erase(at + 8, 7);
  }
  return text;
}

// What the driver sent for each of `statements`, with each setting of
// standard_conforming_strings, is what the model sends.
// At least `least_logged` of them must have reached the log.
void ExpectTheModelSendsWhatTheDriverSends(const ktest::PostgresServer& server,
                                           const std::vector<std::string>& statements,
                                           const std::vector<BoundValue>& values,
                                           size_t least_logged) {
  for (const bool backslash_escapes : {false, true}) {
    SCOPED_TRACE(backslash_escapes ? "standard_conforming_strings off" : "on");
    server.Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                 (backslash_escapes ? "off" : "on"));
    server.Query("ALTER DATABASE postgres SET log_statement = 'all'");
    std::ofstream(server.LogPath(), std::ios::trunc).close();
    // A statement the driver reads memory it never set for may kill this
    // process: the valgrind check sends those one at a time.
    std::vector<std::string> sendable = statements;
    for (std::string& text : sendable) {
      if (ModelSends(text, values, backslash_escapes) == kMemoryFault) text.clear();
    }
    const std::map<size_t, std::string> logged = SentThroughTheDriver(server, sendable, values);
    server.Query("ALTER DATABASE postgres RESET log_statement");
    ASSERT_GE(logged.size(), least_logged) << "see " << server.LogPath();
    // What the driver sent, the model must send too: the guard takes a
    // statement the model says the driver refuses for one nothing comes
    // of. (The driver refuses some more than the model does, which only
    // makes the guard look at statements that never run.)
    for (const auto& [number, sent] : logged) {
      const std::string model = ModelSends(statements[number], values, backslash_escapes);
      if (model == "<unknown>") continue;  // the guard refuses what it cannot tell
      // Which words a call starts with ("SELECT * FROM " or "SELECT ") the
      // driver picks by its count of parameters; neither changes a reading.
      EXPECT_EQ(CallsAlike(model), CallsAlike(sent)) << statements[number];
      if (::testing::Test::HasFailure()) break;
    }
  }
  server.Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
}

// harden-10: the model of the PostgreSQL driver that the guard checks
// statements through sends the server what the driver itself sends, as
// the server's log shows it, for each of 2,000 generated statements of
// escape clauses, quotes, comments and parameters that the driver sends
// (writing values in, standard_conforming_strings on).
TEST_F(AtGuardServer, Harden10_TheDriverModelSendsWhatTheDriverSends) {
  ExpectTheModelSendsWhatTheDriverSends(*server_, GeneratedStatements(kPgDriverPieces, 2000, true),
                                        TextValues(8), 1000);
}

// harden-11: the driver rewrites "{fn ...}" by its own table: CONVERT puts
// a value starting with a digit or "-" between quotes, other names move,
// repeat or drop their arguments. The model writes what the driver writes
// for every function name the driver knows, CONVERT's every type and
// TIMESTAMPADD's every interval, with arguments of every shape and
// parameters of every type the library binds, and for its call clauses
// and other clause words, as the server's log shows it.
TEST_F(AtGuardServer, Harden11_TheDriverModelWritesEveryFunctionAsTheDriverDoes) {
  ExpectTheModelSendsWhatTheDriverSends(*server_, FunctionClauseStatements(40),
                                        ValuesOfEveryType(), 900);
  ExpectTheModelSendsWhatTheDriverSends(*server_, GeneratedStatements(kPgClausePieces, 1500, true),
                                        ValuesOfEveryType(), 500);
  ExpectTheModelSendsWhatTheDriverSends(*server_, GeneratedStatements(PgMixedPieces(), 4000, true),
                                        ValuesOfEveryType(), 1500);
}

// harden-14: the driver splits characters by the client encoding it
// connected with, and tells which split by the parameters it finds in the
// probe statements, for every client encoding the server gives (each name
// the library knows), for names in another case and for an alias the
// driver does not know (it reads every byte alone, the server Shift-JIS).
TEST_F(AtGuardServer, Harden14_TheDriverTellsItsSplitForEveryClientEncoding) {
  std::vector<std::string> names;
  for (const std::string& row :
       server_->Query("SELECT pg_encoding_to_char(n) FROM generate_series(0, 63) n")) {
    if (!row.empty()) names.push_back(row);
  }
  ASSERT_GE(names.size(), 40u);
  for (const std::string& name : names) {
    EXPECT_NE(PgClientEncodingNamed(name), nullptr) << name;
  }
  // A connection can take those its database's text converts to.
  names = server_->Query(
      "SELECT pg_encoding_to_char(contoencoding) FROM pg_conversion "
      "WHERE condefault AND pg_encoding_to_char(conforencoding) = 'UTF8' "
      "UNION SELECT 'UTF8' UNION SELECT 'SQL_ASCII'");
  ASSERT_GE(names.size(), 35u);
  names.insert(names.end(), {"sjis", "Gb18030", "Shift_JIS", "UNICODE"});
  const auto told = [&](const std::string& source, const std::string& attributes) {
    PgDriverClient client(source, attributes);
    std::vector<int> counts;
    for (const std::string& probe : PgDriverCharsetProbes()) {
      counts.push_back(client.ParametersFound(probe));
    }
    return PgDriverCharsetOf(counts);
  };
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string settings = "ConnSettings=SET client_encoding TO '" + name + "'";
    EXPECT_EQ(told("kestrova_ansi", settings),
              name == "Shift_JIS" ? PgDriverCharset::kSingleBytes : DriverSplitOf(name));
    if (::testing::Test::HasFailure()) break;
  }
  // The Unicode build reads UTF8, unless its connection settings set
  // another.
  EXPECT_EQ(told("kestrova", "UseServerSidePrepare=1"), PgDriverCharset::kSingleBytes);
  EXPECT_EQ(told("kestrova", "ConnSettings=SET client_encoding TO 'SJIS'"),
            PgDriverCharset::kSjis);
}

// Characters of two bytes whose second is a byte the driver or the server
// would read as a quote, a backslash, a brace, a parenthesis, a comment's
// mark, a parameter or a line end; lead bytes of every encoding's range
// (0x95 leads SJIS, GBK and GB18030, 0xA5 BIG5, GBK and GB18030, 0xE5 all
// four); GB18030's four-byte form, whole and cut; a lone lead byte; UTF-8;
// a backslash that such a character may follow.
std::vector<std::string> CharacterPieces() {
  std::vector<std::string> pieces;
  for (const char lead : {'\x95', '\xa5', '\xe5'}) {
    for (const char second : std::string_view("\\'{}()*/-?\"$\n,@ab")) {
      pieces.push_back(std::string{lead, second});
    }
  }
  for (const char* text : {"\x81\x30\x81\x30", "\x81\x30", "\x81\x30'", "\x95", "\xe5",
                           "\xc3\xa9", "\xe3\x81\x82", "\xa5\xa5", "\x83\x5c\x83\x5c"}) {
    pieces.push_back(text);
  }
  // A backslash before such a character, in an escape literal and out.
  for (const char* text : {"E'\\", "'\\", "\\"}) pieces.push_back(text);
  return pieces;
}

// The driver's pieces, with characters of every encoding's, but no tab:
// the driver's log of what it sent is read line by line.
std::vector<std::string_view> EncodingPieces(const std::vector<std::string>& characters) {
  std::vector<std::string_view> pieces;
  for (const std::string_view piece : kPgDriverPieces) {
    if (piece.find('\t') == std::string_view::npos) pieces.push_back(piece);
  }
  for (const std::string_view piece : PgMixedPieces()) {
    if (piece.find('\t') == std::string_view::npos) pieces.push_back(piece);
  }
  for (const std::string& piece : characters) {
    // Twice: they are what this test is for.
    pieces.push_back(piece);
    pieces.push_back(piece);
  }
  return pieces;
}

// What the driver sent, by the number after "SELECT ", as its log of the
// connection (CommLog) shows it past `read` (each file's length so far,
// moved to its end): every statement it sent, the ones the server then
// refused too. The driver keeps its log open for the process's life.
std::map<size_t, std::string> DriverLogged(const std::string& log_dir, size_t count,
                                           std::map<std::string, size_t>* read) {
  std::map<size_t, std::string> sent;
  DIR* dir = opendir(log_dir.c_str());
  if (dir == nullptr) return sent;
  std::vector<std::string> files;
  while (const dirent* entry = readdir(dir)) {
    if (std::string_view(entry->d_name).starts_with("psqlodbc_")) {
      files.push_back(log_dir + "/" + entry->d_name);
    }
  }
  closedir(dir);
  const std::string mark = "PQsendQuery: ";
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream whole;
    whole << in.rdbuf();
    const std::string log = whole.str().substr(std::min((*read)[file], whole.str().size()));
    (*read)[file] += log.size();
    // An entry: the mark, the connection, the text in quotes, a line end;
    // lines of its outcome start with a tab.
    for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1)) {
      const size_t open = log.find('\'', at);
      size_t close = open;
      for (size_t end = log.find("'\n", open + 1); end != std::string::npos;
           end = log.find("'\n", end + 1)) {
        const std::string_view next = std::string_view(log).substr(end + 2);
        if (next.empty() || next.starts_with('\t') || next.starts_with("PQ")) {
          close = end;
          break;
        }
      }
      if (open == std::string::npos || close == open) continue;
      const std::string text = log.substr(open + 1, close - open - 1);
      size_t number = 0;
      if (std::sscanf(text.c_str(), "SELECT %zu ", &number) == 1 && number < count &&
          text.rfind("SELECT " + std::to_string(number) + " ", 0) == 0) {
        sent[number] = text;
      }
    }
  }
  return sent;
}

// harden-14: through the Unicode driver (UTF-8) and the ANSI driver with
// each client encoding whose characters may end in an ASCII byte, with
// either standard_conforming_strings, the driver sends what the model
// sends for generated statements of its clauses, quotes, comments and
// parameters beside characters of every encoding, valid or not (the
// driver's log shows what it sent, the statements the server then refused
// too).
TEST_F(AtGuardServer, Harden14_TheDriverModelReadsCharactersAsTheDriverDoes) {
  const std::vector<std::string> characters = CharacterPieces();
  const std::vector<std::string_view> pieces = EncodingPieces(characters);
  const std::vector<std::string> statements = GeneratedStatements(pieces, 1500, true);
  const std::vector<BoundValue> values = ValuesOfEveryType();
  std::vector<std::pair<std::string, PgDriverCharset>> sources = {
      {"kestrova_client", PgDriverCharset::kSingleBytes}};
  const std::vector<std::string> encoded = server_->EncodingDataSources();
  ASSERT_EQ(encoded.size(), std::size(ktest::PostgresServer::kClientEncodings));
  for (size_t k = 0; k < encoded.size(); ++k) {
    sources.emplace_back(encoded[k], DriverSplitOf(ktest::PostgresServer::kClientEncodings[k]));
  }
  std::map<std::string, size_t> read;
  DriverLogged(server_->DriverLogDir(), 0, &read);  // what earlier tests had it log
  for (const bool backslash_escapes : {false, true}) {
    SCOPED_TRACE(backslash_escapes ? "standard_conforming_strings off" : "on");
    server_->Query(std::string("ALTER DATABASE postgres SET standard_conforming_strings = ") +
                   (backslash_escapes ? "off" : "on"));
    for (const auto& [source, charset] : sources) {
      SCOPED_TRACE(source);
      {
        PgDriverClient client(source, "CommLog=1");
        for (const std::string& text : statements) {
          // A statement the driver faults on may kill this process: the
          // valgrind check sends those one at a time.
          const std::string model = ModelSends(text, values, backslash_escapes, charset);
          if (model != kMemoryFault && !model.starts_with("<unknown")) client.Execute(text, values);
        }
      }
      const std::map<size_t, std::string> logged =
          DriverLogged(server_->DriverLogDir(), statements.size(), &read);
      ASSERT_GE(logged.size(), statements.size() / 3);
      for (const auto& [number, sent] : logged) {
        const std::string model =
            ModelSends(statements[number], values, backslash_escapes, charset);
        EXPECT_EQ(CallsAlike(model), CallsAlike(sent))
            << ::testing::PrintToString(statements[number]);
        if (::testing::Test::HasFailure()) break;
      }
      if (::testing::Test::HasFailure()) break;
    }
  }
  server_->Query("ALTER DATABASE postgres SET standard_conforming_strings = on");
}

}  // namespace
}  // namespace kxodbc::testing

// For a few statements it then refuses ("{fn INSERT() (y)}"), the
// PostgreSQL driver asks for a buffer of many gigabytes, and it drops a
// buffer on some of its own errors: the sanitizer build hands it the
// failure a plain one does, and leaves its leaks to it.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:psqlodbcw.so\nleak:psqlodbca.so\n";
}

// Script libraries: functions written by kmorv-mklib load on first use in
// the specified search order, damaged or foreign entries are refused, and
// LVAR keeps library variables in a database of their own.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/db_reader.h"
#include "engine/krecdb.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "language/compiler.h"
#include "language/library_entry.h"
#include "library_writer.h"
#include "language/value_store.h"
#include "tests/run_text.h"

namespace kmorv {
namespace {

// Writes each FUNCTION form of text into database as a library entry, with "lib.kmv" as the source
// name that error messages carry. ASSERT_EQ inside a void helper only leaves this helper, so the
// calling test goes on after a failed write.
void MakeLibrary(const std::string& database, const std::string& text) {
  const LibraryWrite written = WriteLibraryFunctions(database, text, "lib.kmv");
  ASSERT_EQ(written.error, "");
}

// Stores data under key directly, without the entry encoder, so a test can place hand-built or
// damaged bytes where a load will decode them. A negative return from the engine counts as a
// failed write.
void WriteRaw(const std::string& database, const char* key, const std::string& data, int type) {
  ASSERT_GE(krecdb::DbWriteRecord(database.c_str(), key, data.data(), static_cast<int>(data.size()), 1, type), 0);
}

// The last instance of `key` as the engine stores it, and the key's status.
krecdb::Instance LastInstanceOf(const char* database, const char* key, int* status = nullptr) {
  krecdb::Instance last;
  krecdb::DatabaseSlot* slot = krecdb::DbOpen(database, 1);
  EXPECT_NE(slot, nullptr);
  // When the open fails, the EXPECT above has already recorded it and a default Instance is
  // returned.
  if (slot == nullptr) return last;
  const krecdb::KeySearch search = krecdb::SearchKey(*slot, key);
  EXPECT_TRUE(search.found);
  // status is written only when the caller passes somewhere to put it.
  if (status != nullptr) *status = search.entry.status;
  std::vector<krecdb::Instance> chain;
  krecdb::ReadInstanceChain(*slot, search.entry.head, search.entry.count, &chain);
  // An empty chain leaves the default Instance, so the caller's checks on it fail rather than
  // crash.
  if (!chain.empty()) last = chain.back();
  return last;
}

// Clears the three library variables for the object's lifetime, so the search uses the default
// names kmorvuser, kmorvcust and kmorvlib, as the SearchOrder "defaults" row shows.
struct StandardNames {
  ktest::ScopedEnv user{"KMORVUSER", std::optional<std::string>()};
  ktest::ScopedEnv cust{"KMORVCUST", std::optional<std::string>()};
  ktest::ScopedEnv lib{"KMORVLIB", std::optional<std::string>()};
};

TEST(Library, AFunctionWrittenByMklibLoadsAndRuns) {
  ScopedDatabaseDirectory db;
  StandardNames defaults;
  // The PRINT form lies outside any FUNCTION, so mklib stores nothing for it and nothing of it
  // appears in the output.
  MakeLibrary("kmorvlib", R"k(
      (PRINT "not stored")
      (FUNCTION (greet who ?times) (LOOP (ADD times 1) (PRINT "hi " who ";")) (RETURN 1.5))
      (FUNCTION (esc) (RETURN "a\\b" (STRING 5))))k");
  // In (greet "x" 1), times is 1 and the LOOP count is (ADD times 1) = 2, so "hi x;" prints twice
  // before 1.5 is returned. The second LIBLOAD gives NIL with an empty trace, because greet is
  // already defined and no search happens.
  RunCases({
      {"a call by form", R"k((PRINT (greet "x" 1) "|" (esc)))k", "hi x;hi x;1.5|a\\b"},
      {"LIBLOAD gives the name", R"k((PRINT (LIBLOAD "greet") "|" (LIBLOAD "greet") (TRACE)))k", "greet|<NIL>"},
      {"FNEXEC loads too", R"k((PRINT (FNEXEC "greet" "y")))k", "hi y;1.5"},
  });
}

TEST(Library, TheNewestInstanceIsTheOneThatLoads) {
  ScopedDatabaseDirectory db;
  StandardNames defaults;
  MakeLibrary("kmorvlib", "(FUNCTION (v) (RETURN 1))");
  // The second write adds another instance under the same key, and the load takes that one, so the
  // call prints 2.
  MakeLibrary("kmorvlib", "(FUNCTION (v) (RETURN 2))");
  RunCases({{"second write", "(PRINT (v))", "2"}});
}

// The search goes through the given (or current) library, then the three
// standard ones, and never creates the databases it only looks at.
TEST(Library, SearchOrder) {
  struct Row {
    const char* why;
    std::optional<std::string> user, cust, lib;
    std::string script;
    std::vector<std::string> opened;
  };
  // In the default row kmorvuser is opened twice: once as the current library, which defaults to
  // the user one, and once as the first standard library. LIBSET and a library given to LIBLOAD
  // replace only that first name.
  const Row kRows[] = {
      {"defaults", std::nullopt, std::nullopt, std::nullopt, "(FNEXEC \"f\")",
       {"kmorvuser", "kmorvuser", "kmorvcust", "kmorvlib"}},
      {"from the environment", "u", "c", "l", "(FNEXEC \"f\")", {"u", "u", "c", "l"}},
      {"after LIBSET", "u", "c", "l", "(LIBSET \"x\") (FNEXEC \"f\")", {"x", "u", "c", "l"}},
      {"LIBLOAD with a library", "u", "c", "l", "(LIBLOAD \"f\" \"given\")", {"given", "u", "c", "l"}},
      {"a defined function is not searched", "u", "c", "l", "(FUNCTION (f) 1) (LIBLOAD \"f\")", {}},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    ScopedDatabaseDirectory db;
    ktest::ScopedEnv user("KMORVUSER", row.user), cust("KMORVCUST", row.cust), lib("KMORVLIB", row.lib);
    std::vector<std::string> opened;
    // The hook records each name the search opens and then opens it as usual, so the list shows
    // the order of the search.
    RunText(row.script, {}, [&opened](ScriptRun& run) {
      run.open_library = [&opened](const char* name) {
        opened.push_back(name);
        return krecdb::DbOpen(name, 1);
      };
    });
    EXPECT_EQ(opened, row.opened);
    // A result of -1 from DbFileExists means the file is absent, so looking in a library must not
    // leave one behind.
    for (const std::string& name : row.opened) {
      EXPECT_EQ(krecdb::DbFileExists(name.c_str(), 'E'), -1) << name << " was created";
    }
  }
}

TEST(Library, TheSearchStopsAtTheFirstLibraryHoldingTheName) {
  ScopedDatabaseDirectory db;
  ktest::ScopedEnv user("KMORVUSER", "u"), cust("KMORVCUST", "c"), lib("KMORVLIB", "l");
  MakeLibrary("c", "(FUNCTION (f) (RETURN \"from c\"))");
  MakeLibrary("l", "(FUNCTION (f) (RETURN \"from l\"))");
  // In the order u, c, l, c holds f before l does. LIBLOAD with "l" loads from l first, and the
  // (f) call that follows uses that loaded definition without searching again.
  RunCases({{"c before l", "(PRINT (f))", "from c"},
            {"LIBLOAD from l first", "(LIBLOAD \"f\" \"l\") (PRINT (f))", "from l"}});
}

TEST(Library, ForeignEntriesAndLibraryCommands) {
  ScopedDatabaseDirectory db;
  StandardNames defaults;
  // LVAR reads and writes kmorvdata by default, so placing the function fn there lets LVAR meet an
  // entry that is not a variable.
  MakeLibrary("kmorvdata", "(FUNCTION (fn) 1)");
  // The cases share the database directory, so var, stored in kmorvlib by the first case, is still
  // there for the second, which then exits fatally with code -1. LIBSET returns the name it
  // replaces: kmorvuser, then kmorvuser again, then x. In the LIBLOAD and LIBSAVE rows, (SET)
  // first leaves "No parameters " in the trace, and the failing command returns NIL without
  // replacing that text.
  RunCases({
      {"a variable is not a function",
       R"k((LVAR 0 "kmorvlib") (LVAR "var" 1) (PRINT (LIBLOAD "var") (TRACE)))k", "<NIL>Not a LIBRARY entry "},
      {"a call by form of it is fatal", R"k((var))k", "", " Syntax Error: FUNCTION NOT FOUND{var}\n", -1},
      {"a function is not a variable", R"k((PRINT (LVAR "fn") (TRACE)))k", "<NIL>Not a LIB Variable "},
      {"LIBSET", R"k((PRINT (LIBSET) "|" (LIBSET "x") "|" (LIBSET) "|" (LIBSET 1) (TRACE)))k",
       "kmorvuser|kmorvuser|x|<NIL>Bad Library Name "},
      {"LIBLOAD arguments", R"k((PRINT (LIBLOAD) (TRACE) (LIBLOAD 1) (TRACE) (LIBLOAD "f" 1) (TRACE)))k",
       "<NIL>Requires arguments<NIL>Requires arguments<NIL>Faulty Argument Number 1"},
      {"LIBLOAD of a name nowhere leaves the text", R"k((SET) (PRINT (LIBLOAD "nosuch") (TRACE)))k",
       "<NIL>No parameters "},
      {"LIBSAVE fails and writes nothing", R"k((SET) (PRINT (LIBSAVE "fn" "kmorvsave") (TRACE)))k",
       "<NIL>No parameters "},
      {"LIBSAVE checks its arguments", R"k((PRINT (LIBSAVE 1) (TRACE)))k", "<NIL>Requires arguments"},
  });
  // The failed LIBSAVE must not create the database it was asked to write.
  EXPECT_EQ(krecdb::DbFileExists("kmorvsave", 'E'), -1);
}

TEST(Library, LvarKeepsValuesOfEveryKind) {
  ScopedDatabaseDirectory db;
  const std::string long_text(5000, 'L');
  // TYPE gives 73 for an integer, 70 for a double and 83 for a string. Later cases read values
  // that earlier cases stored: "the newest value" overwrites i, and "another database" switches
  // away and back, then reads i as "later". LVAR 0 with a name returns the database it replaces.
  RunCases({
      {"an integer", R"k((PRINT (LVAR "i" 7) (LVAR "i") (TYPE (LVAR "i"))))k", "7773"},
      {"a double", R"k((LVAR "d" 2.5) (PRINT (LVAR "d") (TYPE (LVAR "d"))))k", "2.570"},
      {"a string with backslashes", R"k((LVAR "s" "a\\b") (PRINT (LVAR "s") (TYPE (LVAR "s"))))k", "a\\b83"},
      {"an empty string", R"k((LVAR "e" "") (PRINT "[" (LVAR "e") "]"))k", "[]"},
      {"a long string reads back whole", "(LVAR \"long\" \"" + long_text + "\") (PRINT (LENS (LVAR \"long\")))",
       "5000"},
      {"the newest value", R"k((LVAR "i" "later") (PRINT (LVAR "i")))k", "later"},
      {"a missing variable", R"k((PRINT (LVAR "nosuch") (TRACE)))k", "<NIL>VARIABLE not in library "},
      {"another database", R"k((PRINT (LVAR 0 "other") "|" (LVAR 0 "kmorvdata") "|" (LVAR "i")))k",
       "kmorvdata|other|later"},
      {"a database that does not exist", R"k((LVAR 0 "none") (PRINT (LVAR "i") (TRACE)))k",
       "<NIL>Cannot access library "},
      {"arguments", R"k((PRINT (LVAR 1.5) (TRACE) (LVAR 1 2) (TRACE)))k",
       "<NIL>Faulty Argument Number 1<NIL>Faulty Argument Number 2"},
  });
  // This fresh run stores seven so that its raw record can be checked below.
  RunText(R"k((LVAR "seven" 7))k");
  int status = 0;
  const krecdb::Instance seven = LastInstanceOf("kmorvdata", "seven", &status);
  // The key's status is 1 and the instance type is 1, while library function entries in this file
  // are written with type 2.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(seven.header.type, 1);
  // The integer 7 is stored as exactly these three bytes, which include the text "7" and a closing
  // 0 byte.
  EXPECT_EQ(seven.data, std::string("\x02" "7\0", 3));
  EXPECT_EQ(krecdb::DbFileExists("none", 'E'), -1);
}

// A damaged entry must fail the load, never read past the instance's data
// or take an unknown item code for something else.
TEST(Library, Issue49_DamagedEntriesFailTheLoad) {
  // Shared prefix of the damaged rows; it matches the start of the hand-written entry below.
  const std::string head = std::string("\xCE\x6B\xFF") + "f" + std::string(1, '\0') + std::string(1, '\0');
  struct Row {
    const char* why;
    std::string data;
  };
  const Row kRows[] = {
      {"an unknown item code", head + "\xC9x" + std::string(3, '\0')},
      {"the closing 0 bytes missing", head + "\xCD" "5" + std::string(1, '\0')},
      {"a text without its 0 byte", head + "\xCC" "abc"},
      {"a keyword index 0", head + "\xCE" + std::string(3, '\0')},
      {"a keyword index past the table", head + "\xCE\x96" + std::string(3, '\0')},
      {"no form at all", std::string(1, '\0')},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    ScopedDatabaseDirectory db;
    StandardNames defaults;
    // Type 2 is the type the hand-written entry below loads with, so LIBLOAD decodes these bytes.
    // Every row must give the same "Corrupted database" failure.
    WriteRaw("kmorvlib", "f", row.data, 2);
    RunCases({{row.why, R"k((PRINT (LIBLOAD "f") (TRACE)))k", "<NIL>Corrupted database "}});
  }
}

// Every cut of a good entry is refused, and no byte changed anywhere makes
// the decoder read outside the data (the sanitizer run watches that).
TEST(Library, Issue49_EveryCutOrChangedByteOfAnEntryIsHandled) {
  ValueStore store;
  ValueNode* forms = nullptr;
  CompileError error;
  // The function uses a reference parameter, an optional one, an array element, a double, a string
  // and a call, so the entry holds several kinds of item.
  ASSERT_TRUE(CompileScript(R"k((FUNCTION (f &a ?b) (SET a[1] (ADD b 2.5 "s")) (g x)))k", store.program_pool(), &forms,
                            &error));
  const std::string entry = EncodeLibraryEntry(forms);
  ValueNode* decoded = nullptr;
  ASSERT_TRUE(DecodeLibraryEntry(entry, store.main_pool(), &decoded));
  // Encoding the decoded forms must give back the same bytes, so the round trip loses nothing.
  EXPECT_EQ(EncodeLibraryEntry(decoded), entry);
  // Every strict prefix, the empty one included, must be refused.
  for (size_t cut = 0; cut < entry.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const std::string part = entry.substr(0, cut);  // its own allocation: a read past it is seen
    EXPECT_FALSE(DecodeLibraryEntry(part, store.main_pool(), &decoded));
  }
  // The decode result is ignored here; only an out-of-range read matters. Among the values, 201,
  // 202 and 206 equal the bytes 0xC9, 0xCA and 0xCE used in the rows above, and 150 equals 0x96,
  // the index past the table.
  for (size_t at = 0; at < entry.size(); ++at) {
    for (const int value : {0, 1, 149, 150, 201, 202, 206, 254, 255}) {
      std::string changed = entry;
      changed[at] = static_cast<char>(value);
      (void)DecodeLibraryEntry(changed, store.main_pool(), &decoded);
    }
  }
}

// Written by hand: the keyword index 92 is a backslash byte, which the
// engine stores doubled and gives back single.
TEST(Library, AHandWrittenEntryLoads) {
  ScopedDatabaseDirectory db;
  StandardNames defaults;
  const std::string z(1, '\0');
  const std::string entry = std::string("\xCE\x6B") + "\xFF" + "f" + z + "\xCA" "n" + z + z +  // (f n)
                            "\xCE\x5C" + "\xCA" "n" + z + z +                              // (STRING n)
                            z + z;
  // Written with type 2 under key f, so calling f loads this entry.
  WriteRaw("kmorvlib", "f", entry, 2);
  // (f 42) prints 42, and TYPE of (f 1) is 83, the same value LVAR's strings give.
  RunCases({{"(STRING n)", R"k((PRINT (f 42) (TYPE (f 1))))k", "4283"}});
}

TEST(Library, KmorvRunCallsAFunctionByName) {
  ktest::TempDir dir;
  const std::string lib = dir.Write("lib.kmv", R"k((FUNCTION (main) (PRINT "main " %F " " %1 " " (helper)) (RETURN 0))
(FUNCTION (helper) (RETURN "from the library"))
(FUNCTION (failing) (EQUAL 1 2)))k");
  // The mklib run below and each run command find their databases through KDBASE, set here to the
  // temporary directory.
  ktest::ScopedEnv kdbase("KDBASE", dir.path().c_str());
  ASSERT_EQ(std::system((std::string(KMORV_MKLIB_PATH) + " kmorvlib " + lib + " >/dev/null").c_str()), 0);
  struct Row {
    const char* why;
    std::string args;
    std::string script;
    std::string out;
    int code;
  };
  // The script's own forms run before the call, which is how "file;" comes first. A definition of
  // main in the script is used instead of the library's. A missing function and one that fails
  // both give the same message and exit status 255.
  const Row kRows[] = {
      {"from the library", "--call main", "(PRINT \"file;\")", "file;main 1 arg from the library", 0},
      {"the file's own definition first", "--call main",
       "(FUNCTION (main) (PRINT \"own \" %1) (RETURN 0))", "own arg", 0},
      {"a function nowhere", "--call nosuch", "", "Library/Function missing\n", 255},
      {"a function that fails", "--call failing", "", "Library/Function missing\n", 255},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    const std::string script = dir.Write("s.kmv", row.script);
    const std::string out = dir.Join("out.txt");
    // Standard output and standard error go to the same file, so row.out also holds error
    // messages.
    const std::string command = std::string(KMORV_RUN_PATH) + " " + row.args + " " + script + " arg >" + out + " 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, so the exit code is read with WEXITSTATUS only after
    // WIFEXITED confirms a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), row.code);
    EXPECT_EQ(ktest::ReadFile(out), row.out);
  }
}

TEST(Library, MklibReportsWhatItCannotWrite) {
  ScopedDatabaseDirectory db;
  // Each error names the source file, and for a syntax error also the line.
  EXPECT_EQ(WriteLibraryFunctions("kmorvlib", "(FUNCTION (f) 1", "bad.kmv").error,
            "bad.kmv:1: missing \")\" for the form opened here");
  EXPECT_EQ(WriteLibraryFunctions("kmorvlib", "(FUNCTION f 1)", "bad.kmv").error,
            "bad.kmv: a FUNCTION form without a (name param ...) head");
  // A database name containing a slash is refused with some error.
  EXPECT_NE(WriteLibraryFunctions("bad/name", "(FUNCTION (f) 1)", "ok.kmv").error, "");
}

}  // namespace
}  // namespace kmorv

/*
 * Checks the binary program file format from both sides: a hand-built file, written field by field
 * by FileBytes apart from the writer, must load and run, and files written by SaveProgram must
 * load back and run the same. BuildFile assembles one small program with a Damage record that
 * alters one field and notes where each section ends, so rows can corrupt or cut the file and
 * compare the load result and message. Other tests flip every byte, limit title lengths, provoke
 * open and write failures, refuse FIFOs, devices and oversized files without large allocations,
 * and run the separate executable with --run to check its exit status and streams. ClearProgram
 * between loads keeps each row's program independent.
 */
#include "program_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "ktest/fifo_trap.h"
#include "ktest/temp_dir.h"
#include "largest_allocation.h"
#include "machine_fixture.h"

namespace headdiag {
namespace {

// Little-endian bytes written field by field, apart from the writer under
// test, so the two are checked against each other.
class FileBytes {
 public:
  // Only the low byte of v is kept, so U16 and U32 build little-endian words from it.
  FileBytes& U8(uint32_t v) { b_.push_back(static_cast<char>(v)); return *this; }
  FileBytes& U16(uint32_t v) { return U8(v & 0xFF).U8(v >> 8); }
  FileBytes& U32(uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  FileBytes& Raw(std::string_view s) { b_ += s; return *this; }
  // The one-byte length counts the terminating zero: "v" becomes 02, 'v', 00; Text16 does the same
  // with a two-byte length.
  FileBytes& Name8(std::string_view s) { U8(static_cast<uint32_t>(s.size() + 1)); return Raw(s).U8(0); }
  FileBytes& Text16(std::string_view s) { U16(static_cast<uint32_t>(s.size() + 1)); return Raw(s).U8(0); }
  // Each instruction is ten 32-bit words, 40 bytes: the operation plus one in the second word,
  // flags in the third, the type in the seventh, the operand in the ninth; the fourth and fifth
  // are always 1 and 7 here.
  FileBytes& Instruction(int op, uint32_t flags, int32_t type, uint32_t operand) {
    return U32(0).U32(static_cast<uint32_t>(op + 1)).U32(flags).U32(1).U32(7).U32(0)
        .U32(static_cast<uint32_t>(type)).U32(0).U32(operand).U32(0);
  }
  size_t size() const { return b_.size(); }
  std::string& bytes() { return b_; }

 private:
  std::string b_;
};

// Base address written in the header; message operands are this base plus an offset into the
// dictionary block.
constexpr uint32_t kStart = 0x1000;

// What a hand-built file may get wrong; the defaults make a good file.
struct Damage {
  // The magic is eight bytes including a zero, and the version is twelve bytes including a zero,
  // each written with its stored length.
  std::string magic = std::string("R740vmd\0", 8);
  std::string version = std::string("Version 1.1\0", 12);
  int32_t dictionary_delta = 0;
  // A negative value means the true count of 21 is written.
  int64_t count = -1;            // the instruction count as written
  int32_t literal_type = 325;    // instruction 5, a text literal
  int32_t message_type = 346;    // instruction 18
  uint32_t message_offset = 8;   // node 0, a message
  uint32_t variable_id = 1;      // instruction 9
  uint32_t variable_flags = 7;
  int32_t constant_type = 335;
  int extra_operations = 0;
  int function_parameters = 2;
};

struct Built {
  std::string bytes;
  // Seven entries: the end of the instructions, then the ends of the operation map, source names,
  // variables, constants, texts and functions.
  std::vector<size_t> section_ends;  // instructions, then the six sections
};

// FUNCTION times(a, b) RETURN a * b;  PRINT("hand");  v := 6;
// PRINT(times(v, K)) with #DEFINE K 7;  PRINT(<node 0 message>)
Built BuildFile(const Damage& d) {
  FileBytes f;
  // Header: magic, the version length byte 12, the version, then two base words whose difference
  // must be 9828, which puts the title's length byte at offset 8 + 1 + 12 + 4 + 4 = 29.
  f.Raw(d.magic).U8(12).Raw(d.version).U32(kStart).U32(kStart + 9828 + d.dictionary_delta);
  f.Name8("hand made");
  const int kCount = 21;
  f.U32(d.count >= 0 ? static_cast<uint32_t>(d.count) : kCount);
  // Instruction 0 branches to 5 past the body of times (instructions 1 to 4); instruction 15 calls
  // function 1 with v = 6 and K = 7, so the second printed line is 42.
  f.Instruction(kOpBranch, 6, kDest, 5);
  f.Instruction(kOpLoad, 7, kLsym, 2);
  f.Instruction(kOpLoad, 7, kLsym, 1);
  f.Instruction(kOpMult, 6, 0, 0);
  f.Instruction(kOpReturn, 6, 0, 0);
  f.Instruction(kOpLiteral, 7, d.literal_type, 1);
  f.Instruction(kOpSetOutput, 6, kDest, 0);
  f.Instruction(kOpPrint, 6, 0, 0);
  f.Instruction(kOpNl, 6, 0, 0);
  f.Instruction(kOpLiteral, d.variable_flags, kVar, d.variable_id);
  f.Instruction(kOpLiteral, 6, kInt, 6);
  f.Instruction(kOpAssign, 6, 0, 0);
  f.Instruction(kOpDrop, 6, 0, 0);
  f.Instruction(kOpLoad, 7, kVar, 1);
  f.Instruction(kOpLoad, 7, kVar, 2);
  f.Instruction(kOpSubroutine, 7, kFnptr, 1);
  f.Instruction(kOpPrint, 6, 0, 0);
  f.Instruction(kOpNl, 6, 0, 0);
  f.Instruction(kOpLiteral, 14, d.message_type, kStart + d.message_offset);
  f.Instruction(kOpPrint, 6, 0, 0);
  f.Instruction(kOpNl, 6, 0, 0);
  Built out;
  out.section_ends.push_back(f.size());
  // One word per operation position: its canonical position plus one; extra_operations writes more
  // entries than the machine has.
  for (int i = 0; i < kOperationCount + d.extra_operations; ++i)
    f.U32(static_cast<uint32_t>(CanonicalOperation(i % kOperationCount) + 1));
  // Every section ends with a zero word; each record begins with its id, so the source name, the
  // variable v and the text "hand" all have id 1.
  out.section_ends.push_back(f.U32(0).size());
  f.U32(1).Text16("c:\\scripts\\hand.vms");
  out.section_ends.push_back(f.U32(0).size());
  f.U32(1).Name8("v");
  out.section_ends.push_back(f.U32(0).size());
  // Constant K has id 2, then its type, its value 7 and a zero word.
  f.U32(2).Name8("K").U32(static_cast<uint32_t>(d.constant_type)).U32(7).U32(0);
  out.section_ends.push_back(f.U32(0).size());
  f.U32(1).Text16("hand");
  out.section_ends.push_back(f.U32(0).size());
  // Function 1, "times", is followed by its parameter records, ending with a zero; with three
  // parameters an extra "c" is written first, so the two-argument call underflows when it runs.
  f.U32(1).Name8("times").U32(1);
  if (d.function_parameters > 2) f.U32(3).Name8("c");
  f.U32(1).Name8("b").U32(2).Name8("a").U32(0);
  out.section_ends.push_back(f.U32(0).size());
  out.bytes = f.bytes();
  return out;
}

// Builds the line that printing instruction 18's message is expected to give: the last node of the
// message dictionary, with its name and its two parts in parentheses.
std::string LastMessageLine() {
  const DictionaryNode* last = MessageDictionary();
  while (last->next != nullptr) last = last->next;
  return std::string(last->name) + "(" + last->message->first + last->message->second + ")\n";
}

class ProgramFile : public MachineTest {
 protected:
  ktest::TempDir dir_;
};

TEST_F(ProgramFile, HandBuiltFileLoadsAndRuns) {
  std::string path = dir_.Write("hand.vmd", BuildFile({}).bytes);
  EXPECT_EQ(RunProgramFile(path), 0);
  EXPECT_EQ(output_.text(), "hand\n42\n" + LastMessageLine());
  EXPECT_EQ(status_.text(), "Loading Successful!\n");
  // A successful run sets the program directory to the file's directory with a trailing slash.
  EXPECT_EQ(ProgramDirectory(), dir_.path() + "/");
  std::optional<std::string> title;
  EXPECT_EQ(ReadProgramTitle(path, &title), 0);
  EXPECT_EQ(title, "hand made");
}

TEST_F(ProgramFile, DamagedFilesEndWithTheirResult) {
  struct Row {
    const char* why;
    Damage damage;
    // 99 lies past the seven section ends, so such rows keep the whole file.
    size_t cut_section = 99;  // cut the file at the end of this section - 1
    int result;
    const char* message;
  };
  // Each row starts from the defaults and changes only the fields its lambda touches.
  auto With = [](auto change) {
    Damage d;
    change(d);
    return d;
  };
  std::vector<Row> rows = {
      {"bad magic", With([](Damage& d) { d.magic[3] = '1'; }), 99, 2,
       "is not a R740st binary program (bad magic)\n"},
      {"version text", With([](Damage& d) { d.version[10] = '2'; }), 99, 3,
       "is not the correct version\n"},
      {"dictionary block + 1", With([](Damage& d) { d.dictionary_delta = 1; }), 99, 3,
       "is an incompatible version\n"},
      {"dictionary block - 1", With([](Damage& d) { d.dictionary_delta = -1; }), 99, 3,
       "is an incompatible version\n"},
      {"huge instruction count", With([](Damage& d) { d.count = 0xFFFFFFFF; }), 99, 4,
       " - the instruction count is larger than the file\n"},
      {"unresolved variable with flags 0",
       With([](Damage& d) { d.variable_id = 99, d.variable_flags = 0; }), 99, 4,
       " - Failed to resolve all symbols, flags=1\n"},
      {"variable text literal", With([](Damage& d) { d.literal_type = kStringLvar; }), 99, 4,
       " - instruction 5 has operand type 329\n"},
      {"unknown operand type", With([](Damage& d) { d.literal_type = 999; }), 99, 4,
       " - instruction 5 has operand type 999\n"},
      // Once loaded, and the entry without a type reached memcpy with a
      // null source when it was printed.
      {"Harden6: literal without a type", With([](Damage& d) { d.literal_type = 0; }), 99, 4,
       " - instruction 5 is a literal without a value\n"},
      {"dictionary operand between nodes", With([](Damage& d) { d.message_offset = 12; }), 99, 4,
       " - instruction 18 refers to no dictionary entry\n"},
      {"dictionary operand past the block", With([](Damage& d) { d.message_offset = 9828; }),
       99, 4, " - instruction 18 refers to no dictionary entry\n"},
      {"dictionary operand below the block", With([](Damage& d) { d.message_offset = 0; }), 99,
       4, " - instruction 18 refers to no dictionary entry\n"},
      {"message operand on a value node", With([](Damage& d) { d.message_type = kValueTyp; }),
       99, 4, " - instruction 18 refers to no dictionary entry\n"},
      {"temporary text constant", With([](Damage& d) { d.constant_type = kStringTmp; }), 99, 4,
       " - constant K has type 330\n"},
      {"too many operations", With([](Damage& d) { d.extra_operations = 1; }), 99, 4,
       " - more operations than the machine has\n"},
      {"too few arguments at subroutine", With([](Damage& d) { d.function_parameters = 3; }),
       99, 5, "Data stack underflow\n"},
  };
  // Cutting one byte before the end of the instructions leaves fewer records than the count
  // claims.
  rows.push_back({"cut in the instructions", Damage{}, 0, 4,
                  " - the instruction count is larger than the file\n"});
  for (size_t s = 1; s < 7; ++s)
    rows.push_back({"cut in a section", Damage{}, s, 4, " - unexpected end of file\n"});
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.why) + " " + std::to_string(row.cut_section));
    Built built = BuildFile(row.damage);
    if (row.cut_section < built.section_ends.size())
      built.bytes.resize(built.section_ends[row.cut_section] - 1);
    std::string path = dir_.Write("damaged.vmd", built.bytes);
    EXPECT_EQ(RunProgramFile(path), row.result);
    std::string status = status_.Take();
    EXPECT_NE(status.find(row.message), std::string::npos) << status;
    // Result 5 is a failure at run time, whose message names the script rather than the file path.
    if (row.result != 5) {
      EXPECT_NE(status.find("'" + path + "'"), std::string::npos) << status;
    }
    // Clearing between rows keeps one row's loaded program from reaching the next load.
    ClearProgram();
  }
}

// Lets a stopped run execute a fixed number of instructions, then aborts
// it, so code from a damaged file cannot loop for ever.
class StepBudget : public MachineWindow {
 public:
  // When the machine reports a stop, ShowStopped steps once until the budget is used up and then
  // requests an abort, so a run covers at most about `steps` instructions.
  explicit StepBudget(int steps) : left_(steps) {}
  void ShowTraceFlags(int) override {}
  void ShowStopped() override {
    if (--left_ > 0) StepOnce(); else RequestAbort();
  }

 private:
  int left_;
};

// Every byte is set in turn to 0x00 and to 0xFF, skipping values it already has; each load must
// return a result from 0 to 4, and each file that loads runs under a budget of 500 steps.
TEST_F(ProgramFile, EveryChangedByteLoadsOrIsRefusedAndRunsSafely) {
  const std::string good = BuildFile({}).bytes;
  const uint8_t kValues[] = {0x00, 0xFF};
  int loaded = 0;
  const std::string path = dir_.Join("changed.vmd");
  for (size_t at = 0; at < good.size(); ++at) {
    for (uint8_t value : kValues) {
      std::string bytes = good;
      if (static_cast<uint8_t>(bytes[at]) == value) continue;
      bytes[at] = static_cast<char>(value);
      SCOPED_TRACE(::testing::Message() << "byte " << at << " = " << int(value));
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
      // The previous iteration's program is cleared before each load, so a refused load cannot
      // leave it to run.
      ClearProgram();
      int result = LoadProgram(path);
      ASSERT_GE(result, 0);
      ASSERT_LE(result, 4);
      if (result == 0) {
        ++loaded;
        StepBudget budget(500);
        SetMachineWindow(&budget);
        // Starting stopped routes every instruction through budget.ShowStopped, which is what
        // bounds the run.
        SetStopped(true);
        RunEntry(0);
        // Control, trace flags and the window are reset before budget goes out of scope, so the
        // machine keeps no pointer to it and the next iteration starts unstopped.
        ClearControl();
        TraceFlags().store(0);
        SetMachineWindow(nullptr);
      }
      // Both panes are emptied so output from thousands of runs does not pile up.
      status_.Take();
      output_.Take();
    }
  }
  EXPECT_GT(loaded, 0);  // changed lines, names and numbers still load
}

// A program that uses every section: a function with a text parameter, a
// variable, a number and a text constant, two equal text literals, a
// message and a value of the dictionary.
void BuildRichProgram() {
  CurrentPosition() = {InternSourceName("/scripts/rich.vms"), 3};
  SymbolRecord* v = MachineTest::NewVariable("v");
  // K and T are linked by hand into the constants list, with T at its head holding the text
  // "konst".
  auto* k = new SymbolRecord{"K", kInt, {}, nullptr, false};
  k->value.integer = 7;
  auto* t = new SymbolRecord{"T", kStringVar, {}, k, false};
  t->value.text = NewText("konst");
  CurrentProgram().constants = t;
  // The forward branch is patched after the function body to point at the first instruction after
  // it.
  int skip = MachineTest::EmitInt(kOpBranch, 0, kDest);
  FunctionRecord* f = MachineTest::NewFunction("twice", {"s", "n"});
  MachineTest::EmitRef(kOpLoad, kLsym, MachineTest::Param(f, "n"));
  MachineTest::Push(2);
  MachineTest::Emit(kOpMult);
  MachineTest::Emit(kOpReturn);
  MachineTest::EndFunction();
  MachineTest::Patch(skip, CodeCount());
  CurrentPosition().line = 9;
  MachineTest::EmitRef(kOpLiteral, kVar, v);
  MachineTest::PushText("same");
  MachineTest::Emit(kOpAssign);
  MachineTest::PrintTop();
  // A second literal with the same text as the one assigned to v, so the file carries two equal
  // texts; twice("same", 7) returns 7 * 2 = 14.
  MachineTest::PushText("same");
  MachineTest::EmitRef(kOpLoad, kVar, k);
  MachineTest::EmitRef(kOpSubroutine, kFnptr, f);
  MachineTest::PrintTop();
  MachineTest::EmitRef(kOpLoad, kVar, t);
  MachineTest::PrintTop();
  MachineTest::PushDbl(0.1);
  MachineTest::PrintTop();
  const DictionaryNode* m = FindMessage("BCCHARFCN");
  CodeSlot().operand_type = kMessageTyp;
  CodeSlot().operand.node = m;
  MachineTest::Emit(kOpLiteral);
  MachineTest::PrintTop();
  // A value node of the same message is emitted the same way, through CodeSlot, with the value
  // type.
  CodeSlot().operand_type = kValueTyp;
  CodeSlot().operand.node = FindValue(m, "value");
  MachineTest::Emit(kOpLiteral);
  MachineTest::PrintTop();
  CurrentProgram().has_title = true;
  CurrentProgram().title = "Rich";
  CurrentPosition() = {};
}

TEST_F(ProgramFile, SaveClearLoadRunsTheSame) {
  ResetCatalogue();
  BuildRichProgram();
  ASSERT_EQ(RunEntry(0), RunEnd::kCompleted);
  std::string first = output_.Take();
  EXPECT_EQ(first.substr(0, 14), "same\n14\nkonst\n") << first;
  std::string path = dir_.Join("rich.vmd");
  ASSERT_EQ(SaveProgram(path), 0);
  std::string bytes = ktest::ReadFile(path);

  // The header and every record's flags, read independently of the reader.
  ASSERT_GT(bytes.size(), 40u);
  // Magic, the length byte 12 and the version: 8 + 1 + 12 = 21 bytes.
  EXPECT_EQ(bytes.substr(0, 21), std::string("R740vmd\0\x0cVersion 1.1\0", 21));
  auto word = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) |
                                 static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
  };
  EXPECT_EQ(word(25) - word(21), 9828u);
  // The length byte 5 counts "Rich" and its zero, so the count word starts at 29 + 1 + 5 = 35.
  EXPECT_EQ(bytes.substr(29, 6), std::string("\x05Rich\0", 6));
  uint32_t count = word(35);
  EXPECT_EQ(count, static_cast<uint32_t>(CodeCount()));
  std::set<uint32_t> flags;
  // Records start at 39, just after the count word, and the flags are the third word of each
  // 40-byte record.
  for (uint32_t i = 0; i < count; ++i) flags.insert(word(39 + 40 * i + 8));
  EXPECT_EQ(flags, (std::set<uint32_t>{6, 7, 14}));

  ClearProgram();
  ResetCatalogue();
  // The catalogue is reset before loading as it was before building, so the loaded program finds
  // the same state.
  EXPECT_EQ(LoadProgram(path), 0) << status_.text();
  ASSERT_EQ(RunEntry(0), RunEnd::kCompleted);
  EXPECT_EQ(output_.Take(), first);
  EXPECT_EQ(status_.Take(), "");
  // Loaded records keep their order, so a second save writes the same bytes
  // (a load skips the title, so it is set again).
  CurrentProgram().has_title = true;
  CurrentProgram().title = "Rich";
  std::string again = dir_.Join("again.vmd");
  ASSERT_EQ(SaveProgram(again), 0);
  EXPECT_TRUE(ktest::ReadFile(again) == bytes);
}

TEST_F(ProgramFile, Issue42_LongTitlesAreCutTo254) {
  struct Row { size_t length; uint8_t byte; };
  // The length byte counts the zero: no title writes 1, 254 characters write 255, and longer
  // titles are cut to 254 so the byte stays 255 instead of wrapping to 0.
  const Row kRows[] = {{0, 1}, {254, 255}, {255, 255}, {300, 255}};
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.length);
    ClearProgram();
    Push(1);
    Emit(kOpPrint);
    CurrentProgram().has_title = r.length > 0;
    CurrentProgram().title.assign(r.length, 'T');
    std::string path = dir_.Join("title.vmd");
    ASSERT_EQ(SaveProgram(path), 0);
    EXPECT_EQ(static_cast<uint8_t>(ktest::ReadFile(path)[29]), r.byte);
    std::optional<std::string> title;
    EXPECT_EQ(ReadProgramTitle(path, &title), 0);
    EXPECT_EQ(title, std::string(std::min<size_t>(r.length, 254), 'T'));
    EXPECT_EQ(RunProgramFile(path), 0);
    EXPECT_EQ(output_.Take(), "1");
  }
}

TEST_F(ProgramFile, OpenFailures) {
  std::optional<std::string> title;
  // A missing file gives 1 from both the title reader and the runner.
  EXPECT_EQ(ReadProgramTitle(dir_.Join("none.vmd"), &title), 1);
  EXPECT_EQ(RunProgramFile(dir_.Join("none.vmd")), 1);
  EXPECT_EQ(status_.Take(), "Couldn't open file " + dir_.Join("none.vmd") +
                                " for reading - No such file or directory\n");
  EXPECT_EQ(SaveProgram(dir_.Join("no/such/dir.vmd")), 1);
  EXPECT_EQ(status_.Take(), "Unable to open file '" + dir_.Join("no/such/dir.vmd") +
                                "' for writing - No such file or directory\n");
  // A title length byte of 0 (what a 255-character title once wrote): no
  // title at all, and the title's bytes are then read as the count.
  std::string zero = BuildFile({}).bytes;
  // A zero title length byte at offset 29, the byte the title tests check.
  zero[29] = '\0';
  std::optional<std::string> none = "x";
  EXPECT_EQ(ReadProgramTitle(dir_.Write("zero.vmd", zero), &none), 0);
  EXPECT_EQ(none, std::nullopt);
  EXPECT_EQ(RunProgramFile(dir_.Join("zero.vmd")), 4);
  status_.Take();
  // A file holding only the magic and the version length byte gives 4 and two status lines.
  EXPECT_EQ(RunProgramFile(dir_.Write("short.vmd", std::string("R740vmd\0\x0c", 9))), 4);
  EXPECT_EQ(status_.Take(), "Error reading file '" + dir_.Join("short.vmd") +
                                "' - unexpected end of file\nError While reading file\n");
}

// Without the device (some containers) a save would create a regular file
// /dev/full, outside the test's directory: skipped there.
TEST_F(ProgramFile, WriteFailureOnAFullDevice) {
  struct stat full;
  // The test is skipped unless /dev/full exists as a character device.
  if (::stat("/dev/full", &full) != 0 || !S_ISCHR(full.st_mode)) {
    GTEST_SKIP() << "/dev/full is not a character device here";
  }
  Push(1);
  // A failed write gives 4, with the system's error text.
  EXPECT_EQ(SaveProgram("/dev/full"), 4);
  EXPECT_EQ(status_.Take(), "Error writing to file '/dev/full' - No space left on device\n");
}

// R740Test --run with its exit status and its two streams.
struct ProgramRun {
  int status;
  std::string out;
  std::string err;
};
// The file is passed in single quotes through the shell, and both streams go to files in dir; a
// run that did not exit normally reports -1.
ProgramRun RunProgram(const ktest::TempDir& dir, const std::string& file) {
  std::string command = std::string(R740TEST_PROGRAM) + " --run '" + file + "' >'" +
                        dir.Join("out.txt") + "' 2>'" + dir.Join("err.txt") + "'";
  int raw = std::system(command.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ktest::ReadFile(dir.Join("out.txt")),
          ktest::ReadFile(dir.Join("err.txt"))};
}

TEST_F(ProgramFile, R740TestRunsProgramFiles) {
  BuildRichProgram();
  ASSERT_EQ(RunEntry(0), RunEnd::kCompleted);
  std::string expected = output_.Take();
  ASSERT_EQ(SaveProgram(dir_.Join("rich.vmd")), 0);
  ClearProgram();

  // The saved program is run by the separate executable, after ClearProgram, and must print what
  // the in-process run printed.
  ProgramRun saved = RunProgram(dir_, dir_.Join("rich.vmd"));
  EXPECT_EQ(saved.status, 0);
  EXPECT_EQ(saved.out, expected);
  EXPECT_EQ(saved.err, "Loading Successful!\n");

  ProgramRun hand = RunProgram(dir_, dir_.Write("hand.vmd", BuildFile({}).bytes));
  EXPECT_EQ(hand.status, 0);
  EXPECT_EQ(hand.out, "hand\n42\n" + LastMessageLine());

  Damage few;
  few.function_parameters = 3;
  ProgramRun fatal = RunProgram(dir_, dir_.Write("few.vmd", BuildFile(few).bytes));
  EXPECT_EQ(fatal.status, 5);
  EXPECT_EQ(fatal.err, "Loading Successful!\nR740Test script 'hand.vms' at line 7 --- "
                       "Data stack underflow\n");

  Damage version;
  version.version[0] = 'v';
  ProgramRun old = RunProgram(dir_, dir_.Write("old.vmd", BuildFile(version).bytes));
  // A wrong version gives 3 and two messages on the error stream.
  EXPECT_EQ(old.status, 3);
  EXPECT_EQ(old.err, "File '" + dir_.Join("old.vmd") +
                         "' is not the correct version\nError File is not of correct version\n");
  EXPECT_EQ(RunProgram(dir_, dir_.Join("missing.vmd")).status, 1);

  // The bundled sample, written by an independent Python writer.
  ProgramRun sample = RunProgram(dir_, std::string(HEADDIAG_SAMPLES) + "/hello.vmd");
  EXPECT_EQ(sample.status, 0);
  EXPECT_EQ(sample.out, "Hello from R740Test\n42\t1.5E+00\n");
}

// Program files were read with a blocking, unbounded read: a FIFO hung
// --run, a link to /dev/zero ended in bad_alloc after a gigabyte, and a
// sparse file of 600 MB took a gigabyte before "bad magic".
TEST_F(ProgramFile, Harden6_OnlyRegularFilesOfAProgramsSizeAreRead) {
  ktest::FifoTrap fifo(dir_.Join("fifo.vmd"));
  ASSERT_EQ(::symlink("/dev/zero", dir_.Join("zero.vmd").c_str()), 0);
  // 600 << 20 = 629145600 bytes, made sparse by truncate so the test writes no real data.
  const off_t kSparse = off_t{600} << 20;
  const std::string zeros = dir_.Write("zeros.vmd", "");
  ASSERT_EQ(::truncate(zeros.c_str(), kSparse), 0);
  // A good program extended with zeros to 600 MB keeps a readable title (result 0) but is refused
  // when run.
  const std::string large = dir_.Write("large.vmd", BuildFile({}).bytes);
  ASSERT_EQ(::truncate(large.c_str(), kSparse), 0);
  struct Row {
    const char* why;
    std::string path;
    int result;
    std::string message;
    int title_result;
  };
  const Row kRows[] = {
      {"FIFO", fifo.path(), 1, " for reading - No such device\n", 1},
      {"link to a device", dir_.Join("zero.vmd"), 1, " for reading - No such device\n", 1},
      {"600 MB of zeros", zeros, 2, "' is not a R740st binary program (bad magic)\n", 2},
      {"a program's header on 600 MB", large, 1, " for reading - File too large\n", 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.why);
    {
      // The scope measures only the run, so the title read below is measured separately.
      LargestAllocation largest;
      EXPECT_EQ(RunProgramFile(row.path), row.result);
      // No allocation of 1 MiB or more is allowed, whatever the file's size or kind.
      EXPECT_LT(largest.bytes(), size_t{1} << 20) << "read more than a header";
    }
    const std::string status = status_.Take();
    EXPECT_NE(status.find(row.path), std::string::npos) << status;
    EXPECT_NE(status.find(row.message), std::string::npos) << status;
    std::optional<std::string> title;
    LargestAllocation largest;
    EXPECT_EQ(ReadProgramTitle(row.path, &title), row.title_result);
    EXPECT_LT(largest.bytes(), size_t{1} << 20);
    ClearProgram();
  }
  // Release reports whether a reader ever opened the FIFO; no reader may have blocked on it.
  EXPECT_FALSE(fifo.Release()) << "a reader blocked on the FIFO";
}

TEST_F(ProgramFile, Harden6_R740TestRunRefusesAFifoAtOnce) {
  ktest::FifoTrap fifo(dir_.Join("fifo.vmd"));
  ProgramRun run = RunProgram(dir_, fifo.path());
  // The executable must refuse the FIFO without opening it for reading.
  EXPECT_FALSE(fifo.Release()) << "R740Test --run blocked on the FIFO";
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Couldn't open file " + fifo.path() + " for reading - No such device\n");
}

TEST_F(ProgramFile, ScriptAbortExitsWithZero) {
  PushText("bad");
  Push(3);
  Emit(kOpAbort);
  ASSERT_EQ(SaveProgram(dir_.Join("abort.vmd")), 0);
  ProgramRun run = RunProgram(dir_, dir_.Join("abort.vmd"));
  EXPECT_EQ(run.status, 0);
  // An abort ends the executable with status 0; with no position set when it was emitted, the
  // message names no script or line.
  EXPECT_EQ(run.err, "Loading Successful!\nUser abort code 3 - bad\n");
}

}  // namespace
}  // namespace headdiag

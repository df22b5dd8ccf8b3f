// The text, file, dictionary and dialog operations as scripts use them:
// compiled from source and run with no window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler.h"
#include "dictionary.h"
#include "ktest/temp_dir.h"
#include "largest_allocation.h"
#include "machine_fixture.h"
#include "program_file.h"
#include "scanner.h"
#include "script_requests.h"

namespace headdiag {
namespace {

class ScriptOperations : public MachineTest {
 protected:
  // Scanner, catalogue and request host are reset after each test so that state from one run does
  // not leak into the next; the host matters because one test installs a host that lives only on
  // its stack.
  ~ScriptOperations() override {
    SourceScanner().Reset();
    ResetCatalogue();
    SetRequestHost(nullptr);
  }
  // Compiles and runs `source` (with "$D" standing for the test's folder);
  // returns the Output text, leaving the Status text of the run without
  // the compiler's and RUN's own lines in status_text_.
  std::string Run(std::string source) {
    // Each "$D" is replaced with the folder path, and the search starts again from the beginning
    // after every replacement.
    for (size_t at = source.find("$D"); at != std::string::npos; at = source.find("$D"))
      source.replace(at, 2, dir_.path());
    // Both sinks are emptied first, so what is taken afterwards comes from this compile and run
    // alone.
    output_.Take();
    status_.Take();
    // RUN is appended on its own line, so it still ends the script even if the source leaves a
    // statement unfinished.
    CompileText("t.vms", source + "\nRUN;\n");
    status_text_ = status_.Take();
    // Each trailer is removed only if it ends the text, checked in the order listed; the leading
    // "Running.." line is removed next, leaving only the script's own messages.
    for (const std::string tail : {"File Compiled !\n", "Done\n"})
      if (status_text_.ends_with(tail)) status_text_.resize(status_text_.size() - tail.size());
    const std::string head = "Running..\n";
    if (status_text_.starts_with(head)) status_text_.erase(0, head.size());
    return output_.Take();
  }
  static std::string At(int line) {
    return "R740Test script 't.vms' at line " + std::to_string(line) + " --- ";
  }

  // A fresh temporary folder for each test; "$D" in a source stands for its path.
  ktest::TempDir dir_;
  std::string status_text_;
};

struct Row {
  const char* why;
  const char* source;
  const char* output;
  // The empty default means the run is expected to write no status at all.
  const char* status = "";  // the messages the run writes, without the line prefix
};

// Positions are 1-based and 0 means not found: CHRINDEX of 0 matches the end of "abc" at 4, and
// 256 + 99 keeps only the low byte 99. Ranges are inclusive and a bound of 0 counts as 1, so
// [0..2] and [..2] agree; [4..2] gives the one character at 4, and a start past the end gives "".
// SPRINTF leaves a conversion that has no argument in the text as written.
TEST_F(ScriptOperations, TextsRangesAndFormatting) {
  const Row kRows[] = {
      {"chrindex", "s := \"abc\"; PRINT(CHRINDEX(ASC(\"b\"), s));", "2\n"},
      {"chrindex of 0 finds the end", "PRINT(CHRINDEX(0, \"abc\"));", "4\n"},
      {"chrindex takes the low byte", "PRINT(CHRINDEX(256 + 99, \"abc\"));", "3\n"},
      {"strindex", "PRINT(STRINDEX(\"c\", \"abc\"));", "3\n"},
      {"strindex missing", "PRINT(STRINDEX(\"x\", \"abc\"));", "0\n"},
      {"strindex empty", "PRINT(STRINDEX(\"\", \"abc\"));", "1\n"},
      {"asc is signed", "PRINT(ASC(\"\xc8\"));", "-56\n"},
      {"asc of empty", "PRINT(ASC(\"\"));", "0\n"},
      {"strlen", "PRINT(STRLEN(\"abc\"));", "3\n"},
      {"val", "PRINT(SPRINTF(\"%.1f\", VAL(\"  -1.5e2x\")));", "-150.0\n"},
      {"val without a number", "PRINT(SPRINTF(\"%.1f\", VAL(\"abc\")));", "0.0\n"},
      {"grpindex", "PRINT(GRPINDEX(\"0-9\", \"ab3c\"));", "3\n"},
      {"grpindex except", "PRINT(GRPINDEX(\"0-9\", \"123a\", EXCEPT));", "4\n"},
      {"grpindex except none", "PRINT(GRPINDEX(\"0-9\", \"123\", EXCEPT));", "0\n"},
      {"a leading dash is itself", "PRINT(GRPINDEX(\"-a\", \"x-\"));", "2\n"},
      {"a trailing dash stands for nothing", "PRINT(GRPINDEX(\"a-\", \"x-a\"));", "3\n"},
      {"a falling range is its two ends", "PRINT(GRPINDEX(\"z-a\", \"mza\"));", "2\n"},
      {"replace global", "PRINT(STRREPLACE(\"a\", \"bb\", \"banana\", GLOBAL));", "bbbnbbnbb\n"},
      {"replace first", "PRINT(STRREPLACE(\"a\", \"bb\", \"banana\", FIRST));", "bbbnana\n"},
      {"replace an empty text", "PRINT(STRREPLACE(\"\", \"x\", \"ab\", GLOBAL));", "xab\n"},
      {"translate ranges", "PRINT(STRTRANSLATE(\"a-c\", \"A-C\", \"abcd\"));", "ABCd\n"},
      {"translate to a shorter set", "PRINT(STRTRANSLATE(\"ab\", \"x\", \"abc\"));", "xxc\n"},
      {"translate with squeeze", "PRINT(STRTRANSLATE(\"ab\", \"x\", \"aabbc\", SQUEEZE));",
       "xc\n"},
      {"translate from a shorter set deletes", "PRINT(STRTRANSLATE(\"a\", \"Ab\", \"abc\"));",
       "Ac\n"},
      {"range a..b", "s := \"abcdef\"; PRINT(s[2..4]);", "bcd\n"},
      {"range ..b", "s := \"abcdef\"; PRINT(s[..3]);", "abc\n"},
      {"range a..", "s := \"abcdef\"; PRINT(s[5..]);", "ef\n"},
      {"range from 0", "s := \"abcdef\"; PRINT(s[0..2]);", "ab\n"},
      {"range that falls", "s := \"abcdef\"; PRINT(s[4..2]);", "d\n"},
      {"range past the end", "s := \"abcdef\"; PRINT(s[10..]);", "\n"},
      {"range ..0", "s := \"abcdef\"; PRINT(s[..0]);", "a\n"},
      {"range of a constant", "PRINT(\"abcdef\"[3..]);", "cdef\n"},
      {"sprintf", "PRINT(SPRINTF(\"%d-%s\", 5, \"x\"));", "5-x\n"},
      {"sprintf without argument", "PRINT(SPRINTF(\"%d %d\", 1));", "1 %d\n"},
      {"sprintf with too many arguments", "PRINT(SPRINTF(\"a\", 1));", "a\n",
       "Insufficient conversion formats\n"},
      {"sprintf wants a double", "PRINT(SPRINTF(\"%5.1f|\", 2));", "  2.0|\n",
       "format requires floating point argument\n"},
      {"sprintf wants a text", "PRINT(SPRINTF(\"<%s>\", 5));", "<5>\n",
       "format requires string argument\n"},
      {"sprintf wants an integer", "PRINT(SPRINTF(\"%x\", \"255\"));", "ff\n",
       "format requires integer argument\n"},
      {"sprintf percent pairs", "PRINT(SPRINTF(\"1%%%d%%\", 2));", "1%2%\n"},
      {"sprintf unknown conversion", "PRINT(SPRINTF(\"%5q\", 1));", "%5q\n",
       "Format character q not catered for\n"},
      {"sprintf of a variable format", "f := \"<%d>\"; PRINT(SPRINTF(f, 3), f);", "<3>\t<%d>\n"},
      {"strerror", "PRINT(STRERROR(2));", "No such file or directory\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Run(r.source), r.output);
    // Every source is one line, so an expected message carries the line-1 prefix; an empty status
    // in the row expects no message.
    EXPECT_EQ(status_text_, r.status[0] ? At(1) + r.status : std::string());
  }
}

// With no request host set, each dialog acts as if cancelled: the edit calls return their starting
// value, both select calls return 0, and each message box style returns a fixed code.
TEST_F(ScriptOperations, DialogsAnswerAsCancelledWithoutAWindow) {
  const Row kRows[] = {
      {"decimal keeps its value", "PRINT(EDITDEC(\"a\", \"b\", 5, 1, 10));", "5\n"},
      {"hex keeps its value", "PRINT(EDITHEX(\"a\", \"b\", 255, 0, 4095));", "255\n"},
      {"text keeps its value", "PRINT(EDITSTRING(\"a\", \"b\", \"keep %d\"));", "keep %d\n"},
      {"one of a list", "PRINT(SELECTONE(\"a\", \"b\", 2, \"x\", \"y\"));", "0\n"},
      {"several of a list", "PRINT(SELECTMULTIPLE(\"a\", \"b\", 5, \"x\", \"y\"));", "0\n"},
      {"ok box", "PRINT(MESSAGEBOX(\"t\", \"x\", OK, INFO));", "79\n"},
      {"ok cancel box", "PRINT(MESSAGEBOX(\"t\", \"x\", OKCANCEL, WARNING));", "67\n"},
      {"yes no box", "PRINT(MESSAGEBOX(\"t\", \"x\", YESNO, QUESTION));", "78\n"},
      {"yes no cancel box", "PRINT(MESSAGEBOX(\"t\", \"x\", YESNOCANCEL, STOP));", "67\n"},
      {"retry cancel box", "PRINT(MESSAGEBOX(\"t\", \"x\", RETRYCANCEL, STOP));", "67\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Run(r.source), r.output);
    EXPECT_EQ(status_text_, "");
  }
}

// A window that notes each request and answers from a script of its own.
class AnsweringHost : public RequestHost {
 public:
  void Perform(WindowRequest code, void* record) override {
    codes.push_back(static_cast<int>(code));
    switch (code) {
      case WindowRequest::kSelectOne:
      case WindowRequest::kSelectMultiple: {
        auto* r = static_cast<SelectRequest*>(record);
        items = *r->items;
        initial = r->initial;
        r->result = answer;
        break;
      }
      case WindowRequest::kMessageBox: {
        auto* r = static_cast<MessageBoxRequest*>(record);
        style = r->style;
        icon = r->icon;
        r->result = answer;
        break;
      }
      case WindowRequest::kEditHex:
      case WindowRequest::kEditDecimal: {
        auto* r = static_cast<NumberRequest*>(record);
        // The limits are copied before `value` is overwritten, so the test sees what the script
        // passed.
        limits = {r->value, r->minimum, r->maximum};
        r->value = answer;
        // A number request always reports acceptance here, so the script takes the answer even
        // when it lies outside the limits.
        r->result = 1;
        break;
      }
      case WindowRequest::kEditString: {
        auto* r = static_cast<StringRequest*>(record);
        offered = r->buffer;
        capacity = r->capacity;
        // snprintf cuts the answer to capacity - 1 characters and always terminates it; an empty
        // answer gives result 0, which the script treats as a cancel.
        std::snprintf(r->buffer, static_cast<size_t>(r->capacity), "%s", text_answer.c_str());
        r->result = text_answer.empty() ? 0 : 1;
        break;
      }
      default: break;
    }
  }
  int32_t answer = 0;
  std::string text_answer;
  std::vector<int> codes;
  std::vector<std::string> items;
  int32_t initial = 0;
  char style = 0, icon = 0;
  std::vector<int32_t> limits;
  std::string offered;
  int32_t capacity = 0;
};

// The host is installed for every Run of this test; the fixture's destructor clears it again.
TEST_F(ScriptOperations, DialogsTakeTheWindowsAnswer) {
  AnsweringHost host;
  SetRequestHost(&host);
  struct BoxRow { int32_t answer; const char* style; const char* output; };
  const BoxRow kBoxes[] = {{1, "YESNOCANCEL", "89\n"}, {2, "YESNOCANCEL", "78\n"},
                           {3, "YESNOCANCEL", "67\n"}, {1, "OKCANCEL", "79\n"},
                           {2, "OKCANCEL", "67\n"},    {1, "RETRYCANCEL", "82\n"},
                           {2, "YESNO", "78\n"},       {2, "OK", "79\n"}};
  for (const BoxRow& r : kBoxes) {
    SCOPED_TRACE(std::string(r.style) + " " + std::to_string(r.answer));
    host.answer = r.answer;
    EXPECT_EQ(Run(std::string("PRINT(MESSAGEBOX(\"t\", \"x\", ") + r.style + ", WARNING));"),
              r.output);
    // WARNING reaches the host as the icon character '!' in every row.
    EXPECT_EQ(host.icon, '!');
  }

  host.answer = 2;
  // The number 7 in the item list reaches the host as the text "7"; the initial 1 passes through
  // unchanged and the answer 2 is what the script prints.
  EXPECT_EQ(Run("PRINT(SELECTONE(\"a\", \"b\", 1, \"x\", 7, \"z\"));"), "2\n");
  EXPECT_EQ(host.items, (std::vector<std::string>{"x", "7", "z"}));
  EXPECT_EQ(host.initial, 1);
  host.answer = 6;
  EXPECT_EQ(Run("PRINT(SELECTMULTIPLE(\"a\", \"b\", 5, \"x\", \"y\", \"z\"));"), "6\n");
  EXPECT_EQ(host.initial, 5);

  host.answer = -7;
  EXPECT_EQ(Run("PRINT(EDITDEC(\"a\", \"b\", 5, -10, 10));"), "-7\n");
  EXPECT_EQ(host.limits, (std::vector<int32_t>{5, -10, 10}));
  // The host ignores the limits, so EDITHEX also gets -7 even though the script allowed only 0 to
  // 4095.
  EXPECT_EQ(Run("PRINT(EDITHEX(\"a\", \"b\", 255, 0, 4095));"), "-7\n");

  host.text_answer = "new";
  EXPECT_EQ(Run("PRINT(EDITSTRING(\"a\", \"b\", \"old\"));"), "new\n");
  EXPECT_EQ(host.offered, "old");
  // Only the first 511 characters of a long text are offered.
  host.text_answer = "";
  // The empty answer cancels, so the script keeps its own 600-character text and prints 600, while
  // the host was offered only 511 characters in a buffer of 512.
  EXPECT_EQ(Run("s := \"" + std::string(600, 'q') + "\"; PRINT(STRLEN(EDITSTRING(\"a\", \"b\", s)));"),
            "600\n");
  EXPECT_EQ(host.offered, std::string(511, 'q'));
  EXPECT_EQ(host.capacity, 512);
  // One code per request in the order of the runs above: eight message boxes, one select-one, one
  // select-multiple, one decimal, one hex and two string requests.
  EXPECT_EQ(host.codes, (std::vector<int>{3, 3, 3, 3, 3, 3, 3, 3, 1, 2, 5, 4, 6, 6}));
}

TEST_F(ScriptOperations, FilesWrittenAndReadBackByteByByte) {
  // WRITECHAR keeps only the low byte of 321, WRITESTRING pads "ab" with zeros to 4 and cuts "xyz"
  // to 2, and a count of -1 writes nothing; the first handle is 0 and FERROR reports 0.
  EXPECT_EQ(Run("h := OPEN(\"$D/f.bin\", \"wb\");\n"
                "WRITECHAR(h, 321); WRITEINT(h, -2); WRITEFLOAT(h, 1.5);\n"
                "WRITESTRING(h, \"ab\", 4); WRITESTRING(h, \"xyz\", 2); WRITESTRING(h, \"q\", -1);\n"
                "PUTS(h, \"L\\n\"); PRINT(h, FERROR(h)); CLOSE(h);"),
            "0\t0\n");
  EXPECT_EQ(status_text_, "");
  // The length is given because the expected bytes contain zeros that would end a plain C string
  // early.
  const std::string want("A\xfe\xff\xff\xff\0\0\0\0\0\0\xf8\x3f" "ab\0\0xyL\n", 21);
  EXPECT_EQ(ktest::ReadFile(dir_.Join("f.bin")), want);

  // GETS keeps the newline, FEOF turns nonzero only after a read has failed, READCHAR gives bytes
  // as unsigned values and -1 at the end, a SEEK to -1 fails with -1 and leaves the position
  // alone, and reads cut short at the end give 0.
  EXPECT_EQ(Run("h := OPEN(\"$D/f.bin\", \"rb\");\n"
                "PRINT(READCHAR(h), READINT(h), SPRINTF(\"%.2f\", READFLOAT(h)), READSTRING(h, 4));\n"
                "PRINT(STRLEN(READSTRING(h, 2)), GETS(h), FEOF(h), READCHAR(h), FEOF(h));\n"
                "PRINT(SEEK(h, 1), READCHAR(h), SEEK(h, -1));\n"
                "PRINT(READINT(h)); SEEK(h, 19); PRINT(READINT(h), SPRINTF(\"%.1f\", READFLOAT(h)));"),
            "65\t-2\t1.50\tab\n2\tL\n\t0\t-1\t16\n0\t254\t-1\n16777215\n0\t0.0\n");
  EXPECT_EQ(status_text_, "");
}

// Handles run from 0 to 19: the 21st OPEN fails with -1 and sets ERRNO, a closed slot is handed
// out again, and handles outside that range or in an empty slot give fixed texts from GETS, -1 or
// 0 from the reads, and no effect from the writes.
TEST_F(ScriptOperations, FileErrorsAndInvalidHandles) {
  const Row kRows[] = {
      {"the 21st open", "FOR (i := 0; i < 20; i := i + 1) OPEN(\"$D/n\", \"w\");\n"
                        "PRINT(OPEN(\"$D/n\", \"w\"), ERRNO);",
       "-1\t24\n"},
      {"a closed slot is taken again", "FOR (i := 0; i < 20; i := i + 1) OPEN(\"$D/n\", \"w\");\n"
                                       "CLOSE(7); PRINT(OPEN(\"$D/n\", \"r\"));",
       "7\n"},
      {"a number as path", "PRINT(OPEN(1, \"r\"), ERRNO);", "-1\t22\n"},
      {"a number as mode", "PRINT(OPEN(\"$D/n\", 1), ERRNO);", "-1\t22\n"},
      {"a missing file", "PRINT(OPEN(\"$D/none\", \"r\"), ERRNO);", "-1\t2\n"},
      {"a handle out of range", "PRINT(GETS(20), GETS(-1));",
       "<File handle invalid>\t<File handle invalid>\n"},
      {"an empty slot", "PRINT(GETS(3));", "<File not open>\n"},
      {"reads of an invalid handle",
       "PRINT(SEEK(3, 0), READCHAR(3), READINT(3), SPRINTF(\"%.1f\", READFLOAT(3)), READSTRING(3, 2), FEOF(3), "
       "FERROR(3));",
       "-1\t-1\t0\t0.0\t\t0\t0\n"},
      {"writes of an invalid handle are ignored",
       "PUTS(3, \"x\"); WRITECHAR(30, 1); WRITEINT(-1, 1); WRITEFLOAT(3, 1); "
       "WRITESTRING(3, \"a\", 2); CLOSE(3); PRINT(1);",
       "1\n"},
      {"reading a file open for writing", "h := OPEN(\"$D/w\", \"w\"); READCHAR(h); PRINT(FERROR(h));",
       "32\n"},
      {"files close when the run ends", "PRINT(GETS(0));", "<File not open>\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Run(r.source), r.output);
    EXPECT_EQ(status_text_, "");
  }
}

// The relative name "data.txt" is looked up in the folder of the loaded program file, not in the
// current folder; PRINT adds its own newline after the one GETS keeps.
TEST_F(ScriptOperations, RelativeNamesOpenInTheLoadedProgramsFolder) {
  const std::string program = dir_.Join("rel.vmd");
  dir_.Write("data.txt", "line one\nline two\n");
  CompileText("t.vms", "h := OPEN(\"data.txt\", \"r\"); GETS(h); PRINT(GETS(h));\n"
                       "SAVE \"" + program + "\";");
  // The program is cleared so that what runs next comes only from the saved file.
  ClearProgram();
  output_.Take();
  EXPECT_EQ(RunProgramFile(program), 0);
  EXPECT_EQ(output_.Take(), "line two\n\n");
  EXPECT_EQ(ProgramDirectory(), dir_.path() + "/");
}

// Names of a message and one of its values with body bytes.
struct ValueName {
  // Empty names mean no suitable value was found; the tests assert against that.
  std::string message, value;
  int32_t count = 0;
};
// The first value whose descriptor has a count of at least 2 and a message record whose `first`
// field is nonzero is taken, searching message by message in dictionary order.
ValueName AValueWithBytes() {
  for (const DictionaryNode* m = MessageDictionary(); m != nullptr; m = m->next)
    for (const DictionaryNode* v = m->children; v != nullptr; v = v->next)
      if (v->value != nullptr && v->value->count >= 2 && v->value->message != nullptr &&
          v->value->message->first != 0)
        return {m->name, v->name, v->value->count};
  return {};
}

TEST_F(ScriptOperations, BodyBytesOfValues) {
  const ValueName v = AValueWithBytes();
  ASSERT_FALSE(v.message.empty());
  const ValueDescriptor& d = *FindValue(FindMessage(v.message), v.value)->value;
  // The whole body is copied first so that the check below can show that exactly one byte changed.
  const std::string before(reinterpret_cast<const char*>(d.message->body),
                           static_cast<size_t>(d.message->storage));
  const std::string mv = v.message + "." + v.value;
  EXPECT_EQ(Run("n := VALSIZE(" + mv + ");\nPRINT(n, POKEVAL(" + mv + ", 1, 256 + 171), PEEKVAL(" +
                mv + ", 1));\nPRINT(POKEVAL(" + mv + ", n, 7));\nPRINT(PEEKVAL(" + mv + ", -1));"),
            std::to_string(v.count) + "\t171\t171\n0\n0\n");
  EXPECT_EQ(status_text_, At(3) + "Body offset out of range\n" + At(4) + "Body offset out of range\n");
  // Only the poked byte changed: the poke at the count wrote nothing.
  std::string want = before;
  want[static_cast<size_t>(d.position) + 1] = static_cast<char>(171);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.message->body),
                        static_cast<size_t>(d.message->storage)),
            want);
}

// RCVD reads the received length set directly on the record, and CLRRCVSTATUS sets it back to 0 in
// the record itself.
TEST_F(ScriptOperations, ReceivedLengthsOfMessages) {
  const ValueName v = AValueWithBytes();
  ASSERT_FALSE(v.message.empty());
  MessageRecord& m = *FindMessage(v.message)->message;
  m.received_length = 5;
  EXPECT_EQ(Run("PRINT(RCVD(" + v.message + ")); CLRRCVSTATUS(" + v.message + "); PRINT(RCVD(" +
                v.message + "));"),
            "5\n0\n");
  EXPECT_EQ(m.received_length, 0);
}

// A count larger than the file reads up to the end of the file and stops the text at the zero
// byte, so "abc" is printed and the next READCHAR gives -1; a count of 0 or below reads nothing,
// leaving the first byte next.
TEST_F(ScriptOperations, Issue45_ReadStringOfAHugeCountTakesOnlyWhatIsThere) {
  dir_.Write("s.bin", std::string("abc\0de", 6));
  struct R { const char* n; const char* output; };
  const R kRows[] = {{"100000000", "abc\t-1\n"}, {"2", "ab\t99\n"}, {"-5", "\t97\n"},
                     {"0", "\t97\n"}};
  for (const R& r : kRows) {
    SCOPED_TRACE(r.n);
    LargestAllocation largest;
    EXPECT_EQ(Run(std::string("h := OPEN(\"$D/s.bin\", \"rb\"); PRINT(READSTRING(h, ") + r.n +
                  "), READCHAR(h));"),
              r.output);
    // No single allocation may reach 1 MiB, so the requested count must not be allocated up front.
    EXPECT_LT(largest.bytes(), 1u << 20);
  }
}

TEST_F(ScriptOperations, Issue45_WriteStringPadsAHugeCountInPieces) {
  LargestAllocation largest;
  // Padding "ab" to 3,000,000 bytes must be written in smaller pieces: the file gets exactly that
  // many bytes, all zeros after "ab", with no allocation of 1 MiB or more.
  EXPECT_EQ(Run("h := OPEN(\"$D/p.bin\", \"wb\"); WRITESTRING(h, \"ab\", 3000000); CLOSE(h); "
                "PRINT(1);"),
            "1\n");
  EXPECT_LT(largest.bytes(), 1u << 20);
  const std::string written = ktest::ReadFile(dir_.Join("p.bin"));
  ASSERT_EQ(written.size(), 3000000u);
  EXPECT_EQ(written.substr(0, 2), "ab");
  EXPECT_EQ(written.find_first_not_of('\0', 2), std::string::npos);
}

TEST_F(ScriptOperations, ValuesAssignedReadAndShown) {
  // An assignment yields the stored value; the text "On" is parsed by the value itself into 1, and
  // VTOS gives a 79-character text starting "ON"; a timeout of 2500 shows as "002.500 s".
  const Row kRows[] = {
      {"a number is set and read back", "Settings.SendReplyTimeOut := 2500; "
                                        "PRINT(Settings.SendReplyTimeOut);",
       "2500\n"},
      {"the assignment gives what was stored", "PRINT(Settings.SendReplyTimeOut := 1500);",
       "1500\n"},
      {"a text is parsed by the value", "Settings.PauseOnSend := \"On\"; "
                                        "t := VTOS(Settings.PauseOnSend); PRINT(Settings.PauseOnSend, STRLEN(t), t[..2]);",
       "1\t79\tON\n"},
      {"shown with its unit", "Settings.SendReplyTimeOut := 2500; "
                              "PRINT(VTOS(Settings.SendReplyTimeOut));",
       "002.500 s\n"},
  };
  for (const Row& r : kRows) {
    SCOPED_TRACE(r.why);
    EXPECT_EQ(Run(r.source), r.output);
    EXPECT_EQ(status_text_, "");
  }
}

TEST_F(ScriptOperations, ALocalMessageCannotBeSent) {
  EXPECT_EQ(Run("SEND(Settings); PRINT(1);"), "1\n");
  EXPECT_EQ(status_text_, At(1) + "Cannot send message\n");
}

}  // namespace
}  // namespace headdiag

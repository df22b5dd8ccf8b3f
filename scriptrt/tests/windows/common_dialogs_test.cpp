// MESSAGEBOX, the file dialogs and WINPRINTFILE on the Qt window side under
// the offscreen platform: boxes answer through kui's test mode, the file
// chooser and the print set-up are the tests' stand-ins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kui/test_mode.h"
#include "kui/win_ids.h"
#include "ktest/temp_dir.h"
#include "windows/common_dialogs.h"
#include "windows/qt_pump.h"
#include "windows/qt_script_windows.h"
#include "run_with_windows.h"

namespace kmorv {
namespace {

TEST(ScriptMessageBox, Issue51_AnswersComeBackAsLetters) {
  struct Case {
    const char* why;
    std::string args;         // buttons, default, icon
    std::vector<int> answers; // queued; none: the default button answers
    std::string printed;
    unsigned flags;
  };
  const Case kCases[] = {
      {"Yes/No answered Yes", "89 1 63", {kui::IDYES}, "89", kui::MB_YESNO | kui::MB_ICONQUESTION},
      {"Yes/No, default No, nothing pressed", "89 2 33", {}, "78",
       kui::MB_YESNO | kui::MB_ICONWARNING | kui::MB_DEFBUTTON2},
      {"Yes/No/Cancel answered Cancel", "121 3 83", {kui::IDCANCEL}, "67",
       kui::MB_YESNOCANCEL | kui::MB_ICONSTOP | kui::MB_DEFBUTTON3},
      {"OK", "79 1 73", {kui::IDOK}, "79", kui::MB_OK | kui::MB_ICONINFORMATION},
      {"OK/Cancel answered OK", "111 1 105", {kui::IDOK}, "79", kui::MB_OKCANCEL | kui::MB_ICONINFORMATION},
      {"Abort/Retry/Ignore answered Ignore", "65 1 115", {kui::IDIGNORE}, "73",
       kui::MB_ABORTRETRYIGNORE | kui::MB_ICONSTOP},
      {"Retry/Cancel answered Retry", "82 1 63", {kui::IDRETRY}, "82", kui::MB_RETRYCANCEL | kui::MB_ICONQUESTION},
  };
  QtScriptWindows windows;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    kui::ScriptedUi ui;
    for (int a : c.answers) ui.AnswerBoxes({a});
    EXPECT_EQ(RunWith(R"k((PRINT (MESSAGEBOX "Cap" "Text" )k" + c.args + "))", windows), c.printed);
    ASSERT_EQ(ui.boxes().size(), 1u);
    const kui::BoxRecord box = ui.last_box();
    EXPECT_EQ(box.caption.toStdString(), "Cap");
    EXPECT_EQ(box.text.toStdString(), "Text");
    EXPECT_EQ(box.flags, c.flags);
    EXPECT_TRUE(box.valid);
  }
}

TEST(ScriptFileDialog, Issue51_RequestsFollowTheArguments) {
  QtScriptWindows windows;
  std::vector<FileRequest> seen;
  std::optional<std::string> answer;
  windows.set_file_chooser([&](const FileRequest& request) {
    seen.push_back(request);
    return answer;
  });
  const std::string long_name(250, 'n');
  struct Case {
    const char* why;
    std::string call;
    std::optional<std::string> answer;
    std::string printed;
    bool save;
    std::vector<std::pair<std::string, std::string>> filters;
    std::string letters;  // the options set, as C D F O P
    std::string directory, file_name;
  };
  const Case kCases[] = {
      {"open with filter pairs, the last character separating",
       R"k((WINOPENFILE "Open" "Text|*.txt|All|*.*|" "F" "/tmp" "a.txt"))k", "/tmp/b.txt", "/tmp/b.txt", false,
       {{"Text", "*.txt"}, {"All", "*.*"}}, "F", "/tmp", "a.txt"},
      {"save, another separator, a description without pattern dropped",
       R"k((WINSAVEFILE "Save" "Logs#*.log;*.txt#Odd#" "OP"))k", "/tmp/x.log", "/tmp/x.log", true,
       {{"Logs", "*.log;*.txt"}}, "OP", "", ""},
      {"every letter; unknown ones ignored", R"k((WINOPENFILE "T" "" "CxDFOPz"))k", "/tmp/y", "/tmp/y", false, {},
       "CDFOP", "", ""},
      {"a name of 250 characters is cut to the field's 199",
       R"k((WINSAVEFILE "T" "" "" "" ")k" + long_name + R"k("))k", "/tmp/z", "/tmp/z", true, {}, "", "",
       long_name.substr(0, 199)},
      {"Cancel fails", R"k((PRINT (WINOPENFILE "T" "" "") (TRACE)))k", std::nullopt, "<NIL>Failed to get filename ",
       false, {}, "", "", ""},
      {"a chosen path too long for the field fails", R"k((PRINT (WINOPENFILE "T" "" "") (TRACE)))k",
       "/" + std::string(199, 'p'), "<NIL>Failed to get filename ", false, {}, "", "", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    seen.clear();
    answer = c.answer;
    const std::string call = c.call.starts_with("(PRINT") ? c.call : "(PRINT " + c.call + ")";
    EXPECT_EQ(RunWith(call, windows), c.printed);
    ASSERT_EQ(seen.size(), 1u);
    const FileRequest& r = seen[0];
    EXPECT_EQ(r.save, c.save);
    EXPECT_EQ(r.filters, c.filters);
    std::string letters;
    if (r.create_prompt) letters += 'C';
    if (r.change_directory) letters += 'D';
    if (r.must_exist) letters += 'F';
    if (r.overwrite_prompt) letters += 'O';
    if (r.path_must_exist) letters += 'P';
    EXPECT_EQ(letters, c.letters);
    EXPECT_EQ(r.directory, c.directory);
    EXPECT_EQ(r.file_name, c.file_name);
  }
}

std::string PdfText(const std::string& pdf) {
  const std::string txt = pdf + ".txt";
  if (std::system(("pdftotext -layout " + pdf + " " + txt).c_str()) != 0) return "(pdftotext failed)";
  return ktest::ReadFile(txt);
}

// ux-3: the question whether to create a file that WINOPENFILE's dialog
// named and that is not there was Qt's own box, which Y and N do not
// answer; it is the suite's Yes/No box, answered here in the test mode.
TEST(ScriptFileDialog, UX3_TheCreateQuestionIsTheSuitesYesNoBox) {
  ktest::TempDir dir;
  const std::string missing = dir.path() + "/new.log";
  for (const int answer : {kui::IDYES, kui::IDNO}) {
    SCOPED_TRACE(answer == kui::IDYES ? "Yes" : "No");
    kui::ScriptedUi ui;
    ui.AnswerBoxes({answer});
    FileRequest request;
    request.title = "Open Log";
    request.directory = dir.path();
    request.create_prompt = true;
    // The person names the file and presses OK; a box of Qt's that then
    // comes up is closed, so that the test ends.
    bool qt_box = false;
    QObject scope;  // the polls end with the case
    std::function<void(int)> act = [&](int tries) {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* files = qobject_cast<QFileDialog*>(modal)) {
        files->selectFile(QString::fromStdString(missing));
        QMetaObject::invokeMethod(files, "accept");
      } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        qt_box = true;
        box->reject();
        return;
      }
      if (tries > 0) QTimer::singleShot(5, &scope, [&act, tries] { act(tries - 1); });
    };
    QTimer::singleShot(0, &scope, [&act] { act(400); });
    const std::optional<std::string> chosen = ChooseFileWithDialog(request);
    EXPECT_FALSE(qt_box);
    ASSERT_EQ(ui.boxes().size(), 1u);
    EXPECT_EQ(ui.last_box().caption.toStdString(), "Open Log");
    EXPECT_EQ(ui.last_box().text.toStdString(), missing + "\nThis file does not exist.\nCreate the file?");
    EXPECT_EQ(ui.last_box().flags, kui::MB_YESNO | kui::MB_ICONQUESTION);
    EXPECT_EQ(chosen, answer == kui::IDYES ? std::optional<std::string>(missing) : std::nullopt);
  }
}

TEST(ScriptPrintFile, Issue51_PrintsTheFileToPdfInPiecesAndPages) {
  ktest::TempDir dir;
  std::string digits;
  while (digits.size() < 300) digits += "0123456789";
  std::string text = "one line\r\nsecond line\n" + digits + "\n";
  for (int i = 0; i < 120; ++i) text += "row " + std::to_string(i) + "\n";
  dir.Write("in.txt", text);
  const std::string pdf = dir.path() + "/out.pdf";
  QtScriptWindows windows;
  int setups = 0;
  windows.set_print_setup([&](QPrinter& printer, QWidget* /*owner*/) {
    ++setups;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(pdf));
    return true;
  });
  EXPECT_EQ(RunWith("(PRINT (WINPRINTFILE \"" + dir.path() + "/in.txt\"))", windows), "0");
  EXPECT_EQ(setups, 1);
  const std::string printed = PdfText(pdf);
  EXPECT_NE(printed.find("one line\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("second line"), std::string::npos);
  // A line longer than 255 characters goes on with its 256th in a line of
  // its own (the first piece runs off the page's edge).
  EXPECT_NE(printed.find("\n" + digits.substr(255) + "\n"), std::string::npos);
  EXPECT_NE(printed.find("row 119"), std::string::npos);
  // 123 lines do not fit on one page: pdftotext ends each page with a form feed.
  EXPECT_GE(std::count(printed.begin(), printed.end(), '\f'), 2);
  const size_t row0 = printed.find("row 0\n"), row119 = printed.find("row 119");
  ASSERT_NE(row0, std::string::npos);
  EXPECT_NE(printed.substr(row0, row119 - row0).find('\f'), std::string::npos) << "a page break between";

  // The set-up is asked for each print; a missing file fails before it.
  EXPECT_EQ(RunWith(R"k((PRINT (WINPRINTFILE "/no/such/file") (TRACE)))k", windows), "<NIL>Cannot open file ");
  EXPECT_EQ(setups, 1);
  windows.set_print_setup([](QPrinter&, QWidget*) { return false; });
  EXPECT_EQ(RunWith("(PRINT (WINPRINTFILE \"" + dir.path() + "/in.txt\") (TRACE))", windows), "<NIL>");
}

}  // namespace
}  // namespace kmorv

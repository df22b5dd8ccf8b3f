// Printer fonts, the printer choices, report printing and the claim-form
// printer targets, over a recording device.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <tuple>
#include <utility>

#include "core/config/config.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/results/text_columns.h"
#include "repair/tests/fake_print_device.h"
#include "repair/tests/claim_test_support.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kplatform/registry.h"
#include "repair/claim/claim_form.h"
#include "repair/claim/claim_page_bounds.h"
#include "repair/claim/claim_printer_output.h"
#include "repair/printing/pdf_files.h"
#include "repair/printing/printer_fonts.h"
#include "repair/printing/printer_setup.h"
#include "repair/printing/report_print.h"

namespace kestrova {
namespace {

using testing::FakePrintDevice;
using testing::PrintLog;

// --- fonts -------------------------------------------------------------------

TEST(PrinterFonts, DialogHeightsRoundToWholePoints) {
  // Each case pairs a negative device height with its resolution and the expected size in tenths
  // of a point; the result is rounded to a whole point. At 96 dpi, -13 is 13 * 72 / 96 = 9.75 pt,
  // so 100. -15 is 11.25 pt, so 110. At 300 dpi, -50 is exactly 12 pt, so 120.
  struct Case {
    int height, dpi, tenths;
  };
  const Case kCases[] = {{-13, 96, 100}, {-15, 96, 110}, {-12, 96, 90}, {-16, 96, 120},
                         {-50, 300, 120}, {-13, 72, 130}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.height << " at " << c.dpi);
    EXPECT_EQ(FontHeightToTenths(c.height, c.dpi), c.tenths);
  }
  // The reverse conversion rounds the device height. 10 pt at 96 dpi is 13.33 pixels, giving -13.
  // 28 pt is 37.33 pixels, giving -37.
  EXPECT_EQ(TenthsToFontHeight(100, 96), -13);
  EXPECT_EQ(TenthsToFontHeight(280, 96), -37);
}

// ChoosePrinterFont hands the callback the font with its height turned into a device height. When
// the callback returns false, the caller's font stays as it was. When it returns true, the height
// is converted back to tenths and the other fields the callback set are kept.
TEST(PrinterFonts, ChoosingKeepsTheHeightOnCancelAndConvertsOnOk) {
  LogFont font;
  font.height = 100;
  int shown = 0;
  EXPECT_FALSE(ChoosePrinterFont(&font, 96, [&](LogFont* f) {
    shown = f->height;
    f->height = -40;
    return false;
  }));
  // The stored 100 tenths reached the callback as -13 at 96 dpi. Its change to -40 is thrown away
  // on Cancel.
  EXPECT_EQ(shown, -13);
  EXPECT_EQ(font.height, 100);
  EXPECT_TRUE(ChoosePrinterFont(&font, 96, [](LogFont* f) {
    f->height = -15;
    f->weight = 700;
    return true;
  }));
  // The -15 chosen in the callback comes back as 11.25 pt, rounded to 110 tenths. The weight of
  // 700 is copied as it was set.
  EXPECT_EQ(font.height, 110);
  EXPECT_EQ(font.weight, 700);
}

// The four defaults are 9, 10, 16 and 28 pt, held in tenths. Only the main font's face, clip
// precision and pitch-and-family are checked here.
TEST(PrinterFonts, DefaultsAreArialAtTheirSizes) {
  LogFont small, main, large, huge;
  GetPrinterFonts(&small, &main, &large, &huge);
  EXPECT_EQ(small.height, 90);
  EXPECT_EQ(main.height, 100);
  EXPECT_EQ(large.height, 160);
  EXPECT_EQ(huge.height, 280);
  EXPECT_EQ(main.face_name, "Arial");
  EXPECT_EQ(main.clip_precision, 1);
  EXPECT_EQ(main.pitch_and_family, 2);
}

// --- printer choices -----------------------------------------------------------

class PrinterChoices : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so registry_dir_ exists before registry_env_
  // points KESTROVA_REGISTRY at it. Every registry write in these tests lands in that temporary
  // directory.
  PrinterChoices() : registry_env_("KESTROVA_REGISTRY", registry_dir_.path().c_str()) {
    ForgetPrinterChoices();
    InstallPrinterServices();
    PrinterSystem system;
    // Each callback captures this and reads the fixture's fields at call time. A test can
    // therefore change installed_, dialog_answer_ or gonogo_ after construction and be seen on the
    // next call.
    system.installed_printers = [this] { return installed_; };
    // Records the caption and the device the dialog was preset to. An empty dialog_answer_ acts as
    // Cancel. Otherwise the answer replaces the whole setup.
    system.print_dialog = [this](const std::string& caption, PrinterSetup* setup) {
      dialogs_.push_back(caption);
      presets_.push_back(setup->mode.device_name);
      if (!dialog_answer_) return false;
      *setup = *dialog_answer_;
      return true;
    };
    // Every device made shares log_, so a test reads all printing through one log. The setup is
    // recorded so the device name and orientation asked for can be checked.
    system.make_device = [this](const PrinterSetup& setup) -> std::unique_ptr<PrintDevice> {
      made_.push_back(setup);
      return std::make_unique<FakePrintDevice>(log_);
    };
    system.gonogo_mode = [this] { return gonogo_; };
    SetPrinterSystem(std::move(system));
  }
  // The installed callbacks and service hooks hold pointers to this fixture. They are cleared here
  // so nothing after the fixture calls into a destroyed object.
  ~PrinterChoices() override {
    SetPrinterSystem({});
    ForgetPrinterChoices();
    Services().printer_exists = nullptr;
    Services().set_printer_fonts = nullptr;
  }

  // Builds a paper printer's setup whose third name is empty. The PDF setups further down carry
  // their file path in that slot.
  static PrinterSetup Setup(const std::string& name) {
    PrinterSetup s;
    s.mode.device_name = name;
    s.names = {"cups", name, ""};
    return s;
  }

  ktest::TempDir registry_dir_;
  ktest::ScopedEnv registry_env_;
  MessageBoxRecorder boxes_;
  // Both names are put back at the start of each table case. A case that adds "Gone" takes it out
  // again.
  std::vector<std::string> installed_{"Office", "Claims Laser"};
  std::optional<PrinterSetup> dialog_answer_;
  std::vector<std::string> dialogs_, presets_;
  std::vector<PrinterSetup> made_;
  bool gonogo_ = false;
  PrintLog log_;
};

// Each row gives the kind of printer, the in-memory and registry state, the Go/NoGo and quiet
// flags and the dialog's answer. It then states the device made, the dialog caption and preset,
// and the message box expected from one GetPrinterDC call.
TEST_F(PrinterChoices, TableOfChoices) {
  struct Case {
    const char* why;
    bool claim_forms;
    std::optional<std::string> stored;        // in the registry
    std::optional<std::string> other_chosen;  // the other kind's choice
    bool gonogo, quiet;
    std::optional<std::string> answer;  // the dialog's choice; none: Cancel
    std::string want_device;            // "": no device
    std::string want_dialog;            // caption, "": none shown
    std::string want_preset;
    std::string want_box;
  };
  const Case kCases[] = {
      {"nothing stored: the dialog asks", false, {}, {}, false, false, "Office", "Office",
       "Print Setup (Reports)", "", ""},
      {"nothing stored, the other kind chosen: preset to it", false, {}, "Claims Laser", false,
       false, "Office", "Office", "Print Setup (Reports)", "Claims Laser", ""},
      {"claim forms ask under their caption", true, {}, {}, false, false, "Claims Laser",
       "Claims Laser", "Print Setup (Claim Forms)", "", ""},
      {"stored in the registry: taken without asking", false, "Office", {}, false, false,
       {}, "Office", "", "", ""},
      {"stored printer no longer installed: the dialog asks", false, "Gone", {}, false, false,
       "Office", "Office", "Print Setup (Reports)", "", ""},
      {"Go/NoGo with nothing stored", false, {}, {}, true, false, {}, "", "", "",
       "Error - Printer not defined for printing reports."},
      {"Go/NoGo forms with nothing stored", true, {}, {}, true, false, {}, "", "", "",
       "Error - Printer not defined for printing forms."},
      {"Go/NoGo, the other kind chosen, still none", false, {}, "Claims Laser", true, false, {},
       "", "", "", "Error - Printer not defined for printing reports."},
      {"Go/NoGo with a stored printer", false, "Office", {}, true, false, {}, "Office", "", "",
       ""},
      {"quiet with nothing stored", false, {}, {}, false, true, {}, "", "", "", ""},
      {"cancel", false, {}, {}, false, false, {}, "", "Print Setup (Reports)", "", ""},
  };
  // Clears the in-memory choices and the whole registry directory so nothing from an earlier row
  // is found. Index 0 stores the report printer and 1 the claim-form printer.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ForgetPrinterChoices();
    std::filesystem::remove_all(registry_dir_.path());
    std::filesystem::create_directories(registry_dir_.path());
    installed_ = {"Office", "Claims Laser"};
    // "Gone" is installed only while its setup is saved. When GetPrinterDC looks for it later it
    // is missing, which drives the "no longer installed" row.
    if (c.stored) {
      installed_.push_back("Gone");
      SavePrinterSetup(c.claim_forms ? 1 : 0, Setup(*c.stored));
      installed_.pop_back();
    }
    // StoredPrinter returns a writable reference to the in-memory choice. This sets the other
    // kind's choice without touching the registry.
    if (c.other_chosen) {
      StoredPrinter(!c.claim_forms) = {true, Setup(*c.other_chosen)};
    }
    gonogo_ = c.gonogo;
    dialog_answer_.reset();
    if (c.answer) dialog_answer_ = Setup(*c.answer);
    dialogs_.clear();
    presets_.clear();
    made_.clear();
    boxes_.Clear();

    // The arguments are the claim-forms flag, the ask-again flag (false here), no orientation
    // override and the quiet flag.
    auto device = GetPrinterDC(c.claim_forms, false, std::nullopt, c.quiet);
    EXPECT_EQ(device != nullptr, !c.want_device.empty());
    if (!c.want_device.empty()) {
      ASSERT_EQ(made_.size(), 1u);
      EXPECT_EQ(made_[0].mode.device_name, c.want_device);
      // A device came from a valid choice, so the choice of this kind is now valid in memory.
      EXPECT_TRUE(StoredPrinter(c.claim_forms).valid);
    }
    // Only the first dialog and preset are compared, with an empty string standing for none shown.
    EXPECT_EQ(dialogs_.empty() ? "" : dialogs_[0], c.want_dialog);
    EXPECT_EQ(presets_.empty() ? "" : presets_[0], c.want_preset);
    EXPECT_EQ(boxes_.count() == 0 ? "" : boxes_.last().text, c.want_box);
  }
}

// The dialog's answer is saved to the registry and kept in memory. The second call makes a device
// without asking again.
TEST_F(PrinterChoices, DialogChoiceIsStoredAndKeptWithoutAsking) {
  dialog_answer_ = Setup("Office");
  ASSERT_NE(GetPrinterDC(false, false, std::nullopt, false), nullptr);
  PrinterSetup stored;
  // LoadPrinterSetup returns 1 when a setup is stored under index 0.
  ASSERT_EQ(LoadPrinterSetup(0, &stored), 1);
  EXPECT_EQ(stored.mode.device_name, "Office");
  // Passing true for the orientation asks for landscape. The device is made with orientation 2,
  // while the stored choice keeps orientation 1, so the override changes only the copy handed to
  // make_device.
  ASSERT_NE(GetPrinterDC(false, false, true, false), nullptr);
  EXPECT_EQ(dialogs_.size(), 1u) << "the choice is kept";
  ASSERT_EQ(made_.size(), 2u);
  EXPECT_EQ(made_[1].mode.orientation, 2) << "landscape on the device";
  EXPECT_EQ(StoredPrinter(false).setup.mode.orientation, 1) << "the choice keeps its own";
  // Asking shows the dialog again, preset to the choice.
  dialog_answer_.reset();
  // With the ask flag set, the dialog is shown preset to the kept choice. Cancel then gives no
  // device.
  EXPECT_EQ(GetPrinterDC(false, true, std::nullopt, false), nullptr);
  EXPECT_EQ(presets_.back(), "Office");
}

// ux-2: completing a unit with its results ticked opened "Print Setup
// (Reports)" at the first print of every start, although the printer was
// stored. A stored printer is taken without a word; only File > Print Setup
// (ask) shows the dialog, preset to it.
TEST_F(PrinterChoices, UX2_AStoredPrinterIsTakenWithoutAskingUnlessAskedTo) {
  SavePrinterSetup(0, Setup("Office"));
  ASSERT_NE(GetPrinterDC(false, false, std::nullopt, false), nullptr);
  EXPECT_TRUE(dialogs_.empty());
  ASSERT_EQ(made_.size(), 1u);
  EXPECT_EQ(made_[0].mode.device_name, "Office");
  // Forgetting drops only the in-memory choice. The ask-again dialog below is still preset from
  // the registry's "Office", and its answer is the printer used.
  ForgetPrinterChoices();
  dialog_answer_ = Setup("Claims Laser");
  ASSERT_NE(GetPrinterDC(false, true, std::nullopt, false), nullptr);
  ASSERT_EQ(presets_.size(), 1u);
  EXPECT_EQ(presets_[0], "Office");
  EXPECT_EQ(made_.back().mode.device_name, "Claims Laser");
}

// PrinterExists compares names in their first 31 bytes. A 31-byte prefix with another tail
// matches, but a 30-byte prefix does not. The PDF printer counts as present even though installed_
// never names it.
TEST_F(PrinterChoices, RemovedPrinterIsForgottenAndNamesMatchInTheirFirst31Bytes) {
  const std::string long_name = "Printer with a long name, model 7 A";
  installed_ = {long_name};
  EXPECT_TRUE(PrinterExists(long_name.substr(0, 31) + " other tail"));
  EXPECT_FALSE(PrinterExists(long_name.substr(0, 30)));
  EXPECT_TRUE(PrinterExists(kPdfPrinterName)) << "our PDF printer is always there";
  StoredPrinter(true) = {true, Setup(long_name)};
  installed_.clear();
  dialog_answer_.reset();
  // The claim-form choice names a printer that is no longer installed, and the dialog is
  // cancelled. No device is made, and the choice is marked invalid so it is not used again.
  EXPECT_EQ(GetPrinterDC(true, false, std::nullopt, false), nullptr);
  EXPECT_FALSE(StoredPrinter(true).valid);
}

TEST_F(PrinterChoices, DamagedStoredSetupCountsAsMissing) {
  RegisterPrinterStrings();
  SavePrinterSetup(0, Setup("Office"));
  kplatform::RegKey key;
  ASSERT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
  // Overwrites the stored RepDevMode with three bytes. In Go/NoGo mode, with no dialog, the stored
  // setup is then reported as not defined, just like a missing one.
  ASSERT_EQ(key.SetBinary("RepDevMode", {1, 2, 3}), 0);
  gonogo_ = true;
  EXPECT_EQ(GetPrinterDC(false, false, std::nullopt, false), nullptr);
  EXPECT_EQ(boxes_.last().text, "Error - Printer not defined for printing reports.");
}

// CheckGoNogoPrinters warns only for the printing the configuration turns on and only when that
// kind has no choice. It never opens the dialog.
TEST_F(PrinterChoices, GoNogoWarnsOnlyForThePrintingItNeeds) {
  struct Case {
    const char* why;
    int results_pass, form_fail;
    bool report_chosen;
    std::vector<std::string> want;
  };
  const Case kCases[] = {
      {"nothing printed in Go/NoGo", 0, 0, false, {}},
      {"reports wanted, none chosen", 1, 0, false,
       {"Warning - Printer not defined for printing reports in Go/NoGo mode."}},
      {"reports chosen, forms wanted", 1, 1, true,
       {"Warning - Printer not defined for printing forms in Go/NoGo mode."}},
  };
  // The cfg values are process-wide, so they are saved here and restored after the loop for later
  // tests. PrintResultsFail is held at 0 in every row, so PrintResultsPass alone decides whether
  // reports are wanted.
  const int32_t saved_pass = cfg::PrintResultsPass, saved_fail = cfg::PrintResultsFail,
                saved_form = cfg::PrintWarrantyFormFail;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ForgetPrinterChoices();
    if (c.report_chosen) StoredPrinter(false) = {true, Setup("Office")};
    cfg::PrintResultsPass = c.results_pass;
    cfg::PrintResultsFail = 0;
    cfg::PrintWarrantyFormFail = c.form_fail;
    boxes_.Clear();
    CheckGoNogoPrinters();
    std::vector<std::string> shown;
    for (const RecordedBox& box : boxes_.boxes()) shown.push_back(box.text);
    EXPECT_EQ(shown, c.want);
    EXPECT_TRUE(dialogs_.empty());
  }
  cfg::PrintResultsPass = saved_pass;
  cfg::PrintResultsFail = saved_fail;
  cfg::PrintWarrantyFormFail = saved_form;
}

// OnPrinterFontCommand writes all four fonts to the registry whether the dialog is confirmed or
// cancelled.
TEST_F(PrinterChoices, FontCommandsStoreAllFourAlsoOnCancel) {
  // Storing the current fonts first makes the registry hold a known set before the commands run.
  SetPrinterFonts(GetPrinterFont(0), GetPrinterFont(1), GetPrinterFont(2), GetPrinterFont(3));
  const LogFont main_before = GetPrinterFont(kMainFont);
  // Reads back each of the four registry values and keeps only those that exist and decode. A
  // count of 4 therefore proves all four were written.
  auto stored = [] {
    kplatform::RegKey key;
    EXPECT_EQ(kplatform::RegKey::Create(kplatform::Hive::kCurrentUser, AppRegistryKey(), &key), 0);
    std::vector<LogFont> fonts;
    for (const char* name : {"SmallFont", "MainFont", "LargeFont", "HugeFont"}) {
      std::vector<uint8_t> bytes;
      uint32_t type = 0;
      if (key.QueryValue(name, &type, &bytes) == 0) {
        if (auto font = DecodeLogFont(bytes)) fonts.push_back(*font);
      }
    }
    return fonts;
  };
  OnPrinterFontCommand(kHugeFont, 96, [](LogFont*) { return false; });
  std::vector<LogFont> fonts = stored();
  ASSERT_EQ(fonts.size(), 4u) << "stored on Cancel too";
  EXPECT_EQ(fonts[3].height, 280);
  // The callback's -15 at 96 dpi is stored as 110 tenths, both in the registry and in the fonts
  // read by GetPrinterFont.
  OnPrinterFontCommand(kMainFont, 96, [](LogFont* f) {
    f->height = -15;
    f->face_name = "Liberation Serif";
    return true;
  });
  fonts = stored();
  ASSERT_EQ(fonts.size(), 4u);
  EXPECT_EQ(fonts[1].height, 110);
  EXPECT_EQ(fonts[1].face_name, "Liberation Serif");
  EXPECT_EQ(GetPrinterFont(kMainFont).height, 110);
  // Printer fonts are shared by every later test, such as the graphic report that expects its
  // fonts at their default sizes, so the main font is put back.
  SetPrinterFont(kMainFont, main_before);
}

// --- the PDF printer's files -----------------------------------------------------

TEST(PdfFiles, UX2_EachPrintIsNamedAfterTheUnitAndTheTime) {
  // PdfFileForPrint formats the local time. Pinning TZ to UTC and calling tzset makes the time
  // part of each name fixed for the given instant.
  ktest::ScopedEnv utc("TZ", "UTC");
  tzset();
  const std::time_t when = 1797462252;  // 2026-12-16 23:04:12 UTC
  struct Case { const char* why; const char* setup_file; const char* imei; const char* want; };
  // The name is the setup file's stem, then the unit's letters and digits (if any), then date and
  // time, always ending in .pdf. "../../etc/x" keeps only "etcx", and an empty IMEI drops its part
  // and its dash.
  const Case kCases[] = {
      {"the unit's digits", "/data/Kestrova-Reports.pdf", "490154203237518",
       "/data/Kestrova-Reports-490154203237518-20261216-230412.pdf"},
      {"a laid-out IMEI keeps its letters and digits only", "/data/Kestrova-Forms.pdf",
       "490154-20-323751-8", "/data/Kestrova-Forms-490154203237518-20261216-230412.pdf"},
      {"nothing of a path reaches the name", "/data/r.pdf", "../../etc/x",
       "/data/r-etcx-20261216-230412.pdf"},
      {"no unit", "/data/Kestrova-Reports.pdf", "", "/data/Kestrova-Reports-20261216-230412.pdf"},
      {"a file without extension prints a PDF", "/data/out", "1", "/data/out-1-20261216-230412.pdf"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(PdfFileForPrint(c.setup_file, c.imei, when), c.want);
  }
  unsetenv("TZ");
  tzset();
}

// CreateFreshFile returns the first of path, path-2, path-3 and so on that does not exist yet, and
// creates it empty. It never writes over an existing file.
TEST(PdfFiles, UX2_AFreshFileNeverReplacesOneThatIsThere) {
  ktest::TempDir dir;
  const std::string path = dir.Join("report.pdf");
  EXPECT_EQ(CreateFreshFile(path), path);
  ktest::WriteFile(path, "first");
  ktest::WriteFile(dir.Join("report-2.pdf"), "second");
  // report.pdf and report-2.pdf are both taken, so report-3.pdf is made. The next call gets
  // report-4.pdf because report-3.pdf now exists, with size 0.
  EXPECT_EQ(CreateFreshFile(path), dir.Join("report-3.pdf"));
  EXPECT_EQ(CreateFreshFile(path), dir.Join("report-4.pdf"));
  EXPECT_EQ(ktest::ReadFile(path), "first");
  EXPECT_EQ(ktest::ReadFile(dir.Join("report-2.pdf")), "second");
  EXPECT_EQ(std::filesystem::file_size(dir.Join("report-3.pdf")), 0u);
  // A directory that does not exist gives no file at all rather than a path.
  EXPECT_EQ(CreateFreshFile(dir.Join("missing/report.pdf")), std::nullopt);
}

// ux-2: a relative "<file" name of a claim form goes where the PDF printer
// puts its files; without a PDF printer it stays as given.
TEST_F(PrinterChoices, UX2_ThePdfPrintersDirectoryIsWhereItsFilesGo) {
  // Builds a PDF printer setup that prints to a file, with the file path in the third name.
  auto pdf = [](const std::string& file) {
    PrinterSetup s;
    s.mode.device_name = kPdfPrinterName;
    s.names = {"pdf", kPdfPrinterName, file};
    s.print_to_file = 1;
    return s;
  };
  // With no choices stored, there is no PDF directory.
  EXPECT_EQ(PrintFileDirectory(), "");
  SavePrinterSetup(0, pdf("/data/reports/Kestrova-Reports.pdf"));
  EXPECT_EQ(PrintFileDirectory(), "/data/reports") << "the report printer's, from the registry";
  StoredPrinter(true) = {true, pdf("/data/forms/Kestrova-Forms.pdf")};
  // The claim-form choice is checked before the report printer. Once it is a paper printer, the
  // report printer's file directory is used instead.
  EXPECT_EQ(PrintFileDirectory(), "/data/forms") << "the claim-form printer's first";
  StoredPrinter(true) = {true, Setup("Office")};
  EXPECT_EQ(PrintFileDirectory(), "/data/reports") << "a paper printer has no files";
}

// --- reports -------------------------------------------------------------------

const std::string kHeading = "Kestrova Report\tPrinted On: Tuesday 15 December 2026, 08:00:00\t\t";

// Collects, in drawing order, the text drawn on one page of the log.
std::vector<std::string> Drawn(const PrintLog& log, int page) {
  std::vector<std::string> out;
  for (const PrintLog::Text& t : log.texts) {
    if (t.page == page) out.push_back(t.text);
  }
  return out;
}

// Gives report text that ignores the column layout. The vector is copied into the closure, so it
// outlives the caller's argument.
ReportTexts Fixed(std::vector<std::string> texts) {
  return [texts](const ResultColumns&) { return texts; };
}

// A text report with no results is one job of one page: the heading padded to 80 columns, then two
// rules of '='.
TEST(ReportText, EmptyRunPrintsHeadingWithPageAtColumn80AndRules) {
  PrintLog log;
  FakePrintDevice device(log);
  ASSERT_TRUE(PrintReportTextOf(device, Fixed({}), kHeading));
  EXPECT_EQ(log.events, (std::vector<std::string>{"job Kestrova Report", "page", "end page",
                                                  "end job"}));
  std::vector<std::string> lines = Drawn(log, 1);
  ASSERT_EQ(lines.size(), 3u);
  // "Page 1" takes the last six of the 80 columns, so substr(74) is exactly it.
  EXPECT_EQ(lines[0].size(), 80u);
  EXPECT_EQ(lines[0].substr(0, 15), "Kestrova Report");
  EXPECT_EQ(lines[0].substr(74), "Page 1");
  EXPECT_NE(lines[0].find("Printed On: Tuesday"), std::string::npos);
  EXPECT_EQ(lines[1], std::string(80, '='));
  EXPECT_EQ(lines[2], std::string(80, '='));
  // The fake's fixed-pitch line is 40 pixels high, so the second line sits at y 40.
  EXPECT_EQ(log.texts[1].y, 40) << "lines one fixed-pitch line apart";
}

// Lines starting "\r\x01" are titles and lines starting "\r\x03" are centred. Text after the last
// "\r\n" is never drawn, and an empty line is not drawn but still takes a row.
TEST(ReportText, CentredLinesAndTabs) {
  const std::string long_title(79, 'T');
  ResultColumns seen;
  PrintLog log;
  FakePrintDevice device(log);
  ASSERT_TRUE(PrintReportTextOf(
      device,
      [&](const ResultColumns& layout) {
        seen = layout;
        return std::vector<std::string>{"\r\x01" + long_title + "\r\n",
                                        "\r\x03  Centre me  \r\n", "a\tb\r\n\r\nignored",
                                        "\r\x03x\ty\r\n"};
      },
      kHeading));
  std::vector<std::string> lines = Drawn(log, 1);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[2], " " + long_title) << "a long title after one blank";
  // The blanks around "Centre me" are dropped before centring. (80 - 9) / 2 gives 35 leading
  // blanks under integer division.
  EXPECT_EQ(lines[3], std::string(35, ' ') + "Centre me");
  // The TAB pads "a" so that "b" lands exactly on the first tab stop of the layout handed to the
  // text callback.
  EXPECT_EQ(lines[4], "a" + std::string(static_cast<size_t>(seen.tab_stops[0]) - 1, ' ') + "b");
  EXPECT_EQ(lines[5].substr(0, 1), "x") << "a centred line with a TAB is an ordinary one";
  // The empty line took its place: the last rule is one line further down.
  EXPECT_EQ(log.texts.back().y, 7 * 40);
}

TEST(ReportText, FullPageStartsTheNextWithItsHeading) {
  PrintLog log;
  FakePrintDevice device(log, 210, 30);  // 300 pixels: limit 270, six lines a page
  std::vector<std::string> texts;
  for (int i = 0; i < 6; ++i) texts.push_back("line " + std::to_string(i) + "\r\n");
  ASSERT_TRUE(PrintReportTextOf(device, Fixed(texts), kHeading));
  EXPECT_EQ(Drawn(log, 1).size(), 6u);
  std::vector<std::string> second = Drawn(log, 2);
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[0].substr(74), "Page 2");
  EXPECT_EQ(second[2], "line 4");
  EXPECT_EQ(log.pages, 2);
  EXPECT_EQ(log.jobs, 1);
}

// ExpandTabs moves to the next stop not yet used, and each TAB uses up one stop. Text already past
// its stop gets no blanks.
TEST(ReportText, ExpandTabsUsesEachStopOnce) {
  ResultColumns layout;
  layout.tab_stops = {5, 10, 15, 20, 25};
  // "ab" is 2 columns, so 3 blanks reach stop 5 for "c". "c" ends at column 6, so 4 blanks reach
  // stop 10 for "d".
  EXPECT_EQ(ExpandTabs("ab\tc\td", layout), "ab   c    d");
  // "abcdefg" runs past stop 5, so that TAB adds nothing. "x" ends at column 8, and 2 blanks reach
  // stop 10 for "y".
  EXPECT_EQ(ExpandTabs("abcdefg\tx\ty", layout), "abcdefgx  y") << "a TAB past its stop";
  EXPECT_EQ(ReportRuleLine(), std::string(80, '=') + "\r\n");
}

// ux-6: text reports padded and centred by bytes, so a report in Chinese
// put its columns and its page number out of place. The same lines in
// Chinese and in English stand in the same columns; each character is drawn
// at its column, two for a Chinese one.
TEST(ReportText, UX6_ChineseLinesKeepTheirColumns) {
  // Columns are counted per character: each of these Chinese characters takes two columns and an
  // accented letter takes one. Two Chinese characters are 4 columns, padded by 6 to stop 10. Six
  // of them are 12 columns, past stop 10, so "x" follows directly and 7 blanks reach stop 20.
  ResultColumns layout;
  layout.tab_stops = {10, 20, 30, 40, 50};
  struct Case {
    const char* why;
    const char* text;
    const char* want;
  };
  const Case kCases[] = {
      {"ASCII", "abcd\tx", "abcd      x"},
      {"Chinese", "\u4e2d\u6587\tx", "\u4e2d\u6587      x"},
      {"Chinese past its stop", "\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587\tx\ty",
       "\u4e2d\u6587\u4e2d\u6587\u4e2d\u6587x       y"},
      {"accents", "\u00e9t\u00e9\tx", "\u00e9t\u00e9       x"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(ExpandTabs(c.text, layout), c.want);
  }

  PrintLog log;
  FakePrintDevice device(log);
  const std::string heading = "\u62a5\u544a\t\u6253\u5370\u65e5\u671f\uff1a2026\t\t";
  // The centred line is two characters of two columns each, so it is 4 columns wide.
  ASSERT_TRUE(PrintReportTextOf(device, Fixed({"\r\x03\u5c45\u4e2d\r\n", "\u4e2d\u6587ab\r\n"}),
                                heading));
  // Every character at its column: 10 pixels a column in the fake's font.
  std::vector<std::pair<int, std::string>> drawn;
  // y 80 and below skips the heading at 0 and the rule at 40. What remains is the centred line,
  // the second line and the closing rule.
  for (const PrintLog::Text& t : log.texts) {
    if (t.y >= 80) drawn.push_back({t.x, t.text});
  }
  const std::vector<std::pair<int, std::string>> want = {
      {0, std::string(38, ' ')}, {380, "\u5c45"}, {400, "\u4e2d"},  // (80 - 4) / 2 blanks
      {0, "\u4e2d"}, {20, "\u6587"}, {40, "ab"},
      {0, std::string(80, '=')}};
  EXPECT_EQ(drawn, want);
  // The last piece drawn on row 0 ends at x plus 10 pixels a column. An end of 800 places the page
  // number's last column at 80.
  int heading_end = 0;
  for (const PrintLog::Text& t : log.texts) {
    if (t.y == 0) heading_end = t.x + 10 * TextColumns(t.text);
  }
  EXPECT_EQ(heading_end, 800) << "the page number ends at column 80";
  EXPECT_EQ(log.texts[0].x, 0);
  EXPECT_EQ(log.texts[0].text, "\u62a5");
}

// The first result's 120 lines fill page 1. The second result cannot fit below them, so it moves
// to page 2 as a whole rather than being split.
TEST(ReportGraphic, ResultThatDoesNotFitMovesWhole) {
  PrintLog log;
  FakePrintDevice device(log);
  // 10 px/mm: left margin 100, right edge 2000, text from 140; small font
  // 18 high: frame top 86; main lines 22; first line at 116; bottom 2820.
  std::string first, second;
  for (int i = 0; i < 120; ++i) first += "first " + std::to_string(i) + "\r\n";
  second = "\r\x01Title\r\nsecond a\r\n\r\x02second b\r\n";
  ASSERT_TRUE(PrintReportGraphicOf(device, Fixed({first, second}), kHeading));
  EXPECT_EQ(log.pages, 2);
  std::vector<std::string> page1 = Drawn(log, 1), page2 = Drawn(log, 2);
  // Page 2 begins with three heading pieces, so "Page 2" is the third text drawn there.
  EXPECT_EQ(page1.back(), "first 119");
  ASSERT_GE(page2.size(), 4u);
  EXPECT_EQ(page2[2], "Page 2");
  EXPECT_EQ(page2[page2.size() - 3], "Title");
  EXPECT_EQ(page2.back(), "second b");
  const PrintLog::Text* title = nullptr;
  for (const PrintLog::Text& t : log.texts) {
    if (t.text == "Title") title = &t;
  }
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->y, 116);
  EXPECT_EQ(title->font_height, 56) << "the huge font";
  // The title is centred within the 2000-pixel right edge. Its 5 characters at the fake's 10
  // pixels give a width of 50, so it starts at 975.
  EXPECT_EQ(title->x, (2000 - 50) / 2);
  std::vector<PrintLog::Shape> frames;
  for (const PrintLog::Shape& s : log.shapes) {
    if (s.kind == 'F') frames.push_back(s);
  }
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].page, 1);
  EXPECT_EQ(frames[0].x1, 100);
  EXPECT_EQ(frames[0].y1, 86);
  EXPECT_EQ(frames[0].x2, 2000);
  // The frame closes 10 pixels, 1 mm, below the last line. That is 116 + 120 * 22 + 10 = 2766.
  // Each page's result gets one frame.
  EXPECT_EQ(frames[0].y2, 116 + 120 * 22 + 10) << "closed 1 mm below the last line";
  EXPECT_EQ(frames[0].pen, 10);
}

// With no results, the page still carries the three heading pieces and one frame. The frame closes
// 1 mm below the first line position, at 126.
TEST(ReportGraphic, EmptyRunIsOnePageWithHeadingAndEmptyFrame) {
  PrintLog log;
  FakePrintDevice device(log);
  ASSERT_TRUE(PrintReportGraphicOf(device, Fixed({}), kHeading));
  EXPECT_EQ(log.pages, 1);
  EXPECT_EQ(Drawn(log, 1), (std::vector<std::string>{"Kestrova Report",
                                                     "Printed On: Tuesday 15 December 2026, "
                                                     "08:00:00",
                                                     "Page 1"}));
  ASSERT_EQ(log.shapes.size(), 1u);
  EXPECT_EQ(log.shapes[0].y2, 116 + 10);
}

// ux-2: the graphic page heading ran the time into the page number
// ("08:00:00Page 1") when "Printed On:" and its date passed the layout's
// stops. Whatever the small font and the page width, each piece of the
// heading starts at least a blank after the one before; the text heading
// keeps a blank before "Page" too.
TEST(ReportHeading, UX2_ItsColumnsKeepTheirGapAtEveryFontAndPageWidth) {
  // Each row sets the small font and page width. The device's character widths follow the font, so
  // the gap between heading pieces is measured against one blank of that font.
  struct Case { const char* why; int small_tenths; int width_mm; };
  const Case kCases[] = {
      {"small font 9 pt, A4", 90, 210},
      {"small font 16 pt, A4", 160, 210},
      {"small font 9 pt, a narrow page", 90, 120},
  };
  const LogFont small_before = GetPrinterFont(kSmallFont);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    LogFont small = small_before;
    small.height = c.small_tenths;
    SetPrinterFont(kSmallFont, small);
    PrintLog log;
    FakePrintDevice device(log, c.width_mm);
    device.widths_follow_font = true;
    ASSERT_TRUE(PrintReportGraphicOf(device, Fixed({}), kHeading));
    // The expected blank width for the fake at this font size, never below one pixel. For example,
    // 90 tenths gives 9 and 160 gives 16.
    const int blank = std::max(1, c.small_tenths / 5 / 2);
    std::vector<const PrintLog::Text*> heading;
    for (const PrintLog::Text& t : log.texts) {
      if (t.page == 1 && t.y == 0) heading.push_back(&t);
    }
    ASSERT_EQ(heading.size(), 3u);
    EXPECT_EQ(heading[2]->text, "Page 1");
    for (size_t i = 1; i < heading.size(); ++i) {
      const PrintLog::Text& before = *heading[i - 1];
      // The previous piece ends at its x plus one blank width per byte. The next piece must start
      // at least one more blank further on.
      const int end = before.x + blank * static_cast<int>(before.text.size());
      EXPECT_GE(heading[i]->x, end + blank) << before.text << " | " << heading[i]->text;
    }
  }
  // The small font is shared with later tests, so it is put back.
  SetPrinterFont(kSmallFont, small_before);

  // Text style: a date long enough to reach the page number keeps a blank.
  const std::string long_heading =
      "Kestrova Report\tPrinted On: " + std::string(52, 'D') + "\t\t";
  // A 52-character date in the text heading pushes up against "Page 1", yet the character before
  // "Page" must still be a blank.
  PrintLog log;
  FakePrintDevice device(log);
  ASSERT_TRUE(PrintReportTextOf(device, Fixed({}), long_heading));
  const std::string first = Drawn(log, 1).at(0);
  const size_t page = first.find("Page 1");
  ASSERT_NE(page, std::string::npos) << first;
  ASSERT_GT(page, 0u);
  EXPECT_EQ(first[page - 1], ' ') << first;
}

// cfg::DraftReport is process-wide, so it is saved on construction and restored when the fixture
// ends.
class RunReport : public PrinterChoices {
 protected:
  RunReport() { saved_draft_ = cfg::DraftReport; }
  ~RunReport() override { cfg::DraftReport = saved_draft_; }
  int32_t saved_draft_ = 0;
};

// PrintRunReport returns 1 when the report printed and 0 otherwise. DraftReport 1 picks the text
// style and 0 the graphic style. A cancelled dialog fails without a box, while a job that fails to
// start or a page that fails to end shows the print-failed box.
TEST_F(RunReport, Issue36_PrintedFailedOrWithoutPrinter) {
  struct Case {
    const char* why;
    bool chosen;
    bool fail_job, fail_page;
    int draft;
    int want;
    std::string want_box;
  };
  const Case kCases[] = {
      {"text style", true, false, false, 1, 1, ""},
      {"graphic style", true, false, false, 0, 1, ""},
      {"no printer: cancelled dialog", false, false, false, 1, 0, ""},
      {"the job does not start", true, true, false, 1, 0,
       "Cannot print report - the print job failed"},
      {"a page does not end", true, false, true, 0, 0,
       "Cannot print report - the print job failed"},
  };
  RunRecord run;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    ForgetPrinterChoices();
    if (c.chosen) StoredPrinter(false) = {true, Setup("Office")};
    // Resetting log_ clears its counts and failure flags. Every device the fixture makes writes to
    // this log, so the flags set next decide whether it fails.
    log_ = {};
    log_.fail_start_job = c.fail_job;
    log_.fail_end_page = c.fail_page;
    cfg::DraftReport = c.draft;
    boxes_.Clear();
    EXPECT_EQ(PrintRunReport(run, false, false), c.want);
    EXPECT_EQ(boxes_.count() == 0 ? "" : boxes_.last().text, c.want_box);
  }
}

// --- claim forms on the printer -------------------------------------------------

class ClaimOnPrinter : public ::testing::Test {
 protected:
  // The output's device factory records the orientation asked for, with nullopt meaning the
  // printer's own. It gives no device when no_printer_ is set. The lambda reads the fields only
  // when called, after construction is done.
  ClaimOnPrinter()
      : output_([this](std::optional<bool> landscape) -> std::unique_ptr<PrintDevice> {
          orientations_.push_back(landscape);
          if (no_printer_) return nullptr;
          return std::make_unique<FakePrintDevice>(log_);
        }) {
    ClaimFormHooks hooks;
    // The claim form prints through output_, which is a member, so the hook is cleared in the
    // destructor before output_ is destroyed.
    hooks.printer = &output_;
    SetClaimFormHooks(std::move(hooks));
  }
  ~ClaimOnPrinter() override { SetClaimFormHooks({}); }

  // Wraps the body in a template file under dir_ and prints it for the test unit. The result,
  // boxes and texts come back in the returned run.
  testing::ClaimRun Print(const std::string& body) {
    std::string path = testing::WriteTemplate(dir_, "<body>" + body + "</body>");
    return testing::Print(path, testing::ClaimUnit());
  }

  ktest::TempDir dir_;
  PrintLog log_;
  std::vector<std::optional<bool>> orientations_;
  bool no_printer_ = false;
  ClaimPrinterOutput output_;
};

// Plain body text makes one job of one page in the main font, which is 20 pixels high on the fake.
TEST_F(ClaimOnPrinter, BodyTextIsOnePageInTheMainFont) {
  testing::ClaimRun run = Print("Hello world");
  EXPECT_EQ(run.result, 1) << run.first_text();
  EXPECT_EQ(log_.events,
            (std::vector<std::string>{"job Kestrova Warranty Claim Form", "page", "end page",
                                      "end job"}));
  ASSERT_EQ(orientations_.size(), 1u);
  EXPECT_FALSE(orientations_[0].has_value()) << "the printer's own orientation";
  EXPECT_EQ(log_.PageText(1), "Hello|world");
  ASSERT_GE(log_.texts.size(), 2u);
  EXPECT_EQ(log_.texts[0].font_height, 20);
  // "Hello" is 5 bytes at 10 pixels each, and one blank adds 10, so "world" starts at 60.
  EXPECT_EQ(log_.texts.back().x, 60) << "after the word and its blank";
}

// Each row prints one body and checks the result, page and job counts, and the start of the first
// box. A pagebreak inside a table is ignored, 150 line breaks overflow the page, each printer tag
// starts its own job, and a draft printer of width 0 opens no job.
TEST_F(ClaimOnPrinter, OutputTagsPagesAndFailures) {
  std::string many_breaks;
  for (int i = 0; i < 150; ++i) many_breaks += "<br>";
  struct Case {
    const char* why;
    std::string body;
    int result;
    int pages, jobs;
    std::string box;
  };
  const Case kCases[] = {
      {"landscape", "<printer orientation=landscape>x", 1, 1, 1, ""},
      {"page break", "a<pagebreak>b", 1, 2, 1, ""},
      {"page break inside a table does nothing",
       "<table><tr><td width=50>a<pagebreak>b</td></tr></table>", 1, 1, 1, ""},
      {"overflow", "a" + many_breaks + "b", 0, 1, 1, "Output has overflowed the end of the page"},
      {"two printer tags are two jobs", "<printer>a<printer>b", 1, 2, 2, ""},
      {"draft printer width 0 prints nothing", "<draftprinter width=0>some text", 1, 0, 0, ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    log_ = {};
    orientations_.clear();
    testing::ClaimRun run = Print(c.body);
    EXPECT_EQ(run.result, c.result);
    EXPECT_EQ(log_.pages, c.pages);
    EXPECT_EQ(log_.jobs, c.jobs);
    EXPECT_EQ(run.boxes.empty() ? "" : run.first_text().substr(0, c.box.size()), c.box);
  }
  // Landscape from the printer tag reaches the device factory as true.
  log_ = {};
  orientations_.clear();
  Print("<printer orientation=landscape>x");
  EXPECT_EQ(orientations_, (std::vector<std::optional<bool>>{true}));
}

// When the device factory gives no device, the form stops with result 0 and the abort message.
TEST_F(ClaimOnPrinter, NoPrinterAbortsTheForm) {
  no_printer_ = true;
  testing::ClaimRun run = Print("x");
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.first_text().substr(0, 34), "Warranty claim form output aborted");
}

// The draft printer wraps at 10 columns: "abc" is one line, and "twelve chars" breaks after
// "twelve". Lines are 40 pixels apart.
TEST_F(ClaimOnPrinter, DraftLinesAreOnePageAtTheHeightOfM) {
  testing::ClaimRun run = Print("<draftprinter width=10>abc<br>twelve chars");
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(log_.jobs, 1);
  EXPECT_EQ(log_.pages, 1);
  ASSERT_EQ(log_.texts.size(), 3u);
  EXPECT_EQ(log_.texts[1].text, "twelve");
  EXPECT_EQ(log_.texts[1].y, 40);
  EXPECT_EQ(log_.texts[2].text, "chars");
  EXPECT_EQ(log_.texts[2].y, 80);
}

// At 10 pixels a millimetre, the two 50% cells split the 2100-pixel line at 1050. The 20-pixel
// divider spans 1040 to 1060, the second cell's text starts at 1070, and the frame is drawn with a
// 10-pixel pen.
TEST_F(ClaimOnPrinter, TableGeometryAndTheWideCellWarning) {
  // 10 px/mm: border 4 (1 mm) = 10 px, cellgutter 1 = 10 px.
  testing::ClaimRun run = Print(
      "<table border=4 cellgutter=1><tr><td width=50>A</td><td width=50>B</td></tr></table>"
      "after");
  EXPECT_EQ(run.result, 1);
  ASSERT_EQ(log_.texts.size(), 3u);
  EXPECT_EQ(log_.texts[0].x, 20);
  EXPECT_EQ(log_.texts[0].y, 20);
  EXPECT_EQ(log_.texts[1].x, 1070);
  EXPECT_EQ(log_.texts[2].y, 60) << "below the table";
  ASSERT_EQ(log_.shapes.size(), 2u);
  const PrintLog::Shape& frame = log_.shapes[0];
  EXPECT_EQ(frame.kind, 'F');
  // The frame runs from y 5 to 55. Text after the table starts at 60, below it.
  EXPECT_EQ((std::vector<int>{frame.x1, frame.y1, frame.x2, frame.y2, frame.pen}),
            (std::vector<int>{0, 5, 2095, 55, 10}));
  const PrintLog::Shape& divider = log_.shapes[1];
  EXPECT_EQ(divider.kind, 'R');
  EXPECT_EQ((std::vector<int>{divider.x1, divider.y1, divider.x2, divider.y2}),
            (std::vector<int>{1040, 10, 1060, 50}));

  log_ = {};
  // Two 60% cells leave only 40% for the second. That warning is shown once, and both cells are
  // still drawn.
  run = Print("<table><tr><td width=60>A</td><td width=60>B</td></tr></table>");
  EXPECT_EQ(run.result, 1) << "the warning changes nothing else";
  ASSERT_EQ(run.boxes.size(), 1u);
  const std::string warning =
      "Column does not fit within current text area on line 1\n\nRequested width = 60%; "
      "Width available = 40.00%";
  EXPECT_EQ(run.boxes[0].text.substr(0, warning.size()), warning);
  EXPECT_EQ(log_.texts.size(), 2u);
}

// Bold is counted: it stays on until as many closing tags as opening ones are seen. A font change
// starts a new line, and the rule after it is drawn as a line with a 2-pixel pen.
TEST_F(ClaimOnPrinter, StylesCountAndRuleIsDrawn) {
  testing::ClaimRun run = Print("<b><b>x</b>y</b>z<font type=large>L<hr>");
  EXPECT_EQ(run.result, 1);
  ASSERT_GE(log_.texts.size(), 4u);
  EXPECT_TRUE(log_.texts[0].bold);
  EXPECT_TRUE(log_.texts[1].bold) << "bold until both are closed";
  EXPECT_FALSE(log_.texts[2].bold);
  EXPECT_EQ(log_.texts[3].font_height, 32);
  EXPECT_EQ(log_.texts[3].y, 20) << "the font change breaks the line";
  ASSERT_EQ(log_.shapes.size(), 1u);
  EXPECT_EQ(log_.shapes[0].kind, 'L');
  // The rule's y follows from the large line at 20 and the large font's height of 32: 20 + 32 + 32
  // - 16 = 68.
  EXPECT_EQ(log_.shapes[0].y1, 20 + 32 + 32 - 16);
  EXPECT_EQ(log_.shapes[0].pen, 2);
}

// A word wider than the page is cut at the longest beginning that fits,
// line after line; the characters measured grow with the word, not with
// the word times its lines.
TEST_F(ClaimOnPrinter, Issue_harden2_LongWordIsCutWithoutMeasuringItWhole) {
  struct Case {
    const char* why;
    size_t length;
    size_t lines;  // 210 characters fill the 2100-pixel line
  };
  // Each piece but the last holds 210 characters, and the last holds the rest. 10,000 characters
  // are 47 full lines and 130 more, so 48 lines.
  const Case kCases[] = {
      {"shorter than a line", 150, 1},
      {"exactly a line", 210, 1},
      {"one past a line", 211, 2},
      {"many lines", 10'000, 48},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    log_ = {};
    testing::ClaimRun run = Print(std::string(c.length, 'w'));
    EXPECT_EQ(run.result, 1) << run.first_text();
    ASSERT_EQ(log_.texts.size(), c.lines);
    for (size_t i = 0; i < c.lines; ++i) {
      EXPECT_EQ(log_.texts[i].x, 0);
      EXPECT_EQ(log_.texts[i].y, static_cast<int>(i) * 20);
      EXPECT_EQ(log_.texts[i].text.size(), i + 1 < c.lines ? 210 : c.length - 210 * i);
    }
    // Characters measured must stay linear in the word's length, at most 30 a character plus a
    // fixed 1000.
    EXPECT_LE(log_.measured, 30 * c.length + 1000);
  }
}

// ux-6: a word cut where the page ends was cut at a byte, inside a
// character: each piece drawn is whole, and together they are the word.
// The draft printer draws each character at its column.
TEST_F(ClaimOnPrinter, UX6_WordsAreCutAndDrawnBetweenCharacters) {
  // The fake's 10 pixels a byte make a Chinese character 30 wide: a cell 2%
  // of 2100 pixels holds one, and a byte more.
  const std::string word = "\u4e2d\u6587\u5b57\u00e9e\u0301";
  // A 2% cell is 42 pixels: room for one 30-pixel character but not two. Each character is drawn
  // as its own piece.
  testing::ClaimRun run =
      Print("<table border=0 cellgutter=0><tr><td width=2>" + word + "</td></tr></table>");
  EXPECT_EQ(run.result, 1) << run.first_text();
  std::string joined;
  std::vector<std::string> pieces;
  for (const PrintLog::Text& t : log_.texts) {
    EXPECT_TRUE(testing::IsUtf8(t.text)) << t.text;
    pieces.push_back(t.text);
    joined += t.text;
  }
  // The letter "e" and its combining mark form one 3-byte piece and are never split. Each piece
  // drawn is valid UTF-8.
  EXPECT_EQ(pieces, (std::vector<std::string>{"\u4e2d", "\u6587", "\u5b57", "\u00e9", "e\u0301"}))
      << "a mark stays with its letter";
  EXPECT_EQ(joined, word);

  log_ = {};
  // In the draft printer each column is 10 pixels. A Chinese character takes two columns, so the
  // next one starts at 20. The letter and its combining mark take one column, and the line break
  // moves to y 40.
  run = Print("<draftprinter width=20>\u4e2d\u6587ab e\u0301\u00e9x<br>\u5b57");
  EXPECT_EQ(run.result, 1) << run.first_text();
  std::vector<std::tuple<int, int, std::string>> drawn;
  for (const PrintLog::Text& t : log_.texts) drawn.emplace_back(t.x, t.y, t.text);
  EXPECT_EQ(drawn, (std::vector<std::tuple<int, int, std::string>>{
                       {0, 0, "\u4e2d"}, {20, 0, "\u6587"}, {40, 0, "ab "},
                       {70, 0, "e\u0301"}, {80, 0, "\u00e9"}, {90, 0, "x"},
                       {0, 40, "\u5b57"}}));
}

// harden-4: output that runs deeper than a form can hold, on each target:
// draft-printer lines moved past the range of a device coordinate by
// framed rows, lines of the draft printer and of a file one past the line
// bound, text past what a text output keeps, and a graphic page moved down
// by rows. Each ends in one template error before anything is printed or
// written; a file up to the last line is written whole.
TEST_F(ClaimOnPrinter, Harden4_OutputPastTheLastLineIsATemplateError) {
  // Builds a body by repeating text; reserve keeps the large cases from reallocating on each
  // append.
  auto repeat = [](const std::string& text, int64_t times) {
    std::string out;
    out.reserve(text.size() * static_cast<size_t>(times));
    for (int64_t i = 0; i < times; ++i) out += text;
    return out;
  };
  const std::string out = dir_.Join("out.txt");
  const std::string file = "<file name=\"" + out + "\" width=10>";
  // Every line count below is measured against the form's line bound.
  const int64_t last = ClaimPageBounds::kMaxLines;
  const std::string empty_row = "<tr><td width=1></td></tr>";
  struct Case {
    const char* why;
    std::string body;
    int64_t lines_written;  // -1: refused
  };
  // Each row runs deeper than a form holds by one route, or sits exactly at the bound. -1 expects
  // a refusal; otherwise it gives the number of lines the file must hold.
  const Case kCases[] = {
      // 2001 lines a row: 27000 rows reach 54 million lines of 40 pixels.
      {"draft printer, framed rows past a device coordinate",
       "<draftprinter width=80><table border=1 cellgutter=1000>" + repeat(empty_row, 27'000) +
           "</table>",
       -1},
      {"draft printer, one line past the bound",
       "<draftprinter width=10>" + repeat("<p>", last / 2) + "x", -1},
      {"file, one line past the bound", file + repeat("<p>", last / 2) + "x", -1},
      {"file, the last line", file + repeat("<p>", last / 2 - 1) + "<br>x", last},
      {"file, rules past the text a form keeps",
       "<file name=\"" + out + "\" width=1000>" + repeat("<hr>", 35'000), -1},
      // 20000 pixels a row: 110000 rows pass the range of an int.
      {"graphic page, rows moved down by their gutters",
       "<table border=0 cellgutter=1000>" + repeat(empty_row, 110'000) + "</table>x", -1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    log_ = {};
    std::filesystem::remove(out);
    testing::ClaimRun run = Print(c.body);
    // A refused form returns 0 and shows exactly one box. Nothing is drawn and no file is created,
    // so the check runs before any output.
    if (c.lines_written < 0) {
      EXPECT_EQ(run.result, 0);
      EXPECT_EQ(run.boxes.size(), 1u) << run.first_text();
      // The text after the last " (" is cut off, and only the fixed part of the message is
      // compared.
      EXPECT_EQ(run.first_text().substr(0, run.first_text().rfind(" (")),
                "Output on line 1 is more than a form can hold");
      EXPECT_TRUE(log_.texts.empty()) << "nothing was printed";
      EXPECT_FALSE(std::filesystem::exists(out)) << "nothing was written";
    } else {
      EXPECT_EQ(run.result, 1) << run.first_text();
      const std::string text = ktest::ReadFile(out);
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.lines_written);
      EXPECT_TRUE(text.ends_with("\r\n\r\nx\r\n"));
    }
  }
}

}  // namespace
}  // namespace kestrova

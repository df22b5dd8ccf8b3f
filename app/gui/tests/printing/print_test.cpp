// Printing on QPrinter into PDF files, read back with poppler's pdfinfo and
// pdftotext: claim forms on the claim-form printer and run reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>

#include <QApplication>
#include <QComboBox>
#include <QPrintDialog>
#include <QTimer>

#include "repair/tests/claim_test_support.h"
#include "core/bridge/message_box_recorder.h"
#include "core/config/settings.h"
#include "ktest/command_output.h"
#include "ktest/scoped_env.h"
#include "ktest/temp_dir.h"
#include "kui/testkit/app_environment.h"
#include "gui/printing/qt_print_device.h"
#include "repair/claim/claim_form.h"
#include "repair/claim/claim_printer_output.h"
#include "repair/printing/pdf_files.h"
#include "repair/printing/printer_setup.h"
#include "repair/printing/report_print.h"

namespace kestrova {
namespace {

namespace fs = std::filesystem;

[[maybe_unused]] const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new kui::testing::AppEnvironment("print_test"));

// What pdfinfo and pdftotext read from a PDF file: its pages, the first
// page's orientation, and its text laid out.
struct PdfFacts {
  int pages = -1;
  std::string orientation = "?";
  std::string text;
};

PdfFacts ReadPdf(const std::string& pdf) {
  PdfFacts facts;
  std::string info = ktest::CommandOutput("pdfinfo '" + pdf + "' 2>&1");
  size_t at = info.find("Pages:");
  if (at != std::string::npos) facts.pages = std::stoi(info.substr(at + 6));
  at = info.find("Page size:");
  if (at != std::string::npos) {
    double w = 0, h = 0;
    std::sscanf(info.c_str() + at + 10, "%lf x %lf", &w, &h);
    facts.orientation = w > h ? "landscape" : "portrait";
  }
  facts.text = ktest::CommandOutput("pdftotext -layout '" + pdf + "' -");
  return facts;
}

// The PDF that a print made beside the set-up's file `setup_file`: the one
// file named after its stem, "-" and more, with its extension; "" when there
// is not exactly one.
std::string PrintedPdf(const std::string& setup_file) {
  const fs::path setup(setup_file);
  const std::string prefix = setup.stem().string() + "-";
  std::vector<std::string> found;
  for (const fs::directory_entry& e : fs::directory_iterator(setup.parent_path())) {
    const std::string name = e.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && e.path().extension() == setup.extension()) {
      found.push_back(e.path().string());
    }
  }
  return found.size() == 1 ? found[0] : std::string();
}

// The PDF printer as the claim-form and report printers, and the claim-form
// engine's printer target on it.
class PdfPrinting : public ::testing::Test {
 protected:
  PdfPrinting()
      : registry_env_("KESTROVA_REGISTRY", (dir_.path() + "/registry").c_str()),
        output_([](std::optional<bool> landscape) { return OpenPrinterDC(true, false, landscape); }) {
    InstallQtPrinterSystem();
    ForgetPrinterChoices();
    ClaimFormHooks hooks;
    hooks.printer = &output_;
    hooks.item_dialog = [](std::vector<ClaimFormItemDef>& items, std::vector<std::string>* names,
                           std::vector<std::string>* values) {
      for (const ClaimFormItemDef& item : items) {
        names->push_back(item.name);
        values->push_back(item.name == "Reference" ? "CLAIM-9" : "Post");
      }
      return true;
    };
    SetClaimFormHooks(std::move(hooks));
  }
  ~PdfPrinting() override {
    SetClaimFormHooks({});
    SetPrinterSystem({});
    ForgetPrinterChoices();
  }

  std::string UsePdf(bool claim_forms, const std::string& name) {
    std::string pdf = dir_.path() + "/" + name;
    PrinterSetup setup;
    setup.mode.device_name = kPdfPrinterName;
    setup.names = {"pdf", kPdfPrinterName, pdf};
    setup.print_to_file = 1;
    StoredPrinter(claim_forms) = {true, setup};
    return pdf;
  }

  ktest::TempDir dir_;
  ktest::ScopedEnv registry_env_;
  MessageBoxRecorder boxes_;
  ClaimPrinterOutput output_;
};

TEST_F(PdfPrinting, ClaimFormTemplatesGiveTheirPages) {
  struct Case {
    const char* why;
    std::string body;
    int pages;
    const char* orientation;
    const char* text;
  };
  const Case kCases[] = {
      {"body text only", "IMEI #IMEI#", 1, "portrait", "IMEI 350000000000001"},
      {"landscape", "<printer orientation=landscape>wide", 1, "landscape", "wide"},
      {"page break", "one<pagebreak>two", 2, "portrait", "two"},
      {"draft printer", "<draftprinter>draft line<br>second line", 1, "portrait", "second line"},
  };
  int n = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    std::string pdf = UsePdf(true, "form" + std::to_string(++n) + ".pdf");
    ktest::TempDir forms;
    std::string path = testing::WriteTemplate(forms, "<body>" + c.body + "</body>");
    boxes_.Clear();
    EXPECT_EQ(PrintClaimForm(path, testing::ClaimUnit()), 1) << boxes_.last().text;
    ASSERT_FALSE(PrintedPdf(pdf).empty());
    PdfFacts facts = ReadPdf(PrintedPdf(pdf));
    EXPECT_EQ(facts.pages, c.pages);
    EXPECT_EQ(facts.orientation, c.orientation);
    EXPECT_NE(facts.text.find(c.text), std::string::npos) << facts.text;
  }
}

TEST_F(PdfPrinting, OverflowingTextIsReported) {
  UsePdf(true, "overflow.pdf");
  std::string body;
  for (int i = 0; i < 120; ++i) body += "line<br>";
  ktest::TempDir forms;
  std::string path = testing::WriteTemplate(forms, "<body>" + body + "</body>");
  EXPECT_EQ(PrintClaimForm(path, testing::ClaimUnit()), 0);
  EXPECT_EQ(boxes_.last().text.substr(0, 40), "Output has overflowed the end of the pag");
}

TEST_F(PdfPrinting, ShippedWarrantyClaimShowsImeiAndCodesInPlace) {
  std::string pdf = UsePdf(true, "WarrantyClaim.pdf");
  DatalogRecord unit = testing::ClaimUnit();
  // As the bundled General code set files them: the part under its repair.
  RepairEntry repair = testing::CodeEntry({{"R03", ""}});
  repair.children = {
      RepairSection{"Parts Fitted", {testing::PartEntry("P1", "Display")}, "PARTS", 1}};
  unit.repair = {RepairSection{"Fault Symptom", {testing::CodeEntry({{"A", ": 3"}})}, "FAULT", 0},
                 RepairSection{"Repair Action", {repair}, "REPAIR", 0}};
  JobRecord& job = *unit.job;
  job.telephone = "01632 960000";
  job.problem = "No display";
  job.date_received = "10/11/2023";
  job.warranty_ref = "W-77";
  job.purchase_date = "01/02/2023";
  cfg::Name = "Kestrova Repairs";
  cfg::Address = "2 Mill Lane";
  cfg::Telephone = "0113 4960000";
  const std::string form =
      std::string(KESTROVA_DIST_DIR) +
      "/Config/English/Standard/WarrantyCodes/AllUnits/WarrantyClaim.wcf";
  int result = PrintClaimForm(form, unit);
  cfg::Name.clear();
  cfg::Address.clear();
  cfg::Telephone.clear();
  ASSERT_EQ(result, 1) << boxes_.last().text;
  PdfFacts facts = ReadPdf(PrintedPdf(pdf));
  EXPECT_EQ(facts.pages, 1);
  EXPECT_EQ(facts.orientation, "portrait");
  const std::string& text = facts.text;
  // The right-hand cell: the IMEI on the same line as the job number,
  // right of it.
  size_t job_at = text.find("Job: J42");
  size_t imei_at = text.find("IMEI: 350000000000001");
  ASSERT_NE(job_at, std::string::npos) << text;
  ASSERT_NE(imei_at, std::string::npos) << text;
  EXPECT_EQ(text.rfind('\n', job_at), text.rfind('\n', imei_at)) << "one row of the table";
  EXPECT_GT(imei_at, job_at);
  EXPECT_NE(text.find("WARRANTY CLAIM"), std::string::npos);
  EXPECT_NE(text.find("Fault found:"), std::string::npos);
  EXPECT_NE(text.find("A"), std::string::npos);
  EXPECT_NE(text.find("M-P1 - Display"), std::string::npos) << text;
  EXPECT_NE(text.find("Claim ref: CLAIM-9"), std::string::npos) << text;
}

TEST_F(PdfPrinting, ReportsInBothStyles) {
  const std::string heading = "Kestrova Report\tPrinted On: Tuesday 15 December 2026, 08:00:00\t\t";
  auto texts = [](const ResultColumns&) {
    return std::vector<std::string>{"\r\x01Test Run Results\r\n", "Power\t-10.0\tPASS\r\n"};
  };
  {
    std::string pdf = UsePdf(false, "text.pdf");
    auto device = OpenPrinterDC(false, false, std::nullopt);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(PrintReportTextOf(*device, texts, heading));
    device.reset();
    PdfFacts facts = ReadPdf(PrintedPdf(pdf));
    EXPECT_EQ(facts.pages, 1);
    const std::string& text = facts.text;
    EXPECT_NE(text.find("Kestrova Report"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1"), std::string::npos);
    EXPECT_NE(text.find(std::string(80, '=')), std::string::npos) << "80 columns fit the page";
    EXPECT_NE(text.find("Test Run Results"), std::string::npos);
  }
  {
    std::string pdf = UsePdf(false, "graphic.pdf");
    auto device = OpenPrinterDC(false, false, std::nullopt);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(PrintReportGraphicOf(*device, texts, heading));
    device.reset();
    PdfFacts facts = ReadPdf(PrintedPdf(pdf));
    EXPECT_EQ(facts.pages, 1);
    const std::string& text = facts.text;
    EXPECT_NE(text.find("Page 1"), std::string::npos) << text;
    EXPECT_NE(text.find("Test Run Results"), std::string::npos);
    EXPECT_NE(text.find("Power"), std::string::npos);
  }
  // A whole run through PrintRunReport, in the text style.
  const int32_t saved = cfg::DraftReport;
  cfg::DraftReport = 1;
  std::string pdf = UsePdf(false, "run.pdf");
  RunRecord run;
  EXPECT_EQ(PrintRunReport(run, false, false), 1);
  cfg::DraftReport = saved;
  PdfFacts facts = ReadPdf(PrintedPdf(pdf));
  EXPECT_EQ(facts.pages, 1);
  EXPECT_NE(facts.text.find("Printed On:"), std::string::npos);
}

TEST_F(PdfPrinting, Issue36_PrintToFileWritesThePortFile) {
  // A real printer's set-up with print to file on: the PDF goes to the
  // file the port field names, not to the printer.
  PrinterSystem system;
  system.installed_printers = [] { return std::vector<std::string>{"Office Laser"}; };
  system.make_device = [](const PrinterSetup& s) -> std::unique_ptr<PrintDevice> {
    return std::make_unique<QtPrintDevice>(s);
  };
  SetPrinterSystem(std::move(system));
  PrinterSetup setup;
  setup.mode.device_name = "Office Laser";
  setup.names = {"cups", "Office Laser", dir_.path() + "/port.pdf"};
  setup.print_to_file = 1;
  StoredPrinter(false) = {true, setup};
  const int32_t saved = cfg::DraftReport;
  cfg::DraftReport = 1;
  RunRecord run;
  EXPECT_EQ(PrintRunReport(run, false, false), 1);
  cfg::DraftReport = saved;
  PdfFacts facts = ReadPdf(PrintedPdf(setup.names.output));
  EXPECT_EQ(facts.pages, 1);
  EXPECT_NE(facts.text.find("Kestrova Report"), std::string::npos);
}

// ux-3: Print Setup listed the bundled printer as "Print to File (PDF)"
// while the README and the stored set-ups named it "Kestrova PDF". The
// print dialog shows the stored PDF printer under the very name that OK
// stores, and set-ups stored under the earlier name are that printer still.
TEST_F(PdfPrinting, UX3_PrintSetupShowsThePdfPrinterUnderItsOneName) {
  const std::string pdf = UsePdf(false, "Kestrova-Reports.pdf");
  QStringList shown;
  bool seen = false;
  QObject scope;  // the polls end with the test
  std::function<void(int)> look = [&](int tries) {
    auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      if (tries > 0) QTimer::singleShot(5, &scope, [&look, tries] { look(tries - 1); });
      return;
    }
    seen = true;
    for (const QComboBox* combo : dialog->findChildren<QComboBox*>()) shown << combo->currentText();
    dialog->accept();
  };
  QTimer::singleShot(0, &scope, [&look] { look(400); });
  EXPECT_NE(OpenPrinterDC(false, true, std::nullopt), nullptr);
  ASSERT_TRUE(seen) << "the print dialog did not come up";
  EXPECT_TRUE(shown.contains(QString::fromUtf8(kPdfPrinterName))) << shown.join(", ").toStdString();
  const PrinterSetup& stored = StoredPrinter(false).setup;
  EXPECT_EQ(stored.mode.device_name, kPdfPrinterName);
  EXPECT_EQ(stored.names.output, pdf);

  PrinterSetup earlier;
  earlier.mode.device_name = kEarlierPdfPrinterName;
  earlier.names = {"pdf", kEarlierPdfPrinterName, pdf};
  EXPECT_TRUE(PrinterExists(kEarlierPdfPrinterName));
  EXPECT_TRUE(PrintsToPdfFile(earlier));
}

// ux-2: every report went into Kestrova-Reports.pdf, each unit's replacing
// the last (after Qt's "already exists" question). Each print to the PDF
// printer makes a new file beside the set-up's, named after the unit's IMEI
// and the time; a file already there, even of the same second, is kept; a
// device that prints nothing (File > Print Setup) makes no file.
TEST_F(PdfPrinting, UX2_EachPrintMakesANewFileNamedAfterTheUnitAndTheTime) {
  PrinterSystem system;
  system.make_device = [](const PrinterSetup& s) -> std::unique_ptr<PrintDevice> {
    return std::make_unique<QtPrintDevice>(s);
  };
  system.unit_imei = [] { return std::string("490154203237518"); };
  SetPrinterSystem(std::move(system));
  const std::string setup_file = UsePdf(false, "Kestrova-Reports.pdf");
  const int32_t saved = cfg::DraftReport;
  cfg::DraftReport = 1;

  auto pdfs = [this] {
    std::vector<std::string> names;
    for (const fs::directory_entry& e : fs::directory_iterator(dir_.path())) {
      if (e.path().extension() == ".pdf") names.push_back(e.path().string());
    }
    return names;
  };
  (void)OpenPrinterDC(false, false, std::nullopt);  // made and dropped
  EXPECT_TRUE(pdfs().empty()) << pdfs().front();

  // A file of this very name is there already (another station, or an
  // earlier print in the same second).
  const std::string first_name =
      PdfFileForPrint(setup_file, "490154203237518", std::time(nullptr));
  ktest::WriteFile(first_name, "kept");
  RunRecord run;
  ASSERT_EQ(PrintRunReport(run, false, false), 1);
  ASSERT_EQ(PrintRunReport(run, false, false), 1);
  cfg::DraftReport = saved;

  EXPECT_EQ(ktest::ReadFile(first_name), "kept");
  EXPECT_FALSE(fs::exists(setup_file));
  const std::regex kName("Kestrova-Reports-490154203237518-[0-9]{8}-[0-9]{6}(-[0-9]+)?\\.pdf");
  std::vector<std::string> printed;
  for (const std::string& pdf : pdfs()) {
    if (pdf == first_name) continue;
    EXPECT_TRUE(std::regex_match(fs::path(pdf).filename().string(), kName)) << pdf;
    printed.push_back(pdf);
  }
  ASSERT_EQ(printed.size(), 2u) << "one file per print";
  for (const std::string& pdf : printed) {
    SCOPED_TRACE(pdf);
    PdfFacts facts = ReadPdf(pdf);
    EXPECT_EQ(facts.pages, 1);
    EXPECT_NE(facts.text.find("Kestrova Report"), std::string::npos);
  }
}

TEST_F(PdfPrinting, MissingStoredPrinterGivesTheBoxesInGoNogoMode) {
  PrinterSystem system;
  system.installed_printers = [] { return std::vector<std::string>{}; };
  system.gonogo_mode = [] { return true; };
  system.make_device = [](const PrinterSetup& s) -> std::unique_ptr<PrintDevice> {
    return std::make_unique<QtPrintDevice>(s);
  };
  SetPrinterSystem(std::move(system));
  RunRecord run;
  EXPECT_EQ(PrintRunReport(run, false, false), 0);
  EXPECT_EQ(boxes_.last().text, "Error - Printer not defined for printing reports.");
  ktest::TempDir forms;
  std::string path = testing::WriteTemplate(forms, "<body>x</body>");
  EXPECT_EQ(PrintClaimForm(path, testing::ClaimUnit()), 0);
  std::vector<RecordedBox> shown = boxes_.boxes();
  ASSERT_GE(shown.size(), 2u);
  EXPECT_EQ(shown[shown.size() - 2].text, "Error - Printer not defined for printing forms.");
  EXPECT_EQ(shown.back().text.substr(0, 34), "Warranty claim form output aborted");
}

}  // namespace
}  // namespace kestrova

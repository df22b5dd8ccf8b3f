// The two printer choices (reports, claim forms): kept for the program's
// lifetime, compared with the installed printers at every use, asked for
// with the print dialog when none is known, stored in the registry, and
// turned into a device to print on.
//
// The window side installs the system: the installed printers, the print
// dialog, and the device maker. Our PDF printer is always installed: a
// set-up whose print-to-file choice is on, or that names it, prints a PDF
// into the file its port field names.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/config/config.h"
#include "repair/printing/print_device.h"

namespace kestrova {

// Our PDF printer, named as the print dialog lists it (Qt's own entry), so
// that the operator meets one name in Print Setup and in the README.
inline constexpr const char* kPdfPrinterName = "Print to File (PDF)";
// Its name in set-ups stored by earlier versions, which still name it.
inline constexpr const char* kEarlierPdfPrinterName = "Kestrova PDF";

inline constexpr int kStrPrintSetupReports = 27806;
inline constexpr int kStrPrintSetupForms = 27807;
inline constexpr int kStrNoReportPrinter = 30062;
inline constexpr int kStrNoFormPrinter = 30063;
inline constexpr int kStrNoGoNogoReportPrinter = 30064;
inline constexpr int kStrNoGoNogoFormPrinter = 30065;

void RegisterPrinterStrings();

struct PrinterSystem {
  // The names of the installed printers (ours is added to them).
  std::function<std::vector<std::string>()> installed_printers;
  // The print dialog (CPrintSetupDlg) under `caption`, preset with `setup`
  // (nothing to preset: empty names); true on OK with `setup` holding the
  // choice.
  std::function<bool(const std::string& caption, PrinterSetup* setup)> print_dialog;
  // A device for a set-up (its page settings already oriented); null when
  // it cannot be made.
  std::function<std::unique_ptr<PrintDevice>(const PrinterSetup& setup)> make_device;
  // The main window is in Go/NoGo mode. Unset: UiIsGoNogoMode.
  std::function<bool()> gonogo_mode;
  // The IMEI that a PDF file's name carries. Unset: the current unit's.
  std::function<std::string()> unit_imei;
};
void SetPrinterSystem(PrinterSystem system);

// One stored choice.
struct PrinterChoice {
  bool valid = false;
  PrinterSetup setup;
};
// The program's two choices (tests reset them).
PrinterChoice& StoredPrinter(bool claim_forms);
void ForgetPrinterChoices();

// The set-up prints into a PDF file (print to file, or our PDF printer)
// that its port field names.
bool PrintsToPdfFile(const PrinterSetup& setup);
// Where the PDF printer puts its files: the directory of the claim-form
// printer's PDF file, else of the report printer's (the stored choice, else
// the one in the registry); "" when neither prints to a PDF.
std::string PrintFileDirectory();

// A printer of that name is installed; names agree in their first 31 bytes.
bool PrinterExists(const std::string& name);
// The name is our PDF printer's, by either of its names.
bool IsPdfPrinterName(const std::string& name);
// The core's hook: the printer a stored set-up names is still installed.
bool PrinterExistsFor(const PrinterDevMode& mode);
// A valid choice whose printer is gone becomes invalid.
void ValidateStoredPrinter(PrinterChoice* choice);

// A device for the report or claim-form printer, asking the operator when
// `ask` is set or none is known (a printer stored in the registry is known:
// it is taken without asking); null when none was obtained. An orientation
// given applies to this device only; a PDF printer's device prints into a
// file of its own (pdf_files.h).
std::unique_ptr<PrintDevice> GetPrinterDC(bool claim_forms, bool ask,
                                          std::optional<bool> landscape, bool quiet);
std::unique_ptr<PrintDevice> OpenPrinterDC(bool claim_forms, bool ask,
                                           std::optional<bool> landscape);

// Installs the core's printer services (printer fonts read at start-up,
// the check that a stored printer is still installed).
void InstallPrinterServices();

// Entering Go/NoGo mode: warns about each printer that its printing
// settings need and that is not known.
void CheckGoNogoPrinters();

}  // namespace kestrova

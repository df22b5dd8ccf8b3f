// Choosing, keeping and opening the report and claim-form printers.
#include "repair/printing/printer_setup.h"

#include <cstring>
#include <ctime>

#include "core/bridge/core_strings.h"
#include "core/bridge/message_box.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "core/bridge/ui_requests.h"
#include "core/unit/current_unit.h"
#include "kplatform/paths.h"
#include "repair/printing/pdf_files.h"
#include "repair/printing/printer_fonts.h"

namespace kestrova {
namespace {

// The texts for the kStr ids declared in the header, registered once by RegisterPrinterStrings.
constexpr StringEntry kPrinterStrings[] = {
    {27806, "Print Setup (Reports)"},
    {27807, "Print Setup (Claim Forms)"},
    {30062, "Error - Printer not defined for printing reports."},
    {30063, "Error - Printer not defined for printing forms."},
    {30064, "Warning - Printer not defined for printing reports in Go/NoGo mode."},
    {30065, "Warning - Printer not defined for printing forms in Go/NoGo mode."},
};

// Printer names are compared only in their first 31 bytes.
constexpr size_t kNameBytes = 31;

PrinterSystem& System() {
  static PrinterSystem system;
  return system;
}

// Two names are equal when their first 31 bytes match and their lengths, capped at 31, agree. So
// two 40-byte names that differ only at byte 35 are the same, while "ab" and "abc" differ.
bool SameName(const std::string& a, const std::string& b) {
  return a.compare(0, kNameBytes, b, 0, kNameBytes) == 0 &&
         std::min(a.size(), kNameBytes) == std::min(b.size(), kNameBytes);
}

// The installed hook decides when it is set; otherwise UiIsGoNogoMode does.
bool InGoNogoMode() {
  if (System().gonogo_mode) return System().gonogo_mode();
  return UiIsGoNogoMode() != 0;
}

std::string UnitImei() {
  if (System().unit_imei) return System().unit_imei();
  return TheCurrentUnit().CurrentImeiDigits();
}

// The PDF file of the stored choice of a kind, else of its registry set-up.
std::string PdfFileOf(bool claim_forms) {
  // A stored choice wins even when it does not print to a PDF. The registry is read only when
  // there is no choice, and a 0 from LoadPrinterSetup means nothing is stored.
  const PrinterChoice& choice = StoredPrinter(claim_forms);
  PrinterSetup setup;
  if (choice.valid) {
    setup = choice.setup;
  } else if (LoadPrinterSetup(claim_forms ? 1 : 0, &setup) == 0) {
    return "";
  }
  return PrintsToPdfFile(setup) ? setup.names.output : "";
}

}  // namespace

void RegisterPrinterStrings() {
  static const bool once = RegisterStrings(kPrinterStrings);
  (void)once;
}

void SetPrinterSystem(PrinterSystem system) { System() = std::move(system); }

PrinterChoice& StoredPrinter(bool claim_forms) {
  static PrinterChoice choices[2];
  return choices[claim_forms ? 1 : 0];
}

void ForgetPrinterChoices() {
  StoredPrinter(false) = {};
  StoredPrinter(true) = {};
}

bool PrintsToPdfFile(const PrinterSetup& setup) {
  // Both routes need a non-empty port field: an empty output name means the set-up does not print
  // into a file.
  return (setup.print_to_file != 0 || IsPdfPrinterName(setup.mode.device_name)) &&
         !setup.names.output.empty();
}

std::string PrintFileDirectory() {
  // The claim-form printer is checked first, then the report printer.
  for (bool claim_forms : {true, false}) {
    const std::string file = PdfFileOf(claim_forms);
    if (!file.empty()) return std::string(kplatform::DirectoryPart(file));
  }
  return "";
}

bool IsPdfPrinterName(const std::string& name) {
  return SameName(name, kPdfPrinterName) || SameName(name, kEarlierPdfPrinterName);
}

bool PrinterExists(const std::string& name) {
  if (IsPdfPrinterName(name)) return true;
  // Without the installed_printers hook, only our PDF printer is known to exist.
  if (!System().installed_printers) return false;
  for (const std::string& installed : System().installed_printers()) {
    if (SameName(name, installed)) return true;
  }
  return false;
}

bool PrinterExistsFor(const PrinterDevMode& mode) { return PrinterExists(mode.device_name); }

void ValidateStoredPrinter(PrinterChoice* choice) {
  // This only ever clears `valid`. A printer that comes back later is taken again only through
  // GetPrinterDC, from the registry or the dialog.
  if (choice->valid && !PrinterExists(choice->setup.mode.device_name)) choice->valid = false;
}

std::unique_ptr<PrintDevice> GetPrinterDC(bool claim_forms, bool ask,
                                          std::optional<bool> landscape, bool quiet) {
  RegisterPrinterStrings();
  PrinterChoice& choice = StoredPrinter(claim_forms);
  PrinterChoice& other = StoredPrinter(!claim_forms);
  // Both choices are checked, so the other kind's set-up is offered as a preset only while its
  // printer is still installed.
  ValidateStoredPrinter(&choice);
  ValidateStoredPrinter(&other);
  // The preset comes from this kind's choice, else its registry set-up, else the other kind's
  // choice; with none of them it stays empty.
  if (ask || !choice.valid) {
    PrinterSetup preset;
    bool from_registry = false;
    if (choice.valid) {
      preset = choice.setup;
    } else if (LoadPrinterSetup(claim_forms ? 1 : 0, &preset) != 0) {
      from_registry = true;
    } else if (other.valid) {
      preset = other.setup;
    }
    // A printer stored earlier is the operator's answer already: only an
    // explicit set-up (ask) shows the dialog over it.
    if (quiet || InGoNogoMode() || (from_registry && !ask)) {
      if (!choice.valid && !from_registry) {
        if (!quiet) {
          ShowMessage(claim_forms ? kStrNoFormPrinter : kStrNoReportPrinter, kStrKestrova,
                      kMbOk | kMbIconExclamation, 0);
        }
        return nullptr;
      }
      choice.setup = preset;
      choice.valid = true;
    } else {
      // A missing dialog hook, or Cancel, returns null and leaves the stored choice as it was.
      if (!System().print_dialog) return nullptr;
      std::string caption = LoadStr(claim_forms ? kStrPrintSetupForms : kStrPrintSetupReports);
      if (!System().print_dialog(caption, &preset)) return nullptr;
      choice.setup = preset;
      choice.valid = true;
      // Only a set-up chosen in the dialog is written to the registry.
      SavePrinterSetup(claim_forms ? 1 : 0, choice.setup);
    }
  }
  // The orientation asked for applies to this device only.
  PrinterSetup copy = choice.setup;
  // 2 sets landscape and 1 portrait, on the copy only, so the stored choice keeps its own
  // orientation.
  if (landscape) copy.mode.orientation = *landscape ? 2 : 1;
  if (PrintsToPdfFile(copy)) {
    // The stored set-up keeps the file name from the set-up, and each device gets a name derived
    // from it. Repeated prints therefore never stack IMEI and time parts onto one another.
    copy.names.output = PdfFileForPrint(copy.names.output, UnitImei(), std::time(nullptr));
  }
  if (!System().make_device) return nullptr;
  return System().make_device(copy);
}

std::unique_ptr<PrintDevice> OpenPrinterDC(bool claim_forms, bool ask,
                                           std::optional<bool> landscape) {
  return GetPrinterDC(claim_forms, ask, landscape, false);
}

void InstallPrinterServices() {
  Services().set_printer_fonts = &SetPrinterFonts;
  Services().printer_exists = &PrinterExistsFor;
}

void CheckGoNogoPrinters() {
  RegisterPrinterStrings();
  // The report printer is needed when pass or fail results are printed, and the form printer when
  // any of the four form settings is on.
  if (cfg::PrintResultsPass != 0 || cfg::PrintResultsFail != 0) {
    // `quiet` with `ask` takes the stored or registry set-up without any dialog. It is null when
    // this kind has none, or when the device cannot be made; the device made here is dropped at
    // once.
    if (GetPrinterDC(false, true, std::nullopt, true) == nullptr) {
      ShowMessage(kStrNoGoNogoReportPrinter, kStrKestrova, kMbOk | kMbIconExclamation, 0);
    }
  }
  if (cfg::PrintWarrantyFormPass != 0 || cfg::PrintLocalFormPass != 0 ||
      cfg::PrintWarrantyFormFail != 0 || cfg::PrintLocalFormFail != 0) {
    if (GetPrinterDC(true, true, std::nullopt, true) == nullptr) {
      ShowMessage(kStrNoGoNogoFormPrinter, kStrKestrova, kMbOk | kMbIconExclamation, 0);
    }
  }
}

}  // namespace kestrova

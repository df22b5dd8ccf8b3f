// The window side of printing: the printer system on QPrinter, the core's
// printer services, the claim-form printer target and its save-as dialog,
// the item dialog, the report progress window, and the menu commands of the printer set-ups
// and fonts.
#pragma once

#include <QDialog>
#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace kestrova {

// `owner`: the window that owns the print, font and file dialogs.
void InstallPrinting(std::function<QWidget*()> owner);
void RemovePrinting();

// File / Print Setup / Reports... and Warranty Claim/Local Forms...
void OnPrintSetup(bool claim_forms);
// Configuration / Printer Fonts / Small ... Huge (kinds 0 to 3).
void OnPrinterFont(int kind);

// The save-as dialog of a "<file" without a name; nullopt: cancelled.
std::optional<std::string> AskClaimFormFileName(QWidget* owner);

// Qt's filter list from a Windows one ("Text (*.txt)|*.txt|All (*.*)|*.*||").
std::string QtFileFilter(const std::string& windows_filter);

// "Printing Report ..." while a report prints (dialog 225), modeless.
class CPrintingReportDlg final : public QDialog {
 public:
  explicit CPrintingReportDlg(QWidget* owner);
};

}  // namespace kestrova

// Printing hooks and commands on Qt.
#include "printing_hooks.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "gui/repair/claim_item_dlg.h"
#include "core/bridge/string_table.h"
#include "gui/printing/qt_print_device.h"
#include "repair/claim/claim_form.h"
#include "repair/claim/claim_messages.h"
#include "repair/claim/claim_printer_output.h"
#include "repair/printing/printer_fonts.h"
#include "repair/printing/printer_setup.h"
#include "repair/printing/report_print.h"
#include "kui/window_fit.h"

namespace kestrova {
namespace {

constexpr int kPrintingReportDialogId = 225;

// These function-local statics hold the owner getter, the claim printer and the progress dialog.
// InstallPrinting sets them and RemovePrinting clears them.
std::function<QWidget*()>& Owner() {
  static std::function<QWidget*()> owner;
  return owner;
}

// Gives nullptr when no owner getter is installed, before InstallPrinting or after RemovePrinting,
// so the dialogs open without a parent.
QWidget* OwnerWidget() { return Owner() ? Owner()() : nullptr; }

std::unique_ptr<ClaimPrinterOutput>& ClaimPrinter() {
  static std::unique_ptr<ClaimPrinterOutput> output;
  return output;
}

std::unique_ptr<CPrintingReportDlg>& Progress() {
  static std::unique_ptr<CPrintingReportDlg> dialog;
  return dialog;
}

int ScreenDpi() {
  QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, 96 dpi is assumed; otherwise the logical vertical dpi is rounded.
  return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

// The font dialog over a record whose height is the screen's character
// height (negative, in pixels).
bool QtFontDialog(LogFont* font, int dpi) {
  QFont initial(QString::fromStdString(font->face_name));
  // A height of 0 keeps the face's default size. Otherwise the record's magnitude is used as the
  // pixel size.
  if (font->height != 0) initial.setPixelSize(std::abs(font->height));
  initial.setBold(font->weight >= 700);
  initial.setItalic(font->italic != 0);
  initial.setUnderline(font->underline != 0);
  initial.setStrikeOut(font->strike_out != 0);
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, initial, OwnerWidget());
  if (!ok) return false;
  // The face name is cut to at most 31 characters.
  font->face_name = chosen.family().toStdString().substr(0, 31);
  // A font chosen in points is converted to pixels: 10 pt at 96 dpi gives -lround(10*96/72) = -13.
  font->height = chosen.pixelSize() > 0
                     ? -chosen.pixelSize()
                     : -static_cast<int>(std::lround(chosen.pointSizeF() * dpi / 72.0));
  // Only two weights are written back, 700 or 400.
  font->weight = chosen.bold() ? 700 : 400;
  font->italic = chosen.italic() ? 1 : 0;
  font->underline = chosen.underline() ? 1 : 0;
  font->strike_out = chosen.strikeOut() ? 1 : 0;
  return true;
}

}  // namespace

CPrintingReportDlg::CPrintingReportDlg(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("dialog_%1").arg(kPrintingReportDialogId));
  setWindowTitle(QStringLiteral("Information"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Printing Report ..."), this));
  // The dialog is modeless, so report printing goes on while it is shown.
  setModal(false);
  adjustSize();
  kui::FitTitle(this);
}

// Splits the filter at '|' into description and pattern pairs and joins them with ";;". It stops
// at the first empty description. "Text (*.txt)|*.txt|All|*.*||" gives "Text (*.txt);;All (*.*)".
// Semicolons between patterns become spaces, and a lone trailing part is dropped.
std::string QtFileFilter(const std::string& windows_filter) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos < windows_filter.size()) {
    size_t bar = windows_filter.find('|', pos);
    if (bar == std::string::npos) bar = windows_filter.size();
    parts.push_back(windows_filter.substr(pos, bar - pos));
    pos = bar + 1;
  }
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;
    if (!out.empty()) out += ";;";
    std::string patterns = parts[i + 1];
    for (char& c : patterns) {
      if (c == ';') c = ' ';
    }
    // Qt reads the patterns from the parentheses of the description.
    out += parts[i].find('(') == std::string::npos ? parts[i] + " (" + patterns + ")" : parts[i];
  }
  return out;
}

std::optional<std::string> AskClaimFormFileName(QWidget* owner) {
  RegisterClaimFormStrings();
  QFileDialog dialog(owner, QString::fromStdString(LoadStr(kStrClaimFileTitle)));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QString::fromStdString(QtFileFilter(LoadStr(kStrClaimFileFilter))));
  dialog.setDefaultSuffix(QString::fromStdString(LoadStr(kStrClaimFileExtension)));
  dialog.selectFile(QString::fromStdString(LoadStr(kStrClaimFileInitialName)));
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  // Returns nullopt when the dialog is cancelled or no file is selected; otherwise it returns the
  // first selected path.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().front().toStdString();
}

void InstallPrinting(std::function<QWidget*()> owner) {
  // The owner is stored first, because each later lambda calls OwnerWidget.
  Owner() = std::move(owner);
  InstallQtPrinterSystem([] { return OwnerWidget(); });
  InstallPrinterServices();
  // ClaimPrinter() owns the output, and the hooks get only its raw pointer.
  ClaimPrinter() = std::make_unique<ClaimPrinterOutput>(
      [](std::optional<bool> landscape) { return OpenPrinterDC(true, false, landscape); });
  // The hooks are read, changed and written back, so fields not set here keep their values.
  ClaimFormHooks hooks = GetClaimFormHooks();
  hooks.printer = ClaimPrinter().get();
  hooks.ask_file_name = [] { return AskClaimFormFileName(OwnerWidget()); };
  hooks.output_directory = [] { return PrintFileDirectory(); };
  hooks.item_dialog = [](std::vector<ClaimFormItemDef>& items, std::vector<std::string>* names,
                         std::vector<std::string>* values) {
    return RunItemConfigDialog(items, OwnerWidget(), names, values);
  };
  SetClaimFormHooks(std::move(hooks));
  ReportProgress progress;
  // Each show builds a new dialog, and the assignment destroys any earlier one. processEvents lets
  // it paint before printing holds the event loop.
  progress.show = [] {
    Progress() = std::make_unique<CPrintingReportDlg>(OwnerWidget());
    Progress()->show();
    QApplication::processEvents();
  };
  progress.hide = [] { Progress().reset(); };
  SetReportProgress(std::move(progress));
}

void RemovePrinting() {
  // Only the four fields InstallPrinting set are cleared. They are cleared before the printer is
  // destroyed, so the hooks never point at a freed output.
  ClaimFormHooks hooks = GetClaimFormHooks();
  hooks.printer = nullptr;
  hooks.ask_file_name = nullptr;
  hooks.output_directory = nullptr;
  hooks.item_dialog = nullptr;
  SetClaimFormHooks(std::move(hooks));
  ClaimPrinter().reset();
  SetReportProgress({});
  SetPrinterSystem({});
  Owner() = nullptr;
}

// Makes the same call as the claim printer hook, but with true as the second argument; the result
// is discarded.
void OnPrintSetup(bool claim_forms) { (void)OpenPrinterDC(claim_forms, true, std::nullopt); }

void OnPrinterFont(int kind) {
  // One dpi value serves both the font command and the dialog's conversion, so the two agree.
  const int dpi = ScreenDpi();
  OnPrinterFontCommand(kind, dpi, [dpi](LogFont* font) { return QtFontDialog(font, dpi); });
}

}  // namespace kestrova

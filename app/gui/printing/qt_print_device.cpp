// QPrinter devices, the printer list and the print dialog.
#include "qt_print_device.h"

#include <QFile>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinterInfo>

#include "repair/printing/pdf_files.h"
#include "repair/printing/printer_setup.h"

namespace kestrova {
namespace {

// Used when the set-up gives no resolution above zero.
constexpr int kDefaultResolution = 600;
// The fixed-pitch font of text reports: 80 columns fit a portrait page.
constexpr const char* kFixedFace = "Liberation Mono";
constexpr double kFixedPoints = 10;

QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Paper code 1 is Letter. Every other code, including the 9 that the print dialog writes back, is
// A4.
QPageSize PageSizeOf(int paper) {
  return QPageSize(paper == 1 ? QPageSize::Letter : QPageSize::A4);
}

}  // namespace

QtPrintDevice::QtPrintDevice(const PrinterSetup& setup) {
  // A PDF device gets its file name here, but the file itself is made in StartJob.
  to_file_ = PrintsToPdfFile(setup);
  if (to_file_) {
    printer_.setOutputFormat(QPrinter::PdfFormat);
    printer_.setOutputFileName(QString::fromStdString(setup.names.output));
  } else {
    printer_.setPrinterName(QString::fromStdString(setup.mode.device_name));
  }
  printer_.setResolution(setup.mode.resolution > 0 ? setup.mode.resolution : kDefaultResolution);
  // Full-page mode puts the coordinate origin at the paper's corner rather than at the corner of
  // the printable area.
  printer_.setFullPage(true);
  printer_.setPageSize(PageSizeOf(setup.mode.paper_size));
  printer_.setPageOrientation(setup.mode.orientation == 2 ? QPageLayout::Landscape
                                                          : QPageLayout::Portrait);
  printer_.setCopyCount(std::max(1, setup.mode.copies));
  SelectDefaultFont();
}

QtPrintDevice::~QtPrintDevice() {
  if (painter_.isActive()) painter_.end();
}

int QtPrintDevice::PageWidth() const { return printer_.width(); }
int QtPrintDevice::PageHeight() const { return printer_.height(); }

double QtPrintDevice::PageWidthMm() const {
  return printer_.pageLayout().fullRect(QPageLayout::Millimeter).width();
}

double QtPrintDevice::PageHeightMm() const {
  return printer_.pageLayout().fullRect(QPageLayout::Millimeter).height();
}

bool QtPrintDevice::StartJob(const std::string& name) {
  printer_.setDocName(QString::fromStdString(name));
  // A painter that is still active means an earlier job on this device left it open, as a PDF
  // device's EndJob does.
  if (painter_.isActive()) {
    // A later job in one PDF: its pages follow the earlier ones.
    fresh_page_ = false;
    return true;
  }
  if (to_file_) {
    // The file is made only now, and never over one that exists.
    const std::optional<std::string> file =
        CreateFreshFile(printer_.outputFileName().toStdString());
    if (!file) return false;
    printer_.setOutputFileName(QString::fromStdString(*file));
  }
  if (!painter_.begin(&printer_)) {
    if (to_file_) QFile::remove(printer_.outputFileName());  // no empty file left behind
    return false;
  }
  fresh_page_ = true;
  painter_.setFont(font_);
  return true;
}

bool QtPrintDevice::StartPage() {
  if (!painter_.isActive()) return false;
  // Beginning the painter already opens the first page, so the first StartPage uses that page and
  // later calls add pages. For two two-page jobs in one PDF, the first job's pages are 1 and 2.
  // StartJob then clears fresh_page_, and the second job's pages become 3 and 4.
  if (fresh_page_) {
    fresh_page_ = false;
    return true;
  }
  return printer_.newPage();
}

// Pages are emitted by newPage and end, so this only reports whether the painter is running.
bool QtPrintDevice::EndPage() { return painter_.isActive(); }

bool QtPrintDevice::EndJob() {
  if (!painter_.isActive()) return false;
  // The PDF's painter stays active so that later jobs can append pages; the destructor ends it,
  // and that finishes the file.
  if (to_file_) return true;
  return painter_.end();
}

void QtPrintDevice::SelectFont(const LogFont& font) {
  QFont f(QString::fromStdString(font.face_name));
  // Height is given in tenths of a point: 120 gives 12 pt, and zero or below gives 10 pt. Weights
  // of 700 and above are bold.
  f.setPointSizeF(font.height > 0 ? font.height / 10.0 : 10.0);
  f.setWeight(font.weight >= 700 ? QFont::Bold : QFont::Normal);
  f.setItalic(font.italic != 0);
  f.setUnderline(font.underline != 0);
  // Binding the font to the printer makes its metrics match the printer's resolution, which
  // FontHeight and TextWidth rely on.
  font_ = QFont(f, &printer_);
  if (painter_.isActive()) painter_.setFont(font_);
}

void QtPrintDevice::SelectDefaultFont() {
  QFont f(kFixedFace);
  f.setStyleHint(QFont::Monospace);
  f.setFixedPitch(true);
  f.setPointSizeF(kFixedPoints);
  font_ = QFont(f, &printer_);
  if (painter_.isActive()) painter_.setFont(font_);
}

int QtPrintDevice::FontHeight() const { return QFontMetrics(font_, &printer_).height(); }
int QtPrintDevice::FontLeading() const { return QFontMetrics(font_, &printer_).leading(); }

int QtPrintDevice::TextWidth(std::string_view text) const {
  return QFontMetrics(font_, &printer_).horizontalAdvance(Q(text));
}

void QtPrintDevice::DrawText(int x, int y, std::string_view text) {
  if (!painter_.isActive()) return;
  // The caller's y is the top of the text line; adding the ascent gives the baseline that drawText
  // expects.
  painter_.drawText(x, y + QFontMetrics(font_, &printer_).ascent(), Q(text));
}

void QtPrintDevice::DrawLine(int x1, int y1, int x2, int y2, int pen) {
  if (!painter_.isActive()) return;
  // The pen width is at least 1, and the flat cap keeps the line from reaching past its end
  // points.
  painter_.setPen(QPen(Qt::black, std::max(1, pen), Qt::SolidLine, Qt::FlatCap));
  painter_.drawLine(x1, y1, x2, y2);
}

void QtPrintDevice::FrameRect(int left, int top, int right, int bottom, int pen) {
  if (!painter_.isActive()) return;
  const double w = std::max(1, pen);
  painter_.setPen(QPen(Qt::black, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter_.setBrush(Qt::NoBrush);
  // The rectangle is inset by half the pen so that the stroke lies inside left to right. With left
  // 0, right 100 and pen 4, the path runs from 2 to 98 and the ink covers 0 to 100.
  painter_.drawRect(QRectF(left + w / 2, top + w / 2, right - left - w, bottom - top - w));
}

void QtPrintDevice::FillRect(int left, int top, int right, int bottom) {
  if (!painter_.isActive()) return;
  // Right and bottom are exclusive: left 10 and right 20 fill 10 columns.
  painter_.fillRect(QRect(left, top, right - left, bottom - top), Qt::black);
}

void InstallQtPrinterSystem(std::function<QWidget*()> owner) {
  PrinterSystem system;
  system.installed_printers = [] {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
      names.push_back(name.toStdString());
    }
    return names;
  };
  system.make_device = [](const PrinterSetup& setup) -> std::unique_ptr<PrintDevice> {
    return std::make_unique<QtPrintDevice>(setup);
  };
  system.print_dialog = [owner](const std::string& caption, PrinterSetup* setup) {
    // A device built from the stored set-up gives the dialog its starting values.
    QtPrintDevice device(*setup);
    QPrintDialog dialog(&device.printer(), owner ? owner() : nullptr);
    dialog.setWindowTitle(QString::fromStdString(caption));
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QPrinter& p = device.printer();
    // A non-empty output file name is how the dialog reports printing to a file.
    const bool to_file = !p.outputFileName().isEmpty();
    setup->print_to_file = to_file ? 1 : 0;
    setup->mode.device_name = to_file ? kPdfPrinterName : p.printerName().toStdString();
    setup->mode.orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? 2 : 1;
    // The paper code written back is 1 for Letter and 9 for anything else, which PageSizeOf reads
    // as A4.
    setup->mode.paper_size = p.pageLayout().pageSize().id() == QPageSize::Letter ? 1 : 9;
    setup->mode.copies = p.copyCount();
    setup->names.device = setup->mode.device_name;
    setup->names.driver = to_file ? "pdf" : "cups";
    setup->names.output = to_file ? p.outputFileName().toStdString() : std::string();
    return true;
  };
  SetPrinterSystem(std::move(system));
}

}  // namespace kestrova

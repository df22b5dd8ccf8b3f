// The common dialogs; see common_dialogs.h.
#include "windows/common_dialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <cstdio>

#include "kui/message_box.h"
#include "windows/script_text.h"

namespace kmorv {
namespace {

constexpr int kPrintReadSize = 256;  // a read takes up to 255 characters

// "*.txt;*.log" as Qt writes it: "Text (*.txt *.log)".
QString QtFilter(const std::pair<std::string, std::string>& f) {
  QString pattern = Q(f.second);
  pattern.replace(';', ' ');
  return QString("%1 (%2)").arg(Q(f.first), pattern);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (filter.empty()) return pairs;
  const char separator = filter.back();
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t k = 0; k < filter.size(); ++k) {
    if (filter[k] != separator) continue;
    pieces.push_back(filter.substr(start, k - start));
    start = k + 1;
  }
  for (size_t k = 0; k + 1 < pieces.size(); k += 2) pairs.emplace_back(pieces[k], pieces[k + 1]);
  return pairs;
}

void ApplyFileOptions(const std::string& letters, FileRequest* request) {
  for (char c : letters) {
    switch (c) {
      case 'C': request->create_prompt = true; break;
      case 'D': request->change_directory = true; break;
      case 'F': request->must_exist = true; break;
      case 'O': request->overwrite_prompt = true; break;
      case 'P': request->path_must_exist = true; break;
      default: break;
    }
  }
}

std::optional<std::string> ChooseFileWithDialog(const FileRequest& request) {
  QFileDialog dialog(request.owner, Q(request.title), Q(request.directory));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  QFileDialog::Options options = QFileDialog::DontUseNativeDialog;
  if (!request.overwrite_prompt) options |= QFileDialog::DontConfirmOverwrite;
  dialog.setOptions(options);
  QStringList filters;
  for (const auto& f : request.filters) filters << QtFilter(f);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[std::min<int>(request.selected_filter, filters.size() - 1)]);
  }
  if (!request.file_name.empty()) dialog.selectFile(Q(request.file_name));
  // A file dialog runs no script code: its own modal loop is safe here.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().front();
  // A box of our own: Y and N answer it, and tests answer it in the test mode.
  if (request.create_prompt && !request.save && !QFileInfo::exists(chosen) &&
      kui::MessageBox(request.owner,
                      QString("%1\nThis file does not exist.\nCreate the file?").arg(chosen),
                      Q(request.title), kui::MB_YESNO | kui::MB_ICONQUESTION) != kui::IDYES) {
    return std::nullopt;
  }
  return chosen.toLocal8Bit().toStdString();
}

bool SetUpPrinterWithDialog(QPrinter& printer, QWidget* owner) {
  QPrintDialog dialog(&printer, owner);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
  return dialog.exec() == QDialog::Accepted;
}

bool PrintTextFile(const std::string& path, QPrinter& printer) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  printer.setDocName(Q(path));
  QPainter painter;
  if (!painter.begin(&printer)) {
    std::fclose(file);
    return true;  // nothing could be printed; the command itself still succeeds
  }
  const QFontMetrics metrics(painter.font(), &printer);
  // The extent of "CC" on Windows: its height is the font's whole height.
  const int line_height = metrics.size(Qt::TextSingleLine, "CC").height();
  const int page_height = printer.pageLayout().paintRectPixels(printer.resolution()).height();
  int y = 0;
  char buffer[kPrintReadSize];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a file written in Windows text mode
    if (y + line_height > page_height) {
      printer.newPage();
      y = 0;
    }
    painter.drawText(0, y + metrics.ascent(), Q(line));
    y += line_height;
  }
  painter.end();
  std::fclose(file);
  return true;
}

}  // namespace kmorv

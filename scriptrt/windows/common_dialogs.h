// The common dialogs of the script commands: WINOPENFILE and WINSAVEFILE on
// QFileDialog behind a chooser that tests replace, and WINPRINTFILE's
// plain-text printing on QPrinter.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QPrinter;
class QWidget;

namespace kmorv {

constexpr size_t kFileNameLimit = 200;  // the name field, terminator included

// What the script asked the file dialog for.
struct FileRequest {
  bool save = false;
  QWidget* owner = nullptr;
  std::string title;
  std::vector<std::pair<std::string, std::string>> filters;  // description, pattern
  int selected_filter = 0;
  bool create_prompt = false, change_directory = false, must_exist = false;
  bool overwrite_prompt = false, path_must_exist = false;
  std::string directory, file_name;
};

// The filter text's last character separates its pieces; pieces pair up as
// description and pattern. A trailing description without pattern is dropped.
std::vector<std::pair<std::string, std::string>> ParseFileFilter(const std::string& filter);
// Applies the option letters C, D, F, O, P; others are ignored.
void ApplyFileOptions(const std::string& letters, FileRequest* request);

// The chosen path, or none for Cancel.
using FileChooser = std::function<std::optional<std::string>(const FileRequest& request)>;
// The real dialog: QFileDialog, modal to the request's owner.
std::optional<std::string> ChooseFileWithDialog(const FileRequest& request);

// The print dialog: true when the person printed (the printer then holds the
// set-up chosen); false for Cancel.
using PrintSetup = std::function<bool(QPrinter& printer, QWidget* owner)>;
bool SetUpPrinterWithDialog(QPrinter& printer, QWidget* owner);

// Prints the text file `path` on `printer`: lines of up to 255 characters a
// read, at the left margin, a new page when the next line would not fit.
// False when the file cannot be opened.
bool PrintTextFile(const std::string& path, QPrinter& printer);

}  // namespace kmorv

// The claim-form texts and how a run shows them.
#include "repair/claim/claim_messages.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

constexpr StringEntry kClaimStrings[] = {
    {29000, "Memory allocation problem"},
    {29004, "Text files (*.txt)|*.txt|All files (*.*)|*.*||"},
    {29005, "txt"},
    {29006, "*.txt"},
    {29007, "Problem writing Warranty Claim Form to output file"},
    {29009, "Warranty Claim Form Filename"},
    {29010, "Filename must be entered.\r\n\r\nAborting warranty form output"},
    {29011, "Warranty claim form output aborted"},
    {29012, "Cannot end page"},
    {29013, "Cannot end document"},
    {29015, "Cannot start document"},
    {29016, "Cannot start first page"},
    {29022, "%%%s%% (line %d)\n\nmust have a value"},
    {29023, "%%%s%% (line %d)\n\ninvalid global field name"},
    {29024, "#%s# (line %d)\n\nmust have a value"},
    {29025, "#%s# (line %d)\n\ninvalid field name"},
    {29027, " (line %d)\n\n"},
    {29050, "Warranty Form Parse Error"},
    {29051, "Kestrova Warranty Claim Form"},
    {29053, "Parse error:\n\n%s - line %d"},
    {29054, "Failed to open Warranty Claim Form Description file"},
    {29055, "Output has overflowed the end of the page"},
    {29056, "Invalid column width (%d) on line %d"},
    {29057, "Column does not fit within current text area on line %d\n\nRequested width = %d; "
            "Width available = %d"},
    {29058, "Column does not fit within current text area on line %d\n\nRequested width = %d%%; "
            "Width available = %0.2lf%%"},
    {29059, "No definition for item '%s' on line %d"},
    {29060, "Dialog cancelled - Warranty Claim Form output aborted"},
    {29061, "Cannot have two items with the same name, line %d"},
    {29062, "Only Global and Info Settings fields may be used to initialise an item\n\nLine %d"},
    {29064, "is an unrecognised field name\n\n"},
    {29065, "Warranty Form Parse Warning"},
    {29067, "Warranty Claim Form Configuration"},
    {29068, "OK"},
    {29069, "Cancel"},
    {29070, "One or more mandatory fields have no text"},
    {29071, "Validation Error"},
    {29072, "Loop section %s must contain data"},
    {29073, "must have a value specified\n\n"},
    {29074, "In Section: "},
    {29075, "Loop section %s not recognised"},
    {27504, "%s=%d on line %d is more than a page can hold (at most %d)"},
    {27505, "Column does not fit within a page on line %d\n\nRequested width = %d; "
            "Width available = %d"},
    {27506, "Tables nested more than %d deep on line %d"},
    {27507, "Output on line %d is more than a form can hold"},
};

}  // namespace

// call_once registers the table only once, even across threads. Each loader below calls this first
// so that LoadStr finds these ids.
void RegisterClaimFormStrings() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStrings(kClaimStrings); });
}

std::string FormatClaimText(int id, ...) {
  RegisterClaimFormStrings();
  std::string format = LoadStr(id);
  va_list args;
  va_start(args, id);
  va_list copy;
  va_copy(copy, args);
  int size = std::vsnprintf(nullptr, 0, format.c_str(), copy);
  va_end(copy);
  std::string text;
  if (size > 0) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), args);
    text.assign(buffer.data(), static_cast<size_t>(size));
  }
  va_end(args);
  return text;
}

std::string ClaimFormMessages::LoadText(int id) {
  RegisterClaimFormStrings();
  return LoadStr(id);
}

// A non-empty path is appended as " (path)", and the caption comes from caption_id.
void ClaimFormMessages::Show(const std::string& text, const std::string& path, int caption_id) {
  std::string shown = text;
  if (!path.empty()) shown += " (" + path + ")";
  ShowMessageText(shown.c_str(), caption_id, kMbIconExclamation, 0);
}

// failed_ is set even when report_ is off, so a silent validation still fails. Warning leaves
// failed_ alone, and Always ignores report_.
void ClaimFormMessages::Error(const std::string& text) {
  failed_ = true;
  if (report_) Show(text, path_, kStrClaimErrorCaption);
}

void ClaimFormMessages::Warning(const std::string& text) {
  if (report_) Show(text, path_, kStrClaimWarningCaption);
}

void ClaimFormMessages::Always(const std::string& text, int caption_id) {
  Show(text, path_, caption_id);
}

// Same as Error, but names the given path instead of path_.
void ClaimFormMessages::ErrorFor(const std::string& text, const std::string& path) {
  failed_ = true;
  if (report_) Show(text, path, kStrClaimErrorCaption);
}

}  // namespace kestrova

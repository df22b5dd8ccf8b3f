// Claim-form rendering: the text-file target and the hand-over of the
// printer targets.
#include "repair/claim/claim_render.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "core/bridge/string_table.h"
#include "kplatform/clock.h"
#include "kplatform/locks.h"
#include "kplatform/paths.h"
#include "repair/claim/claim_form.h"

namespace kestrova {
namespace {

// Appends are tried at most ten times in all, so there are at most nine waits of one second.
constexpr int kAppendAttempts = 10;
constexpr uint32_t kAppendRetryMs = 1000;

enum class Opened { kOpen, kHeld, kRefused };

// Opens for writing with readers allowed and other writers refused: the
// whole file is locked for us (another station appending holds it). Only a
// regular file is taken: a FIFO or a device would block the window thread
// or swallow the form. kHeld, the one outcome worth waiting on, is another
// writer's lock; a missing directory or a refused name stays so.
Opened OpenDenyingWriters(const std::string& path, bool append, int* out) {
  // O_NONBLOCK keeps opening a FIFO from blocking. It is cleared once the file is known to be
  // regular, so writes behave normally.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (append ? O_APPEND : 0);
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return Opened::kRefused;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return Opened::kRefused;
  }
  // The lock covers the whole file, from byte 0 up to the largest length. kBusy, and only kBusy,
  // is worth another attempt.
  kplatform::LockResult lock = kplatform::LockRange(fd, 0, std::numeric_limits<int64_t>::max(),
                                                    kplatform::LockMode::kExclusive, 0);
  if (lock != kplatform::LockResult::kLocked) {
    ::close(fd);
    return lock == kplatform::LockResult::kBusy ? Opened::kHeld : Opened::kRefused;
  }
  // Truncated only once the lock is ours, so a writer that holds the file
  // keeps its text.
  if (!append && ::ftruncate(fd, 0) != 0) {
    ::close(fd);
    return Opened::kRefused;
  }
  *out = fd;
  return Opened::kOpen;
}

// Partial writes are continued from where they stopped, and EINTR is retried. A write of zero
// bytes counts as a failure, so the loop cannot spin.
bool WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// A relative name of a template (the bundled forms say "WarrantyClaim.txt")
// goes to the data directory, beside the PDFs, not wherever the program was
// started.
std::string ClaimOutputPath(const std::string& name) {
  const std::function<std::string()>& directory = GetClaimFormHooks().output_directory;
  // Absolute names are kept as given. Without the directory hook, or with an empty directory, a
  // relative name is used as it stands.
  if (!name.empty() && name.front() == '/') return name;
  const std::string dir = directory ? directory() : std::string();
  return dir.empty() ? name : kplatform::JoinPath(dir, name);
}

}  // namespace

bool WriteClaimFormLines(const std::string& path, bool append,
                         const std::vector<std::string>& lines) {
  int fd = -1;
  Opened opened = OpenDenyingWriters(path, append, &fd);
  // Only appends wait; writing anew, to a name the user chose, is tried once.
  for (int attempt = 1; opened == Opened::kHeld && append && attempt < kAppendAttempts;
       ++attempt) {
    kplatform::SleepMs(kAppendRetryMs);
    opened = OpenDenyingWriters(path, append, &fd);
  }
  if (opened != Opened::kOpen) return false;
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  bool ok = WriteAll(fd, text);
  // The result of close counts as well, since close can report a failed write.
  return ::close(fd) == 0 && ok;
}

bool ClaimFormRender::FlushTextForm() {
  // Having no file name or no lines writes nothing and still succeeds.
  if (file_name_.empty() || layout_.lines().empty()) {
    layout_.ClearLines();
    return true;
  }
  bool ok = WriteClaimFormLines(file_name_, append_, layout_.lines());
  // The lines are cleared even when the write failed, so they are not carried into the next form.
  layout_.ClearLines();
  if (!ok) messages_.ErrorFor(LoadStr(kStrClaimWriteFailed), file_name_);
  return ok;
}

bool ClaimFormRender::Finish() {
  bool ok = true;
  if (target_ == Target::kFile) ok = FlushTextForm();
  if (target_ == Target::kPrinter && printer_ != nullptr) ok = printer_->Finish();
  layout_.EndAreas();
  // With no target left, the next output call goes through Ensure and starts the default printer.
  target_ = Target::kNone;
  return ok;
}

void ClaimFormRender::Release() {
  if (printer_ != nullptr) printer_->Release();
  layout_.EndAreas();
  layout_.ClearLines();
  target_ = Target::kNone;
  file_name_.clear();
}

bool ClaimFormRender::PastLastLine() const {
  if (target_ == Target::kFile) return layout_.past_last_line();
  return ToPrinter() && printer_ != nullptr && printer_->PastLastLine();
}

// Any content call made before a target exists starts a "<printer" with no orientation.
bool ClaimFormRender::Ensure() { return started() || Printer(std::nullopt); }

bool ClaimFormRender::Printer(std::optional<bool> landscape) {
  // Finish first writes a pending text file; if that fails, the new target is not started.
  if (!Finish()) return false;
  if (printer_ == nullptr) {
    messages_.ErrorId(kStrClaimOutputAborted);
    return false;
  }
  if (!printer_->Printer(landscape)) return false;
  target_ = Target::kPrinter;
  return true;
}

bool ClaimFormRender::DraftPrinter(int width, std::optional<bool> landscape) {
  if (!Finish()) return false;
  if (printer_ == nullptr) {
    messages_.ErrorId(kStrClaimOutputAborted);
    return false;
  }
  if (!printer_->DraftPrinter(width, landscape)) return false;
  target_ = Target::kPrinter;
  return true;
}

bool ClaimFormRender::File(const std::optional<std::string>& name, int width) {
  if (!Finish()) return false;
  // A named file is resolved against the data directory and appended to. A name asked for is used
  // as given and written anew. A cancelled or empty answer fails with a message.
  if (name && !name->empty()) {
    file_name_ = ClaimOutputPath(*name);
    append_ = true;
  } else {
    std::optional<std::string> chosen = ask_ ? ask_() : std::nullopt;
    if (!chosen || chosen->empty()) {
      messages_.Fail();
      messages_.Always(LoadStr(kStrClaimNoFileName), kStrClaimErrorCaption);
      return false;
    }
    file_name_ = *chosen;
    append_ = false;
  }
  layout_.Start(width, false);
  target_ = Target::kFile;
  return true;
}

bool ClaimFormRender::Text(const std::string& text) {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->Text(text);
  layout_.Text(text);
  return true;
}

bool ClaimFormRender::Break() {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->Break();
  layout_.Break();
  return true;
}

bool ClaimFormRender::Paragraph() {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->Paragraph();
  layout_.Paragraph();
  return true;
}

bool ClaimFormRender::Rule() {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->Rule();
  layout_.Rule();
  return true;
}

// Pages, fonts and styles mean nothing in a text file.
bool ClaimFormRender::PageBreak() { return Ensure() && (!ToPrinter() || printer_->PageBreak()); }

bool ClaimFormRender::Font(int kind) { return Ensure() && (!ToPrinter() || printer_->Font(kind)); }

bool ClaimFormRender::StyleTag(claim::Style style, bool open) {
  return Ensure() && (!ToPrinter() || printer_->StyleTag(style, open));
}

bool ClaimFormRender::TableStart(int border, int gutter) {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->TableStart(border, gutter);
  layout_.TableStart(border, gutter);
  return true;
}

bool ClaimFormRender::CellStart(int width, int line) {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->CellStart(width, line);
  // The warning carries the template's line number with the requested and available columns.
  layout_.CellStart(width, [&](int requested, int available) {
    messages_.Always(FormatClaimText(kStrClaimColumnTooWide, line, requested, available),
                     kStrClaimWarningCaption);
  });
  return true;
}

bool ClaimFormRender::CellEnd() {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->CellEnd();
  layout_.CellEnd();
  return true;
}

bool ClaimFormRender::RowEnd() {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->RowEnd();
  layout_.RowEnd();
  return true;
}

bool ClaimFormRender::TableEnd() {
  if (!Ensure()) return false;
  if (ToPrinter()) return printer_->TableEnd();
  layout_.TableEnd();
  return true;
}

}  // namespace kestrova

// The download windows' rules; see download_model.h.
#include "download_model.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace download {
namespace {

// Only the text's characters are uppercased, so the prefix must be in capitals: "com3" and "Com3"
// both match "COM".
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    if (std::toupper(static_cast<unsigned char>(text[k])) != prefix[k]) return false;
  }
  return true;
}

// atoi's reading: leading blanks, a sign, digits; anything else ends it.
long LeadingNumber(std::string_view text) {
  // strtol needs a terminated string, which a string_view need not be, so the text is copied
  // first.
  const std::string copy(text);
  return std::strtol(copy.c_str(), nullptr, 10);
}

std::string Format(const char* format, int a, int b) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

void CDownloadCommandLineInfo::ParseParam(std::string_view param, bool flag) {
  if (!flag) {
    if (!has_path) {
      path = std::string(param);
      has_path = true;
    }
    return;
  }
  if (StartsWithNoCase(param, "COM")) {
    // "COM3" gives index 2; "COM0", "COM", "COMx" and "COM300" all give index 0.
    const long n = LeadingNumber(param.substr(3));
    port_index = n > 0 && n <= 256 ? static_cast<int>(n - 1) : 0;
  } else if (StartsWithNoCase(param, "BAUD")) {
    static constexpr std::string_view kRates[] = {"2400", "4800", "9600", "14400", "19200"};
    // The whole remainder must match exactly: "BAUD9600" gives choice 2, while "BAUD38400" and
    // "BAUD 9600" keep the default 5.
    baud_choice = kDefaultBaudChoice;
    for (int k = 0; k < 5; ++k) {
      if (param.substr(4) == kRates[k]) baud_choice = k;
    }
  }
}

void CDownloadCommandLineInfo::ParseArguments(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    // A Linux absolute path begins with "/" as Windows flags do; a flag
    // never holds a second "/", a path below the root always does.
    const bool flag = !a.empty() && (a[0] == '-' || (a[0] == '/' && a.find('/', 1) == a.npos));
    ParseParam(flag ? std::string_view(a).substr(1) : std::string_view(a), flag);
  }
}

ImageInformation DescribeImage(const std::optional<ImageHeader>& chosen) {
  ImageInformation info;
  if (!chosen) {
    info.details = "Part Number:\r\nVersion:";
    info.status = "No File Loaded";
    return info;
  }
  info.details =
      "Part Number:\t" + chosen->part_number + "\r\n" + "Version:\t\t" + chosen->version + "\r\n";
  info.status = ImageStatusText(chosen->status);
  info.program_enabled = chosen->usable();
  return info;
}

std::vector<std::string> PortNames() {
  std::vector<std::string> names;
  // Eight names, so list index k is port index k, the range the settings dialog selects.
  for (int k = 1; k <= 8; ++k) names.push_back("COM" + std::to_string(k));
  return names;
}

std::vector<std::string> BaudNames() {
  std::vector<std::string> names;
  for (int k = 0; k < kBaudChoices; ++k) names.push_back(std::to_string(BaudOfChoice(k)) + " Baud");
  return names;
}

std::string PhaseText(int phase, int minutes, int seconds, bool last_bytes_sent) {
  switch (phase) {
    case kPhaseOpening:
      return "Attempting to open Communications channel.";
    case kPhaseCheckingVersion:
      return "Checking for existing software version.";
    case kPhaseTransferring:
      // Blank once the final sector's last bytes are out; otherwise minutes 3 and seconds 7 read
      // "Remaining download time = 03m 07s (approx.)".
      if (last_bytes_sent) return "";
      return Format("Remaining download time = %02dm %02ds (approx.)", minutes, seconds);
    case kPhaseStartingApplication:
      return "Please wait --- Program jumping into application.";
    case kPhasePreparing:
      return "Preparing Test Set for Down Load --- Please wait.";
    case kPhaseReinitialising:
      return "Re-Initialising Test Set to auto start in Application mode --- Please wait.";
    default:
      return " ";
  }
}

ProgressUpdate ProgressTracker::Poll(const DownloadJob& job) {
  ProgressUpdate update;
  // Each atomic field is loaded once, so everything built on this tick uses the same values while
  // the worker writes on.
  const int sectors = job.sectors;
  const int current = job.current_sector;
  const int sent = job.sent_in_sector;
  const int sector_bytes = job.sector_bytes;
  const bool last_bytes_sent = sectors > 0 && current == sectors && sent >= sector_bytes;
  const std::string status =
      PhaseText(job.phase, job.remaining_minutes, job.remaining_seconds, last_bytes_sent);
  // The caches start empty, so the first Poll reports status, range, overall and sector progress;
  // later ticks only what differs.
  if (status != status_) update.status = status_ = status;
  // The worker takes the size itself when it starts sending.
  if (sectors * 10 != range_) update.overall_range = range_ = sectors * 10;
  if (const int overall = job.overall_progress; overall != overall_) {
    update.overall = overall_ = overall;
  }
  if (const int progress = job.sector_progress; progress != sector_progress_) {
    update.sector = sector_progress_ = progress;
  }
  // A sector number beyond the count is held back until the count catches up.
  if (current != current_sector_ && current <= sectors) {
    current_sector_ = current;
    update.sector_text = Format("%d of %d", current, sectors);
  }
  if (sent != sent_) {
    sent_ = sent;
    // 488 of 1000 bytes reads "00488 of 01000".
    update.bytes_text = Format("%05d of %05d", sent, sector_bytes);
  }
  return update;
}

}  // namespace download

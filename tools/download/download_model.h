// What the download windows show and how the command line reads, without
// widgets: the rules the windows follow and the tests drive.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "download_job.h"
#include "image_header.h"

namespace download {

// The command line: "/COMn" or "-COMn" (port index n - 1; 0 or less, or no
// number, COM1), "/BAUDr" (r exactly 2400, 4800, 9600, 14400 or 19200; else
// 38400); flags compared without case, others ignored; the first plain
// parameter is the image path. A parameter that begins with "/" and holds
// another "/" is a path (/home/me/image.app), not a flag.
class CDownloadCommandLineInfo {
 public:
  // One parameter: `flag` when it began with "/" or "-", which is gone.
  void ParseParam(std::string_view param, bool flag);
  // Every argument after the program name.
  void ParseArguments(const std::vector<std::string>& arguments);

  int port_index = 0;
  int baud_choice = kDefaultBaudChoice;
  std::string path;
  bool has_path = false;
};

// The main window's information: edit 1024, status edit 1025, Program.
struct ImageInformation {
  std::string details;
  std::string status;
  bool program_enabled = false;
};
ImageInformation DescribeImage(const std::optional<ImageHeader>& chosen);

// The names in the settings dialog's lists.
std::vector<std::string> PortNames();  // "COM1" ... "COM8"
std::vector<std::string> BaudNames();  // "2400 Baud" ... "38400 Baud"

// The status text of the progress dialog for what the job says now.
std::string PhaseText(int phase, int minutes, int seconds, bool last_bytes_sent);

// What the progress dialog's timer writes on a tick: only what changed.
struct ProgressUpdate {
  std::optional<std::string> status;       // edit 1013
  std::optional<int> overall;              // bar 1005
  std::optional<int> overall_range;        // bar 1005's maximum (sectors * 10)
  std::optional<int> sector;               // bar 1008
  std::optional<std::string> sector_text;  // edit 1012 "%d of %d"
  std::optional<std::string> bytes_text;   // edit 1011 "%05d of %05d"
};

class ProgressTracker {
 public:
  ProgressUpdate Poll(const DownloadJob& job);

 private:
  std::optional<std::string> status_;
  std::optional<int> overall_;
  std::optional<int> range_;
  std::optional<int> sector_progress_;
  // The edits start empty for sector 0 and no bytes sent.
  int current_sector_ = 0;
  int sent_ = 0;
};

}  // namespace download

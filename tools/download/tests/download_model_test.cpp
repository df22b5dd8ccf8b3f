// The windows' rules without widgets: the command line, the information
// texts, the progress texts, what a timer tick writes and the time estimate.
#include "download_model.h"

#include <gtest/gtest.h>

#include "download_worker.h"

namespace download {
namespace {

// Each row gives the arguments and the expected port index, baud index and path; a flag that is
// malformed or out of range, such as "/BAUD96000", "/COM0" or "/COMx", leaves the default port 0
// and baud choice 5.
TEST(DownloadCommandLine, Table) {
  struct Row {
    std::vector<std::string> arguments;
    int port_index;
    int baud_choice;
    const char* path;
  };
  // Flags start with "/" or "-" in any case, and indices are zero-based: "/COM8" gives 7 and
  // "-BAUD9600" gives 2. Only the first argument that is not a flag becomes the path ("a.app", not
  // "b.app").
  const Row rows[] = {
      {{"/com3", "-BAUD9600", "image.app"}, 2, 2, "image.app"},
      {{"/BAUD57600"}, 0, 5, ""},
      {{"/BAUD"}, 0, 5, ""},
      {{"/baud2400"}, 0, 0, ""},
      {{"-Baud19200"}, 0, 4, ""},
      {{"/BAUD 9600"}, 0, 5, ""},
      {{"/BAUD96000"}, 0, 5, ""},
      {{"/COM0"}, 0, 5, ""},
      {{"/COM"}, 0, 5, ""},
      {{"/COM-2"}, 0, 5, ""},
      {{"/COM8"}, 7, 5, ""},
      {{"/COMx"}, 0, 5, ""},
      {{"/verbose", "a.app", "b.app"}, 0, 5, "a.app"},
      {{"COM3"}, 0, 5, "COM3"},
      {{"/COM2", "/home/me/image.app", "/BAUD4800"}, 1, 1, "/home/me/image.app"},
      {{"/image.app"}, 0, 5, ""},  // a flag, as on Windows
  };
  for (const Row& row : rows) {
    // The printed arguments name the failing row.
    SCOPED_TRACE(::testing::PrintToString(row.arguments));
    CDownloadCommandLineInfo info;
    info.ParseArguments(row.arguments);
    EXPECT_EQ(info.port_index, row.port_index);
    EXPECT_EQ(info.baud_choice, row.baud_choice);
    EXPECT_EQ(info.path, row.path);
    // has_path must be true exactly when a path was taken.
    EXPECT_EQ(info.has_path, std::string(row.path) != "");
  }
}

// With no header, the labels stay empty and programming is off. A part-number warning still allows
// programming, but a wrong format does not.
TEST(DownloadInformation, Texts) {
  const ImageInformation none = DescribeImage(std::nullopt);
  EXPECT_EQ(none.details, "Part Number:\r\nVersion:");
  EXPECT_EQ(none.status, "No File Loaded");
  EXPECT_FALSE(none.program_enabled);

  ImageHeader header;
  header.status = ImageStatus::kPartNumberWarning;
  header.part_number = "123456/1000";
  header.version = "1.05";
  const ImageInformation warned = DescribeImage(header);
  // Tabs align the values, and each line ends in CRLF.
  EXPECT_EQ(warned.details, "Part Number:\t123456/1000\r\nVersion:\t\t1.05\r\n");
  EXPECT_EQ(warned.status, "Warning --- Part number is not of correct Format");
  EXPECT_TRUE(warned.program_enabled);

  header.status = ImageStatus::kWrongFormat;
  EXPECT_FALSE(DescribeImage(header).program_enabled);
  EXPECT_EQ(DescribeImage(header).status, "Wrong File Format Selected");
}

// The list order fixes the indices the command line yields: port 7 is "COM8" and baud choice 5 is
// "38400 Baud".
TEST(DownloadInformation, ListNames) {
  EXPECT_EQ(PortNames().front(), "COM1");
  EXPECT_EQ(PortNames().back(), "COM8");
  EXPECT_EQ(BaudNames(), (std::vector<std::string>{"2400 Baud", "4800 Baud", "9600 Baud",
                                                   "14400 Baud", "19200 Baud", "38400 Baud"}));
}

// The transfer phase shows minutes and seconds zero-padded to two digits, and it turns blank once
// the last bytes are sent.
TEST(DownloadProgress, PhaseTexts) {
  struct Row {
    int phase;
    bool last_bytes_sent;
    const char* text;
  };
  const Row rows[] = {
      {0, false, "Attempting to open Communications channel."},
      {1, false, "Checking for existing software version."},
      {2, false, "Remaining download time = 03m 07s (approx.)"},
      {2, true, ""},
      {3, false, "Please wait --- Program jumping into application."},
      {4, false, " "},
      {5, false, "Preparing Test Set for Down Load --- Please wait."},
      {6, false, "Re-Initialising Test Set to auto start in Application mode --- Please wait."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.phase);
    // The arguments 3 and 7 are the minutes and seconds that row 2 shows as "03m 07s".
    EXPECT_EQ(PhaseText(row.phase, 3, 7, row.last_bytes_sent), row.text);
  }
}

// Poll reports only what differs from its previous call; every field left unchanged comes back as
// nullopt.
TEST(DownloadProgress, ATickWritesOnlyWhatChanged) {
  DownloadJob job;
  job.Clear();
  job.sectors = 3;
  ProgressTracker tracker;
  ProgressUpdate first = tracker.Poll(job);
  EXPECT_EQ(first.status, "Attempting to open Communications channel.");
  EXPECT_EQ(first.overall_range, 30);
  // Three sectors give an overall range of 30.
  EXPECT_EQ(first.overall, 0);
  EXPECT_EQ(first.sector_text, std::nullopt) << "sector 0 is shown once the transfer begins";

  // A job unchanged since the last poll yields an empty update.
  ProgressUpdate quiet = tracker.Poll(job);
  EXPECT_FALSE(quiet.status || quiet.overall || quiet.overall_range || quiet.sector ||
               quiet.sector_text || quiet.bytes_text);

  job.phase = kPhaseTransferring;
  job.current_sector = 2;
  job.sector_bytes = 32768;
  job.sent_in_sector = 488;
  job.sector_progress = 1;
  job.overall_progress = 10;
  job.remaining_minutes = 1;
  job.remaining_seconds = 5;
  ProgressUpdate moving = tracker.Poll(job);
  EXPECT_EQ(moving.status, "Remaining download time = 01m 05s (approx.)");
  EXPECT_EQ(moving.overall, 10);
  EXPECT_EQ(moving.sector, 1);
  EXPECT_EQ(moving.sector_text, "2 of 3");
  // Both byte counts are zero-padded to five digits, so 488 becomes "00488".
  EXPECT_EQ(moving.bytes_text, "00488 of 32768");
  EXPECT_EQ(moving.overall_range, std::nullopt);

  job.current_sector = 3;
  job.sector_bytes = 4464;
  job.sent_in_sector = 4464;
  // The status falls blank once the last sector is sent, matching PhaseText's row {2, true, ""}.
  ProgressUpdate last = tracker.Poll(job);
  EXPECT_EQ(last.status, "") << "the last sector's bytes are all sent";
  EXPECT_EQ(last.sector_text, "3 of 3");
  EXPECT_EQ(last.bytes_text, "04464 of 04464");

  // A sector number past the count writes no sector text.
  job.current_sector = 4;
  EXPECT_EQ(tracker.Poll(job).sector_text, std::nullopt) << "never beyond the count";
}

// Programming time of 4 s per sector already done is taken from the elapsed time first. For
// example, the second row's 30 s in sector 2 leaves t = 26, and the third row's 60 s in sector 3
// leaves 52.
TEST(DownloadProgress, RemainingTime) {
  struct Row {
    int64_t elapsed;
    int sector;
    int sectors;
    int64_t total;
    int64_t wire_sent;
    int64_t remaining;
  };
  // total 73155 = 70000 + 70000 * 11 / 244; 4 s of programming per sector.
  const Row rows[] = {
      {10, 1, 3, 73155, 7315, 102},  // 100 of transfer - 10 + 8 + 4
      {30, 2, 3, 73155, 36578, 34},  // t = 26: 52 - 26 + 4 + 4
      {60, 3, 3, 73155, 73155, 4},
      {3, 3, 3, 73155, 73155, 4},       // t below zero
      {100, 1, 1, 1000, 1100, -5},      // more on the wire than estimated
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.elapsed);
    // Each row's remaining seconds follow from the five inputs alone.
    EXPECT_EQ(RemainingSeconds(row.elapsed, row.sector, row.sectors, row.total, row.wire_sent),
              row.remaining);
  }
}

TEST(DownloadErrors, Texts) {
  // Codes 1 to 6 have their own texts; only code 5 includes the path, and code 7 gives the
  // unknown-error text.
  const std::pair<int, const char*> rows[] = {
      {1, "Error - Can not Open Comms port"},
      {2, "Error - Problem sending data, wait timeout encountered"},
      {3, "Download Aborted"},
      {4, "Error - Can not close Coms Port"},
      {5, "Error - Can not open file /tmp/a.app"},
      {6, "Error - Can not change comms baud rate"},
      {7, "Error - Unknown Error"},
  };
  for (const auto& [code, text] : rows) {
    SCOPED_TRACE(code);
    // The same path is passed for every code, so only code 5's text can show it.
    EXPECT_EQ(DownloadErrorText(code, "/tmp/a.app"), text);
  }
}

}  // namespace
}  // namespace download

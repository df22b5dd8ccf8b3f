// The download worker: brings the head into its loader over the shared head
// link, changes the rate, checks the version, sends the image in 32-KB
// sectors of 244-byte "DD" pieces, programs each sector with "DP" and starts
// the application again. It runs on a thread of its own and reports through
// the job (download_job.h); its two questions and its completion box go to
// whoever shows windows, through DownloadPrompts.
//
// Transactions (each waits for a reply with the same letters):
//   ZI  which program runs (reply parameter 0: 0 the loader)   5 s
//   VM  start-up mode, 0 before and 1 after (result ignored)   45 s
//   DJ  jump: 00000430 the loader, 00021030 the application    5 s
//   VW  version (reply parameters 6 and 7)                     5 s
//   DD  offset (4), count (1-244), bytes                       45 s
//   DP  the sector number                                      45 s
#pragma once

#include <memory>
#include <string>

#include "download_job.h"
#include "exchange.h"
#include "link_serial.h"

namespace download {

// What the worker asks of the window side. Both calls block until answered.
class DownloadPrompts {
 public:
  virtual ~DownloadPrompts() = default;
  // A question box with Yes and No: true for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
  // An information box with OK.
  virtual void Inform(const std::string& text) = 0;
};

// The head link as the tool uses it: the shared transactions on a serial
// port, with frames of sequence 0 dropped (no unsolicited handler).
struct DownloadLink {
  explicit DownloadLink(cdlib::head::HeadHuntMemory* hunt = nullptr) : serial(exchange, hunt) {}
  cdlib::head::HeadExchange exchange;
  cdlib::head::SerialHeadLink serial;
};

// Makes the process's link once: 1, or 0 when it cannot be made.
int CreateLinkObjects();
// The process's link (nullptr before CreateLinkObjects).
DownloadLink* ProcessDownloadLink();

// Opens `port_name` ("COMn"), finds the head's rate and moves to the rate
// stored as wanted: 0, or 6 (no port), 8, 9, 11 (the rate change failed),
// 13 (no reader) or the hunt's code. Every failure closes the link.
int OpenDownloadLink(DownloadLink& link, const std::string& port_name);

// The next sector of the job's image copy into its buffer: 1, or 0 with
// error 5 (no image open, a copy the file does not confirm before the first
// sector, or the file written over since it was opened) or 3 (cancelled).
// The first sector is always 32768 bytes; after the image's end the buffer
// is zero.
int ReadSector(DownloadJob& job);

// The thread body. Ends with the job's error code set (0 success).
void DownloadWorker(DownloadJob& job, DownloadLink& link, DownloadPrompts& prompts);

// The texts of the job's error codes ("%s" of code 5 is the image path).
std::string DownloadErrorText(int code, const std::string& path);

// The remaining-time estimate in whole seconds, before it is split into
// minutes and seconds: `elapsed` seconds since programming began, the
// current `sector` of `sectors`, `total` bytes expected on the wire and
// `wire_sent` so far.
int64_t RemainingSeconds(int64_t elapsed, int sector, int sectors, int64_t total,
                         int64_t wire_sent);

}  // namespace download

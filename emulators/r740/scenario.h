// What the emulated head answers and which faults it plays, read from a
// scenario file. One setting a line; '#' starts a comment; numbers are
// decimal, parameter bytes hexadecimal:
//
//   header-sum off         frames without header sum, both ways (default on)
//   rate 9600              the rate the head talks at when the link opens; it
//                          answers only while the line is at that rate, and
//                          "DZ" moves it (default: it answers at any rate
//                          until the first "DZ")
//   only-rate 38400        answers only at this rate, whatever "DZ" asks
//   process 1              what "ZI" reports: 0 loader, 1 application,
//                          2 resetting, 3 awaiting PLL lock (default 1)
//   warm-up 2              "ZI" reports 3 for the first 2 queries
//   firmware 2 5           "VW" release major and minor (default 2 0)
//   job 12345              "VW" job number; serial-word 678: its serial word
//   serial 00012345/0678   the "VQ" text
//   startup-log 7 Fan fail one start-up log line ("VK", then "VL"): id, text
//   reply DV 00 11 22      canned reply parameters for a pair ("reply DV"
//                          alone: a reply without body)
//   echo                   answers every pair without a "reply" or "error"
//                          line with the frame's own letters and body
//   error AA 3             answers a pair with "XC" and this error byte
//   lead AA 02 09          sends these bytes just before every reply to "AA"
//   letters AA aQ          the replies to "AA" carry the letters "aQ"
//   bad-sum AA             every reply to "AA" has a wrong total sum
//   sequence AA 32         the replies to "AA" carry this sequence number
//   cut AA 6               only the first 6 bytes of each reply to "AA" go
//                          out, as when a cable is pulled mid-frame
//   drop 3                 never answers received frame 3 (counted from 1)
//   corrupt 4              answers frame 4 with a wrong total sum
//   late 5 200             answers frame 5 after 200 ms
//   noise 8 42             sends 8 bytes (at most 1024) of line noise before
//                          every reply, drawn from a generator seeded with 42
//                          (default 1); noise.h says what the noise holds
//   slow FC 300            answers every "FC" after 300 ms
//   on ML send CS 05 00 00 after answering an "ML", reports "CS" 05 00 00
//                          (sequence 0); several "on" lines of one pair
//                          report in their order
//   on CP after 500 send CS 03 03 00
//                          the same, 500 ms after the answer
//   mute-after-program     once the loader has programmed a sector ("DP"),
//                          "ZI" gets no answer (a head that does not come
//                          back after programming)
//   on ML with 01 00 send CS 05 00 00
//                          only after an "ML" whose parameters begin with
//                          these bytes
//   reads DV 00 0F A0 ...  one reply of a sequence: each read of the pair
//                          takes the next line's parameters and the last
//                          repeats; the head starts the sequence again when
//                          it restarts that measurement ("TR" for "DV", "ER"
//                          for "DS", "PR" for "PV" and "PW")
//   trace 100 -500 4 01 80 FE ...
//                          answers "DY" with a trace of top and bottom (0.1
//                          dB) sent in chunks of 4 samples, each carrying
//                          the request number of the "DY"
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace r740 {

struct LogLine {
  uint8_t id = 0;
  std::string text;
};

inline constexpr size_t kMaxNoiseBytes = 1024;

// A report the head sends after answering a command ("on" lines).
struct FollowingReport {
  std::vector<uint8_t> when_params;  // a prefix of the command's parameters
  uint32_t after_ms = 0;
  std::string letters;
  std::vector<uint8_t> params;
};

// The trace the head sends for every "DY".
struct TraceData {
  int16_t top = 0;
  int16_t bottom = 0;
  size_t chunk = 0;  // 0: no trace
  std::vector<uint8_t> samples;
};

struct Scenario {
  bool header_sum = true;
  bool echo = false;
  uint32_t rate = 0;  // 0: any rate until the first "DZ"
  bool rate_fixed = false;
  uint8_t process = 1;
  int warm_up_queries = 0;
  uint8_t firmware_major = 2;
  uint8_t firmware_minor = 0;
  uint32_t job = 12345;
  uint16_t serial_word = 678;
  std::string serial_text = "00012345/0678";
  std::vector<LogLine> startup_log;
  std::map<std::string, std::vector<uint8_t>> replies;
  std::map<std::string, uint8_t> errors;
  std::map<std::string, std::vector<uint8_t>> lead;
  std::map<std::string, std::string> reply_letters;
  std::set<std::string> bad_sum;
  std::map<std::string, uint8_t> reply_sequence;
  std::map<std::string, size_t> cut;
  std::set<int> drop;
  std::set<int> corrupt;
  std::map<int, uint32_t> late_ms;
  std::map<std::string, uint32_t> slow_ms;
  std::map<std::string, std::vector<FollowingReport>> reports_after;
  std::map<std::string, std::vector<std::vector<uint8_t>>> read_sequences;
  TraceData trace;
  size_t noise_bytes = 0;
  uint32_t noise_seed = 1;
  bool mute_after_program = false;
};

// Parses a scenario text. False with `error` ("line 3: ...") on a line it
// does not understand; `out` then holds the lines before it.
bool ParseScenario(std::string_view text, Scenario* out, std::string* error);
bool LoadScenario(const std::string& path, Scenario* out, std::string* error);

}  // namespace r740

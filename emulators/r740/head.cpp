// The emulated R740 head; see head.h.
#include "head.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <map>

#include "kplatform/serial.h"
#include "noise.h"

namespace r740 {

namespace {

// Parameter bytes of each command pair the library sends (-1: varies).
const std::map<std::string, int>& KnownPairs() {
  // Expected parameter counts, checked in Reply. A count of -1 skips the check. A mismatch is
  // answered with "XC": code 2 for too many parameters, 3 for too few.
  static const std::map<std::string, int> kPairs = {
      {"AA", 2},  {"AC", 1},  {"AI", 1},  {"BB", 2}, {"BD", 1},  {"BH", 2},  {"BI", 1},
      {"BL", 1},  {"BM", 4},  {"BN", 4},  {"BO", 4}, {"BP", 4},  {"BQ", 4},  {"BR", 4},
      {"BT", 1},  {"BU", 0},  {"BV", 0},  {"BW", 1}, {"CC", 0},  {"CH", 0},  {"CP", 0},
      {"CR", 0},  {"DA", 1},  {"DB", 1},  {"DC", 1}, {"DD", 0},  {"DI", 1},  {"DJ", 4},
      {"DK", 3},  {"DM", 1},  {"DP", 1},  {"DS", 0}, {"DV", 1},  {"DW", 1},  {"DY", 3},
      {"DZ", 2},  {"EN", 20}, {"ER", 1},  {"FC", 2}, {"FG", 2},  {"FO", 2},  {"GA", 1},
      {"GB", 1},  {"GC", -1}, {"GD", 32}, {"GE", 1}, {"GL", 1},  {"GN", 1},  {"GR", 1},
      {"GS", 1},  {"GT", 1},  {"GU", -1}, {"GW", 1}, {"GX", 1},  {"IB", 1},  {"IC", 3},
      {"II", 2},  {"IK", 1},  {"IL", 2},  {"IN", 3}, {"IO", 1},  {"IP", 15}, {"IQ", 1},
      {"IR", 16}, {"IT", 4},  {"MB", 1},  {"ME", 2}, {"MG", 1},  {"MH", 1},  {"ML", 2},
      {"MN", 16}, {"MP", 1},  {"MR", 1},  {"MS", 3}, {"MT", 1},  {"MY", 1},  {"PA", 1},
      {"PB", 1},  {"PE", 1},  {"PH", 0},  {"PN", 1}, {"PQ", 1},  {"PR", 8},  {"PV", 0},
      {"PW", 0},  {"PZ", 3},  {"RN", 1},  {"SD", 0}, {"SI", -1}, {"SP", -1}, {"SS", -1},
      {"ST", 8},  {"TN", 3},  {"TR", 1},  {"TT", 1}, {"TY", 1},  {"VK", 0},  {"VL", 0},
      {"VM", 1},  {"VQ", 0},  {"VU", 4},  {"VW", 0}, {"ZI", 0},
  };
  return kPairs;
}

// DJ compares its address against these two values to switch between application and loader. VW
// also reports the first one.
constexpr uint32_t kApplicationStart = 0x00021030;
constexpr uint32_t kLoaderStart = 0x00000430;

// Reads up to `size` bytes from `at`, most significant first, and stops at the end of `p`. For
// example, {0x12} read as two bytes gives 0x12, not 0x1200.
uint32_t BigEndian(const std::vector<uint8_t>& p, size_t at, size_t size) {
  uint32_t v = 0;
  for (size_t k = 0; k < size && at + k < p.size(); ++k) v = v << 8 | p[at + k];
  return v;
}

// Appends the low `bytes` bytes of `value`, most significant first. For example, 0x1234 in 2 bytes
// gives 12 34.
void PutBigEndian(std::vector<uint8_t>* out, uint32_t value, int bytes) {
  for (int k = bytes - 1; k >= 0; --k) out->push_back(static_cast<uint8_t>(value >> (8 * k)));
}

// Every refusal is an "XC" frame carrying one error-code byte and the sequence of the frame it
// answers.
Frame ErrorReply(uint8_t sequence, uint8_t code) {
  Frame f;
  f.sequence = sequence;
  f.letters[0] = 'X';
  f.letters[1] = 'C';
  f.params = {code};
  return f;
}

}  // namespace

// The rate and process start from the scenario. After that, DZ and DJ change them.
R740Head::R740Head(Scenario scenario)
    : scenario_(std::move(scenario)),
      head_rate_(scenario_.rate),
      process_(scenario_.process),
      noise_rng_(scenario_.noise_seed) {}

R740Head::~R740Head() { Stop(); }

// Only one serving thread may run. The stop pipe lets Stop wake Serve and any Pause. If the thread
// cannot be created, the pipe is closed again. Stop never closes `fd`.
bool R740Head::Start(int fd) {
  if (thread_.joinable()) return false;
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) return false;
  fd_ = fd;
  try {
    thread_ = std::thread([this] { Serve(); });
  } catch (...) {
    close(stop_pipe_[0]);
    close(stop_pipe_[1]);
    return false;
  }
  return true;
}

void R740Head::Stop() {
  if (!thread_.joinable()) return;
  const char stop = 1;
  (void)!write(stop_pipe_[1], &stop, 1);
  thread_.join();
  close(stop_pipe_[0]);
  close(stop_pipe_[1]);
  stop_pipe_[0] = stop_pipe_[1] = -1;
}

void R740Head::SetLogStream(std::FILE* stream) {
  std::lock_guard<std::mutex> lock(mu_);
  log_ = stream;
}

// Returns a copy taken under the lock, so the serving thread can keep appending meanwhile.
std::vector<ReceivedFrame> R740Head::Received() const {
  std::lock_guard<std::mutex> lock(mu_);
  return received_;
}

std::vector<std::string> R740Head::LettersReceived() const {
  std::vector<std::string> out;
  for (const ReceivedFrame& r : Received()) out.push_back(r.frame.Letters());
  return out;
}

// Log notifies after every entry. The call is true as soon as `count` frames are logged, and false
// if `limit` runs out first.
bool R740Head::WaitForFrames(size_t count, std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mu_);
  return received_cv_.wait_for(lock, limit, [&] { return received_.size() >= count; });
}

uint32_t R740Head::head_rate() const {
  std::lock_guard<std::mutex> lock(mu_);
  return head_rate_;
}

uint8_t R740Head::process() const {
  std::lock_guard<std::mutex> lock(mu_);
  return process_;
}

std::vector<uint8_t> R740Head::Flash() const {
  std::lock_guard<std::mutex> lock(mu_);
  return loader_.flash();
}

std::vector<uint8_t> R740Head::ProgrammedSectors() const {
  std::lock_guard<std::mutex> lock(mu_);
  return loader_.programmed_sectors();
}

int R740Head::StartupMode() const {
  std::lock_guard<std::mutex> lock(mu_);
  return loader_.startup_mode();
}

void R740Head::SetFlashFile(std::string path) {
  std::lock_guard<std::mutex> lock(mu_);
  loader_.SetFlashFile(std::move(path));
}

// Fails for a pair other than two letters or when no line is set. It writes through WriteAll, so
// it can be called from the control thread while the head serves.
bool R740Head::SendUnsolicited(std::string_view letters, std::vector<uint8_t> params) {
  if (letters.size() != 2 || fd_ < 0) return false;
  Frame f;
  f.sequence = 0;
  f.letters[0] = letters[0];
  f.letters[1] = letters[1];
  f.params = std::move(params);
  return WriteAll(EncodeFrame(f, scenario_.header_sum));
}

bool R740Head::SendRaw(const std::vector<uint8_t>& bytes) {
  if (fd_ < 0) return false;
  return WriteAll(bytes);
}

// The decoder lives across reads, so a frame split over two reads is still assembled. A readable
// stop pipe ends the thread before anything else is handled.
void R740Head::Serve() {
  FrameDecoder decoder(scenario_.header_sum);
  uint8_t buffer[512];
  for (;;) {
    pollfd p[2] = {{fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (p[1].revents != 0) return;
    if (p[0].revents & (POLLERR | POLLNVAL)) return;
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The slave side is closed (EIO on a pty master): wait for a reopen.
      pollfd s{stop_pipe_[0], POLLIN, 0};
      if (poll(&s, 1, 20) > 0) return;
      continue;
    }
    decoder.Feed(buffer, static_cast<size_t>(n));
    Frame frame;
    while (decoder.Next(&frame)) Handle(frame);
  }
}

// Order matters: the rate, drop and mute checks can answer nothing; then the reply is shaped,
// delays and follow-ups are chosen, the command takes effect and is logged; only then are the
// bytes written.
void R740Head::Handle(const Frame& frame) {
  ReceivedFrame entry;
  entry.frame = frame;
  kplatform::SerialSettings line;
  if (kplatform::ReadSerialSettings(fd_, &line)) entry.line_rate = line.baud;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The index is the frame's 1-based place among every frame logged so far, ignored and dropped
    // ones included. The scenario's drop, late and corrupt keys count frames this way, so the
    // third frame received has index 3.
    entry.index = static_cast<int>(received_.size()) + 1;
  }
  const uint32_t rate = head_rate();
  // A zero head rate, or a line rate of 0, skips the comparison and the frame is answered.
  if (rate != 0 && entry.line_rate != 0 && entry.line_rate != rate) {
    // At another rate the head would see noise; it answers nothing.
    entry.action =
        "ignored: line at " + std::to_string(entry.line_rate) + ", head at " + std::to_string(rate);
    Log(entry);
    return;
  }
  if (scenario_.drop.count(entry.index) != 0) {
    entry.action = "dropped";
    Log(entry);
    return;
  }
  // Once any sector has been programmed, ZI queries go unanswered.
  if (scenario_.mute_after_program && frame.Letters() == "ZI" && !ProgrammedSectors().empty()) {
    entry.action = "dropped: silent after programming";
    Log(entry);
    return;
  }
  std::vector<uint8_t> bytes = ReplyBytes(frame, entry.index, &entry.action);
  if (scenario_.noise_bytes != 0) {
    // Noise bytes go before the reply, so the reader has to resynchronise to find the frame.
    const std::vector<uint8_t> noise = NoiseBefore(bytes, scenario_.noise_bytes, noise_rng_);
    bytes.insert(bytes.begin(), noise.begin(), noise.end());
    entry.action += " behind " + std::to_string(noise.size()) + " noise bytes";
  }
  uint32_t late_ms = 0;
  // A delay set for this frame's index takes precedence over a delay set for its letter pair.
  if (auto late = scenario_.late_ms.find(entry.index); late != scenario_.late_ms.end()) {
    late_ms = late->second;
  } else if (auto slow = scenario_.slow_ms.find(frame.Letters()); slow != scenario_.slow_ms.end()) {
    late_ms = slow->second;
  }
  if (late_ms != 0) entry.action += " after " + std::to_string(late_ms) + " ms";
  const std::vector<FollowingReport> reports = ReportsAfter(frame);
  for (const FollowingReport& r : reports) entry.action += ", then " + r.letters;
  const bool trace = frame.Letters() == "DY" && scenario_.trace.chunk != 0;
  if (trace) entry.action += ", then the trace";
  // The head acts on a command after acknowledging it; applied (and logged)
  // before the reply goes out here, which no frame can tell apart since frames
  // are served one at a time, and whoever has the reply then sees both.
  AfterReply(frame);
  Log(entry);
  // Pause is false when Stop was asked during the wait. Nothing is then written and no follow-up
  // is sent.
  if (late_ms != 0 && !Pause(late_ms)) return;
  WriteAll(bytes);
  if (!reports.empty() && !SendReports(reports)) return;
  // The trace request number is the first parameter of DY, or 0 when DY carries none.
  if (trace) (void)SendTrace(frame.params.empty() ? 0 : frame.params[0]);
}

// A follow-up matches when its `when_params` equal the start of the frame's parameters. Empty
// `when_params` therefore match every frame of that pair.
std::vector<FollowingReport> R740Head::ReportsAfter(const Frame& frame) const {
  std::vector<FollowingReport> out;
  const auto all = scenario_.reports_after.find(frame.Letters());
  if (all == scenario_.reports_after.end()) return out;
  for (const FollowingReport& r : all->second) {
    const std::vector<uint8_t>& want = r.when_params;
    if (want.size() <= frame.params.size() &&
        std::equal(want.begin(), want.end(), frame.params.begin())) {
      out.push_back(r);
    }
  }
  return out;
}

// Chunks of the scenario's trace, each led by the request number, top and
// bottom, the total count, the chunk's offset and its count.
bool R740Head::SendTrace(uint8_t request) {
  // Handle calls this only for a non-zero chunk size. For example, ten samples in chunks of four
  // give offsets 0, 4 and 8 with counts 4, 4 and 2, each chunk repeating the same header fields.
  const TraceData& t = scenario_.trace;
  const auto total = static_cast<uint16_t>(t.samples.size());
  for (size_t at = 0; at < t.samples.size(); at += t.chunk) {
    const size_t n = std::min(t.chunk, t.samples.size() - at);
    std::vector<uint8_t> p = {request};
    PutBigEndian(&p, static_cast<uint16_t>(t.top), 2);
    PutBigEndian(&p, static_cast<uint16_t>(t.bottom), 2);
    PutBigEndian(&p, total, 2);
    PutBigEndian(&p, static_cast<uint32_t>(at), 2);
    p.push_back(static_cast<uint8_t>(n));
    p.insert(p.end(), t.samples.begin() + static_cast<ptrdiff_t>(at),
             t.samples.begin() + static_cast<ptrdiff_t>(at + n));
    if (!SendUnsolicited("DY", std::move(p))) return false;
  }
  return true;
}

// The reply's bytes as the scenario shapes them for `frame`, the `index`th
// frame received; `action` says how.
std::vector<uint8_t> R740Head::ReplyBytes(const Frame& frame, int index, std::string* action) {
  // The renaming and the sequence change are applied before encoding, so their sums are correct.
  // The corruption, cut and leading bytes then change the encoded bytes directly.
  const std::string letters = frame.Letters();
  Frame reply = Reply(frame);
  *action = "answered";
  if (auto as = scenario_.reply_letters.find(letters); as != scenario_.reply_letters.end()) {
    reply.letters[0] = as->second[0];
    reply.letters[1] = as->second[1];
    *action += " as " + as->second;
  }
  if (auto seq = scenario_.reply_sequence.find(letters); seq != scenario_.reply_sequence.end()) {
    reply.sequence = seq->second;
    *action += " with sequence " + std::to_string(seq->second);
  }
  std::vector<uint8_t> bytes = EncodeFrame(reply, scenario_.header_sum);
  if (scenario_.corrupt.count(index) != 0 || scenario_.bad_sum.count(letters) != 0) {
    // XOR with a non-zero constant always changes the last byte, so the total sum never matches.
    bytes.back() ^= 0x5A;
    *action += " with a wrong total sum";
  }
  // The cut applies only when it is shorter than the encoded frame. Since it runs after the
  // corruption, cutting drops the spoiled sum as well.
  if (auto cut = scenario_.cut.find(letters);
      cut != scenario_.cut.end() && cut->second < bytes.size()) {
    bytes.resize(cut->second);
    *action += " cut after " + std::to_string(cut->second) + " bytes";
  }
  // Leading bytes are added after the cut, so they are not counted in its length.
  if (auto lead = scenario_.lead.find(letters); lead != scenario_.lead.end()) {
    bytes.insert(bytes.begin(), lead->second.begin(), lead->second.end());
    *action += " led by " + std::to_string(lead->second.size()) + " bytes";
  }
  return bytes;
}

// True only when the time runs out with nothing on the stop pipe. A stop request, or a poll error,
// gives false.
bool R740Head::Pause(uint32_t ms) {
  pollfd stop{stop_pipe_[0], POLLIN, 0};
  return poll(&stop, 1, static_cast<int>(ms)) == 0;
}

// The serving thread itself waits out the pauses: the head answers nothing
// else meanwhile, as a head busy with a procedure would not.
bool R740Head::SendReports(const std::vector<FollowingReport>& reports) {
  // Each report waits its own `after_ms` before it is sent. A stop request or a closed line ends
  // the sequence.
  for (const FollowingReport& r : reports) {
    if (r.after_ms != 0 && !Pause(r.after_ms)) return false;
    if (!SendUnsolicited(r.letters, r.params)) return false;
  }
  return true;
}

// Replaces any earlier reply for the pair. In Reply, errors and read sequences still take
// precedence over it.
void R740Head::SetReply(std::string_view letters, std::vector<uint8_t> params) {
  std::lock_guard<std::mutex> lock(mu_);
  scenario_.replies[std::string(letters)] = std::move(params);
}

// Precedence: scenario errors, read sequences, fixed replies, echo, unknown pair (XC 1), length
// check, then the built-in answers. A read sequence repeats its last entry, so with three entries
// the fourth and later reads give the third.
Frame R740Head::Reply(const Frame& frame) {
  const std::string letters = frame.Letters();
  if (auto e = scenario_.errors.find(letters); e != scenario_.errors.end()) {
    return ErrorReply(frame.sequence, e->second);
  }
  Frame reply;
  reply.sequence = frame.sequence;
  reply.letters[0] = frame.letters[0];
  reply.letters[1] = frame.letters[1];
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (auto q = scenario_.read_sequences.find(letters); q != scenario_.read_sequences.end()) {
      size_t& next = read_cursor_[letters];
      reply.params = q->second[std::min(next, q->second.size() - 1)];
      ++next;
      return reply;
    }
    if (auto r = scenario_.replies.find(letters); r != scenario_.replies.end()) {
      reply.params = r->second;
      return reply;
    }
  }
  if (scenario_.echo) {
    reply.params = frame.params;
    return reply;
  }
  auto known = KnownPairs().find(letters);
  if (known == KnownPairs().end()) return ErrorReply(frame.sequence, 1);  // invalid command
  // The loader's sector data ("DD") has its own length.
  const bool loader_data = process() == 0 && letters == "DD";
  if (known->second >= 0 && !loader_data &&
      frame.params.size() != static_cast<size_t>(known->second)) {
    return ErrorReply(frame.sequence, frame.params.size() > size_t(known->second) ? 2 : 3);
  }
  // The loader, the counters and the process are changed under the lock, because the control
  // thread reads them.
  std::lock_guard<std::mutex> lock(mu_);
  // In the loader, DD stores sector data and DP programs the sector given by its first parameter.
  // A non-zero code from either is sent back as XC.
  if (loader_data || (process_ == 0 && letters == "DP")) {
    const uint8_t error =
        loader_data ? loader_.StoreData(frame.params) : loader_.Program(frame.params[0]);
    if (error != 0) return ErrorReply(frame.sequence, error);
  } else if (letters == "VM") {
    loader_.SetStartupMode(frame.params[0]);
  } else if (letters == "ZI") {
    // Warming up is the application's state; the loader has no PLL to lock.
    const bool warming = process_ != 0 && zi_queries_++ < scenario_.warm_up_queries;
    reply.params = {warming ? uint8_t{3} : process_};
  } else if (letters == "VW") {
    // VW's parameters are the job (4 bytes), the serial word (2), the firmware major and minor (1
    // each), the application start (4) and a fixed 4-byte value: 16 bytes in all.
    PutBigEndian(&reply.params, scenario_.job, 4);
    PutBigEndian(&reply.params, scenario_.serial_word, 2);
    reply.params.push_back(scenario_.firmware_major);
    reply.params.push_back(scenario_.firmware_minor);
    PutBigEndian(&reply.params, kApplicationStart, 4);
    PutBigEndian(&reply.params, 0x0003FFFF, 4);
  } else if (letters == "VQ") {
    reply.params.assign(scenario_.serial_text.begin(), scenario_.serial_text.end());
  } else if (letters == "VK" || letters == "VL") {
    // VK restarts the startup log and VL continues it. Each answer is one line's id followed by
    // its text. Past the last line, the answer is a single 0.
    if (letters == "VK") log_cursor_ = 0;
    if (log_cursor_ < scenario_.startup_log.size()) {
      const LogLine& line = scenario_.startup_log[log_cursor_++];
      reply.params.push_back(line.id);
      reply.params.insert(reply.params.end(), line.text.begin(), line.text.end());
    } else {
      reply.params = {0};
    }
  }
  return reply;
}

// Runs before the reply is written. Refused pairs change nothing. A restart command clears the
// read cursors of its readings, so their sequences start again from the first entry.
void R740Head::AfterReply(const Frame& frame) {
  const std::string letters = frame.Letters();
  std::lock_guard<std::mutex> lock(mu_);
  // A command refused with "XC" changes nothing.
  if (scenario_.errors.count(letters) != 0) return;
  // A restarted measurement begins its sequence of readings again.
  static const std::map<std::string, std::vector<std::string>> kRestarts = {
      {"TR", {"DV"}}, {"ER", {"DS"}}, {"PR", {"PV", "PW"}}};
  if (auto restart = kRestarts.find(letters); restart != kRestarts.end()) {
    for (const std::string& pair : restart->second) read_cursor_.erase(pair);
  }
  if (letters == "DZ" && !scenario_.rate_fixed) {
    // The new rate is the first two parameter bytes, big-endian. When the scenario fixes the rate,
    // DZ is acknowledged but leaves it alone.
    head_rate_ = BigEndian(frame.params, 0, 2);
    if (head_rate_ == 0x9600) head_rate_ = 38400;  // 38400 does not fit 16 bits
  } else if (letters == "DJ") {
    const uint32_t address = BigEndian(frame.params, 0, 4);
    // Any other DJ address leaves the process unchanged.
    if (address == kApplicationStart) process_ = 1;
    if (address == kLoaderStart) process_ = 0;
  }
}

bool R740Head::WriteAll(const std::vector<uint8_t>& bytes) {
  // A lock of its own keeps frames from the control thread and from the serving thread from
  // interleaving on the line. Partial writes continue from where they stopped. A line that stays
  // unwritable for a second fails.
  std::lock_guard<std::mutex> lock(write_mu_);
  size_t at = 0;
  while (at < bytes.size()) {
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 1000) <= 0) return false;  // nobody reads the line
    const ssize_t n = write(fd_, bytes.data() + at, bytes.size() - at);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    at += static_cast<size_t>(n);
  }
  return true;
}

// Appends the entry, prints it when a log stream is set, and wakes WaitForFrames; all of this
// happens under the same lock.
void R740Head::Log(const ReceivedFrame& entry) {
  std::lock_guard<std::mutex> lock(mu_);
  received_.push_back(entry);
  if (log_ != nullptr) {
    std::fprintf(log_, "#%d rate %u seq %u %s [%s] %s\n", entry.index, entry.line_rate,
                 entry.frame.sequence, entry.frame.Letters().c_str(),
                 Hex(entry.frame.params).c_str(), entry.action.c_str());
    std::fflush(log_);
  }
  received_cv_.notify_all();
}

// Parses the scenario, opens a pseudo-terminal and serves its master side. Each failure puts its
// reason in `error`. When Start fails, the head already built stays in `head`.
bool StartOnPty(std::string_view scenario_text, kplatform::PtyPair* pty,
                std::unique_ptr<R740Head>* head, std::string* error) {
  Scenario scenario;
  std::string why;
  if (!ParseScenario(scenario_text, &scenario, &why)) {
    *error = "scenario: " + why;
    return false;
  }
  if (!kplatform::PtyPair::Open(pty)) {
    *error = std::string("no pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  *head = std::make_unique<R740Head>(std::move(scenario));
  if (!(*head)->Start(pty->master_fd)) {
    *error = "the head does not start";
    return false;
  }
  return true;
}

}  // namespace r740

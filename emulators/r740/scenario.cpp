// Scenario files of the emulated head; see scenario.h for the format.
#include "scenario.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace r740 {

namespace {

// The trailing '\r' is stripped so that files with CRLF line ends parse the same as LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits off the first blank-separated word.
std::string_view Word(std::string_view* rest) {
  *rest = Trim(*rest);
  // With no blank left, the whole remainder is the word and *rest ends empty.
  size_t end = rest->find_first_of(" \t");
  std::string_view word = rest->substr(0, end);
  rest->remove_prefix(end == std::string_view::npos ? rest->size() : end);
  *rest = Trim(*rest);
  return word;
}

// The whole text must be consumed, so "12x" fails. A value out of T's range fails too: "300" into
// uint8_t is refused. With base 16, from_chars takes no "0x" prefix.
template <typename T>
bool Number(std::string_view text, T* out, int base = 10) {
  if (text.empty()) return false;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out, base);
  return ec == std::errc() && end == text.data() + text.size();
}

// Any two characters are taken; their case is not checked.
bool Letters(std::string_view text, std::string* out) {
  if (text.size() != 2) return false;
  *out = std::string(text);
  return true;
}

// Each blank-separated word is one byte in hex, such as "0a" or "A"; an empty rest gives an empty
// vector and succeeds.
bool HexBytes(std::string_view rest, std::vector<uint8_t>* out) {
  out->clear();
  while (!(rest = Trim(rest)).empty()) {
    uint8_t b = 0;
    if (!Number(Word(&rest), &b, 16)) return false;
    out->push_back(b);
  }
  return true;
}

// Map entries keyed by letters are replaced by a later line for the same pair, while sets, the
// "on" lists and the "reads" sequences accumulate.
bool ParseLine(std::string_view key, std::string_view rest, Scenario* s) {
  std::string letters;
  // Both keys set the rate; whichever comes last decides rate_fixed.
  if (key == "rate" || key == "only-rate") {
    s->rate_fixed = key == "only-rate";
    return Number(Word(&rest), &s->rate) && rest.empty();
  }
  if (key == "header-sum") {
    const std::string_view word = Word(&rest);
    s->header_sum = word == "on";
    return (word == "on" || word == "off") && rest.empty();
  }
  if (key == "echo") {
    s->echo = true;
    return rest.empty();
  }
  if (key == "mute-after-program") {
    s->mute_after_program = true;
    return rest.empty();
  }
  if (key == "process") return Number(Word(&rest), &s->process) && rest.empty();
  if (key == "warm-up") return Number(Word(&rest), &s->warm_up_queries) && rest.empty();
  if (key == "firmware") {
    return Number(Word(&rest), &s->firmware_major) && Number(Word(&rest), &s->firmware_minor) &&
           rest.empty();
  }
  if (key == "job") return Number(Word(&rest), &s->job) && rest.empty();
  if (key == "serial-word") return Number(Word(&rest), &s->serial_word) && rest.empty();
  // The rest is kept as it stands, inner blanks included, and may be empty.
  if (key == "serial") {
    s->serial_text = std::string(rest);
    return true;
  }
  // The id comes first; the text after it may be empty.
  if (key == "startup-log") {
    LogLine line;
    if (!Number(Word(&rest), &line.id)) return false;
    line.text = std::string(rest);
    s->startup_log.push_back(line);
    return true;
  }
  if (key == "reply") {
    std::vector<uint8_t> params;
    if (!Letters(Word(&rest), &letters) || !HexBytes(rest, &params)) return false;
    s->replies[letters] = params;
    return true;
  }
  if (key == "lead") {
    std::vector<uint8_t> bytes;
    // Unlike "reply", "lead" needs at least one byte.
    if (!Letters(Word(&rest), &letters) || !HexBytes(rest, &bytes) || bytes.empty()) return false;
    s->lead[letters] = bytes;
    return true;
  }
  if (key == "letters") {
    std::string as;
    if (!Letters(Word(&rest), &letters) || !Letters(Word(&rest), &as) || !rest.empty()) {
      return false;
    }
    s->reply_letters[letters] = as;
    return true;
  }
  if (key == "bad-sum") {
    if (!Letters(Word(&rest), &letters) || !rest.empty()) return false;
    s->bad_sum.insert(letters);
    return true;
  }
  if (key == "sequence") {
    uint8_t sequence = 0;
    if (!Letters(Word(&rest), &letters) || !Number(Word(&rest), &sequence) || !rest.empty()) {
      return false;
    }
    s->reply_sequence[letters] = sequence;
    return true;
  }
  if (key == "cut") {
    size_t bytes = 0;
    if (!Letters(Word(&rest), &letters) || !Number(Word(&rest), &bytes) || !rest.empty()) {
      return false;
    }
    s->cut[letters] = bytes;
    return true;
  }
  if (key == "error") {
    uint8_t code = 0;
    if (!Letters(Word(&rest), &letters) || !Number(Word(&rest), &code) || !rest.empty()) {
      return false;
    }
    s->errors[letters] = code;
    return true;
  }
  int n = 0;
  if (key == "drop" || key == "corrupt") {
    // Numbers below 1 are refused; the same number given twice is stored once.
    if (!Number(Word(&rest), &n) || n < 1 || !rest.empty()) return false;
    (key == "drop" ? s->drop : s->corrupt).insert(n);
    return true;
  }
  if (key == "late") {
    uint32_t ms = 0;
    if (!Number(Word(&rest), &n) || n < 1 || !Number(Word(&rest), &ms) || !rest.empty()) {
      return false;
    }
    s->late_ms[n] = ms;
    return true;
  }
  if (key == "slow") {
    uint32_t ms = 0;
    if (!Letters(Word(&rest), &letters) || !Number(Word(&rest), &ms) || !rest.empty()) {
      return false;
    }
    s->slow_ms[letters] = ms;
    return true;
  }
  // Grammar: "on XY [with hex...] [after ms] send AB [hex...]", for example "on CS with 03 after
  // 50 send DV 00 11". If the line ends inside the "with" list, Word returns an empty word, Number
  // rejects it and the line fails.
  if (key == "on") {
    FollowingReport report;
    if (!Letters(Word(&rest), &letters)) return false;
    std::string_view word = Word(&rest);
    if (word == "with") {
      while ((word = Word(&rest)) != "after" && word != "send") {
        uint8_t b = 0;
        if (!Number(word, &b, 16)) return false;
        report.when_params.push_back(b);
      }
    }
    if (word == "after") {
      if (!Number(Word(&rest), &report.after_ms)) return false;
      word = Word(&rest);
    }
    if (word != "send" || !Letters(Word(&rest), &report.letters) ||
        !HexBytes(rest, &report.params)) {
      return false;
    }
    s->reports_after[letters].push_back(std::move(report));
    return true;
  }
  if (key == "reads") {
    std::vector<uint8_t> params;
    if (!Letters(Word(&rest), &letters) || !HexBytes(rest, &params)) return false;
    // Each line appends one reading to that pair's sequence, in file order.
    s->read_sequences[letters].push_back(params);
    return true;
  }
  // Fields are top, bottom and chunk, then the samples in hex; a chunk of 0 is refused and a later
  // "trace" replaces the earlier one.
  if (key == "trace") {
    TraceData t;
    if (!Number(Word(&rest), &t.top) || !Number(Word(&rest), &t.bottom) ||
        !Number(Word(&rest), &t.chunk) || t.chunk == 0 || !HexBytes(rest, &t.samples)) {
      return false;
    }
    s->trace = std::move(t);
    return true;
  }
  if (key == "noise") {
    // The seed is optional; anything after it fails the line.
    if (!Number(Word(&rest), &s->noise_bytes) || s->noise_bytes > kMaxNoiseBytes) return false;
    if (!rest.empty() && !Number(Word(&rest), &s->noise_seed)) return false;
    return rest.empty();
  }
  // Unknown keys fail the line.
  return false;
}

}  // namespace

// Parses into *out without resetting it, so keys add to what it already holds; on a failure it is
// left partly filled. The reported number counts every line, blank and comment ones too.
bool ParseScenario(std::string_view text, Scenario* out, std::string* error) {
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    // A '#' anywhere starts a comment, so "serial" text cannot contain one.
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trim(line);
    if (line.empty()) continue;
    std::string_view rest = line;
    std::string_view key = Word(&rest);
    if (!ParseLine(key, rest, out)) {
      if (error != nullptr) {
        *error = "line " + std::to_string(number) + ": cannot read \"" + std::string(line) + "\"";
      }
      return false;
    }
  }
  return true;
}

bool LoadScenario(const std::string& path, Scenario* out, std::string* error) {
  // Binary mode keeps '\r' bytes; Trim removes them per line.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot open " + path;
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return ParseScenario(text.str(), out, error);
}

}  // namespace r740

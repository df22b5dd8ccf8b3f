/*
 * Turns scenario text into a Scenario, one setting a line. ParseScenario cuts '#' comments, takes
 * the first word as the key and lets ApplySetting read the rest of the line into a local Scenario.
 * That Scenario reaches `out` only once every line has been read. LoadScenario reads a whole file
 * and hands it to ParseScenario.
 */
#include "scenario.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "kplatform/numbers.h"

namespace r760 {
namespace {

// Reads the next blank-separated word as a number; false when no word is left or the word is not a
// number.
bool ReadInt(std::istringstream& in, int* value) {
  std::string word;
  return static_cast<bool>(in >> word) && kplatform::ParseNumber(word, value);
}

// The rest of the line after leading blanks, with inner blanks kept, for settings whose text may
// hold spaces, such as the identity.
std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

// One setting; false when it is not understood.
bool ApplySetting(const std::string& key, std::istringstream& in, Scenario* s) {
  int n = 0;
  int m = 0;
  // Text settings fail only when nothing follows the key.
  if (key == "identity") return !(s->identity = Rest(in)).empty();
  if (key == "bands") {
    return ReadInt(in, &s->gsm900) && ReadInt(in, &s->dcs1800) && ReadInt(in, &s->pcs1900);
  }
  if (key == "rf-port") return !(s->rf_port = Rest(in)).empty();
  if (key == "imsi") return !(s->imsi = Rest(in)).empty();
  if (key == "imei") return !(s->imei = Rest(in)).empty();
  if (key == "classmark") return !(s->classmark = Rest(in)).empty();
  if (key == "dialled") return !(s->dialled = Rest(in)).empty();
  // Flag settings ignore anything after the key; the assignment yields true.
  if (key == "emergency") return s->emergency = true;
  if (key == "auth-response") {
    std::string hex;
    if (!(in >> hex)) return false;
    char* end = nullptr;
    s->auth_response = static_cast<uint32_t>(std::strtoul(hex.c_str(), &end, 16));
    // True only when strtoul took the whole word as hexadecimal, as with "1234ABCD".
    return *end == '\0';
  }
  if (key == "register-on") return ReadInt(in, &s->register_on) && s->register_on >= 1;
  if (key == "page-reject") return s->page_reject = true;
  if (key == "mobile-calls") return ReadInt(in, &s->mobile_calls_on_poll);
  if (key == "mobile-clears") return ReadInt(in, &s->mobile_clears_on_poll);
  if (key == "level-limit") {
    s->level_limited = true;
    return ReadInt(in, &s->level_limit);
  }
  // A key whose numbers do not read falls through the later tests to the final false.
  if (key == "drop" && ReadInt(in, &n)) return s->drop.insert(n), true;
  if (key == "late" && ReadInt(in, &n) && ReadInt(in, &m) && m >= 0) {
    s->late_ms[n] = static_cast<uint32_t>(m);
    return true;
  }
  if (key == "foreign" && ReadInt(in, &n)) return s->foreign.insert(n), true;
  if (key == "together" && ReadInt(in, &n)) return s->together.insert(n), true;
  if (key == "long-line" && ReadInt(in, &n)) return s->long_line.insert(n), true;
  if (key == "leave-systems") return ReadInt(in, &s->leave_systems_after);
  return false;
}

}  // namespace

bool ParseScenario(std::string_view text, Scenario* out, std::string* error) {
  Scenario s;
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  // Every line is counted, blank and comment lines too, so an error names the line as it stands in
  // the file.
  while (std::getline(lines, line)) {
    ++number;
    // A '#' anywhere ends the line, inside text values too.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream in(line);
    std::string key;
    // Lines left empty once the comment is cut are skipped.
    if (!(in >> key)) continue;
    if (!ApplySetting(key, in, &s)) {
      *error = "line " + std::to_string(number) + ": cannot read \"" + key + "\"";
      return false;
    }
  }
  *out = std::move(s);
  return true;
}

bool LoadScenario(const std::string& path, Scenario* out, std::string* error) {
  std::ifstream file(path);
  if (!file) {
    *error = "cannot open the file";
    return false;
  }
  std::stringstream text;
  text << file.rdbuf();
  return ParseScenario(text.str(), out, error);
}

}  // namespace r760

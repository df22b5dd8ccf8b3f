// The program-wide state of the lookups: the variables of the last
// SetLookupVariables, the lookup directory, the channel gathering of the
// running cable lookup and the remembered cable table. Only the run thread
// looks up, so there is no lock. Reset gives what a fresh program has (the
// test fixtures call it between tests, never inside a lookup).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "core/unit/lookup_files.h"
#include "kplatform/ini.h"

namespace kestrova {

struct ChannelOffsetEntry {
  int channel = 0;
  int value = 0;  // tenths of dB
  bool has_value = false;
};

struct LookupState {
  std::string tac, manufacturer, bands, band_letter, band, power_class, revision, direction;
  std::vector<std::string> words;
  int arfcn = 0;
  std::string channel_text;  // %c of the lookup that is running
  std::string lookup_dir;
  int depth = 0;  // nesting of references in the running expansion
  // References expanded since the outermost expansion began: a few
  // entries that each refer to the next several times would otherwise
  // take time exponential in their number.
  int references = 0;
  // The index files read by the running lookup, each once (LookupScope);
  // map nodes stay put while a nested lookup adds another file.
  int scopes = 0;
  std::map<std::string, kplatform::IniFile> index_files;
  LookupWork work;
  // Set when a variable's value held a path separator (a table name built
  // from it is refused).
  bool separator_from_variable = false;

  bool gathering_armed = false;
  bool gathering_done = false;
  std::vector<ChannelOffsetEntry> channels;

  std::string remembered_tac = "XXXXXX";
  std::string remembered_table;

  void Reset() { *this = LookupState(); }
};

LookupState& Lookup();

// One lookup: the index files it reads are read once for all its
// references and for the channels it gathers. The outermost scope forgets
// them, so the next lookup sees each file as it is then.
class LookupScope {
 public:
  LookupScope() { ++Lookup().scopes; }
  ~LookupScope() {
    if (--Lookup().scopes == 0) Lookup().index_files.clear();
  }
  LookupScope(const LookupScope&) = delete;
  LookupScope& operator=(const LookupScope&) = delete;
};

// The index file as the running lookup read it (read now when it has not).
const kplatform::IniFile& LookupIndexFile(const std::string& path);

// Candidate channels 0-124, 128-251, 512-885, 955-1023 in increasing order,
// without the channel in use.
std::vector<int> CandidateChannels(int in_use);

}  // namespace kestrova

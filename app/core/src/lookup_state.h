// The program-wide state of the lookups: the variables of the last
// SetLookupVariables, the lookup directory, the channel gathering of the
// running cable lookup and the remembered cable table. Only the run thread
// looks up, so there is no lock.
#pragma once

#include <string>
#include <vector>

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
  // Set when a variable's value held a path separator (a table name built
  // from it is refused).
  bool separator_from_variable = false;

  bool gathering_armed = false;
  bool gathering_done = false;
  std::vector<ChannelOffsetEntry> channels;

  std::string remembered_tac = "XXXXXX";
  std::string remembered_table;
};

LookupState& Lookup();

// Candidate channels 0-124, 128-251, 512-885, 955-1023 in increasing order,
// without the channel in use.
std::vector<int> CandidateChannels(int in_use);

}  // namespace kestrova

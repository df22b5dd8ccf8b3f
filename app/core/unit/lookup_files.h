// The lookup index files: "Script.index" chooses the script a Lookup_Script
// step continues with, "CableOffset.index" the RF cable gain or loss, both by
// the identity of the registered handset. Each is an INI file whose values
// are templates, read from the Custom configuration directory when it has
// one, else from Standard (config_dirs.h); the tables a template names are
// read from the same directory.
//
// Template language (ExpandLookupText):
//   %i TAC   %m manufacturer   %f handset bands ("900+1800+1900")
//   %e E/R/P (E-GSM, R-GSM, P-GSM)   %b band of the channel in use
//   %p power class   %r revision   %s LookupScriptType   %x TX or RX
//   %c channel   %0..%9 words of the step's argument   %% a "%"
//   [section,key]           the value of another index entry (expanded too)
//   <table,field,...,?>     the "?" field of the one line of a table file
//                           whose other fields match ("*" in a line: any)
// References nest; a chain that leads back to itself ends with an error
// after kMaxLookupDepth levels instead of running out of stack, and an
// expansion ends with the same error after kMaxLookupReferences references
// (entries that each refer to the next several times multiply). A table
// name stays inside the lookup directory: an absolute name, a ".."
// component or a variable holding a path separator is not found.
//
// Lookups run on the run thread; their boxes and dialogs go through the
// request bridge. The state between calls (the lookup directory, the
// variables, the remembered cable table) is program-wide and unlocked: only
// the one run thread looks up.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// Lookup results: found, no match, error (already shown).
inline constexpr int kLookupFound = 0;
inline constexpr int kLookupNoMatch = 1;
inline constexpr int kLookupError = 2;

inline constexpr int kMaxLookupDepth = 16;
inline constexpr int kMaxLookupReferences = 1024;

// The work the lookups have done since the program started.
struct LookupWork {
  long index_reads = 0;  // index files read
  long references = 0;   // [..] and <..> references expanded
};
LookupWork LookupWorkDone();

// The handset identity a lookup step hands in.
struct PhoneBandInfo {
  std::string imei;
  std::string manufacturer;
  int band_bits = 0;   // 1 P-GSM, 2 E-GSM, 4 DCS 1800, 8 PCS 1900, 16 GSM 850, 32 R-GSM
  int band_index = 0;  // band of the channel in use: 0 900, 1 1800, 2 1900, 5 850
  int arfcn = 0;       // channel in use
  int power_class = 0;
  int revision = 0;
};

// One cable table tried: gains in tenths of dB (positive gain, negative loss).
struct CableGainEntry {
  std::string table;
  int tx = 0;
  int rx = 0;
  bool tx_found = false;
  bool rx_found = false;
};

// The operator's side of the cable lookup and the script lookup, installed
// by the window. Each runs on the window thread (the lookup sends it
// through the bridge). Unset: the dialog counts as aborted.
struct LookupDialogs {
  // Dialog 264 over `entry`: 1 OK with both values in tx/rx, 0 Abort.
  std::function<int(const CableGainEntry& entry, int* tx, int* rx)> cable_gain;
  // Dialog 266 over every entry: 1 OK with the chosen index and values.
  std::function<int(const std::vector<CableGainEntry>& entries, int* chosen, int* tx, int* rx)>
      cable_gain_select;
};
LookupDialogs& LookupDialogHooks();

// Lookup_Script: 1 with the script path, 0 not (shown).
int ResolveScriptFromIndex(const PhoneBandInfo& unit, std::string_view argument,
                           std::string* path);
// The cable lookup: 1 with transmit and receive gain in tenths of dB.
int ResolveCableOffsetTable(const PhoneBandInfo& unit, std::string_view argument, int* tx,
                            int* rx);
// The keys of [TYPES] of "Script.index" (no file: none). Nothing is shown:
// a damaged index is reported by the lookup itself.
std::vector<std::string> ListScriptIndexTypes(int warn);
// The keys of [TABLES] of "CableOffset.index". A file that exists but cannot
// be read whole (too large, not a regular file, a line holding a NUL) is
// shown and gives no tables, with `unreadable` (optional) set.
std::vector<std::string> ListCableOffsetTables(bool* unreadable = nullptr);
// The unit is gone: the next cable lookup offers the choice again.
void ForgetCableTableChoice();
// The remembered table ("" when none).
std::string RememberedCableTable();

// Custom + name when it exists, else Standard + name, else "" (the lookup
// directory becomes the Custom one when the file is there, else Standard).
std::string FindLookupFile(std::string_view name, int warn);
// The directory the table files are looked for in first.
std::string LookupDirectory();

// The lower layers, for the steps and the tests.
void SetLookupVariables(const PhoneBandInfo& unit, int receive, std::string_view argument);
int ExpandLookupText(const std::string& index_file, std::string_view text, std::string* out,
                     bool references, std::string_view channel);
int LookupIndexEntry(const std::string& index_file, std::string_view section_template,
                     std::string_view key_template, std::string* out);
int LookupTableFile(const std::string& index_file, std::string_view table_template,
                    const std::vector<std::string>& field_templates, std::string* out);

// Channel interpolation of the cable lookup: among `channels` with their
// values, the value for channel `v` (channels of 955 and up count as n - 1024):
// with `interpolate` the straight line between the nearest below and above,
// rounded half away from zero; otherwise the nearer one (the lower at equal
// distance); one side only: its value. False when there is none.
struct ChannelValue {
  int channel;
  int value;
};
bool ChannelValueFor(const std::vector<ChannelValue>& channels, int v, bool interpolate,
                     int* value);

}  // namespace kestrova

// Reading and writing the settings under the application key: the two
// value tables, the display values (printer fonts, SoftMode, window
// positions), the printer set-ups and the single values.
#include <array>

#include "cdlib.h"
#include "core/config/config.h"
#include "core/config/password.h"
#include "core/config/services.h"
#include "core/config/station.h"
#include "registry_values.h"

namespace kestrova {
namespace {

using kplatform::Hive;
using kplatform::RegKey;

// Opens the application key for writing. The key is created when missing;
// when even that fails the caller's values cannot be stored, which the user
// is told once (a silent failure would lose the edits).
bool OpenForWriting(RegKey* key) {
  if (RegKey::Create(Hive::kCurrentUser, AppRegistryKey(), key) == kplatform::kErrorSuccess) {
    return true;
  }
  ReportSaveError();
  return false;
}

// Each delete's result is discarded, so a name that is already absent does not stop the rest.
void DeleteValues(RegKey& key, std::initializer_list<const char*> names) {
  for (const char* name : names) (void)key.DeleteValue(name);
}

// The Address setting keeps its line breaks as the bytes 01 02 in the
// registry (older readers took CR LF for the end of the value).
std::string Replace(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is never searched again; "a\r\nb"
  // becomes "a\x01\x02b".
  for (size_t pos = 0; (pos = text.find(from, pos)) != std::string::npos; pos += to.size()) {
    text.replace(pos, from.size(), to);
  }
  return text;
}

// With reset the stored value is deleted first, so the reads find it absent and the variable keeps
// its current value, normally the table default. Each non-null target of the row is read under the
// same name.
void ReadRow(RegKey& key, const ConfigValue& row, int reset, LoadReport* report) {
  if (reset) (void)key.DeleteValue(row.name);
  if (row.text) ReadText(key, row.name, row.text, report);
  if (row.number) ReadNumber(key, row.name, row.number, report);
  if (row.real) ReadReal(key, row.name, row.real, report);
}

// Only one target per row is written, checked in the order text, number, real. The Address row is
// recognised by its address, not by its name. A failed value is reported and the loop goes on, so
// one report can come per failed row.
void WriteRows(std::span<const ConfigValue> table, const ConfigValue* address_row) {
  RegKey key;
  if (!OpenForWriting(&key)) return;
  for (const ConfigValue& row : table) {
    bool ok = true;
    if (row.text) {
      ok = &row == address_row ? WriteText(key, row.name, Replace(*row.text, "\r\n", "\x01\x02"))
                               : WriteText(key, row.name, *row.text);
    } else if (row.number) {
      ok = WriteNumber(key, row.name, *row.number);
    } else if (row.real) {
      ok = WriteReal(key, row.name, *row.real);
    }
    if (!ok) ReportSaveError();
  }
}

struct WindowGroup {
  SavedWindowPos* pos;
  std::array<const char*, 4> names;  // x, y, width, height; nullptr: not stored
};

// The main and ManSet windows store only their position, GoNogo only its size, and Trace all four
// values.
std::array<WindowGroup, 4> WindowGroups() {
  return {{
      {&cfg::MainWindowPos, {"MainWindowX", "MainWindowY", nullptr, nullptr}},
      {&cfg::GoNogoWindowSize, {nullptr, nullptr, "GoNogoWindowWidth", "GoNogoWindowHeight"}},
      {&cfg::TraceWindowPos,
       {"TraceWindowX", "TraceWindowY", "TraceWindowWidth", "TraceWindowHeight"}},
      {&cfg::ManSetWindowPos, {"ManSetWindowX", "ManSetWindowY", nullptr, nullptr}},
  }};
}

// All or nothing: if any stored name cannot be read, it returns before touching the record, which
// keeps its earlier values and validity. Fields with no name are set to 0, so GoNogo with 400 and
// 300 stored becomes {valid, 0, 0, 400, 300}.
void ReadWindowGroup(const RegKey& key, const WindowGroup& group, LoadReport* report) {
  int* fields[4] = {&group.pos->x, &group.pos->y, &group.pos->width, &group.pos->height};
  int values[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    if (group.names[i] == nullptr) continue;
    int32_t v = 0;
    if (!ReadNumber(key, group.names[i], &v, report)) return;
    values[i] = v;
  }
  for (int i = 0; i < 4; ++i) *fields[i] = values[i];
  group.pos->valid = 1;
}

// The fonts are also all or nothing: each must be exactly kLogFontBytes long, and the printer
// fonts are handed on only when all four are read and the service is set.
void ReadPrinterFonts(RegKey& key, int reset, LoadReport* report) {
  static constexpr const char* kNames[] = {"SmallFont", "MainFont", "LargeFont", "HugeFont"};
  if (reset) DeleteValues(key, {kNames[0], kNames[1], kNames[2], kNames[3]});
  LogFont fonts[4];
  for (int i = 0; i < 4; ++i) {
    std::vector<uint8_t> data;
    if (!ReadBinary(key, kNames[i], kLogFontBytes, &data, report)) return;
    fonts[i] = *DecodeLogFont(data);
  }
  if (Services().set_printer_fonts) {
    Services().set_printer_fonts(fonts[0], fonts[1], fonts[2], fonts[3]);
  }
}

// SoftMode goes to the test-set library at once, with the simulated
// mobile's identity.
void ReadSoftMode(const RegKey& key, LoadReport* report) {
  // SimTAC, SimRandom and SimRest come from the configuration table, which the start-up load reads
  // before the display settings. When SoftMode is absent, the library is not told anything.
  if (!ReadNumber(key, "SoftMode", &cfg::SoftMode, report)) return;
  SetSimulationMode(cfg::SoftMode);
  SetSimulationTAC(cfg::SimTAC.c_str(), cfg::SimRandom, cfg::SimRest.c_str());
}

// After a reset the reads find nothing, so every record keeps the invalid state that the start-up
// load gave it.
void ReadWindowPositions(RegKey& key, int reset, LoadReport* report) {
  if (reset) {
    DeleteValues(key, {"MainWindowX", "MainWindowY", "MainWindowWidth", "MainWindowHeight",
                       "GoNogoWindowX", "GoNogoWindowY", "GoNogoWindowWidth", "GoNogoWindowHeight",
                       "TraceWindowX", "TraceWindowY", "TraceWindowWidth", "TraceWindowHeight",
                       "ManSetWindowX", "ManSetWindowY"});
  }
  for (const WindowGroup& group : WindowGroups()) ReadWindowGroup(key, group, report);
}

// A single DWORD of the application key; `absent` when it cannot be read.
int ReadSingleNumber(const char* name, int32_t absent = -1) {
  // Each call builds and shows its own report, so a bad value is reported at every read.
  LoadReport report;
  RegKey key;
  int32_t value = absent;
  if (OpenForReading(Hive::kCurrentUser, AppRegistryKey(), &key, &report)) {
    ReadNumber(key, name, &value, &report);
  }
  ShowLoadReport(report);
  return value;
}

void SaveSingleNumber(const char* name, int32_t value) {
  RegKey key;
  if (!OpenForWriting(&key)) return;
  if (!WriteNumber(key, name, value)) ReportSaveError();
}

}  // namespace

// A profile "Lab" gives "Software\Zorvik\Kestrova\Lab"; an empty profile gives the bare
// application key.
std::string AppRegistryKey() {
  std::string path = kAppKeyPath;
  if (!TheStation().profile_name.empty()) path += "\\" + TheStation().profile_name;
  return path;
}

void SetProfileName(std::string_view name) { TheStation().profile_name = name; }

// Internal entry points of the load, sharing one report (config_startup.cpp).
void ReadConfigTableInto(std::span<const ConfigValue> table, int reset, LoadReport* report) {
  // When the key cannot be opened, nothing is read and every variable keeps its value.
  RegKey key;
  if (!OpenForReading(Hive::kCurrentUser, AppRegistryKey(), &key, report)) return;
  for (const ConfigValue& row : table) ReadRow(key, row, reset, report);
}

void ReadDisplaySettingsInto(int reset, LoadReport* report) {
  RegKey key;
  if (!OpenForReading(Hive::kCurrentUser, AppRegistryKey(), &key, report)) return;
  ReadPrinterFonts(key, reset, report);
  ReadSoftMode(key, report);
  ReadWindowPositions(key, reset, report);
}

void ReadConfigTable(std::span<const ConfigValue> table, int reset) {
  LoadReport report;
  ReadConfigTableInto(table, reset, &report);
  ShowLoadReport(report);
}

void WriteConfigTable(std::span<const ConfigValue> table) { WriteRows(table, nullptr); }

void SaveTestSettings() { WriteConfigTable(TestSettingsTable()); }

void SaveConfiguration() {
  WriteRows(ConfigTable(), FindConfigValue(ConfigTable(), "Address"));
}

void ReadDisplaySettings(int reset) {
  LoadReport report;
  ReadDisplaySettingsInto(reset, &report);
  ShowLoadReport(report);
}

// Each write comes before "&& ok", so all four fonts are attempted even after a failure, and a
// single report covers them all.
void SavePrinterFonts(const LogFont& small, const LogFont& main, const LogFont& large,
                      const LogFont& huge) {
  RegKey key;
  if (!OpenForWriting(&key)) return;
  bool ok = WriteBinary(key, "SmallFont", EncodeLogFont(small));
  ok = WriteBinary(key, "MainFont", EncodeLogFont(main)) && ok;
  ok = WriteBinary(key, "LargeFont", EncodeLogFont(large)) && ok;
  ok = WriteBinary(key, "HugeFont", EncodeLogFont(huge)) && ok;
  if (!ok) ReportSaveError();
}

void SaveSoftMode() { SaveSingleNumber("SoftMode", cfg::SoftMode); }

void SaveOpenState(int state) { SaveSingleNumber("OpenState", state); }

// Invalid records are skipped, which leaves their stored values as they were, and only the named
// fields of each group are written.
void SaveWindowPositions() {
  RegKey key;
  if (!OpenForWriting(&key)) return;
  bool ok = true;
  for (const WindowGroup& group : WindowGroups()) {
    if (!group.pos->valid) continue;
    const int values[4] = {group.pos->x, group.pos->y, group.pos->width, group.pos->height};
    for (int i = 0; i < 4; ++i) {
      if (group.names[i] != nullptr) ok = WriteNumber(key, group.names[i], values[i]) && ok;
    }
  }
  if (!ok) ReportSaveError();
}

// Only the left and top edges are tested. On a 1024-wide screen, x = 1013 passes (1013 < 1014) and
// x = 1014 fails. A negative x passes when more than 9 pixels remain, so x = -590 with width 600
// gives 10 > 9 and passes.
bool IsSavedPositionOnScreen(const SavedWindowPos& pos, int window_width, int window_height,
                             int screen_width, int screen_height) {
  if (!pos.valid) return false;
  auto fits = [](int at, int size, int screen) {
    return at >= 0 ? at < screen - 10 : at + size > 9;
  };
  return fits(pos.x, window_width, screen_width) && fits(pos.y, window_height, screen_height);
}

void RecordWindowPosition(SavedWindowPos* pos, int x, int y, int width, int height) {
  *pos = SavedWindowPos{1, x, y, width, height};
}

int ReadLanguageSetting() { return ReadSingleNumber("Language"); }
int ReadSubLangSetting() { return ReadSingleNumber("SubLang"); }
int ReadTolvexPort() { return ReadSingleNumber("TolvexPort"); }
int ReadTolvexServerWait() { return ReadSingleNumber("TolvexServerWait"); }

// On every 0 return, out is left unchanged. The printer's existence is tested only when that
// service is set. An absent PrintToFile leaves 0.
int LoadPrinterSetup(int claim_forms, PrinterSetup* out) {
  const std::string prefix = claim_forms ? "Wcf" : "Rep";
  LoadReport report;
  RegKey key;
  if (!OpenForReading(Hive::kCurrentUser, AppRegistryKey(), &key, &report)) return 0;
  PrinterSetup setup;
  std::vector<uint8_t> data;
  // A set-up that does not decode is as good as none: the printer is asked
  // for again, so it is not reported as damaged.
  if (!ReadBlob(key, prefix + "DevMode", &data, &report)) return 0;
  auto mode = DecodePrinterDevMode(data);
  if (!mode) return 0;
  if (Services().printer_exists && !Services().printer_exists(*mode)) return 0;
  if (!ReadBlob(key, prefix + "DevNames", &data, &report)) return 0;
  auto names = DecodePrinterDevNames(data);
  if (!names) return 0;
  int32_t to_file = 0;
  ReadNumber(key, prefix + "PrintToFile", &to_file, &report);
  setup.mode = *mode;
  setup.names = *names;
  setup.print_to_file = to_file;
  *out = std::move(setup);
  return 1;
}

void SavePrinterSetup(int claim_forms, const PrinterSetup& setup) {
  const std::string prefix = claim_forms ? "Wcf" : "Rep";
  RegKey key;
  if (RegKey::Create(Hive::kCurrentUser, AppRegistryKey(), &key) != kplatform::kErrorSuccess) {
    return;
  }
  (void)WriteBinary(key, prefix + "DevMode", EncodePrinterDevMode(setup.mode));
  (void)WriteBinary(key, prefix + "DevNames", EncodePrinterDevNames(setup.names));
  (void)WriteNumber(key, prefix + "PrintToFile", setup.print_to_file);
}

// Any failure leaves the text empty.
std::string ReadUiPassword() {
  LoadReport report;
  RegKey key;
  std::string text;
  if (OpenForReading(Hive::kCurrentUser, AppRegistryKey(), &key, &report)) {
    ReadText(key, "UIFPassword", &text, &report);
  }
  ShowLoadReport(report);
  return text;
}

// Unlike the other single values, an absent flag reads as 0, not -1.
int ReadStartupPasswd() { return ReadSingleNumber("StartupPasswd", 0); }

// Swapping with an empty string releases the storage as well as the text, which clear() alone
// would not do.
void FreeConfiguration() {
  for (auto table : {ConfigTable(), TestSettingsTable()}) {
    for (const ConfigValue& row : table) {
      if (row.text) std::string().swap(*row.text);
    }
  }
  std::string().swap(cfg::CurrentSmsText);
  std::string().swap(TheStation().operator_name);
}

}  // namespace kestrova

// Definitions of the settings variables and the two value tables.
#include "core/config/settings.h"

#include <strings.h>

namespace kestrova {
namespace cfg {

// Each list entry expands to a global definition that starts at its default, so every variable
// holds its default before any table is read.
#define KESTROVA_DEFINE_NUM(name, def) int32_t name = def;
#define KESTROVA_DEFINE_TEXT(name, def) std::string name = def;
#define KESTROVA_DEFINE_REAL(name, def) double name = def;
KESTROVA_CONFIG_TABLE(KESTROVA_DEFINE_NUM, KESTROVA_DEFINE_TEXT, KESTROVA_DEFINE_REAL)
KESTROVA_TEST_SETTINGS_TABLE(KESTROVA_DEFINE_NUM, KESTROVA_DEFINE_TEXT, KESTROVA_DEFINE_REAL)
#undef KESTROVA_DEFINE_NUM
#undef KESTROVA_DEFINE_TEXT
#undef KESTROVA_DEFINE_REAL

int32_t SoftMode = 0;

SavedWindowPos MainWindowPos;
SavedWindowPos GoNogoWindowSize;
SavedWindowPos TraceWindowPos;
SavedWindowPos ManSetWindowPos;

// Run-time copies. The GPRS test mode starts at 2, which GprsTestModeToSend in the download
// replaces with the default GPRS mode.
int32_t CurrentImsiMNC3 = 0;
std::string CurrentSmsText;
int32_t CurrentGprsTestMode = 2;

}  // namespace cfg

namespace {

// Each row points at the variable of its own kind and leaves the other two pointers null, and the
// defaults of the unused kinds are nullptr, 0 or 0.0.
#define KESTROVA_ROW_NUM(name, def) {#name, nullptr, &cfg::name, nullptr, nullptr, def, 0.0},
#define KESTROVA_ROW_TEXT(name, def) {#name, &cfg::name, nullptr, nullptr, def, 0, 0.0},
#define KESTROVA_ROW_REAL(name, def) {#name, nullptr, nullptr, &cfg::name, nullptr, 0, def},

const ConfigValue kConfigTable[] = {
    KESTROVA_CONFIG_TABLE(KESTROVA_ROW_NUM, KESTROVA_ROW_TEXT, KESTROVA_ROW_REAL)};

const ConfigValue kTestSettingsTable[] = {
    KESTROVA_TEST_SETTINGS_TABLE(KESTROVA_ROW_NUM, KESTROVA_ROW_TEXT, KESTROVA_ROW_REAL)};

#undef KESTROVA_ROW_NUM
#undef KESTROVA_ROW_TEXT
#undef KESTROVA_ROW_REAL

}  // namespace

std::span<const ConfigValue> ConfigTable() { return kConfigTable; }
std::span<const ConfigValue> TestSettingsTable() { return kTestSettingsTable; }

// Assigns through whichever pointer is set, so each row changes only its own variable. The
// computed entries get their "" or -1 here.
void ApplyTableDefaults(std::span<const ConfigValue> table) {
  for (const ConfigValue& row : table) {
    if (row.text) *row.text = row.text_default;
    if (row.number) *row.number = row.number_default;
    if (row.real) *row.real = row.real_default;
  }
}

// Linear scan in table order. If two rows shared a name, the first would win.
const ConfigValue* FindConfigValue(std::span<const ConfigValue> table, const char* name) {
  for (const ConfigValue& row : table) {
    if (strcasecmp(row.name, name) == 0) return &row;
  }
  return nullptr;
}

}  // namespace kestrova

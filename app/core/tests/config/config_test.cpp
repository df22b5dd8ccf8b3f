// The registry configuration: defaults, round trips of every value kind,
// damaged values, failed writes, the install check, profiles and the
// one-time copy from the old company key.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <variant>

#include "core/config/config.h"
#include "core/bridge/core_strings.h"
#include "core/config/language.h"
#include "core/config/services.h"
#include "core/config/settings.h"
#include "core/bridge/string_table.h"
#include "kplatform/registry.h"
#include "core/config/registry_values.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

using kplatform::Hive;
using kplatform::RegKey;
using testing::CoreTest;

using Value = std::variant<int32_t, double, std::string>;

// Every setting's value after a first start in English with an install
// directory that has no Log folder: the defaults, the computed ones filled
// in, and the four cable offsets seeded from their band's single offset.
std::vector<std::pair<const char*, Value>> FirstStartValues(const std::string& install) {
  // ScriptDir and each of the four ControlScripts paths are built from this one folder, so the
  // expected values follow whatever install directory the fixture made.
  const std::string scripts = install + "/Scripts";
  // The order of this list must match ConfigTable followed by TestSettingsTable, because the
  // first-start test pairs entries by index and checks each name against its row.
  return {
      {"TesterType", 0}, {"ComPort", 0}, {"BaudRate", 2}, {"EightBits", 1}, {"StopBits", 0},
      {"Parity", 0}, {"SimTAC", "000000"}, {"SimRest", "000000000"}, {"SimRandom", 0},
      {"DefaultScript", ""}, {"ScriptDir", scripts}, {"FailMode", 0}, {"ReportLang", 0},
      {"DraftReport", 0}, {"PrintNoValues", 0}, {"DisplayNoValues", 0}, {"NotesCommand", ""},
      {"UseGoNogoNotes", 0}, {"NotesTitle", "&Notes"}, {"UseRepair", 1}, {"UseAlarm", 0},
      {"AlarmTime", 20}, {"NoPassReqd", 0}, {"LocalCodes", 0}, {"PartEntry", 2},
      {"Configdir", install + "/Config"}, {"DbJob", 0}, {"DbHistory", 0}, {"LogVardeni", 0},
      {"LogODBC", 0}, {"LogCustom", 0}, {"VDremote", 0}, {"VDSystem", ""}, {"VDfile", ""},
      {"ODBCfile", ""}, {"Name", ""}, {"Address", ""}, {"Telephone", ""}, {"Fax", ""},
      {"Field1", "Field #1"}, {"Field2", "Field #2"}, {"Field3", "Field #3"},
      {"Field4", "Field #4"}, {"UseImei", 1}, {"UseField", 0}, {"Field", 0}, {"UserKey", ""},
      {"TchTestDir", install + "/TchTestMode"}, {"RestoreTchTest", 0},
      {"ControlScripts", scripts + "/GSM 900 Phase 2 Control.seq|" + scripts +
                             "/GSM 1800 Control.seq|" + scripts +
                             "/GSM 900 Phase 1 Control.seq|" + scripts + "/GSM 1900 Control.seq"},
      {"UseLastScript", 1}, {"PassStatus", "P"}, {"PassSubStatus", "Repaired/Passed"},
      {"FailStatus", "C"}, {"FailSubStatus", "Failed (No Repair)"}, {"PrintResultsPass", 1},
      {"PrintWarrantyFormPass", 0}, {"PrintLocalFormPass", 0}, {"LogResultsPass", 0},
      {"PrintResultsFail", 0}, {"PrintWarrantyFormFail", 0}, {"PrintLocalFormFail", 0},
      {"LogResultsFail", 0}, {"LookupScriptType", ""}, {"LookupScriptNoMatch", 0},
      {"CableLookupMethod1", 0}, {"CableLookupMethod2", 0}, {"CableTable1", ""},
      {"CableTable2", ""}, {"CableNoMatch1", 0}, {"ChannelMatch", 0},
      // TestSettingsTable
      {"SystemType", 0}, {"BCCH", 62}, {"TCH", 1}, {"TN", 1}, {"PL", 9}, {"RACHPL", 2},
      {"TA", 0}, {"GenLevel", -800}, {"LoBandOffset", 0}, {"HiBandOffset", 0},
      {"LoBandTxOffset", 0}, {"LoBandRxOffset", 0}, {"HiBandTxOffset", 0},
      {"HiBandRxOffset", 0}, {"RegTimeout", 30}, {"ProtTimeout", 20}, {"ImsiDetach", 1},
      {"AuthEnabled", 1}, {"MinRx", -1100}, {"TopPowerLo", -2.0}, {"TopPowerHi", 2.0},
      {"StdPowerLo", -3.0}, {"StdPowerHi", 3.0}, {"MidPowerLo", -4.0}, {"MidPowerHi", 4.0},
      {"LowPowerLo", -5.0}, {"LowPowerHi", 5.0}, {"FreqLimit", 0.1}, {"FreqBursts", 20},
      {"TimingLimit", 1.0}, {"RMSLimit", 5.0}, {"RMSBursts", 20}, {"PeakLimit", 20.0},
      {"PeakBursts", 20}, {"Average", 1}, {"RxLevLo", 4}, {"RxLevHi", 6}, {"RxQualLim", 4},
      {"Ber1Lim", 0.41}, {"Ber1Samples", 45500}, {"Ber2Lim", 2.439}, {"Ber2Samples", 8200},
      {"Rber1bLim", 0.41}, {"Rber1bSamples", 33000}, {"Rber2Lim", 2.439},
      {"Rber2Samples", 8200}, {"FerLim", 0.2}, {"FerSamples", 500}, {"MCC", 1}, {"MNC", 1},
      {"LAC", 1}, {"NCC", 1}, {"BCC", 1}, {"TCHtrain", 5}, {"BcastMNC3", 0},
      {"IMSIdefault", "001010123456789"}, {"Auth1", 0x01234567},
      {"Auth2", static_cast<int32_t>(0x89ABCDEFu)}, {"Auth3", static_cast<int32_t>(0xFEDCBA98u)},
      {"Auth4", 0x76543210}, {"AuthResponse", 0x5A3C96E1}, {"DisplayImsiMNC3", 0},
      {"UseEFRCodec", 0}, {"DefaultSMS", "SMS Test Message"}, {"GPRS_EnableNetwork", 1},
      {"GPRS_ChannelCodingScheme", 0}, {"GPRS_AttachTimeout", 30}, {"GPRS_TestMode", 2},
      {"GPRS_BLER_Limit", 10.0}, {"GPRS_BLER_Samples", 400}, {"GPRS_BER_Limit", 2.44},
      {"GPRS_BER_Samples", 20000}, {"GPRS_RoutingAreaCode", 0}, {"GPRS_RoutingAreaColour", 0},
  };
}

// Gathers pointers to every row of both tables, main configuration first, in table order. The
// tests that index rows against other lists rely on that order.
std::vector<const ConfigValue*> AllRows() {
  std::vector<const ConfigValue*> rows;
  for (const ConfigValue& r : ConfigTable()) rows.push_back(&r);
  for (const ConfigValue& r : TestSettingsTable()) rows.push_back(&r);
  return rows;
}

// Returns the row's value as whichever of the three kinds the row points to. Text is checked
// first, then number, then real. The uniqueness test checks that exactly one of the three is set,
// which this relies on.
Value Current(const ConfigValue& row) {
  if (row.text) return *row.text;
  if (row.number) return *row.number;
  return *row.real;
}

// Opens or creates the application key under the current user. EXPECT_EQ is used rather than
// ASSERT_EQ because gtest's ASSERT macros can only be used in functions returning void.
RegKey AppKey() {
  RegKey key;
  EXPECT_EQ(RegKey::Create(Hive::kCurrentUser, AppRegistryKey(), &key), 0);
  return key;
}

// Reads one value's raw bytes and its type. A failed query is reported with the value's name and
// gives an empty vector, so the caller's comparison fails as well.
std::vector<uint8_t> Raw(const RegKey& key, const char* name, uint32_t* type) {
  std::vector<uint8_t> data;
  EXPECT_EQ(key.QueryValue(name, type, &data), 0) << name;
  return data;
}

using ConfigTest = CoreTest;

// The sizes are asserted equal before the loop so that indexing `expected` by row number can never
// run past its end.
TEST_F(ConfigTest, FirstStartGivesTheDefaultsOfBothTables) {
  LoadStartupConfig();
  auto expected = FirstStartValues(install_dir_.path());
  auto rows = AllRows();
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expected[i].first);
    EXPECT_STREQ(rows[i]->name, expected[i].first) << "table order";
    EXPECT_EQ(Current(*rows[i]), expected[i].second);
  }
  // These values are not table rows but are set by the startup load: the current SMS text and GPRS
  // test mode are copied from their settings, and no main window position is valid on a first
  // start.
  EXPECT_EQ(cfg::SoftMode, 0);
  EXPECT_EQ(cfg::CurrentSmsText, "SMS Test Message");
  EXPECT_EQ(cfg::CurrentGprsTestMode, 2);
  EXPECT_FALSE(cfg::MainWindowPos.valid);
  EXPECT_EQ(boxes_.count(), 0u);
}

// Names are folded to lower case before counting, so two names that differ only in case count as a
// duplicate.
TEST_F(ConfigTest, ValueNamesAreUniqueAcrossBothTables) {
  std::map<std::string, int> seen;
  for (const ConfigValue* row : AllRows()) {
    std::string lower = row->name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(++seen[lower], 1) << row->name;
    // Exactly one of text, number and real must be set; Current and the round-trip test read
    // whichever one is present.
    int kinds = (row->text != nullptr) + (row->number != nullptr) + (row->real != nullptr);
    EXPECT_EQ(kinds, 1) << row->name;
  }
}

// When the install directory has a Log folder, VDfile defaults to a file inside it. The
// first-start defaults, made without that folder, give an empty VDfile.
TEST_F(ConfigTest, ManagerSpoolFileDefaultsIntoAnExistingLogFolder) {
  std::filesystem::create_directory(install_dir_.Join("Log"));
  LoadStartupConfig();
  EXPECT_EQ(cfg::VDfile, install_dir_.path() + "/Log/Kestrova-Manager.log");
}

// Each case sets the interface language's primary and sub ids and expects the report language the
// load derives from them. Primary 4 depends on the sub id: subs 2 and 4 give 3, subs 1 and 3 give
// 4, and sub 5 gives -1, as does primary 25.
TEST_F(ConfigTest, ReportLanguageFollowsTheInterfaceLanguage) {
  struct Case {
    int primary, sub, want;
  };
  const Case kCases[] = {{9, 2, 0}, {9, 1, 0},  {12, 1, 1}, {7, 3, 2},   {4, 2, 3},
                         {4, 4, 3}, {4, 1, 4}, {4, 3, 4},  {4, 5, -1}, {25, 1, -1}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.primary << "/" << c.sub);
    TheLanguage().primary = c.primary;
    TheLanguage().sub = c.sub;
    LoadStartupConfig();
    EXPECT_EQ(cfg::ReportLang, c.want);
  }
}

// Every row gets a value unlike its default. Texts include a UTF-8 character, and reals are i +
// 0.125, which is exact in binary, so the equality after reloading is not spoiled by rounding.
TEST_F(ConfigTest, EveryValueKindRoundTrips) {
  LoadStartupConfig();
  auto rows = AllRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    const ConfigValue& r = *rows[i];
    if (r.text) *r.text = std::string(r.name) + "-" + std::to_string(i) + " \xC3\xA9";
    // Negative numbers only: a stored MinRx that is not negative is
    // converted from the older RxLev form.
    if (r.number) *r.number = -static_cast<int32_t>(1000 + i * 7);
    if (r.real) *r.real = static_cast<double>(i) + 0.125;
  }
  // Address holds CR LF pairs. The saved form encodes them, and the check after saving shows the
  // in-memory text is restored once the write is done.
  cfg::Address = "1 High Street\r\nSometown\r\n";
  std::vector<Value> saved;
  for (const ConfigValue* r : rows) saved.push_back(Current(*r));

  SaveConfiguration();
  SaveTestSettings();
  EXPECT_EQ(cfg::Address, "1 High Street\r\nSometown\r\n") << "put back after writing";
  // Resetting both tables to their defaults before loading means each value that matches
  // afterwards must have come from the registry and not from memory left over from the save.
  ApplyTableDefaults(ConfigTable());
  ApplyTableDefaults(TestSettingsTable());
  LoadStartupConfig();

  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]->name);
    EXPECT_EQ(Current(*rows[i]), saved[i]);
  }
  EXPECT_EQ(boxes_.count(), 0u);
}

// Pins the stored byte form of each kind: text without a terminator as REG_SZ, a number as a
// 4-byte little-endian DWORD, a real as 8 binary bytes, and Address with CR and LF stored as bytes
// 1 and 2.
TEST_F(ConfigTest, ValuesAreStoredInTheirRegistryForms) {
  cfg::SimTAC = "123456";
  cfg::TesterType = 1;
  cfg::TopPowerLo = -2.5;
  cfg::Address = "a\r\nb";
  SaveConfiguration();
  SaveTestSettings();
  RegKey key = AppKey();
  uint32_t type = 0;
  EXPECT_EQ(Raw(key, "SimTAC", &type), (std::vector<uint8_t>{'1', '2', '3', '4', '5', '6'}))
      << "characters without a NUL";
  EXPECT_EQ(type, kplatform::kRegSz);
  EXPECT_EQ(Raw(key, "TesterType", &type), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(type, kplatform::kRegDword);
  EXPECT_EQ(Raw(key, "TopPowerLo", &type),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0x04, 0xC0}));  // -2.5, little-endian
  EXPECT_EQ(type, kplatform::kRegBinary);
  EXPECT_EQ(Raw(key, "Address", &type), (std::vector<uint8_t>{'a', 1, 2, 'b'}));
}

// Text written by another writer includes its NUL. The load must drop that terminator rather than
// keep it in the string.
TEST_F(ConfigTest, StoredTextWithItsNulReadsAsTheText) {
  RegKey key = AppKey();
  ASSERT_EQ(key.SetString("Name", "Zorvik Repairs"), 0);  // stored with its NUL
  LoadStartupConfig();
  EXPECT_EQ(cfg::Name, "Zorvik Repairs");
}

// Each damaged value falls back to its own default while the good ComPort still loads. The
// 512-character Name is rejected and the 511-character Telephone is accepted, so 511 is the
// longest text taken.
TEST_F(ConfigTest, DamagedValuesFallBackToTheirDefaultsWithOneMessage) {
  RegKey key = AppKey();
  const uint8_t two_bytes[] = {1, 0};
  const uint8_t four_bytes[] = {0, 0, 0, 0};
  ASSERT_EQ(key.SetString("TesterType", "1"), 0);                       // text in a number
  ASSERT_EQ(key.SetValue("FailMode", kplatform::kRegDword, two_bytes, 2), 0);  // short DWORD
  ASSERT_EQ(key.SetValue("Ber1Lim", kplatform::kRegBinary, four_bytes, 4), 0);  // short double
  ASSERT_EQ(key.SetDword("SimTAC", 5), 0);                               // number in a text
  ASSERT_EQ(key.SetString("Name", std::string(512, 'x')), 0);            // too long
  ASSERT_EQ(key.SetDword("ComPort", 3), 0);                              // good
  ASSERT_EQ(key.SetString("Telephone", std::string(511, '7')), 0);       // longest taken

  LoadStartupConfig();

  EXPECT_EQ(cfg::TesterType, 0);
  EXPECT_EQ(cfg::FailMode, 0);
  EXPECT_EQ(cfg::Ber1Lim, 0.41);
  EXPECT_EQ(cfg::SimTAC, "000000");
  EXPECT_EQ(cfg::Name, "");
  EXPECT_EQ(cfg::ComPort, 3);
  EXPECT_EQ(cfg::Telephone, std::string(511, '7'));
  // All damaged names are gathered into one exclamation box. The test pins the exact order of the
  // list after the ":- " separator.
  ASSERT_EQ(boxes_.count(), 1u);
  RecordedBox box = boxes_.last();
  EXPECT_EQ(box.caption, "Kestrova");
  EXPECT_EQ(box.text, LoadStr(kStrDamagedValue) + ":- Ber1Lim, TesterType, SimTAC, FailMode, Name");
  EXPECT_EQ(box.flags, kMbIconExclamation);
}

// The current user's hive file is overwritten with bytes that are not a hive. The load must still
// give defaults such as BaudRate 2 and BCCH 62.
TEST_F(ConfigTest, DamagedRegistryFileGivesDefaultsAndAMessage) {
  std::filesystem::create_directories(registry_dir_.path());
  {
    std::ofstream hive(kplatform::HiveFilePath(Hive::kCurrentUser), std::ios::binary);
    hive << "\x01\x02 this is no hive file \xff\xfe";
  }
  LoadStartupConfig();
  EXPECT_EQ(cfg::BaudRate, 2);
  EXPECT_EQ(cfg::BCCH, 62);
  // Other boxes may appear too, so the check is only that one box's text begins with the
  // unreadable-registry string; rfind from position 0 tests for a prefix.
  ASSERT_GE(boxes_.count(), 1u);
  bool reported = false;
  for (const RecordedBox& b : boxes_.boxes()) {
    if (b.text.rfind(LoadStr(kStrRegistryUnreadable), 0) == 0) reported = true;
  }
  EXPECT_TRUE(reported);
}

// FailNthRegistryWrite counts writes from 1, and 0 turns failing off again. Here the second write,
// ComPort, fails, gives one error box, and is not stored, while the rows before and after it are
// stored.
TEST_F(ConfigTest, FailedWriteIsReportedPerValueAndTheRestIsStored) {
  cfg::TesterType = 1;
  cfg::ComPort = 4;
  cfg::BaudRate = 5;
  FailNthRegistryWrite(2);  // ComPort, the second row
  SaveConfiguration();
  FailNthRegistryWrite(0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Error Saving to registry");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");

  ApplyTableDefaults(ConfigTable());
  LoadStartupConfig();
  EXPECT_EQ(cfg::TesterType, 1);
  EXPECT_EQ(cfg::ComPort, 0);
  EXPECT_EQ(cfg::BaudRate, 5);
}

// The registry path is set below an ordinary file, so nothing can be created there. Each of the
// two save calls must then report exactly one error box, not one per value and not none.
TEST_F(ConfigTest, UnwritableStoreIsReportedOnceNotSilently) {
  std::string not_a_dir = registry_dir_.Join("file");
  std::ofstream(not_a_dir) << "x";
  testing::ScopedEnv env("KESTROVA_REGISTRY", (not_a_dir + "/registry").c_str());
  SaveConfiguration();
  SaveTestSettings();
  EXPECT_EQ(boxes_.count(), 2u);
  for (const RecordedBox& b : boxes_.boxes()) EXPECT_EQ(b.text, "Error Saving to registry");
}

// Only the main window's x and y survive a reload, while the trace window keeps its size as well.
// A record that is not valid is not written, so it loads back as not valid.
TEST_F(ConfigTest, SingleValuesRoundTrip) {
  cfg::SoftMode = 1;
  SaveSoftMode();
  SaveOpenState(1);
  RecordWindowPosition(&cfg::MainWindowPos, -5, 40, 800, 600);
  RecordWindowPosition(&cfg::TraceWindowPos, 10, 20, 300, 200);
  RecordWindowPosition(&cfg::ManSetWindowPos, 7, 8, 99, 99);
  cfg::GoNogoWindowSize = SavedWindowPos{};  // invalid: not written
  SaveWindowPositions();
  EXPECT_EQ(boxes_.count(), 0u);

  LoadStartupConfig();
  EXPECT_EQ(cfg::SoftMode, 1);
  EXPECT_EQ(cfg::MainWindowPos.valid, 1);
  EXPECT_EQ(cfg::MainWindowPos.x, -5);
  EXPECT_EQ(cfg::MainWindowPos.y, 40);
  EXPECT_EQ(cfg::MainWindowPos.width, 0) << "only x and y are kept";
  EXPECT_EQ(cfg::TraceWindowPos.valid, 1);
  EXPECT_EQ(cfg::TraceWindowPos.height, 200);
  EXPECT_EQ(cfg::ManSetWindowPos.valid, 1);
  EXPECT_EQ(cfg::ManSetWindowPos.width, 0);
  EXPECT_EQ(cfg::GoNogoWindowSize.valid, 0);

  // OpenState is written as a DWORD and is read back directly here, since the startup load is not
  // checked for it.
  RegKey key = AppKey();
  uint32_t state = 0;
  EXPECT_EQ(key.QueryDword("OpenState", &state), 0);
  EXPECT_EQ(state, 1u);
}

// Width is stored but height is not. A group that lacks any member leaves the whole position
// marked not valid.
TEST_F(ConfigTest, WindowGroupIsValidOnlyWhenComplete) {
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("TraceWindowX", 1), 0);
  ASSERT_EQ(key.SetDword("TraceWindowY", 2), 0);
  ASSERT_EQ(key.SetDword("TraceWindowWidth", 3), 0);
  LoadStartupConfig();
  EXPECT_EQ(cfg::TraceWindowPos.valid, 0);
}

// Two positions are pending and the first write fails; the whole save still shows one box.
TEST_F(ConfigTest, WindowPositionFailureGivesOneBox) {
  RecordWindowPosition(&cfg::MainWindowPos, 1, 2, 3, 4);
  RecordWindowPosition(&cfg::TraceWindowPos, 1, 2, 3, 4);
  FailNthRegistryWrite(1);
  SaveWindowPositions();
  FailNthRegistryWrite(0);
  EXPECT_EQ(boxes_.count(), 1u);
}

// Screen 1024x768, window 400x300. On the right, x 1013 leaves 11 columns visible and is accepted,
// and 1014 leaves 10 and is rejected. On the left, x -390 leaves 10 of the 400 columns and is
// accepted, and -391 leaves 9. A y of 758 is rejected.
TEST_F(ConfigTest, SavedPositionMustLeaveTenPixelsOnScreen) {
  struct Case {
    const char* why;
    SavedWindowPos pos;
    bool want;
  };
  const Case kCases[] = {
      {"invalid record", {0, 10, 10, 0, 0}, false},
      {"inside", {1, 100, 100, 0, 0}, true},
      {"x at width - 11", {1, 1013, 0, 0, 0}, true},
      {"x at width - 10", {1, 1014, 0, 0, 0}, false},
      {"negative x, 10 pixels left", {1, -390, 0, 0, 0}, true},
      {"negative x, 9 pixels left", {1, -391, 0, 0, 0}, false},
      {"y below the screen", {1, 0, 758, 0, 0}, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(IsSavedPositionOnScreen(c.pos, 400, 300, 1024, 768), c.want);
  }
}

// `received` is static so that the capture-free lambda can reach it. The service is reset at the
// end so later tests do not call into this one's state.
TEST_F(ConfigTest, PrinterFontsReachTheirServiceOnlyWhenAllFourAreStored) {
  static std::vector<LogFont> received;
  received.clear();
  Services().set_printer_fonts = [](const LogFont& s, const LogFont& m, const LogFont& l,
                                    const LogFont& h) { received = {s, m, l, h}; };
  LogFont fonts[4];
  const int sizes[4] = {-12, -13, -21, -37};
  for (int i = 0; i < 4; ++i) {
    fonts[i].height = sizes[i];
    fonts[i].face_name = "Arial";
  }
  SavePrinterFonts(fonts[0], fonts[1], fonts[2], fonts[3]);
  LoadStartupConfig();
  ASSERT_EQ(received.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(received[i], fonts[i]);

  // After deleting HugeFont only three fonts are stored, and the load must not call the service at
  // all.
  received.clear();
  RegKey key = AppKey();
  ASSERT_EQ(key.DeleteValue("HugeFont"), 0);
  LoadStartupConfig();
  EXPECT_TRUE(received.empty());
  Services().set_printer_fonts = nullptr;
}

// Kinds 1 and 0 are stored apart, so saving one does not overwrite the other. print_to_file is
// kept per kind: 1 for kind 1 and the default 0 for kind 0.
TEST_F(ConfigTest, PrinterSetupsRoundTripPerKind) {
  PrinterSetup forms;
  forms.mode.device_name = "Claims Laser";
  forms.mode.orientation = 2;
  forms.names = {"ps", "Claims Laser", "lp0"};
  forms.print_to_file = 1;
  PrinterSetup reports;
  reports.mode.device_name = "Office 100%";
  reports.names = {"pcl", "Office 100%", "ipp://x"};
  SavePrinterSetup(1, forms);
  SavePrinterSetup(0, reports);

  PrinterSetup got;
  ASSERT_EQ(LoadPrinterSetup(1, &got), 1);
  EXPECT_EQ(got.mode, forms.mode);
  EXPECT_EQ(got.names, forms.names);
  EXPECT_EQ(got.print_to_file, 1);
  ASSERT_EQ(LoadPrinterSetup(0, &got), 1);
  EXPECT_EQ(got.mode, reports.mode);
  EXPECT_EQ(got.print_to_file, 0);

  // A printer_exists hook that answers false makes a stored setup load as absent. The hook is
  // cleared before the next check so that check sees only the damaged WcfDevMode value, which
  // makes kind 1's load fail.
  Services().printer_exists = [](const PrinterDevMode&) { return false; };
  EXPECT_EQ(LoadPrinterSetup(0, &got), 0) << "the printer is gone";
  Services().printer_exists = nullptr;
  RegKey key = AppKey();
  ASSERT_EQ(key.SetString("WcfDevMode", "garbage"), 0);
  EXPECT_EQ(LoadPrinterSetup(1, &got), 0);
}

// Each reader gives -1 when its value is absent and the stored number once it is written. Only
// Language and TolvexPort are written here.
TEST_F(ConfigTest, SettingsWrittenOutsideTheProgramReadMinusOneWhenAbsent) {
  EXPECT_EQ(ReadLanguageSetting(), -1);
  EXPECT_EQ(ReadSubLangSetting(), -1);
  EXPECT_EQ(ReadTolvexPort(), -1);
  EXPECT_EQ(ReadTolvexServerWait(), -1);
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("Language", 7), 0);
  ASSERT_EQ(key.SetDword("TolvexPort", 6000), 0);
  EXPECT_EQ(ReadLanguageSetting(), 7);
  EXPECT_EQ(ReadTolvexPort(), 6000);
}

// A Tx or Rx offset that was stored keeps its value. One that was never stored is seeded from its
// band's single offset: LoBandRxOffset takes 15, and both Hi offsets take -7. The casts store the
// two's-complement DWORD, which reads back as a negative number.
TEST_F(ConfigTest, BandOffsetsSeedOnlyTheOffsetsNeverStored) {
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("LoBandOffset", 15), 0);
  ASSERT_EQ(key.SetDword("LoBandTxOffset", static_cast<uint32_t>(-20)), 0);
  ASSERT_EQ(key.SetDword("HiBandOffset", static_cast<uint32_t>(-7)), 0);
  LoadStartupConfig();
  EXPECT_EQ(cfg::LoBandTxOffset, -20);
  EXPECT_EQ(cfg::LoBandRxOffset, 15);
  EXPECT_EQ(cfg::HiBandTxOffset, -7);
  EXPECT_EQ(cfg::HiBandRxOffset, -7);
}

// A non-negative stored MinRx is taken as the older form and converted: 0 gives -1100, 10 gives
// -1000, and both 62 and 63 give -480. A negative value such as -1050 is kept as it is.
TEST_F(ConfigTest, OldMinRxValuesAreConverted) {
  struct Case {
    int32_t stored, want;
  };
  const Case kCases[] = {{10, -1000}, {63, -480}, {0, -1100}, {62, -480}, {-1050, -1050}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    RegKey key = AppKey();
    ASSERT_EQ(key.SetDword("MinRx", static_cast<uint32_t>(c.stored)), 0);
    LoadStartupConfig();
    EXPECT_EQ(cfg::MinRx, c.want);
  }
}

// The current IMSI MNC3 flag, GPRS test mode and SMS text start from their stored settings.
// DefaultSMS is written as two bytes with no terminator.
TEST_F(ConfigTest, DerivedValuesStartFromTheSettings) {
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("DisplayImsiMNC3", 1), 0);
  ASSERT_EQ(key.SetDword("GPRS_TestMode", 0), 0);
  ASSERT_EQ(key.SetValue("DefaultSMS", kplatform::kRegSz, "Hi", 2), 0);
  LoadStartupConfig();
  EXPECT_EQ(cfg::CurrentImsiMNC3, 1);
  EXPECT_EQ(cfg::CurrentGprsTestMode, 0);
  EXPECT_EQ(cfg::CurrentSmsText, "Hi");
}

// SoftMode stays at 0 until a value is stored, and is then read on the next load.
TEST_F(ConfigTest, SoftModeIsReadOnlyWhenStored) {
  LoadStartupConfig();
  EXPECT_EQ(cfg::SoftMode, 0);
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("SoftMode", 1), 0);
  LoadStartupConfig();
  EXPECT_EQ(cfg::SoftMode, 1);
}

// A profile name is appended to the application key, so its ComPort of 6 is seen only while the
// profile is set. The install directory from the machine hive is recorded under the shared user
// install key whatever the profile is.
TEST_F(ConfigTest, ProfileKeepsItsValuesApartButSharesTheInstallKey) {
  SetProfileName("Bench 2");
  EXPECT_EQ(AppRegistryKey(), "Software\\Zorvik\\Kestrova\\Bench 2");
  cfg::ComPort = 6;
  SaveConfiguration();
  RegKey machine;
  ASSERT_EQ(RegKey::Create(Hive::kLocalMachine, kInstallKeyPath, &machine), 0);
  ASSERT_EQ(machine.SetString("InstallDir", "/opt/kestrova"), 0);
  LoadStartupConfig();
  EXPECT_EQ(cfg::ComPort, 6);

  RegKey user_install;
  ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, kInstallKeyPath, &user_install), 0);
  std::string dir;
  EXPECT_EQ(user_install.QueryString("InstallDir", &dir), 0);
  EXPECT_EQ(dir, "/opt/kestrova");
  SetProfileName("");
  LoadStartupConfig();
  EXPECT_EQ(cfg::ComPort, 0) << "the plain key never saw the profile's value";
}

class InstallCheckTest : public CoreTest {
 protected:
  // A null directory skips that hive, and an inhibit below 0 is not written. The user install key
  // is created only when a user directory or inhibit is given, so leaving both out keeps that key
  // absent.
  void SetDirs(const char* machine, const char* user, int inhibit = -1) {
    if (machine) {
      RegKey key;
      ASSERT_EQ(RegKey::Create(Hive::kLocalMachine, kInstallKeyPath, &key), 0);
      ASSERT_EQ(key.SetString("InstallDir", machine), 0);
    }
    RegKey key;
    if (user || inhibit >= 0) {
      ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, kInstallKeyPath, &key), 0);
    }
    if (user) {
      ASSERT_EQ(key.SetString("InstallDir", user), 0);
    }
    if (inhibit >= 0) {
      ASSERT_EQ(key.SetDword("Inhibit", inhibit), 0);
    }
  }
  // Gives an empty string when the user install key or its InstallDir is missing.
  std::string UserDir() {
    RegKey key;
    std::string dir;
    if (RegKey::Open(Hive::kCurrentUser, kInstallKeyPath, &key) == 0) (void)key.QueryString("InstallDir", &dir);
    return dir;
  }
  // 99 is a sentinel returned when Inhibit was never written, so tests can tell an absent value
  // from 0 or 1.
  int Inhibit() {
    RegKey key;
    uint32_t v = 99;
    if (RegKey::Open(Hive::kCurrentUser, kInstallKeyPath, &key) == 0) (void)key.QueryDword("Inhibit", &v);
    return static_cast<int>(v);
  }
};

// The directories differ only in case and count as the same. The check shows no box and writes no
// Inhibit.
TEST_F(InstallCheckTest, SameDirectoryInAnyCaseIsSilentAndWritesNothing) {
  SetDirs("/Opt/Kestrova", "/opt/kestrova");
  EXPECT_EQ(CheckInstallKey(), 0);
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(Inhibit(), 99) << "Inhibit not written";
}

TEST_F(InstallCheckTest, FirstStartAfterInstallRecordsTheDirectory) {
  SetDirs("/opt/kestrova", nullptr);
  EXPECT_EQ(CheckInstallKey(), 0);
  EXPECT_EQ(boxes_.count(), 0u);
  EXPECT_EQ(UserDir(), "/opt/kestrova");
  EXPECT_EQ(Inhibit(), 0);
}

// A differing recorded directory asks the Yes/No reinstall question. Yes deletes every stored
// value, not just the ones the load would read, and then records the new directory.
TEST_F(InstallCheckTest, ReinstallAnsweredYesResetsEveryValue) {
  SetDirs("/opt/new", "/opt/old");
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("TesterType", 1), 0);
  ASSERT_EQ(key.SetDword("BCCH", 20), 0);
  ASSERT_EQ(key.SetDword("MainWindowX", 5), 0);
  ASSERT_EQ(key.SetDword("MainWindowY", 5), 0);
  ASSERT_EQ(key.SetDword("MainWindowWidth", 5), 0);
  boxes_.Answer({kIdYes});
  LoadStartupConfig();
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, LoadStr(kStrReinstalled));
  EXPECT_EQ(boxes_.last().flags, kMbYesNo);
  EXPECT_EQ(cfg::TesterType, 0);
  EXPECT_EQ(cfg::BCCH, 62);
  EXPECT_FALSE(cfg::MainWindowPos.valid);
  std::vector<kplatform::RegValue> left;
  ASSERT_EQ(key.Values(&left), 0);
  EXPECT_TRUE(left.empty()) << "deleted, not only ignored";
  EXPECT_EQ(UserDir(), "/opt/new");
}

TEST_F(InstallCheckTest, ReinstallAnsweredNoKeepsTheValues) {
  SetDirs("/opt/new", "/opt/old");
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("TesterType", 1), 0);
  boxes_.Answer({kIdNo});
  LoadStartupConfig();
  EXPECT_EQ(cfg::TesterType, 1);
  EXPECT_EQ(UserDir(), "/opt/new");
}

// With no machine directory, one uninstalled notice is shown and Inhibit is set to 1, which keeps
// a second check silent. Writing the same directory back into the machine hive then matches the
// user's record, so no box appears.
TEST_F(InstallCheckTest, UninstalledNoticeIsShownOnce) {
  SetDirs(nullptr, "/opt/kestrova");
  EXPECT_EQ(CheckInstallKey(), 0);
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, LoadStr(kStrUninstalled));
  EXPECT_EQ(Inhibit(), 1);
  EXPECT_EQ(CheckInstallKey(), 0);
  EXPECT_EQ(boxes_.count(), 1u);

  SetDirs("/opt/kestrova", nullptr);  // installed again in the same place
  EXPECT_EQ(CheckInstallKey(), 0);
  EXPECT_EQ(boxes_.count(), 1u);
}

class MigrationTest : public CoreTest {
 protected:
  // Builds the old key with text stored without a terminator, a DWORD, a 4096-byte binary value
  // and an Install subkey, so the copy has to handle each of these forms.
  void MakeOldKey() {
    RegKey old_key;
    ASSERT_EQ(RegKey::Create(Hive::kCurrentUser, kOldAppKeyPath, &old_key), 0);
    ASSERT_EQ(old_key.SetValue("SimTAC", kplatform::kRegSz, "490154", 6), 0);
    ASSERT_EQ(old_key.SetDword("ComPort", 2), 0);
    ASSERT_EQ(old_key.SetBinary("RepDevMode", big_blob_), 0);
    RegKey old_install;
    ASSERT_EQ(old_key.CreateSubKey("Install", &old_install), 0);
    ASSERT_EQ(old_install.SetString("InstallDir", "C:\\Kestrova"), 0);
  }
  bool OldKeyExists() {
    RegKey key;
    return RegKey::Open(Hive::kCurrentUser, kOldAppKeyPath, &key) == 0;
  }
  std::vector<uint8_t> big_blob_ = std::vector<uint8_t>(4096, 0xA5);  // over the old 512 bytes
};

// A successful copy offers to delete the old key, and Yes deletes it. The copied values keep their
// exact bytes and types, and the Install subkey's directory reaches the new install key.
TEST_F(MigrationTest, CopiesEveryValueAndOffersToDeleteTheOldKey) {
  MakeOldKey();
  boxes_.Answer({kIdYes});
  MigrateOldRegistryKey();
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, LoadStr(kStrOldKeyCopied));
  EXPECT_EQ(boxes_.last().flags, kMbYesNo | kMbIconQuestion);
  EXPECT_FALSE(OldKeyExists());

  RegKey key;
  ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, kAppKeyPath, &key), 0);
  uint32_t type = 0;
  EXPECT_EQ(Raw(key, "SimTAC", &type), (std::vector<uint8_t>{'4', '9', '0', '1', '5', '4'}));
  EXPECT_EQ(type, kplatform::kRegSz);
  EXPECT_EQ(Raw(key, "RepDevMode", &type), big_blob_);
  EXPECT_EQ(Raw(key, "ComPort", &type), (std::vector<uint8_t>{2, 0, 0, 0}));
  RegKey install;
  ASSERT_EQ(RegKey::Open(Hive::kCurrentUser, kInstallKeyPath, &install), 0);
  std::string dir;
  EXPECT_EQ(install.QueryString("InstallDir", &dir), 0);
  EXPECT_EQ(dir, "C:\\Kestrova");

  // The second call shows no box; with the old key gone there is nothing left to copy or offer.
  MigrateOldRegistryKey();  // never again
  EXPECT_EQ(boxes_.count(), 1u);
}

TEST_F(MigrationTest, AnsweringNoKeepsTheOldKey) {
  MakeOldKey();
  boxes_.Answer({kIdNo});
  MigrateOldRegistryKey();
  EXPECT_TRUE(OldKeyExists());
}

// Each of the first four writes is failed in turn. The Software tree is deleted each time so that
// every run starts with no new key and a fresh old key. A failure gives only the error box, never
// the offer to delete, and the old key stays.
TEST_F(MigrationTest, FailedCopyIsNotReportedAsCopied) {
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    RegKey root = RegKey::Root(Hive::kCurrentUser);
    (void)root.DeleteTree("Software");
    MakeOldKey();
    boxes_.Clear();
    boxes_.Answer({kIdYes});
    FailNthRegistryWrite(n);
    MigrateOldRegistryKey();
    FailNthRegistryWrite(0);
    ASSERT_EQ(boxes_.count(), 1u);
    EXPECT_EQ(boxes_.last().text, "Error Saving to registry");
    EXPECT_TRUE(OldKeyExists());
  }
}

// When the new key already exists the copy is skipped without a box, and the value already stored
// there is kept.
TEST_F(MigrationTest, ExistingNewKeyIsLeftAlone) {
  MakeOldKey();
  RegKey key = AppKey();
  ASSERT_EQ(key.SetDword("ComPort", 5), 0);
  MigrateOldRegistryKey();
  EXPECT_EQ(boxes_.count(), 0u);
  uint32_t port = 0;
  EXPECT_EQ(key.QueryDword("ComPort", &port), 0);
  EXPECT_EQ(port, 5u);
}

// The load runs the copy before reading values, so the old values are seen even when the old key
// is kept by answering No.
TEST_F(MigrationTest, StartupLoadRunsTheCopyFirst) {
  MakeOldKey();
  boxes_.Answer({kIdNo});
  LoadStartupConfig();
  EXPECT_EQ(cfg::ComPort, 2);
  EXPECT_EQ(cfg::SimTAC, "490154");
}

// After freeing, the text settings read as empty strings.
TEST_F(ConfigTest, FreeConfigurationReleasesTheTexts) {
  LoadStartupConfig();
  FreeConfiguration();
  EXPECT_EQ(cfg::SimTAC, "");
  EXPECT_EQ(cfg::ControlScripts, "");
}

// Writes an index file whose [TYPES] section lists GSM and then GPRS. The load takes the first
// type listed as the lookup script type's default.
TEST_F(ConfigTest, LookupScriptTypeDefaultsToTheFirstIndexType) {
  const std::string dir = install_dir_.Join("Config/English/Standard");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/Script.index") << "[TYPES]\r\nGSM=\r\nGPRS=\r\n[SCRIPT]\r\nSCRIPT=x\r\n";
  LoadStartupConfig();
  EXPECT_EQ(cfg::LookupScriptType, "GSM");
  EXPECT_EQ(boxes_.count(), 0u);  // the Custom directory is missing: no warning here
}

}  // namespace
}  // namespace kestrova

// Damaged and hostile files through every text reader of the program: the
// script and settings loaders, "GprsMode.Ref", the script index, and the
// cable lookup's index and table. Each reader either takes every line of
// the file or refuses it with one clear message naming the file or line;
// none blocks on a FIFO or reads a huge file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config/config_dirs.h"
#include "core/run/current_script.h"
#include "core/unit/gprs_mode.h"
#include "core/unit/lookup_files.h"
#include "core/unit/lookup_state.h"
#include "core/run/script_file.h"
#include "core/config/settings.h"
#include "kplatform/textfile.h"
#include "core/tests/test_registry.h"

namespace kestrova {
namespace {

using std::string_literals::operator""s;

// One reader of the program: the file it reads (below the configuration
// directory), that file when sound, and what the program took from it.
struct Reader {
  const char* name;
  std::string file;
  std::string sound;
  std::function<std::string()> read;
};

// What a hostile file is made of, from the sound one.
using Damage = std::function<void(const std::string& path, const std::string& sound)>;

void Put(const std::string& path, const std::string& bytes) {
  ASSERT_EQ(kplatform::AtomicWriteFile(path, bytes), 0) << path;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The last line of a sound file (every one ends in CR LF) starts here.
size_t LastLineStart(const std::string& sound) { return sound.rfind("\r\n", sound.size() - 3) + 2; }

class HostileFiles : public testing::CoreTest {
 protected:
  HostileFiles() {
    cfg::Configdir = config_.path();
    std::filesystem::create_directories(config_.Join("English/Standard"));
    std::filesystem::create_directories(config_.Join("English/Custom"));
    ResetConfigDirWarnings();
    Lookup().Reset();
    TheGprsModes().Reset();
    cfg::LookupScriptNoMatch = 0;  // no match is a box, not a file dialog
    cfg::CableLookupMethod2 = 0;   // every table of the index
    cfg::ChannelMatch = 2;         // only the channel in use
    unit_.imei = "490154203237518";
    unit_.band_bits = 2 | 4;
    unit_.arfcn = 62;
    ScriptServices().run_step_list = [this](ScriptStepList& steps) {
      settings_run_ = steps.size();
      return 1;
    };
  }
  ~HostileFiles() override {
    ScriptServices().run_step_list = nullptr;
    FreeCurrentScript();
    TheGprsModes().Reset();
    Lookup().Reset();
  }

  std::vector<Reader> Readers() {
    const std::string script = "Reset\r\nWait 2\r\nRegistration\r\n";
    return {
        {"script", "Test.seq", script,
         [this] {
           std::string text;
           if (!LoadScriptText(config_.Join("Test.seq"), &text)) return "not read"s;
           ScriptStepList steps;
           int line = 0;
           if (!ParseScript(text, &steps, &line)) return "refused at line " + std::to_string(line);
           return std::to_string(steps.size()) + " steps";
         }},
        {"settings", "Test.stg", script,
         [this] {
           settings_run_ = 0;
           if (!LoadSettingsFile(config_.Join("Test.stg"))) return "not run"s;
           return std::to_string(settings_run_) + " steps run";
         }},
        {"GprsMode.Ref", "English/Standard/GprsMode.Ref",
         "[TAC]\r\n111111 A\r\n222222 A\r\n333333 A\r\n",
         [] {
           FreeGprsModeRef();
           LoadGprsModeRef();
           std::string modes;
           for (const char* imei : {"111111000000000", "222222000000000", "333333000000000"}) {
             modes += LookupGprsMode(imei).mode == 0 ? 'A' : 'B';
           }
           return modes;
         }},
        {"script index", "English/Standard/Script.index", "[SCRIPT]\r\nSCRIPT=found.seq\r\n",
         [this] {
           std::string path;
           return ResolveScriptFromIndex(unit_, "", &path) == 1 ? path : "none"s;
         }},
        {"cable table", "English/Standard/bench.tab", "TX 1.5\r\n; receive\r\nRX -2.5\r\n",
         [this] { return Gains(); }},
        {"cable index", "English/Standard/CableOffset.index",
         "[TABLES]\r\nBench=<bench.tab,%x,?>\r\n", [this] { return Gains(); }},
    };
  }

  std::string Gains() {
    ForgetCableTableChoice();
    int tx = 0, rx = 0;
    if (ResolveCableOffsetTable(unit_, "", &tx, &rx) != 1) return "none";
    return std::to_string(tx) + "/" + std::to_string(rx);
  }

  // What the reader took, and the box it showed (the configuration
  // directory written as <config>).
  std::string Seen(const Reader& reader) {
    boxes_.Clear();
    std::string seen = reader.read();
    if (boxes_.count() > 0) seen += " | " + ReplaceAll(boxes_.last().text, config_.path(), "<config>");
    if (boxes_.count() > 1) seen += " | and " + std::to_string(boxes_.count() - 1) + " more";
    return seen;
  }

  testing::TempDir config_;
  PhoneBandInfo unit_;
  size_t settings_run_ = 0;
};

TEST_F(HostileFiles, Issue53_EveryLineIsReadOrTheFileIsRefusedAloud) {
  const std::vector<Reader> readers = Readers();
  struct Case {
    const char* why;
    Damage damage;
    // Per reader, in the order of Readers(): "" when every line is read (the
    // same as from the sound file, without a box), else what was taken and
    // the one box shown.
    std::array<std::string, 6> want;
  };
  const std::string kNul = "Line holds a NUL character and cannot be read:- ";
  const std::string kLarge = "File too large to be read (more than 8 MB):- ";
  const std::string kStandard = "<config>/English/Standard/";
  const Case kCases[] = {
      {"lines end in a lone CR",
       [](const std::string& path, const std::string& sound) {
         Put(path, ReplaceAll(sound, "\r\n", "\r"));
       },
       {"", "", "", "", "", ""}},
      {"a UTF-8 byte-order mark",
       [](const std::string& path, const std::string& sound) { Put(path, "\xEF\xBB\xBF" + sound); },
       {"", "", "", "", "", ""}},
      {"a NUL inside the last line",
       [](const std::string& path, const std::string& sound) {
         Put(path, sound.substr(0, sound.size() - 2) + "\0junk"s + "\r\n");
       },
       {"refused at line 3 | " + kNul + "line 3",
        "not run | " + kNul + "line 3",
        "BBB | File: " + kStandard + "GprsMode.Ref\n\nLine: 4\n\n" + kNul + "333333 A",
        "none | " + kNul + kStandard + "Script.index, line 2",
        "none | " + kNul + "bench.tab, line 3",
        "none | " + kNul + kStandard + "CableOffset.index, line 2"}},
      {"a FIFO in place of the file",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(::unlink(path.c_str()), 0);
         ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
       },
       {"not read | No such file: :- <config>/Test.seq",
        "not run | No such file: :- <config>/Test.stg",
        "BBB | No such file: :- " + kStandard + "GprsMode.Ref",
        "none | Error - file not found: " + kStandard + "Script.index",
        "none | Error - file not found: bench.tab",
        "none | Error - file not found: " + kStandard + "CableOffset.index"}},
      {"one byte past the size limit",
       [](const std::string& path, const std::string& sound) {
         Put(path, sound);
         ASSERT_EQ(::truncate(path.c_str(), kplatform::kMaxTextFileBytes + 1), 0);
       },
       {"not read | " + kLarge + "<config>/Test.seq",
        "not run | " + kLarge + "<config>/Test.stg",
        "BBB | " + kLarge + kStandard + "GprsMode.Ref",
        "none | " + kLarge + kStandard + "Script.index",
        "none | " + kLarge + "bench.tab",
        "none | " + kLarge + kStandard + "CableOffset.index"}},
      {"a '[' line without ']' before the last line",
       [](const std::string& path, const std::string& sound) {
         std::string damaged = sound;
         Put(path, damaged.insert(LastLineStart(sound), "[GSM\r\n"));
       },
       {"refused at line 3 | Statement not recognised: :- [GSM",
        "not run | Statement not recognised: :- [GSM", "", "",
        "none | Too few fields in line: [GSM", ""}},
  };
  for (const Reader& r : readers) Put(config_.Join(r.file), r.sound);
  std::vector<std::string> sound_seen;
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.name);
    sound_seen.push_back(Seen(r));
    EXPECT_EQ(boxes_.count(), 0u) << sound_seen.back();
  }
  ASSERT_EQ(sound_seen, (std::vector<std::string>{"3 steps", "3 steps run", "AAA", "found.seq",
                                                  "15/-25", "15/-25"}));
  for (const Case& c : kCases) {
    for (size_t i = 0; i < readers.size(); ++i) {
      SCOPED_TRACE(std::string(c.why) + " / " + readers[i].name);
      const std::string path = config_.Join(readers[i].file);
      c.damage(path, readers[i].sound);
      const std::string& want = c.want[i].empty() ? sound_seen[i] : c.want[i];
      EXPECT_EQ(Seen(readers[i]), want);
      Put(path, readers[i].sound);  // replaces a FIFO too
    }
  }
}

}  // namespace
}  // namespace kestrova

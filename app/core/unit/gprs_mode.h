// "GprsMode.Ref": which GPRS test mode (A or B) a handset needs, by its TAC
// or by its manufacturer, and the default mode. The file is read from the
// Standard and the Custom configuration directory; Custom entries are
// searched first. Loaded and freed on the window thread while no run is
// active; looked up by the run or manual-mode thread, read only.
//
// Format (one entry a line, words end at white space):
//   # comment            (also: empty lines, lines starting with white space)
//   [DEFAULT_MODE_A]     default mode A (0); [DEFAULT_MODE_B] B (1)
//   [TAC]                the lines below are "<TAC> <A|B>"
//   [MANUFACTURER]       the lines below are "<name> <A|B>"
// A mode word other than A or B takes the default mode in force at that
// line; an entry line without a mode word is a syntax error, which is shown
// with the file and line and leaves that file's list empty.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

struct GprsModeEntry {
  std::string tac;           // set in a [TAC] section
  std::string manufacturer;  // set in a [MANUFACTURER] section
  int mode = 1;              // 0 A, 1 B
};

struct GprsModeResult {
  const char* tac = nullptr;           // the matched TAC key, or null
  const char* manufacturer = nullptr;  // the matched manufacturer key, or null
  int mode = 1;
};

// The loaded files and the default mode. One per program; Reset gives what
// a fresh program has (the test fixtures call it between tests). Unlike
// FreeGprsModeRef it also sets the default mode back to B.
struct GprsModeTables {
  std::vector<GprsModeEntry> standard;
  std::vector<GprsModeEntry> custom;
  bool loaded = false;
  // 0 A, 1 B; set by the markers of the files read (the last wins).
  int default_mode = 1;

  void Reset() { *this = GprsModeTables(); }
};
GprsModeTables& TheGprsModes();

// Reads the Standard then the Custom file (a missing file: an empty list).
void LoadGprsModeRef();
void FreeGprsModeRef();
bool GprsModeRefLoaded();
// Reads one file into `entries` (emptied first); false on a syntax error or
// a line holding a NUL character (shown with file and line), or a file that
// exists but cannot be read (too large, not a regular file: shown), with
// `entries` left empty. A missing file is an empty list.
bool ReadGprsModeFile(const std::string& path, std::vector<GprsModeEntry>* entries);

// A TAC entry of the IMEI's first six characters, else the manufacturer
// entry of the handset's manufacturer (from Imei.Ref); mode 1 (B) when
// neither matches, whatever the default mode. The keys point into the
// loaded lists.
GprsModeResult LookupGprsMode(std::string_view imei);
// 0 A, 1 B; 1 at start, set by the markers of the files read (the last wins).
int GetDefaultGprsMode();
const GprsModeEntry* FindGprsModeByTac(std::string_view imei);
const GprsModeEntry* FindGprsModeByManufacturer(std::string_view manufacturer);

// The syntax error box of the reference files: "File: <path>", "Line: <n>",
// then the text of `text_id`, ":- " and the line.
void ShowFileSyntaxError(int caption_id, int text_id, const std::string& line,
                         const std::string& path, int line_number);
// The same box with its parts optional: "File:" only with a path, "Line:"
// only for a number above 0, ":- " only with a detail.
void ShowSyntaxErrorBox(int caption_id, int text_id, const std::string* detail,
                        const std::string* path, int line_number);

}  // namespace kestrova

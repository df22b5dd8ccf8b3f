// The messages of the claim-form engine and its output: the string ids, and
// one run's way of showing them. Errors and warnings appear only while the
// run reports; every error fails the run whether shown or not. A message
// names the template (or, for a failed write, the output file) after it.
#pragma once

#include <string>

namespace kestrova {

inline constexpr int kStrClaimNoMemory = 29000;
inline constexpr int kStrClaimFileFilter = 29004;
inline constexpr int kStrClaimFileExtension = 29005;
inline constexpr int kStrClaimFileInitialName = 29006;
inline constexpr int kStrClaimWriteFailed = 29007;
inline constexpr int kStrClaimFileTitle = 29009;
inline constexpr int kStrClaimNoFileName = 29010;
inline constexpr int kStrClaimOutputAborted = 29011;
inline constexpr int kStrClaimCannotEndPage = 29012;
inline constexpr int kStrClaimCannotEndDocument = 29013;
inline constexpr int kStrClaimCannotStartDocument = 29015;
inline constexpr int kStrClaimCannotStartPage = 29016;
inline constexpr int kStrClaimJobMustHaveValue = 29022;
inline constexpr int kStrClaimInvalidJobField = 29023;
inline constexpr int kStrClaimInfoMustHaveValue = 29024;
inline constexpr int kStrClaimInvalidInfoField = 29025;
inline constexpr int kStrClaimLineSuffix = 29027;
inline constexpr int kStrClaimErrorCaption = 29050;
inline constexpr int kStrClaimJobName = 29051;
inline constexpr int kStrClaimParseError = 29053;
inline constexpr int kStrClaimOpenFailed = 29054;
inline constexpr int kStrClaimPageOverflow = 29055;
inline constexpr int kStrClaimBadColumnWidth = 29056;
inline constexpr int kStrClaimColumnTooWide = 29057;
inline constexpr int kStrClaimColumnTooWidePercent = 29058;
inline constexpr int kStrClaimNoItemDefinition = 29059;
inline constexpr int kStrClaimItemDialogCancelled = 29060;
inline constexpr int kStrClaimDuplicateItem = 29061;
inline constexpr int kStrClaimItemInitField = 29062;
inline constexpr int kStrClaimUnrecognisedField = 29064;
inline constexpr int kStrClaimWarningCaption = 29065;
inline constexpr int kStrClaimItemCaption = 29067;
inline constexpr int kStrClaimItemOk = 29068;
inline constexpr int kStrClaimItemCancel = 29069;
inline constexpr int kStrClaimMandatoryEmpty = 29070;
inline constexpr int kStrClaimValidationCaption = 29071;
inline constexpr int kStrClaimLoopNeedsData = 29072;
inline constexpr int kStrClaimMustHaveValue = 29073;
inline constexpr int kStrClaimInSection = 29074;
inline constexpr int kStrClaimLoopUnknown = 29075;
// Ids of our own: numbers past what a page can hold (claim_page_bounds.h).
inline constexpr int kStrClaimBeyondPage = 27504;
inline constexpr int kStrClaimCellBeyondPage = 27505;
inline constexpr int kStrClaimTablesTooDeep = 27506;
inline constexpr int kStrClaimOutputTooDeep = 27507;

// Adds the claim-form texts to the program's string table (once).
void RegisterClaimFormStrings();

// printf-style formatting of a table text (the texts hold %s, %d, %%).
std::string FormatClaimText(int id, ...);

class ClaimFormMessages {
 public:
  void Reset(const std::string& template_path, bool report) {
    path_ = template_path;
    report_ = report;
    failed_ = false;
  }
  bool report() const { return report_; }
  void set_report(bool report) { report_ = report; }
  bool failed() const { return failed_; }
  void Fail() { failed_ = true; }

  // ClaimFormErrorId / ClaimFormErrorText: under "Warranty Form Parse
  // Error" while reporting; fails the run.
  void Error(const std::string& text);
  void ErrorId(int id) { Error(LoadText(id)); }
  // ClaimFormWarningText: under "Warranty Form Parse Warning"; the caller
  // decides whether the run fails.
  void Warning(const std::string& text);
  // Shown whatever the report flag (column warnings, a cancelled dialog).
  void Always(const std::string& text, int caption_id);
  // An error naming `path` in place of the template (a failed write).
  void ErrorFor(const std::string& text, const std::string& path);

 private:
  static std::string LoadText(int id);
  void Show(const std::string& text, const std::string& path, int caption_id);

  std::string path_;
  bool report_ = false;
  bool failed_ = false;
};

}  // namespace kestrova

// The string ids of the main program's own texts that code refers to by
// name, and the blocks that hold every English text of the core. The
// blocks are part of the table from its first use; other subsystems add
// theirs with RegisterStrings.
#pragma once

#include <span>

#include "string_table.h"

namespace kestrova {

inline constexpr int kStrRunAborted = 27121;           // "(aborted)" after a run's number
inline constexpr int kStrRunFailed = 27126;            // "(fail)"
inline constexpr int kStrIdle = 27304;
inline constexpr int kStrInvalidImei = 27401;
inline constexpr int kStrUserNameMissing = 27402;     // "User Name must be specified"
inline constexpr int kStrErrorSavingRegistry = 27410;  // "Error Saving to registry"
inline constexpr int kStrNoSuchFile = 27412;           // "No such file: "
inline constexpr int kStrErrorWhileSaving = 27414;
inline constexpr int kStrNoScriptLoaded = 27416;
inline constexpr int kStrKestrova = 27422;             // the program's title, every caption
inline constexpr int kStrReinstalled = 27434;
inline constexpr int kStrUninstalled = 27463;
inline constexpr int kStrSyntaxError = 28100;          // "Syntax Error ..."
inline constexpr int kStrFail = 28324;                 // "*FAIL*" in a result line
inline constexpr int kStrNoFail = 28325;               // " " in its place
inline constexpr int kStrPercent = 28342;              // "%", the unit of the error rates
inline constexpr int kStrCableGain = 28344;            // "RF CABLE GAIN/LOSS"
inline constexpr int kStrInvalidPassword = 30005;
inline constexpr int kStrPasswordPromptStartup = 30010;
inline constexpr int kStrPasswordPromptLeaveGoNogo = 30011;
inline constexpr int kStrPasswordPromptAbort = 30012;

// Ids of our own, for texts that older releases showed without a number.
inline constexpr int kStrOldKeyCopied = 27490;  // after the one-time copy from the old key
inline constexpr int kStrDamagedValue = 27491;  // a stored value that cannot be taken
inline constexpr int kStrRegistryUnreadable = 27492;  // the store itself cannot be read
inline constexpr int kStrStepLineTooLong = 27493;     // a step that cannot be saved as one line
inline constexpr int kStrCellBarError = 27494;        // the download's SetCellBarAccess refused
inline constexpr int kStrLookupTooDeep = 27495;       // lookup references that never end
inline constexpr int kStrCallsTooDeep = 27496;        // Call_Script steps that never end
inline constexpr int kStrLineHoldsNul = 27497;        // a text-file line with a NUL character
inline constexpr int kStrFileTooLarge = 27498;        // a text file past the reader's limit
inline constexpr int kStrTchNameRefused = 27499;      // a store name that would not read back
inline constexpr int kStrTchNumbersUsedUp = 27500;    // a store list with no free number left
inline constexpr int kStrExtAppTooLong = 27502;       // an External Application line past 259 bytes

// The TCH test-mode store.
inline constexpr int kStrTchSyntaxError = 29600;
inline constexpr int kStrTchGroupNotFound = 29601;
inline constexpr int kStrTchConfigNotFound = 29602;
inline constexpr int kStrTchRemoveGroupAsk = 29603;
inline constexpr int kStrTchRemoveConfigAsk = 29604;
inline constexpr int kStrTchSaved = 29605;
inline constexpr int kStrTchReadFailed = 29606;
inline constexpr int kStrTchBadFormat = 29607;
inline constexpr int kStrTchWriteFailed = 29608;
inline constexpr int kStrTchOpenForRead = 29609;
inline constexpr int kStrTchOpenForWrite = 29610;
inline constexpr int kStrTchOverwriteAsk = 29611;

// A setting the test set refused, as the download of the stored settings and
// the setting steps report it ("Error setting BCCH Arfcn" ...).
inline constexpr int kStrRfOffsetError = 28504;  // every cable gain/loss setter
inline constexpr int kStrBcchArfcnError = 28505;
inline constexpr int kStrRfgenLevelError = 28506;
inline constexpr int kStrMsPowerError = 28507;
inline constexpr int kStrMsTimingError = 28508;
inline constexpr int kStrRxber1SamplesError = 28509;
inline constexpr int kStrRxber2SamplesError = 28510;
inline constexpr int kStrRxrber1bSamplesError = 28511;
inline constexpr int kStrRxrber2SamplesError = 28512;
inline constexpr int kStrRxferSamplesError = 28513;
inline constexpr int kStrLacError = 28514;
inline constexpr int kStrBccError = 28515;
inline constexpr int kStrMncError = 28516;
inline constexpr int kStrNccError = 28517;
inline constexpr int kStrMccError = 28518;
inline constexpr int kStrImsiAttachError = 28519;
inline constexpr int kStrTxPowerLimitsError = 28520;
inline constexpr int kStrTxTimingLimitError = 28521;
inline constexpr int kStrTxFreqLimitsError = 28522;
inline constexpr int kStrRmsPhaseLimitsError = 28523;
inline constexpr int kStrPeakPhaseLimitsError = 28524;
inline constexpr int kStrRxLevLimitsError = 28525;
inline constexpr int kStrRxQualLimitsError = 28526;
inline constexpr int kStrRxber1LimitsError = 28527;
inline constexpr int kStrRxber2LimitsError = 28528;
inline constexpr int kStrRxrber1bLimitsError = 28529;
inline constexpr int kStrRxrber2LimitsError = 28530;
inline constexpr int kStrRxferLimitsError = 28531;
inline constexpr int kStrTxFreqBurstsError = 28532;
inline constexpr int kStrTxRmsPhaseBurstsError = 28533;
inline constexpr int kStrTxPeakPhaseBurstsError = 28534;
inline constexpr int kStrTxMeasModeError = 28535;
inline constexpr int kStrMinLevelForAccessError = 28536;
inline constexpr int kStrTchModeError = 28554;
inline constexpr int kStrAuthentCheckError = 28560;
inline constexpr int kStrSystemTypeError = 28561;
inline constexpr int kStrTchArfcnError = 28562;
inline constexpr int kStrModulationError = 28563;
inline constexpr int kStrImsiError = 28564;
inline constexpr int kStrTchTscError = 28565;
inline constexpr int kStrAuthentChallengeError = 28566;
inline constexpr int kStrAuthentResponseError = 28567;
inline constexpr int kStrFftModeError = 28569;
inline constexpr int kStrBroadcastMnc3Error = 28574;
inline constexpr int kStrMsRachPowerError = 28576;
inline constexpr int kStrGprsNetworkError = 61209;
inline constexpr int kStrGprsCodingSchemeError = 61210;
inline constexpr int kStrGprsAttachTimeoutError = 61211;
inline constexpr int kStrGprsTestModeError = 61212;
inline constexpr int kStrGprsRxblerLimitsError = 61213;
inline constexpr int kStrGprsRxblerSamplesError = 61214;
inline constexpr int kStrGprsRxberLimitsError = 61215;
inline constexpr int kStrGprsRxberSamplesError = 61216;
inline constexpr int kStrGprsRaCodeError = 61217;
inline constexpr int kStrGprsRaColourError = 61218;

std::span<const StringEntry> WindowStrings();
std::span<const StringEntry> StepStrings();
std::span<const StringEntry> GoNogoStrings();

}  // namespace kestrova

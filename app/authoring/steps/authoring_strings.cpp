// The English texts of the parsers' messages, exactly as the program shows
// them. Several carry a typo or a double blank; stored language modules and
// the operators' documentation quote them that way, so they stay.
#include "authoring/steps/authoring_strings.h"

#include "core/bridge/message_box.h"
#include "core/bridge/string_table.h"

namespace kestrova {
namespace {

constexpr StringEntry kAuthoringStrings[] = {
    {28113, "Parameter does not exist "},
    {28114, "Invalid System type"},
    {28116, "ARFCN value is invalid "},
    {28117, "Invalid Time Slot range is 0 to 7 "},
    {28118, "Time out value not in the expect range "},
    {28119, "Memory Allocation Error  "},
    {28120, "Invalid Rf level "},
    {28121, "Invalid RF Offset value "},
    {28122, "Invalid TCH Mode "},
    {28123, "Invalid MS Power "},
    {28124, "Invalid MS Timing "},
    {28125, "Invalid RxBER RxFER sample values "},
    {28126, "Invalid Location Area Code"},
    {28128, "Invalid Mobile Network Code"},
    {28129, "Invalid Mobile Country Code"},
    {28130, "Invalid IMSI type "},
    {28131, "Invalid Base Colour Code"},
    {28132, "Invalid Tx Power Limit"},
    {28133, "Tx Time is not within range "},
    {28134, "RMS Phase limit outside range "},
    {28135, "Peak Phase is out of range "},
    {28136, "Invalid Tx Frequency Limit "},
    {28137, "Invalid RxLEV Limit "},
    {28138, "Invalid FER Limit "},
    {28139, "Invalid BER1 Limit Setting "},
    {28140, "Invalid BER2 Limit Setting "},
    {28141, "Invalid RBER1b Limit Setting "},
    {28142, "Invalid RBER2 Limit Setting "},
    {28143, "Invalid Tx Freq Burst Value "},
    {28144, "Invalid Network Colour Code"},
    {28145, "Invalid RMS Phase Burst Value "},
    {28146, "Invalid Tch Training Sequence Code"},
    {28147, "Invalid Peak Phase Burst Value "},
    {28148, "Invalid Tx Meas Mode Value "},
    {28149, "Invalid Min Access Lev Value "},
    {28150, "Invalid Authentication Setting "},
    {28151, "Invalid Authentication Response"},
    {28152, "Invalid Registration TimeOut  Value "},
    {28153, "Invalid Authentication Challenge"},
    {28154, "Invalid Protocol TimeOut Value "},
    {28155, "Invalid RxQual Limit"},
    {28156, "Invalid traffic channel for System"},
    {28157, "Invalid Control Channel for System"},
    {28158, "Invalid Tx Power Range"},
    {28161, "Invalid Gen Level Increment"},
    {28171, "Invalid Broadcast 3-digit MNC Setting"},
    {28172, "Invalid IMSI 3-digit MNC Setting"},
    {28173, "Invalid Mobile Terminated SMS Setting"},
    {28174, "Invalid Enable EFR Codec Setting"},
    // Ours: a text with a line end inside could not be written back.
    {kMsgTextHoldsLineEnd, "Text holds a line break "},
    {kMsgSettingNotRead, "Settings file not saved: the test set did not give the setting "},
    {61219, "Invalid GPRS Channel Coding Scheme"},
    {61220, "Iinvalid GPRS Attach Timeout Value"},
    {61221, "Invalid GPRS Test Mode"},
    {61222, "Invalid GPRS RxBLER Limit"},
    {61223, "Invalid GPRS RxBLER Samples"},
    {61224, "Invalid GPRS RxBER Limit"},
    {61225, "Invalid GPRS RxBER Samples"},
    {61226, "Invalid GPRS Routing Area Code"},
    {61227, "Invalid GPRS Routing Area Colour"},
    {61294, "Invalid GPRS Network Setting"},
};

}  // namespace

std::span<const StringEntry> AuthoringStrings() { return kAuthoringStrings; }

bool RegisterAuthoringStrings() {
  static const bool registered = RegisterStrings(kAuthoringStrings);
  return registered;
}

// Every refusal goes through here, so a program that links any parser also
// links this file and its block is registered before main().
[[maybe_unused]] static const bool kAuthoringStringsRegistered = RegisterAuthoringStrings();

void ReportSyntaxError(int message_id, const char* detail) {
  ShowMessageDetail(kMsgSyntaxErrorCaption, message_id, detail);
}

}  // namespace kestrova

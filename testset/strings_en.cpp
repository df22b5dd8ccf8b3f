// The library's own English string table. The ids are the ones the language
// modules use; the texts are the ones callers and operators already know,
// kept exactly (the doubled blank of 16 and the full stops of 28 and 112
// included).
#include "text_table.h"

namespace cdlib {
namespace {

// The ids rise in order but leave gaps (6, 24 to 26, 31 to 39, 41 to 48, 51, 52, 63, 65, 70 to 97
// and 1005 among them). Nothing here fills those gaps, so a new text is added as one more pair
// with its own id. Id 59 ends in a colon and a blank, and ids 116 and 117 hold whole sentences, so
// a caller's buffer for these texts has to fit the longest entry.
const CdlibString kEnglish[] = {
    {1, "No Error"},
    {2, "Invalid Request"},
    {3, "Transmission Error"},
    {4, "User Abort"},
    {5, "Timed Out Waiting for Response"},
    {7, "Incorrect Response"},
    {8, "Error Opening Comms Port"},
    {9, "Comms Port Already open"},
    {10, "Setting Up Comms Error"},
    {11, "Comms Buffer Purge Error"},
    {12, "Error Setting up Comms TimeOut"},
    {13, "Error Setting up Comms"},
    {14, "Error Setting up Comms Receiver"},
    {15, "Comms Port Not set up"},
    {16, "Setting up Rs232 Receive  Event Error"},
    {17, "Setting up Thread Event Error"},
    {18, "Setting up receive Buffer Event Error"},
    {19, "Setting up Abort Event Error"},
    {20, "Setting up Buffer Mutex Error"},
    {21, "Setting up RS232 Mutex Error"},
    {22, "Error Setting up Sequence Thread"},
    {23, "Comms Port Not Closed"},
    {27, "Not Supported in R760A/70"},
    {28, "Not Implemented yet."},
    {29, "Rfgen Level Timer thread not set up correctly"},
    {30, "Error setting up the Rfgen Thread Event"},
    {40, "Illegal Power for the Phase and Class of Mobile"},
    {49, "Value Out Of Range"},
    {50, "Invalid Hardware Selection"},
    {53, "Protocol Time out"},
    {54, "System Time out"},
    {55, "Visa session not opened"},
    {56, "Not in BER Mode"},
    {57, "Not in RBER Mode"},
    {58, "Not in TalkBack Mode"},
    {59, "Unknown Error Code: "},
    {60, "Failed to detect baud rate"},
    {61, "Timeout waiting for end of loopback mode"},
    {62, "Timeout waiting for start of loopback mode"},
    {64, "Authentication response does not match"},
    {66, "Error setting com port state"},
    {67, "Option Not Available"},
    {68, "Call Rejected"},
    {69, "Invalid IMEI"},
    {98, "Not on Control Channel"},
    {99, "Not on Traffic Channel"},
    {100, "Not in Tch Test Mode"},
    {101, "RS232 Write - Cannot send (not connected ?)"},
    {102, "Incompatible Test Set software version"},
    {103, "Reported Power level does not match requested value"},
    {104, "Reported Timing advance does not match requested value"},
    {105, "Command error"},
    {106, "Invalid Command"},
    {107, "Command Length Exceeded"},
    {108, "Command Parameter Out Of Range"},
    {109, "Unrecognised Command Code"},
    {110, "Level Calibration Data Corrupt"},
    {111, "Frequency Out Of Range of Calibration Data"},
    {112, "Failed to achieve requested output level."},
    {113, "Testset has not warmed up"},
    {114, "Insufficient Hardware in Test Set to execute command"},
    {115, "Failed to set Gen Level"},
    {116, "Control Channel must be in same Frequency Band as Traffic Channel while in conversation"},
    {117, "Traffic Channel must be in same Frequency Band as Control Channel when not in conversation"},
    {118, "Illegal Power Level"},
    {119, "RF Gen Level Changed by Test Set"},
    {120, "Illegal RF Gen Level/Cable Gain/Loss combination"},
    {121, "Mobile SMS Memory Full"},
    {122, "Unknown SMS Error"},
    {123, "Mobile Not SMS Capable"},
    {124, "Mobile Not Registered"},
    {125, "EFR can only be used in TCH Talkback Mode"},
    {1000, "Emergency Call"},
    {1001, "Temperature in Test Head exceeds 70 degrees. Remove power source immediately."},
    {1002, "Temperature exceeds 105 degrees. Serious damage is likely. Remove power source immediately."},
    {1003, "Not in GPRS Test Mode"},
    {1004, "Command is invalid when in GPRS TestMode"},
    {1006, "GPRS option is not enabled"},
};

}  // namespace

// The table is a function-local static, built on the first call. The language guarantees that this
// first construction happens once even when several threads call at the same moment, and every
// later call returns the same object.
const TextTable& EnglishTexts() {
  // The entry count comes from std::size of the array, so adding or removing a pair needs no count
  // kept by hand. The cast only narrows the size to the int count the table is built with.
  static const TextTable table(kEnglish, static_cast<int>(std::size(kEnglish)));
  return table;
}

}  // namespace cdlib

// The test-set error codes that the head link itself produces. They are the
// library's public result numbers (0 success), repeated here so that the
// frame and link layer builds without the rest of the library (the firmware
// download tool links it on its own). The texts live in the library's one
// error table.
#pragma once

namespace cdlib::head {

inline constexpr int kOk = 0;
inline constexpr int kErrInvalidRequest = 1;  // also: a wait itself failed
inline constexpr int kErrTransmission = 2;
inline constexpr int kErrUserAbort = 3;
inline constexpr int kErrResponseTimeout = 4;
inline constexpr int kErrIncorrectResponse = 5;
inline constexpr int kErrPortOpen = 6;
inline constexpr int kErrPortAlreadyOpen = 7;
inline constexpr int kErrSetupComms = 8;
inline constexpr int kErrPurge = 9;
inline constexpr int kErrCommsTimeouts = 10;
inline constexpr int kErrCommsSetup = 11;
inline constexpr int kErrBaudDetect = 12;
inline constexpr int kErrReceiverSetup = 13;
inline constexpr int kErrPortNotSetUp = 14;
inline constexpr int kErrPortNotClosed = 22;
inline constexpr int kErrVisaSession = 31;
inline constexpr int kErrOutOfRange = 27;
inline constexpr int kErrCommState = 41;
inline constexpr int kErrWrite = 42;
inline constexpr int kErrIncompatibleVersion = 43;
inline constexpr int kErrCommand = 47;
inline constexpr int kErrInvalidCommand = 48;
inline constexpr int kErrCommandLength = 49;
inline constexpr int kErrParameterRange = 50;
inline constexpr int kErrUnrecognisedCommand = 51;
inline constexpr int kErrLevelCalibration = 52;
inline constexpr int kErrFrequencyCalibration = 53;
inline constexpr int kErrOutputLevel = 54;
inline constexpr int kErrInsufficientHardware = 55;
inline constexpr int kErrNotWarmedUp = 56;

}  // namespace cdlib::head

/*
 * Checks the error texts of the library by code. GetErrorString must give the fixed English text
 * of every known code and "Unknown Error Code: " with the decimal code otherwise, never writing
 * past a 100-character text plus terminator. ErrorText reads through a LanguageTexts that the
 * helper below builds with English first and a module as the overlay of language 1. Module texts
 * are looked up one id above their error code, missing ids fall back to English, and long texts
 * are cut on a UTF-8 character boundary.
 */
#include <climits>
#include <cstring>
#include <string>

#include "cdlib.h"
#include "cdlib_strings.h"
#include "error_text.h"
#include "gtest/gtest.h"
#include "language.h"

namespace cdlib {
namespace {

// The library's English texts with `entries` as the module of language 1.
void InstallModule(kplatform::LanguageTexts* texts,
                   std::span<const kplatform::StringEntry> entries) {
  // ASSERT_TRUE in a void helper returns from the helper only, so the calling test goes on after a
  // failure here.
  ASSERT_TRUE(texts->AddEnglish(EnglishStrings()));
  kplatform::StringTable module;
  module.AddEach(entries);
  ASSERT_TRUE(texts->SetOverlay(1, std::move(module)));
}

std::string ErrorString(int code) {
  char text[CDLIB_ERROR_TEXT_BYTES];
  GetErrorString(code, text);
  return text;
}

// Codes 0 to 72 and 74 each have a text, matched exactly, including the double space in code 15.
// Code 73 has none.
TEST(ErrorText, EveryCodeHasItsText) {
  struct Case {
    int code;
    const char* text;
  };
  const Case kCases[] = {
      {0, "No Error"},
      {1, "Invalid Request"},
      {2, "Transmission Error"},
      {3, "User Abort"},
      {4, "Timed Out Waiting for Response"},
      {5, "Incorrect Response"},
      {6, "Error Opening Comms Port"},
      {7, "Comms Port Already open"},
      {8, "Setting Up Comms Error"},
      {9, "Comms Buffer Purge Error"},
      {10, "Error Setting up Comms TimeOut"},
      {11, "Error Setting up Comms"},
      {12, "Failed to detect baud rate"},
      {13, "Error Setting up Comms Receiver"},
      {14, "Comms Port Not set up"},
      {15, "Setting up Rs232 Receive  Event Error"},
      {16, "Setting up Thread Event Error"},
      {17, "Setting up receive Buffer Event Error"},
      {18, "Setting up Abort Event Error"},
      {19, "Setting up Buffer Mutex Error"},
      {20, "Setting up RS232 Mutex Error"},
      {21, "Error Setting up Sequence Thread"},
      {22, "Comms Port Not Closed"},
      {23, "Not Supported in R760A/70"},
      {24, "Not Implemented yet."},
      {25, "Rfgen Level Timer thread not set up correctly"},
      {26, "Error setting up the Rfgen Thread Event"},
      {27, "Value Out Of Range"},
      {28, "Invalid Hardware Selection"},
      {29, "Protocol Time out"},
      {30, "System Time out"},
      {31, "Visa session not opened"},
      {32, "Not in BER Mode"},
      {33, "Not in RBER Mode"},
      {34, "Not in TalkBack Mode"},
      {35, "Not on Control Channel"},
      {36, "Not on Traffic Channel"},
      {37, "Not in Tch Test Mode"},
      {38, "Timeout waiting for end of loopback mode"},
      {39, "Timeout waiting for start of loopback mode"},
      {40, "Authentication response does not match"},
      {41, "Error setting com port state"},
      {42, "RS232 Write - Cannot send (not connected ?)"},
      {43, "Incompatible Test Set software version"},
      {44, "Option Not Available"},
      {45, "Reported Power level does not match requested value"},
      {46, "Reported Timing advance does not match requested value"},
      {47, "Command error"},
      {48, "Invalid Command"},
      {49, "Command Length Exceeded"},
      {50, "Command Parameter Out Of Range"},
      {51, "Unrecognised Command Code"},
      {52, "Level Calibration Data Corrupt"},
      {53, "Frequency Out Of Range of Calibration Data"},
      {54, "Failed to achieve requested output level."},
      {55, "Insufficient Hardware in Test Set to execute command"},
      {56, "Testset has not warmed up"},
      {57, "Failed to set Gen Level"},
      {58, "Control Channel must be in same Frequency Band as Traffic Channel while in conversation"},
      {59, "Traffic Channel must be in same Frequency Band as Control Channel when not in conversation"},
      {60, "Illegal Power Level"},
      {61, "RF Gen Level Changed by Test Set"},
      {62, "Illegal RF Gen Level/Cable Gain/Loss combination"},
      {63, "Illegal Power for the Phase and Class of Mobile"},
      {64, "Call Rejected"},
      {65, "Invalid IMEI"},
      {66, "Mobile SMS Memory Full"},
      {67, "Unknown SMS Error"},
      {68, "Mobile Not SMS Capable"},
      {69, "Mobile Not Registered"},
      {70, "EFR can only be used in TCH Talkback Mode"},
      {71, "Not in GPRS Test Mode"},
      {72, "Command is invalid when in GPRS TestMode"},
      {74, "GPRS option is not enabled"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorString(c.code), c.text);
  }
}

TEST(ErrorText, CodesWithoutEntryReadUnknownWithTheCode) {
  struct Case {
    int code;
    const char* text;
  };
  // The code is printed as a signed decimal: INT_MIN gives all eleven characters "-2147483648".
  const Case kCases[] = {
      {73, "Unknown Error Code: 73"},
      {75, "Unknown Error Code: 75"},
      {99, "Unknown Error Code: 99"},
      {1000, "Unknown Error Code: 1000"},
      {-1, "Unknown Error Code: -1"},
      {-5, "Unknown Error Code: -5"},
      {INT_MIN, "Unknown Error Code: -2147483648"},
      {INT_MAX, "Unknown Error Code: 2147483647"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(ErrorString(c.code), c.text);
  }
}

TEST(ErrorText, WritesAtMostTheCallersBuffer) {
  char text[CDLIB_ERROR_TEXT_BYTES + 20];
  std::memset(text, 'x', sizeof text);
  // Code 59 has the longest text. Every byte after its terminator keeps its 'x' through the 20
  // spare bytes.
  GetErrorString(59, text);
  const size_t length = std::strlen(text);
  EXPECT_LE(length, 100u);
  for (size_t i = length + 1; i < sizeof text; ++i) ASSERT_EQ(text[i], 'x') << i;
}

// A null buffer is dropped without any write, for both the current and an explicit language.
TEST(ErrorText, NullBufferIsIgnored) {
  GetErrorString(1, nullptr);
  GetErrorStringLang(1, nullptr, 1);
}

// A module's texts are cut to 100 bytes, never inside a UTF-8 character, and
// the code of an unknown error always survives a long text 59.
TEST(ErrorText, LongModuleTextsStayWithinTheLimit) {
  const std::string long_text(150, 'L');
  std::string chinese;
  for (int i = 0; i < 40; ++i) chinese += "\xE7\xA0\x81";  // 3-byte character
  // Module ids are one above the error code: id 2 serves code 1 and id 3 serves code 2.
  const kplatform::StringEntry entries[] = {
      {2, long_text.c_str()},
      {3, chinese.c_str()},
      {kUnknownErrorCodeId, long_text.c_str()},
  };
  kplatform::LanguageTexts texts(kLanguageCount);
  InstallModule(&texts, entries);

  // 150 'L' bytes are cut to 100.
  EXPECT_EQ(ErrorText(texts, 1, 1), std::string(100, 'L'));
  const std::string cut = ErrorText(texts, 1, 2);
  // 40 three-byte characters make 120 bytes; a 100-byte cut would split the 34th, so 33 whole
  // ones, 99 bytes, are kept.
  EXPECT_EQ(cut.size(), 99u);  // 33 whole characters
  EXPECT_EQ(cut, chinese.substr(0, 99));
  const std::string unknown = ErrorText(texts, 1, -2147483647 - 1);
  EXPECT_EQ(unknown.size(), 100u);
  // The 11-character code "-2147483648" fills bytes 89 to 99, so the module's text is shortened to
  // 89 bytes and the code is kept.
  EXPECT_EQ(unknown.substr(89), "-2147483648");
}

TEST(ErrorText, MissingIdsOfAModuleReadInEnglish) {
  // The module gives only id 2, so code 1 reads the module text and code 2, with no id 3, falls
  // back to English.
  const kplatform::StringEntry entries[] = {{2, "Requete non valide"}};
  kplatform::LanguageTexts texts(kLanguageCount);
  InstallModule(&texts, entries);
  EXPECT_EQ(ErrorText(texts, 1, 1), "Requete non valide");
  EXPECT_EQ(ErrorText(texts, 1, 2), "Transmission Error");
}

}  // namespace
}  // namespace cdlib

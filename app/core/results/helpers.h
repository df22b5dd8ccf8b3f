// Small conversions and text layouts that every part of the main program
// uses: IMEI, IMSI and serial-number layout, band and cipher names, RxLev and
// RxQual ranges, verdict letters, values held in tenths, dates in the report
// language. Free functions without state; texts are returned by value (the
// older static result buffers could not be shared between threads).
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace kestrova {

// RxLev n (0-63) to its range in dBm; 0 marks an open end.
void RxLevToDbmRange(int n, int* low, int* high);
// RxQual q (0-7) to its bit error ratio range in percent; -1.0 marks an open end.
void RxQualToBerRange(int q, double* low, double* high);

// CheckImei results.
inline constexpr int kImeiValid = 0;
inline constexpr int kImeiMalformed = 1;
inline constexpr int kImeiCheckDigitWrong = 2;
// 15 to 17 decimal digits; `expected` (optional, one character) receives the
// check digit, or NUL when none could be computed.
int CheckImei(const char* imei, char* expected, int strict);

// IMEI layout TAC-FAC-SNR-check[-spare] of the digits of `text` (non-digits
// dropped first, so a laid-out IMEI lays out the same again). `mode` is
// passed to the check-digit computation; with 15 digits, mode 2 replaces the
// 15th digit by the computed one. More than 17 digits is not an IMEI: the
// digits come back without a layout.
std::string FormatImei(std::string_view text, int mode);
// IMSI layout MCC-MNC-MSIN; the MNC has 3 digits when `mnc3` is non-zero.
std::string FormatImsi(std::string_view text, int mnc3);
// Every decimal digit of `text`, in order.
std::string DigitsOnly(std::string_view text);
std::string NormaliseImsi(std::string_view text);
// Test-set serial number layout: "-" becomes "/"; 9 characters become
// "123456/789", 8 "12345/678"; anything else is left as it is.
std::string FormatSerialNumber(std::string_view text);

// GsmSystemType names and codes.
const char* BandName(int type);
int BandCode(const char* name);

// A5 (and GEA) cipher sets as texts: "A5/1/3" for bits 0 and 2.
std::string CipherSetText(int bits);
int ParseCipherSet(const char* text);
std::string GprsCipherSetText(int bits);
int ParseGprsCipherSet(const char* text);

// Authentication outcome texts.
const char* ValidityText(int done, int valid);
void ParseValidity(int* done, int* valid, const char* text);

// What a result's verdict letter depends on.
struct VerdictInput {
  bool failed = false;
  int step_id = 0;     // the producing step's id
  int error = 0;       // the test-set library's error of the step
  double value = 0.0;  // the measured value
  double upper = 0.0;  // its upper limit
};
// "P" passed; a failed result of a kind judged high or low (the transmitter
// power, result_types.h) without a library error "H" above its upper limit,
// else "L"; any other failure "F".
const char* ResultVerdictCode(const VerdictInput& result);
// The same for a stored result (results_store.h).
struct ResultRecord;
const char* ResultVerdictCode(const ResultRecord& result);
int IsFailVerdict(const char* text);

// Values held as integer tenths: -5 <-> "-0.5", 123 <-> "12.3".
std::string FormatTenths(int tenths);
int ParseTenths(const char* text);

const char* TestSetModelName(int text_set);
int IsR760ModelName(const char* text);

// Dates in the report language (`report_language` set: the ReportLang
// setting; else the interface language). Long form "Tuesday 5 March 2024,
// 14:03:09"; short form "Tue Mar 5 14:03:09 2024". Local time.
std::string FormatLongDateTime(std::time_t t, int long_form, int report_language);
// "d MMM yyyy".
std::string FormatShortDate(std::time_t t, int report_language);

const char* FrequencyBandName(int index);
const char* GprsModeName(int mode);
const char* CodingSchemeName(int scheme);

}  // namespace kestrova

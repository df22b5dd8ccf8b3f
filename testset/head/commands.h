// The R740 head's command vocabulary: one builder per letter pair, named
// after the head's message name where the protocol gives one. Each builder
// puts its parameters in the order given (integers big-endian; a value wider
// than its field loses its high-order bytes) and sends them in the pair's
// form:
//   W  waits for the reply (5 s); the optional reply buffer receives it;
//   A  the fire-and-forget twin (suffix Async) for the reader and
//      deferred-action threads: exactly the bytes of the W form, handed to
//      the one sender thread;
//   N  framed and sent without any wait (the reply lands in its slot and is
//      never read).
// Parameters that cannot be framed (too long, not digits, out of the
// field's range where the head defines one) give 27 and send nothing.
//
// Byte layouts of the structured parameters:
//   text        a length byte n, then n bytes
//   "GC"        the CliData as stored: length byte n (0..22), n bytes
//   "IC", "IN"  decimal digits, one a byte: hundreds, tens, units; a
//               two-digit MNC goes out as tens, units, 15
//   "IP"        the 15 IMSI digits, one a byte (character minus '0')
//   "SI", "SP"  an address whose length byte has bit 7 set is left out
//   "PZ"        first value; bits 8-11 of the second; its low byte
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "exchange.h"

namespace cdlib::head {

class HeadCommandSet {
 public:
  explicit HeadCommandSet(HeadExchange& exchange) : x_(exchange) {}

  using Reply = HeadMessage*;

  // ---- Cell and channels
  int AccessCntrl(uint16_t mask, Reply r = nullptr);         // AA W
  int CellBarAccess(uint8_t barred, Reply r = nullptr);      // AC W
  int IMSIAtDeAllowed(uint8_t allowed, Reply r = nullptr);   // AI W
  int BCCHARFCN(uint16_t arfcn, Reply r = nullptr);          // BB W
  int BCCHTSC(uint8_t bcc, Reply r = nullptr);               // BD W
  int TCHARFCN(uint16_t arfcn, Reply r = nullptr);           // BH W
  int TCHARFCNAsync(uint16_t arfcn);                         // BH A
  int TCHTN(uint8_t timeslot, Reply r = nullptr);            // BI W
  int TCHTNAsync(uint8_t timeslot);                          // BI A
  int TCHTSC(uint8_t tsc, Reply r = nullptr);                // BL W
  int BCCHTxFreq(uint32_t hz, Reply r = nullptr);            // BM W
  int BCCHRxFreq(uint32_t hz, Reply r = nullptr);            // BN W
  int TCHTxFreq(uint32_t hz, Reply r = nullptr);             // BO W
  int TCHRxFreq(uint32_t hz, Reply r = nullptr);             // BP W
  int TCHAltTxFreq(uint32_t hz, Reply r = nullptr);          // BQ W
  int TCHAltTxFreqAsync(uint32_t hz);                        // BQ A
  int TCHAltRxFreq(uint32_t hz, Reply r = nullptr);          // BR W
  int TCHAltRxFreqAsync(uint32_t hz);                        // BR A
  int ConverseMode(uint8_t mode, Reply r = nullptr);         // BT W
  int UpdateSysInfo(Reply r = nullptr);                      // BU W
  int UpdateSysInfoAsync();                                  // BU A
  int UpdateGenInfo(Reply r = nullptr);                      // BV W
  int SwitchBCCHTCH(uint8_t to_traffic, Reply r = nullptr);  // BW W
  int SwitchBCCHTCHAsync(uint8_t to_traffic);                // BW A

  // ---- Calls
  int ClearDownCall(Reply r = nullptr);  // CC W
  int InitHandOff(Reply r = nullptr);    // CH W
  int PageMobile(Reply r = nullptr);     // CP W
  int PageMobileAsync();                 // CP A
  int RecHandOff(Reply r = nullptr);     // CR W
  int RecHandOffAsync();                 // CR A

  // ---- Head set-up and measurement processor
  int SystemType(uint8_t band, Reply r = nullptr);                          // DA W
  int AutonomousMessage(uint8_t on, Reply r = nullptr);                     // DB W
  int MAPAutoTrig(uint8_t on, Reply r = nullptr);                           // DC W
  int InitialiseDSPs(Reply r = nullptr);                                    // DD W
  int FragControl(uint8_t fragmented, Reply r = nullptr);                   // DI W
  int FragControlAsync(uint8_t fragmented);                                 // DI A
  int JumpToAddress(uint32_t address);                                      // DJ N
  int ModOnOff(uint8_t modulation, uint16_t frequency, Reply r = nullptr);  // DK W
  int MAPRxMode(uint8_t mode);                                              // DM N
  int RxMeasQ(Reply r = nullptr);                                           // DS W
  int TxR740Q(uint8_t burst_selector, Reply r = nullptr);                   // DV W
  int AGCWinLim(uint8_t limit, Reply r = nullptr);                          // DW W
  int TraceOut(uint8_t request, uint8_t trace_type, uint8_t burst_flag);    // DY N
  int PODBaudRate(uint16_t baud, Reply r = nullptr);                        // DZ W

  // ---- Error rates, levels, offsets
  int NoOfSamplesBERR(const std::array<uint32_t, 5>& samples, Reply r = nullptr);  // EN W
  int ErrMeasMode(uint8_t mode, Reply r = nullptr);                                // ER W
  int ErrMeasModeAsync(uint8_t mode);                                              // ER A
  int AA2GenLev(int16_t tenths_dbm, Reply r = nullptr);                            // FC W
  int AA2GenLevAsync(int16_t tenths_dbm);                                          // FC A
  int AA1SetRecLev(int16_t tenths_dbm, Reply r = nullptr);                         // FG W
  int AA1SetRecLevAsync(int16_t tenths_dbm);                                       // FG A
  int InputOffset(int16_t tenths_db, Reply r = nullptr);                           // FO W
  int InputOffsetAsync(int16_t tenths_db);                                         // FO A
  int AutoInpAttenAdj(uint8_t on, Reply r = nullptr);                              // GA W
  int AutoInpAttenAdjAsync(uint8_t on);                                            // GA A

  // ---- Protocol options
  int RrcMode(uint8_t mode, Reply r = nullptr);                                    // GB W
  int CliData(std::span<const uint8_t> cli_data, Reply r = nullptr);               // GC W
  int ClearFromLandCauseData(std::span<const uint8_t> data32, Reply r = nullptr);  // GD W
  int EnquiryMode(uint8_t mode, Reply r = nullptr);                                // GE W
  int UseClearFromLandCause(uint8_t use, Reply r = nullptr);                       // GL W
  int NeighbourCellUserDefined(uint8_t on, Reply r = nullptr);                     // GN W
  int RejectRachMode(uint8_t mode, Reply r = nullptr);                             // GR W
  int Sio(uint8_t sio, Reply r = nullptr);                                         // GS W
  int MoCallAlert(uint8_t on, Reply r = nullptr);                                  // GT W
  // "GU": 32 data bytes follow only when `a` is 0.
  int ResumeProtocol(uint8_t event, uint8_t a, std::span<const uint8_t> data32,
                     Reply r = nullptr);                // GU W
  int RejectRachWait(uint8_t wait, Reply r = nullptr);  // GW W
  int EnableExtensions(uint8_t on, Reply r = nullptr);  // GX W

  // ---- Identities
  int BSBCC(uint8_t bcc, Reply r = nullptr);                                // IB W
  int BSMCC(int mcc, Reply r = nullptr);                                    // IC W (0..999)
  int BSCI(uint16_t cell_id, Reply r = nullptr);                            // II W
  int BSNCC(uint8_t ncc, Reply r = nullptr);                                // IK W
  int BSLAC(uint16_t lac, Reply r = nullptr);                               // IL W
  int BSMNC(int mnc, bool three_digits, Reply r = nullptr);                 // IN W
  int PageIDType(uint8_t type, Reply r = nullptr);                          // IO W
  int PagingImsi(std::string_view imsi, Reply r = nullptr);                 // IP W
  int PagingImsiAsync(std::string_view imsi);                               // IP A
  int CiphKeySeq(uint8_t sequence, Reply r = nullptr);                      // IQ W
  int AuthRandom(const std::array<uint32_t, 4>& words, Reply r = nullptr);  // IR W
  int BaseAllTMSI(uint32_t tmsi, Reply r = nullptr);                        // IT W

  // ---- Mobile
  int RadioLinkTimeout(uint8_t timeout, Reply r = nullptr);                     // MB W
  int SpeechCodec(uint8_t efr, Reply r = nullptr);                              // ME W
  int SpeechCodecAsync(uint8_t efr);                                            // ME A
  int InitSDCCHAdv(uint8_t advance, Reply r = nullptr);                         // MG W
  int MobInitTCHPwr(uint8_t level, Reply r = nullptr);                          // MH W
  int MobLoopback(uint8_t loopback, uint8_t frame_erasure, Reply r = nullptr);  // ML W
  int MobLoopbackAsync(uint8_t loopback, uint8_t frame_erasure);                // ML A
  int NeighbourCellData(std::span<const uint8_t> data16, Reply r = nullptr);    // MN W
  int MobOrderedPwr(uint8_t level, Reply r = nullptr);                          // MP W
  int MobMaxRACHPwr(uint8_t level, Reply r = nullptr);                          // MR W
  int MobInitSysCon(uint8_t min_level, uint8_t max_retrans, uint8_t rach_timing,
                    Reply r = nullptr);                   // MS W
  int OrderedAdv(uint8_t advance, Reply r = nullptr);     // MT W
  int CellHyster(uint8_t hysteresis, Reply r = nullptr);  // MY W

  // ---- GPRS
  int GprsRaCode(uint8_t code, Reply r = nullptr);                             // PA W
  int GprsRaColour(uint8_t colour, Reply r = nullptr);                         // PB W
  int GprsNetwork(uint8_t on, Reply r = nullptr);                              // PE W
  int GprsHandoff(Reply r = nullptr);                                          // PH W
  int GprsCodingScheme(uint8_t scheme, Reply r = nullptr);                     // PN W
  int GprsTestMode(uint8_t start, Reply r = nullptr);                          // PQ W
  int GprsTestModeAsync(uint8_t start);                                        // PQ A
  int GprsSampleCounts(uint32_t ber, uint32_t bler, Reply r = nullptr);        // PR W
  int GprsSampleCountsAsync(uint32_t ber, uint32_t bler);                      // PR A
  int GprsRxBerQ(Reply r = nullptr);                                           // PV W
  int GprsRxBlerQ(Reply r = nullptr);                                          // PW W
  int GprsTestModeSetting(uint8_t first, uint16_t second, Reply r = nullptr);  // PZ W
  int RACHAttempts(uint8_t attempts, Reply r = nullptr);                       // RN W
  int RACHAttemptsAsync(uint8_t attempts);                                     // RN A

  // ---- SMS
  int SmsStatusReport(Reply r = nullptr);                                              // SD W
  int SmsAddress(uint8_t which, std::span<const uint8_t> address, Reply r = nullptr);  // SI W
  int SmsStatusReportData(uint8_t reference, uint8_t status, std::span<const uint8_t> recipient,
                          std::span<const uint8_t> centre_stamp7,
                          std::span<const uint8_t> discharge_stamp7,
                          Reply r = nullptr);                                           // SP W
  int SmsText(std::span<const uint8_t> text, Reply r = nullptr);                        // SS W
  int SmsTextAsync(std::span<const uint8_t> text);                                      // SS A
  int SmsTimestamp(uint8_t which, std::span<const uint8_t> stamp7, Reply r = nullptr);  // ST W

  // ---- Transmitter measurement
  int NoofResWCR(uint8_t rms_phase, uint8_t peak_phase, uint8_t frequency,
                 Reply r = nullptr);                // TN W
  int TxMeasMode(uint8_t mode, Reply r = nullptr);  // TR W
  int TxMeasModeAsync(uint8_t mode);                // TR A
  int MeasProc(uint8_t type, Reply r = nullptr);    // TT W
  int FftMode(int mode, Reply r = nullptr);         // TY W (0..128)

  // ---- Queries
  int PONErrLogFQ(Reply r = nullptr);                                   // VK W
  int PONErrLogNQ(Reply r = nullptr);                                   // VL W
  int PodSerNoQ(Reply r = nullptr);                                     // VQ W
  int MarkerValQ(uint16_t point1, uint16_t point2, Reply r = nullptr);  // VU W
  int ReadAppHdrQ(Reply r = nullptr);                                   // VW W
  int ProcExecQ(Reply r = nullptr);                                     // ZI W

 private:
  int Wait(const HeadMessage& m, Reply r);
  int Async(const HeadMessage& m);
  int NoWait(const HeadMessage& m);

  HeadExchange& x_;
};

// ---- What the library reads through these commands ---------------------------

// The start-up log: "VK", then "VL" while a reply's first parameter is not 0;
// each line (from its second parameter) is appended with CR LF; a line that
// would take the log past 1018 characters is replaced by "...\r\n" and the
// reading stops. Empty when the head reports no error.
inline constexpr size_t kStartupLogLimit = 1018;
int ReadStartupLog(HeadCommandSet& commands, std::string* log);

// The serial number: the "VQ" text A/B with the leading zeros of A dropped
// while more than 6 characters remain, and of B while more than 3 remain; a
// text without '/' as it is. The text ends at the reply's end or a NUL.
int ReadSerialNumber(HeadCommandSet& commands, std::string* serial);
std::string FormatHeadSerialNumber(std::string_view text);

// A version as "%d.%02.2d" (2, 5 gives "2.05"), without the locale.
std::string FormatHeadVersion(int major, int minor);

}  // namespace cdlib::head

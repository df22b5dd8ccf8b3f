// The head's command builders; see commands.h for the forms and layouts.
#include "commands.h"

#include <charconv>

#include "head_codes.h"

namespace cdlib::head {

namespace {

// Every builder starts here; the returned message is then extended by chained Byte, Word, Long and
// Bytes calls, so a builder's parameters go out in the order the calls are written.
HeadMessage M(const char* letters) { return HeadMessage(letters); }

// A text parameter as stored: its length byte, then that many bytes. False
// when the span is shorter than its length byte says.
bool AppendText(HeadMessage& m, std::span<const uint8_t> text) {
  // Checking empty first keeps text[0] from being read on an empty span. The span must hold at
  // least the length byte plus that many bytes: {3,'a','b','c'} passes, {3,'a','b'} fails because
  // its size 3 is less than 4.
  if (text.empty() || text.size() < size_t{text[0]} + 1u) return false;
  // Only the length byte and the n bytes it announces are copied, so any bytes after them in the
  // span are dropped rather than rejected.
  m.Bytes(text.first(size_t{text[0]} + 1u));
  return true;
}

// The decimal digits of `value` (hundreds, tens, units), one a byte.
bool AppendDigits(HeadMessage& m, int value, int count) {
  // A count of 3 starts at hundreds; any other count starts at tens. The range check then allows
  // 0..999 for three digits and 0..99 for two, and nothing is appended when the value is out of
  // range.
  int divisor = count == 3 ? 100 : 10;
  if (value < 0 || value >= divisor * 10) return false;
  // The divisor walks 100, 10, 1 (or 10, 1) and stops at 0. For example, 42 with two digits gives
  // 4 and then 2, and 7 with three digits gives 0, 0, 7.
  for (; divisor > 0; divisor /= 10) m.Byte(static_cast<uint8_t>(value / divisor % 10));
  return true;
}

// The message is built from every character whatever *ok turns out to be. *ok is true only for
// exactly 15 characters, each '0'..'9'. Callers send the message only when *ok is true, so a
// non-digit character's byte never goes out.
HeadMessage ImsiMessage(std::string_view imsi, bool* ok) {
  HeadMessage m = M("IP");
  *ok = imsi.size() == 15;
  for (char c : imsi) {
    if (c < '0' || c > '9') *ok = false;
    m.Byte(static_cast<uint8_t>(c - '0'));
  }
  return m;
}

// Lays out the letters, then a in four bytes, then b in four bytes.
HeadMessage EightBytes(const char* letters, uint32_t a, uint32_t b) {
  return M(letters).Long(a).Long(b);
}

}  // namespace

// If the built message reports overflowed(), nothing reaches the exchange and kErrOutOfRange is
// returned. Otherwise the exchange's HeadCommand result is returned unchanged, and the reply is
// written through r when r is given.
int HeadCommandSet::Wait(const HeadMessage& m, Reply r) {
  if (m.overflowed()) return kErrOutOfRange;
  return x_.HeadCommand(m, r);
}

// Performs the same overflow check as Wait, but hands the bytes to SendHeadCommandAsync. No reply
// buffer is involved, so the result only says whether the hand-off succeeded.
int HeadCommandSet::Async(const HeadMessage& m) {
  if (m.overflowed()) return kErrOutOfRange;
  return x_.SendHeadCommandAsync(m);
}

// Performs the same overflow check, then only frames and sends through BuildHeadFrame. The reply
// is never read here.
int HeadCommandSet::NoWait(const HeadMessage& m) {
  if (m.overflowed()) return kErrOutOfRange;
  return x_.BuildHeadFrame(m);
}

// ---- Cell and channels
int HeadCommandSet::AccessCntrl(uint16_t v, Reply r) { return Wait(M("AA").Word(v), r); }
int HeadCommandSet::CellBarAccess(uint8_t v, Reply r) { return Wait(M("AC").Byte(v), r); }
int HeadCommandSet::IMSIAtDeAllowed(uint8_t v, Reply r) { return Wait(M("AI").Byte(v), r); }
int HeadCommandSet::BCCHARFCN(uint16_t v, Reply r) { return Wait(M("BB").Word(v), r); }
int HeadCommandSet::BCCHTSC(uint8_t v, Reply r) { return Wait(M("BD").Byte(v), r); }
int HeadCommandSet::TCHARFCN(uint16_t v, Reply r) { return Wait(M("BH").Word(v), r); }
int HeadCommandSet::TCHARFCNAsync(uint16_t v) { return Async(M("BH").Word(v)); }
int HeadCommandSet::TCHTN(uint8_t v, Reply r) { return Wait(M("BI").Byte(v), r); }
int HeadCommandSet::TCHTNAsync(uint8_t v) { return Async(M("BI").Byte(v)); }
int HeadCommandSet::TCHTSC(uint8_t v, Reply r) { return Wait(M("BL").Byte(v), r); }
int HeadCommandSet::BCCHTxFreq(uint32_t v, Reply r) { return Wait(M("BM").Long(v), r); }
int HeadCommandSet::BCCHRxFreq(uint32_t v, Reply r) { return Wait(M("BN").Long(v), r); }
int HeadCommandSet::TCHTxFreq(uint32_t v, Reply r) { return Wait(M("BO").Long(v), r); }
int HeadCommandSet::TCHRxFreq(uint32_t v, Reply r) { return Wait(M("BP").Long(v), r); }
int HeadCommandSet::TCHAltTxFreq(uint32_t v, Reply r) { return Wait(M("BQ").Long(v), r); }
int HeadCommandSet::TCHAltTxFreqAsync(uint32_t v) { return Async(M("BQ").Long(v)); }
int HeadCommandSet::TCHAltRxFreq(uint32_t v, Reply r) { return Wait(M("BR").Long(v), r); }
int HeadCommandSet::TCHAltRxFreqAsync(uint32_t v) { return Async(M("BR").Long(v)); }
int HeadCommandSet::ConverseMode(uint8_t v, Reply r) { return Wait(M("BT").Byte(v), r); }
int HeadCommandSet::UpdateSysInfo(Reply r) { return Wait(M("BU"), r); }
int HeadCommandSet::UpdateSysInfoAsync() { return Async(M("BU")); }
int HeadCommandSet::UpdateGenInfo(Reply r) { return Wait(M("BV"), r); }
int HeadCommandSet::SwitchBCCHTCH(uint8_t v, Reply r) { return Wait(M("BW").Byte(v), r); }
int HeadCommandSet::SwitchBCCHTCHAsync(uint8_t v) { return Async(M("BW").Byte(v)); }

// ---- Calls
int HeadCommandSet::ClearDownCall(Reply r) { return Wait(M("CC"), r); }
int HeadCommandSet::InitHandOff(Reply r) { return Wait(M("CH"), r); }
int HeadCommandSet::PageMobile(Reply r) { return Wait(M("CP"), r); }
int HeadCommandSet::PageMobileAsync() { return Async(M("CP")); }
int HeadCommandSet::RecHandOff(Reply r) { return Wait(M("CR"), r); }
int HeadCommandSet::RecHandOffAsync() { return Async(M("CR")); }

// ---- Head set-up and measurement processor
int HeadCommandSet::SystemType(uint8_t v, Reply r) { return Wait(M("DA").Byte(v), r); }
int HeadCommandSet::AutonomousMessage(uint8_t v, Reply r) { return Wait(M("DB").Byte(v), r); }
int HeadCommandSet::MAPAutoTrig(uint8_t v, Reply r) { return Wait(M("DC").Byte(v), r); }
int HeadCommandSet::InitialiseDSPs(Reply r) { return Wait(M("DD"), r); }
int HeadCommandSet::FragControl(uint8_t v, Reply r) { return Wait(M("DI").Byte(v), r); }
int HeadCommandSet::FragControlAsync(uint8_t v) { return Async(M("DI").Byte(v)); }
int HeadCommandSet::JumpToAddress(uint32_t a) { return NoWait(M("DJ").Long(a)); }
// Sends one modulation byte followed by a two-byte frequency word.
int HeadCommandSet::ModOnOff(uint8_t mod, uint16_t freq, Reply r) {
  return Wait(M("DK").Byte(mod).Word(freq), r);
}
int HeadCommandSet::MAPRxMode(uint8_t v) { return NoWait(M("DM").Byte(v)); }
int HeadCommandSet::RxMeasQ(Reply r) { return Wait(M("DS"), r); }
int HeadCommandSet::TxR740Q(uint8_t v, Reply r) { return Wait(M("DV").Byte(v), r); }
int HeadCommandSet::AGCWinLim(uint8_t v, Reply r) { return Wait(M("DW").Byte(v), r); }
// Sends three single bytes in argument order and does not wait for any reply.
int HeadCommandSet::TraceOut(uint8_t request, uint8_t type, uint8_t flag) {
  return NoWait(M("DY").Byte(request).Byte(type).Byte(flag));
}
int HeadCommandSet::PODBaudRate(uint16_t v, Reply r) { return Wait(M("DZ").Word(v), r); }

// ---- Error rates, levels, offsets
int HeadCommandSet::NoOfSamplesBERR(const std::array<uint32_t, 5>& samples, Reply r) {
  // The five samples follow the letters as five four-byte values in array order, 20 parameter
  // bytes in all.
  HeadMessage m = M("EN");
  for (uint32_t s : samples) m.Long(s);
  return Wait(m, r);
}
int HeadCommandSet::ErrMeasMode(uint8_t v, Reply r) { return Wait(M("ER").Byte(v), r); }
int HeadCommandSet::ErrMeasModeAsync(uint8_t v) { return Async(M("ER").Byte(v)); }
// The cast keeps the two's-complement bit pattern, so a negative level still fits the word. For
// example, -15 becomes 0xFFF1.
int HeadCommandSet::AA2GenLev(int16_t v, Reply r) {
  return Wait(M("FC").Word(static_cast<uint16_t>(v)), r);
}
int HeadCommandSet::AA2GenLevAsync(int16_t v) {
  return Async(M("FC").Word(static_cast<uint16_t>(v)));
}
int HeadCommandSet::AA1SetRecLev(int16_t v, Reply r) {
  return Wait(M("FG").Word(static_cast<uint16_t>(v)), r);
}
int HeadCommandSet::AA1SetRecLevAsync(int16_t v) {
  return Async(M("FG").Word(static_cast<uint16_t>(v)));
}
int HeadCommandSet::InputOffset(int16_t v, Reply r) {
  return Wait(M("FO").Word(static_cast<uint16_t>(v)), r);
}
int HeadCommandSet::InputOffsetAsync(int16_t v) {
  return Async(M("FO").Word(static_cast<uint16_t>(v)));
}
int HeadCommandSet::AutoInpAttenAdj(uint8_t v, Reply r) { return Wait(M("GA").Byte(v), r); }
int HeadCommandSet::AutoInpAttenAdjAsync(uint8_t v) { return Async(M("GA").Byte(v)); }

// ---- Protocol options
int HeadCommandSet::RrcMode(uint8_t v, Reply r) { return Wait(M("GB").Byte(v), r); }
int HeadCommandSet::CliData(std::span<const uint8_t> cli, Reply r) {
  HeadMessage m = M("GC");
  // AppendText runs first, so an empty or short span is rejected before cli[0] is read. The ||
  // short-circuits, so cli[0] is never read on an empty span. A length byte above 22 is then
  // refused even though the text itself was well formed.
  if (!AppendText(m, cli) || cli[0] > 22) return kErrOutOfRange;
  return Wait(m, r);
}
int HeadCommandSet::ClearFromLandCauseData(std::span<const uint8_t> data, Reply r) {
  // The cause data must be exactly 32 bytes; any other size sends nothing.
  if (data.size() != 32) return kErrOutOfRange;
  return Wait(M("GD").Bytes(data), r);
}
int HeadCommandSet::EnquiryMode(uint8_t v, Reply r) { return Wait(M("GE").Byte(v), r); }
int HeadCommandSet::UseClearFromLandCause(uint8_t v, Reply r) { return Wait(M("GL").Byte(v), r); }
int HeadCommandSet::NeighbourCellUserDefined(uint8_t v, Reply r) {
  return Wait(M("GN").Byte(v), r);
}
int HeadCommandSet::RejectRachMode(uint8_t v, Reply r) { return Wait(M("GR").Byte(v), r); }
int HeadCommandSet::Sio(uint8_t v, Reply r) { return Wait(M("GS").Byte(v), r); }
int HeadCommandSet::MoCallAlert(uint8_t v, Reply r) { return Wait(M("GT").Byte(v), r); }
int HeadCommandSet::ResumeProtocol(uint8_t event, uint8_t a, std::span<const uint8_t> data,
                                   Reply r) {
  HeadMessage m = M("GU").Byte(event).Byte(a);
  // The 32 data bytes are appended only when a is 0. For any other a, data is ignored and may be
  // of any length, even empty.
  if (a == 0) {
    if (data.size() != 32) return kErrOutOfRange;
    m.Bytes(data);
  }
  return Wait(m, r);
}
int HeadCommandSet::RejectRachWait(uint8_t v, Reply r) { return Wait(M("GW").Byte(v), r); }
int HeadCommandSet::EnableExtensions(uint8_t v, Reply r) { return Wait(M("GX").Byte(v), r); }

// ---- Identities
int HeadCommandSet::BSBCC(uint8_t v, Reply r) { return Wait(M("IB").Byte(v), r); }
// An MCC of 234 goes out as 2, 3, 4. Values such as -1 or 1000 fail AppendDigits and send nothing.
int HeadCommandSet::BSMCC(int mcc, Reply r) {
  HeadMessage m = M("IC");
  if (!AppendDigits(m, mcc, 3)) return kErrOutOfRange;
  return Wait(m, r);
}
int HeadCommandSet::BSCI(uint16_t v, Reply r) { return Wait(M("II").Word(v), r); }
int HeadCommandSet::BSNCC(uint8_t v, Reply r) { return Wait(M("IK").Byte(v), r); }
int HeadCommandSet::BSLAC(uint16_t v, Reply r) { return Wait(M("IL").Word(v), r); }
// A two-digit MNC of 5 goes out as 0, 5, then the filler 15. A three-digit MNC of 5 goes out as 0,
// 0, 5 with no filler.
int HeadCommandSet::BSMNC(int mnc, bool three_digits, Reply r) {
  HeadMessage m = M("IN");
  if (!AppendDigits(m, mnc, three_digits ? 3 : 2)) return kErrOutOfRange;
  if (!three_digits) m.Byte(15);
  return Wait(m, r);
}
int HeadCommandSet::PageIDType(uint8_t v, Reply r) { return Wait(M("IO").Byte(v), r); }
// ok starts false and is set by ImsiMessage. An IMSI such as "12345" has the wrong length, so it
// returns kErrOutOfRange without sending.
int HeadCommandSet::PagingImsi(std::string_view imsi, Reply r) {
  bool ok = false;
  const HeadMessage m = ImsiMessage(imsi, &ok);
  return ok ? Wait(m, r) : kErrOutOfRange;
}
int HeadCommandSet::PagingImsiAsync(std::string_view imsi) {
  bool ok = false;
  const HeadMessage m = ImsiMessage(imsi, &ok);
  return ok ? Async(m) : kErrOutOfRange;
}
int HeadCommandSet::CiphKeySeq(uint8_t v, Reply r) { return Wait(M("IQ").Byte(v), r); }
// The four words go out as sixteen bytes in array order.
int HeadCommandSet::AuthRandom(const std::array<uint32_t, 4>& words, Reply r) {
  HeadMessage m = M("IR");
  for (uint32_t w : words) m.Long(w);
  return Wait(m, r);
}
int HeadCommandSet::BaseAllTMSI(uint32_t v, Reply r) { return Wait(M("IT").Long(v), r); }

// ---- Mobile
int HeadCommandSet::RadioLinkTimeout(uint8_t v, Reply r) { return Wait(M("MB").Byte(v), r); }
// The second parameter byte is always 1; only the first byte varies.
int HeadCommandSet::SpeechCodec(uint8_t efr, Reply r) { return Wait(M("ME").Byte(efr).Byte(1), r); }
int HeadCommandSet::SpeechCodecAsync(uint8_t efr) { return Async(M("ME").Byte(efr).Byte(1)); }
int HeadCommandSet::InitSDCCHAdv(uint8_t v, Reply r) { return Wait(M("MG").Byte(v), r); }
int HeadCommandSet::MobInitTCHPwr(uint8_t v, Reply r) { return Wait(M("MH").Byte(v), r); }
int HeadCommandSet::MobLoopback(uint8_t loop, uint8_t erasure, Reply r) {
  return Wait(M("ML").Byte(loop).Byte(erasure), r);
}
int HeadCommandSet::MobLoopbackAsync(uint8_t loop, uint8_t erasure) {
  return Async(M("ML").Byte(loop).Byte(erasure));
}
// The neighbour cell data must be exactly 16 bytes.
int HeadCommandSet::NeighbourCellData(std::span<const uint8_t> data, Reply r) {
  if (data.size() != 16) return kErrOutOfRange;
  return Wait(M("MN").Bytes(data), r);
}
int HeadCommandSet::MobOrderedPwr(uint8_t v, Reply r) { return Wait(M("MP").Byte(v), r); }
int HeadCommandSet::MobMaxRACHPwr(uint8_t v, Reply r) { return Wait(M("MR").Byte(v), r); }
int HeadCommandSet::MobInitSysCon(uint8_t level, uint8_t retrans, uint8_t timing, Reply r) {
  return Wait(M("MS").Byte(level).Byte(retrans).Byte(timing), r);
}
int HeadCommandSet::OrderedAdv(uint8_t v, Reply r) { return Wait(M("MT").Byte(v), r); }
int HeadCommandSet::CellHyster(uint8_t v, Reply r) { return Wait(M("MY").Byte(v), r); }

// ---- GPRS
int HeadCommandSet::GprsRaCode(uint8_t v, Reply r) { return Wait(M("PA").Byte(v), r); }
int HeadCommandSet::GprsRaColour(uint8_t v, Reply r) { return Wait(M("PB").Byte(v), r); }
int HeadCommandSet::GprsNetwork(uint8_t v, Reply r) { return Wait(M("PE").Byte(v), r); }
int HeadCommandSet::GprsHandoff(Reply r) { return Wait(M("PH"), r); }
int HeadCommandSet::GprsCodingScheme(uint8_t v, Reply r) { return Wait(M("PN").Byte(v), r); }
int HeadCommandSet::GprsTestMode(uint8_t v, Reply r) { return Wait(M("PQ").Byte(v), r); }
int HeadCommandSet::GprsTestModeAsync(uint8_t v) { return Async(M("PQ").Byte(v)); }
int HeadCommandSet::GprsSampleCounts(uint32_t ber, uint32_t bler, Reply r) {
  // The BER count comes first and the BLER count second, each in four bytes.
  return Wait(EightBytes("PR", ber, bler), r);
}
int HeadCommandSet::GprsSampleCountsAsync(uint32_t ber, uint32_t bler) {
  return Async(EightBytes("PR", ber, bler));
}
int HeadCommandSet::GprsRxBerQ(Reply r) { return Wait(M("PV"), r); }
int HeadCommandSet::GprsRxBlerQ(Reply r) { return Wait(M("PW"), r); }
int HeadCommandSet::GprsTestModeSetting(uint8_t first, uint16_t second, Reply r) {
  // Only bits 8-11 of the second value survive in its high byte; bits 12-15 are dropped. For
  // example, 0x1234 goes out as 0x02, 0x34.
  return Wait(M("PZ").Byte(first).Byte((second >> 8) & 0x0F).Byte(second & 0xFF), r);
}
int HeadCommandSet::RACHAttempts(uint8_t v, Reply r) { return Wait(M("RN").Byte(v), r); }
int HeadCommandSet::RACHAttemptsAsync(uint8_t v) { return Async(M("RN").Byte(v)); }

// ---- SMS
int HeadCommandSet::SmsStatusReport(Reply r) { return Wait(M("SD"), r); }
// The empty check guards the address[0] read. When bit 7 of the length byte is set, the address is
// left out entirely, so {0x80} sends only "SI" and which. Otherwise the address must pass
// AppendText.
int HeadCommandSet::SmsAddress(uint8_t which, std::span<const uint8_t> address, Reply r) {
  if (address.empty()) return kErrOutOfRange;
  HeadMessage m = M("SI").Byte(which);
  if ((address[0] & 0x80) == 0 && !AppendText(m, address)) return kErrOutOfRange;
  return Wait(m, r);
}
int HeadCommandSet::SmsStatusReportData(uint8_t reference, uint8_t status,
                                        std::span<const uint8_t> recipient,
                                        std::span<const uint8_t> centre,
                                        std::span<const uint8_t> discharge, Reply r) {
  // The recipient may be any length that AppendText accepts, but each of the two time stamps must
  // be exactly 7 bytes.
  if (recipient.empty() || centre.size() != 7 || discharge.size() != 7) return kErrOutOfRange;
  HeadMessage m = M("SP").Byte(reference).Byte(status);
  // The recipient follows the same bit-7 rule as SmsAddress. The centre stamp and then the
  // discharge stamp are appended after it in either case.
  if ((recipient[0] & 0x80) == 0 && !AppendText(m, recipient)) return kErrOutOfRange;
  return Wait(m.Bytes(centre).Bytes(discharge), r);
}
int HeadCommandSet::SmsText(std::span<const uint8_t> text, Reply r) {
  // The length must fit the single length byte, so at most 255 bytes are allowed. Empty text sends
  // a length byte of 0 and nothing else.
  if (text.size() > 255) return kErrOutOfRange;
  return Wait(M("SS").Byte(static_cast<uint8_t>(text.size())).Bytes(text), r);
}
int HeadCommandSet::SmsTextAsync(std::span<const uint8_t> text) {
  if (text.size() > 255) return kErrOutOfRange;
  return Async(M("SS").Byte(static_cast<uint8_t>(text.size())).Bytes(text));
}
int HeadCommandSet::SmsTimestamp(uint8_t which, std::span<const uint8_t> stamp, Reply r) {
  // The time stamp must be exactly 7 bytes.
  if (stamp.size() != 7) return kErrOutOfRange;
  return Wait(M("ST").Byte(which).Bytes(stamp), r);
}

// ---- Transmitter measurement
int HeadCommandSet::NoofResWCR(uint8_t rms, uint8_t peak, uint8_t freq, Reply r) {
  return Wait(M("TN").Byte(rms).Byte(peak).Byte(freq), r);
}
int HeadCommandSet::TxMeasMode(uint8_t v, Reply r) { return Wait(M("TR").Byte(v), r); }
int HeadCommandSet::TxMeasModeAsync(uint8_t v) { return Async(M("TR").Byte(v)); }
int HeadCommandSet::MeasProc(uint8_t v, Reply r) { return Wait(M("TT").Byte(v), r); }
int HeadCommandSet::FftMode(int mode, Reply r) {
  // The range 0..128 is checked on the int before narrowing, so values such as 300 are refused
  // rather than wrapped into a byte.
  if (mode < 0 || mode > 128) return kErrOutOfRange;
  return Wait(M("TY").Byte(static_cast<uint8_t>(mode)), r);
}

// ---- Queries
int HeadCommandSet::PONErrLogFQ(Reply r) { return Wait(M("VK"), r); }
int HeadCommandSet::PONErrLogNQ(Reply r) { return Wait(M("VL"), r); }
int HeadCommandSet::PodSerNoQ(Reply r) { return Wait(M("VQ"), r); }
int HeadCommandSet::MarkerValQ(uint16_t p1, uint16_t p2, Reply r) {
  return Wait(M("VU").Word(p1).Word(p2), r);
}
int HeadCommandSet::ReadAppHdrQ(Reply r) { return Wait(M("VW"), r); }
int HeadCommandSet::ProcExecQ(Reply r) { return Wait(M("ZI"), r); }

// ---- Start-up log, serial number, version ----------------------------------------

namespace {

// Reply parameters from `from` as text, up to the end or a NUL.
std::string ParamText(const HeadMessage& reply, size_t from) {
  // Copying stops at the first zero byte or at the end of the parameters. When from is at or past
  // the end, the result is empty.
  std::string text;
  const auto params = reply.params();
  for (size_t k = from; k < params.size() && params[k] != 0; ++k) {
    text += static_cast<char>(params[k]);
  }
  return text;
}

}  // namespace

// The log is cleared before the first query. If a later "VL" fails, the lines already read stay in
// *log and that error is returned. Stopping at the limit returns the last successful result.
int ReadStartupLog(HeadCommandSet& commands, std::string* log) {
  log->clear();
  HeadMessage reply;
  int result = commands.PONErrLogFQ(&reply);
  // Every line adds at least its CR LF, so the limit ends the loop too.
  while (result == kOk && reply.ParamByte(0) != 0) {
    const std::string line = ParamText(reply, 1);
    // The +2 counts the CR LF. For example, a 1000-character log with a 20-character line gives
    // 1022, which exceeds 1018, so "...\r\n" is added instead and reading stops.
    if (log->size() + line.size() + 2 > kStartupLogLimit) {
      *log += "...\r\n";
      break;
    }
    *log += line + "\r\n";
    // The same reply object is reused. Each "VL" overwrites it, and the loop condition reads the
    // new first parameter.
    result = commands.PONErrLogNQ(&reply);
  }
  return result;
}

// Only the first '/' splits the text, so B keeps any later slashes. A text without '/' is returned
// unchanged.
std::string FormatHeadSerialNumber(std::string_view text) {
  const size_t slash = text.find('/');
  if (slash == std::string_view::npos) return std::string(text);
  std::string_view a = text.substr(0, slash);
  std::string_view b = text.substr(slash + 1);
  while (a.size() > 6 && a.front() == '0') a.remove_prefix(1);
  while (b.size() > 3 && b.front() == '0') b.remove_prefix(1);
  // For example, "000123456/00012" gives A = "123456", stopping at 6 characters, and B = "012",
  // stopping at 3, so the result is "123456/012".
  return std::string(a) + "/" + std::string(b);
}

// On a failed query *serial is left untouched, and the error code is returned.
int ReadSerialNumber(HeadCommandSet& commands, std::string* serial) {
  HeadMessage reply;
  const int result = commands.PodSerNoQ(&reply);
  if (result != kOk) return result;
  *serial = FormatHeadSerialNumber(ParamText(reply, 0));
  return kOk;
}

// std::to_chars ignores the locale. For example, 2, 5 gives "2.05" and 2, 12 gives "2.12". A
// negative minor is not padded.
std::string FormatHeadVersion(int major, int minor) {
  char buffer[32];
  // Twelve bytes hold any 32-bit int, which needs at most 11 characters with its sign. This leaves
  // at least 20 bytes for the dot, the pad and the minor.
  char* end = std::to_chars(buffer, buffer + 12, major).ptr;
  *end++ = '.';
  // Only minors 0..9 get the leading zero, which gives the two-digit minor.
  if (minor >= 0 && minor < 10) *end++ = '0';
  end = std::to_chars(end, buffer + sizeof buffer, minor).ptr;
  return std::string(buffer, end);
}

}  // namespace cdlib::head

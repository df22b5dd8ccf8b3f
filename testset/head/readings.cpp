// The head's measurement replies; see readings.h.
#include "readings.h"

#include <algorithm>
#include <cmath>

#include "head_state.h"

namespace cdlib::head {

namespace {

// Reads `size` bytes from `at` as one big-endian unsigned value, e.g. 0x01 0x2C gives 300; callers
// check the span's length first, as the decoders below do against their reply sizes.
uint32_t Big(std::span<const uint8_t> p, size_t at, size_t size) {
  uint32_t v = 0;
  for (size_t k = 0; k < size; ++k) v = v << 8 | p[at + k];
  return v;
}
// The 16-bit pattern is reinterpreted as signed, so 0xFF38 reads as -200.
int16_t Signed16(std::span<const uint8_t> p, size_t at) {
  return static_cast<int16_t>(Big(p, at, 2));
}
int32_t Signed32(std::span<const uint8_t> p, size_t at) {
  return static_cast<int32_t>(Big(p, at, 4));
}

// The trace block keeps its range limits little-endian, unlike the big-endian reply parameters:
// the byte at `at` is least significant.
int32_t Little32(const TraceBlockBytes& b, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v |= uint32_t{b[at + k]} << (8 * k);
  return static_cast<int32_t>(v);
}

// Values are divided by their unit's power of ten rather than multiplied by
// its inverse: 410 x 0.001 is a hair above 0.41 and would fail a 0.41 %
// limit that the value meets exactly.

// Progress in whole percent and the status it gives a valid rate.
void PutProgress(uint16_t hundredths, ErrorRateReading* out) {
  // Integer division truncates: 9950 hundredths is 99 percent and stays kNotComplete; only 10000
  // or more gives kComplete.
  out->progress = hundredths / 100;
  out->status = out->progress >= 100 ? kComplete : kNotComplete;
}

}  // namespace

// Bits 0x10 or 0x20 of byte 14, or a clear 0x08 in byte 15, make every status kNoResult; 0x80 in
// byte 14 means still running, which gives power kNotComplete but timing and the phase results
// kNoResult. Byte 0 equal to 2 marks an access burst.
bool DecodeTxReply(std::span<const uint8_t> p, int input_offset, AllTxReading* out) {
  if (p.size() < kTxReplyBytes) return false;
  const uint8_t a = p[14];
  const uint8_t b = p[15];
  const bool access = p[0] == 2;
  const bool invalid = (a & 0x10) != 0 || (a & 0x20) != 0 || (b & 0x08) == 0;
  const bool running = (a & 0x80) != 0;
  const auto phase_status = [&](uint8_t complete) {
    if (invalid || running) return kNoResult;
    return (b & complete) != 0 ? kComplete : kNotComplete;
  };
  out->traffic_burst = access ? 0 : 1;
  out->not_ready = access && (a & 0x40) != 0 ? 1 : 0;
  // The head reports hundredths of a dB, and input_offset is in tenths and subtracted: raw -1050
  // with offset 25 gives -10.5 - 2.5 = -13.0 dBm.
  out->dbm = Signed16(p, 1) / 100.0 - input_offset / 10.0;
  out->rms_phase = Big(p, 3, 2) / 100.0;
  out->peak_phase = Big(p, 5, 2) / 100.0;
  out->freq_hz = Signed32(p, 7) / 100.0;
  out->timing = Signed16(p, 11) / 100.0;
  // A zero profile byte counts as a pass (1).
  out->profile_pass = p[13] == 0 ? 1 : 0;
  out->power_status = invalid ? kNoResult : running ? kNotComplete : kComplete;
  out->timing_status = invalid || running ? kNoResult : kComplete;
  out->rms_status = phase_status(0x01);
  out->peak_status = phase_status(0x02);
  out->freq_status = phase_status(0x04);
  out->profile_status = phase_status(0x10);
  return true;
}

TxReading TxReadingOf(const AllTxReading& all, TxQuantity quantity) {
  switch (quantity) {
    case TxQuantity::kPower:
      return {all.dbm, all.power_status};
    case TxQuantity::kTiming:
      return {all.timing, all.timing_status};
    case TxQuantity::kProfile:
      return {static_cast<double>(all.profile_pass), all.profile_status};
    case TxQuantity::kRmsPhase:
      return {all.rms_phase, all.rms_status};
    case TxQuantity::kPeakPhase:
      return {all.peak_phase, all.peak_status};
    case TxQuantity::kFreq:
      return {all.freq_hz, all.freq_status};
  }
  // Reached only for a value outside the enum; gives a value-initialised reading.
  return {};
}

// Picks one of the reply's three result slots; every rate not named here uses slot 3.
int RxErrorSlot(ErrorRate rate) {
  switch (rate) {
    case ErrorRate::kRxber1:
    case ErrorRate::kRxrber1b:
      return 1;
    case ErrorRate::kRxber2:
    case ErrorRate::kRxrber2:
      return 2;
    default:
      return 3;
  }
}

bool DecodeRxErrorSlot(std::span<const uint8_t> p, int slot, ErrorRateReading* out) {
  if (p.size() < kRxErrorReplyBytes || slot < 1 || slot > 3) return false;
  // Slots are six bytes each after one leading byte (slot 1 at 1, 2 at 7, 3 at 13): a signed rate
  // in thousandths of a percent, then progress in hundredths.
  const size_t at = 1 + 6 * static_cast<size_t>(slot - 1);
  const int32_t rate = Signed32(p, at);
  out->percent = rate / 1000.0;
  PutProgress(static_cast<uint16_t>(Big(p, at + 4, 2)), out);
  // A negative rate overrides the status set from progress, even at 100 percent.
  if (rate < 0) out->status = kNoResult;
  return true;
}

bool DecodeGprsErrorReply(std::span<const uint8_t> p, ErrorRateReading* out) {
  if (p.size() < kGprsErrorReplyBytes) return false;
  // The GPRS rate is read unsigned, so there is no negative-rate case here.
  out->percent = Big(p, 0, 4) / 1000.0;
  PutProgress(static_cast<uint16_t>(Big(p, 4, 2)), out);
  return true;
}

// Raw 1..65534 spans bottom to top in tenths: bottom -100, top 0, raw 32767 gives -1000 + 1000 x
// 32766 / 65533, about -500.008, rounded to -500.
int MarkerLevel(int top, int bottom, uint16_t raw) {
  if (raw == 0) return kBelowRange;
  if (raw == 65535) return kAboveRange;
  const double level = 10.0 * bottom + 10.0 * (top - bottom) * (raw - 1) / 65533.0;
  return static_cast<int>(std::round(level));  // std::round: half away from zero
}

// The range is split into 253 steps; the offset in tenths of a dB becomes whole steps (bottom 0,
// top 253, offset 25: 2.5 + 0.5 gives 3), and each sample is lowered by that, clamped to 0..255.
// Byte 9 counts samples, capped at kTraceSampleBytes; an empty range returns early, before the
// division.
void ShiftTraceSamples(TraceBlockBytes* block, int input_offset) {
  const int bottom = Little32(*block, 1);
  const int top = Little32(*block, 5);
  if (top == bottom) return;
  const double step_db = (top - bottom) / 253.0;
  const int steps = static_cast<int>(input_offset * 0.1 / step_db + 0.5);
  const size_t count = std::min<size_t>((*block)[9], kTraceSampleBytes);
  for (size_t k = 0; k < count; ++k) {
    uint8_t& sample = (*block)[kTraceSampleOffset + k];
    sample = static_cast<uint8_t>(std::clamp(int{sample} - steps, 0, 255));
  }
}

// Seconds to wait: 5 for single readings, plus half a second per phase or frequency burst; RX
// rates 6 plus samples over a per-second rate, e.g. 91000 RXBER1 samples give 16. Combined
// measurements take the longest of their parts.
int TestDeadlineSeconds(Measurement what, const Store& s) {
  const auto burst = [&](TxBurstQuantity q) { return s.tx_burst_count(q); };
  const auto samples = [&](RxQuantity q) { return s.rx_sample_count(q); };
  const int profile = 5 + std::max({burst(TxBurstQuantity::kRmsPhase),
                                    burst(TxBurstQuantity::kPeakPhase),
                                    burst(TxBurstQuantity::kFreq)}) / 2;
  const auto second_rate = [](int n) {
    return 6 + static_cast<int>(n * 0.000256341463414634);
  };
  const int ber1 = 6 + samples(RxQuantity::kRxber1) / 9100;
  const int ber2 = second_rate(samples(RxQuantity::kRxber2));
  const int rber1b = 6 + samples(RxQuantity::kRxrber1b) / 6600;
  const int rber2 = second_rate(samples(RxQuantity::kRxrber2));
  const int fer = 6 + samples(RxQuantity::kRxfer) / 50;
  switch (what) {
    case Measurement::kTxPower:
    case Measurement::kTxTiming:
    case Measurement::kRxQual:
    case Measurement::kRxLev:
      return 5;
    case Measurement::kTxProfile:
    case Measurement::kAllTx:
      return profile;
    case Measurement::kRmsPhase:
      return 5 + burst(TxBurstQuantity::kRmsPhase) / 2;
    case Measurement::kPeakPhase:
      return 5 + burst(TxBurstQuantity::kPeakPhase) / 2;
    case Measurement::kTxFreq:
      return 5 + burst(TxBurstQuantity::kFreq) / 2;
    case Measurement::kRxber1:
      return ber1;
    case Measurement::kRxber2:
      return ber2;
    case Measurement::kRxrber1b:
      return rber1b;
    case Measurement::kRxrber2:
      return rber2;
    case Measurement::kRxfer:
      return fer;
    case Measurement::kAllBer:
      return std::max(ber1, ber2);
    case Measurement::kAllRber:
      return std::max({rber1b, rber2, fer});
    case Measurement::kGprsRxber:
      return 6 + s.gprs.ber_samples / 54;
    case Measurement::kGprsRxbler:
      // Divides before multiplying: 149 samples give 6 + 4 x 2 = 14.
      return 6 + 4 * (s.gprs.bler_samples / 50);
  }
  // Reached only for a value outside the enum.
  return 5;
}

}  // namespace cdlib::head

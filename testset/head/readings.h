// What the head's measurement replies mean: the transmitter reading of "DV",
// the error counters of "DS", the GPRS error rates of "PV" and "PW", the
// two marker levels of "VU", the level shift of an in-channel trace, and
// the deadline of each Test operation. Pure functions, no I/O: measurements
// .cpp sends the queries and hands the replies here.
//
// Parameter bytes of a reply are numbered from 0; multi-byte fields are
// big-endian.
//
// "DV" (16 bytes):
//   0      burst type: 2 access burst, anything else a normal burst
//   1-2    power, signed, 0.01 dB (the input offset is taken off)
//   3-4    RMS phase error, unsigned, 0.01 degree
//   5-6    peak phase error, unsigned, 0.01 degree
//   7-10   frequency error, signed, 0.01 Hz
//   11-12  timing error, signed, 0.01 bit
//   13     profile: 0 inside the power-versus-time mask
//   14     flags A: 0x10, 0x20 no valid measurement; 0x80 still running;
//                   0x40 access bursts not ready
//   15     flags B: 0x08 valid; 0x01 RMS, 0x02 peak, 0x04 frequency and
//                   0x10 profile complete
// "DS" (19 bytes): byte 0 unused; three slots of a signed 32-bit rate
//   (0.001 %) and an unsigned 16-bit progress (0.01 %) at 1, 7 and 13.
// "PV", "PW" (6 bytes): 0-3 rate (0.001 %), 4-5 progress (0.01 %).
// "VU" (8 bytes): 0-1 top, 2-3 bottom (signed, 0.1 dB), 4-5 and 6-7 the
//   raw samples at the two markers (unsigned).
#pragma once

#include <cstdint>
#include <span>

#include "measure.h"
#include "store.h"

namespace cdlib::head {

inline constexpr size_t kTxReplyBytes = 16;
inline constexpr size_t kRxErrorReplyBytes = 19;
inline constexpr size_t kGprsErrorReplyBytes = 6;
inline constexpr size_t kMarkerReplyBytes = 8;

// Every quantity of one "DV" reply; false (nothing written) when the reply
// is shorter than its layout. `input_offset` in 0.1 dB.
bool DecodeTxReply(std::span<const uint8_t> reply, int input_offset, AllTxReading* out);
// The one quantity a single transmitter read returns: its value (the
// profile as a pass flag 0 or 1) and status.
TxReading TxReadingOf(const AllTxReading& all, TxQuantity quantity);

// DS slot 1-3 of the error rate. False when the reply is too short.
int RxErrorSlot(ErrorRate rate);
bool DecodeRxErrorSlot(std::span<const uint8_t> reply, int slot, ErrorRateReading* out);

// "PV" and "PW": the whole 32-bit rate counts. Its low 16 bits alone would
// read a 70 % block error rate (70 000) as 4.464 % and pass the 10 % limit.
bool DecodeGprsErrorReply(std::span<const uint8_t> reply, ErrorRateReading* out);

// The marker levels of "VU" in 0.01 dB: raw 0 and 65535 are the range
// markers (lowest and highest int); otherwise between 10 x bottom (raw 1)
// and 10 x top (raw 65534), rounded half away from zero.
inline constexpr int kBelowRange = INT32_MIN;
inline constexpr int kAboveRange = INT32_MAX;
int MarkerLevel(int top, int bottom, uint16_t raw);

// Kinds 4 and 5 of a trace: the samples moved down by the input offset (0.1
// dB) in sample steps of (top - bottom) / 253 dB, each held within 0-255.
// The step is worked out in floating point; with top equal to bottom there
// is no step and nothing moves. At most the record's 251 samples are
// touched, whatever the low byte of the count says.
void ShiftTraceSamples(TraceBlockBytes* block, int input_offset);

// The poll deadline of a Test operation in seconds, from the stored burst
// and sample counts; every division is an integer one.
int TestDeadlineSeconds(Measurement what, const Store& store);

}  // namespace cdlib::head

// The head's unsolicited frames (sequence 0), one handler per letter pair.
// Parameters are counted from 0 and are single bytes unless said:
//
//   pair  parameters                                  kept / set
//   CS    state, event, detail                        ApplyProtocolState
//   CT    value                                       call traffic (0 bursts,
//   else 1) IA    4 bytes                                     auth response
//   (big-endian) ID    type, plan, count n, n digits               dialled
//   digits (49 at most) IE    digits                                      IMEI
//   (20 at most) IS    digits                                      IMSI (19)
//   and the stored IMSI, "IP" IU    old TMSI ignored MC    26 classmark bytes
//   registration values MF    codec                                       codec
//   in use MM    power, TA, type, valid (0 yes), RxLev, RxQual  RxReport PS
//   RxLev, RxQual                               GprsRxReport PT    GEA, 3
//   values, 15 identity digits, n, n x 5 attach information (9 records) SR
//   sub-code 0-3, data                          MO SMS (mobile_reports.h) DY
//   request, top, bottom (signed words, 0.1 dB), total, offset (words),
//         count n, n samples                          TraceBlock (251 samples)
//   XE    which (0: 70 degrees, else 105)             the over-temperature hook
#include <algorithm>
#include <cstdio>
#include <mutex>

#include "cdlib_strings.h"
#include "frame.h"
#include "head_state.h"
#include "language.h"
#include "store.h"
#include "temperature.h"
#include "trace.h"

namespace cdlib::head {

namespace {

kplatform::Mutex &StateMutex() { return GetMutex(FrameMutex::kState); }
void Signal(FrameEvent id) { GetEvent(id).Set(); }

std::string PairOf(const HeadFrameView &frame) { return {frame.letter(0), frame.letter(1)}; }

void PutLittle32(TraceBlockBytes &block, size_t at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (size_t k = 0; k < 4; ++k) block[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

int16_t SignedWord(std::span<const uint8_t> p, size_t at) {
  return static_cast<int16_t>((p[at] << 8) | p[at + 1]);
}

uint16_t Word(std::span<const uint8_t> p, size_t at) {
  return static_cast<uint16_t>((p[at] << 8) | p[at + 1]);
}

}  // namespace

void TraceDroppedFrame(const HeadFrameView &frame, std::string_view why) {
  if (!TraceEnabled()) return;
  TraceReply("head report " + PairOf(frame) + ": " + std::string(why));
}

void HeadState::HandleUnsolicited(const HeadFrameView &frame) {
  const std::span<const uint8_t> p = frame.params();
  const auto need = [&](size_t count) {
    if (p.size() >= count) return true;
    TraceDroppedFrame(frame, "too short, dropped");
    return false;
  };
  const std::string pair = PairOf(frame);
  struct Entry {
    const char *pair;
    size_t min_params;
    void (HeadState::*handler)(std::span<const uint8_t>);
  };
  static constexpr Entry kHandlers[] = {
      {"CT", 1, &HeadState::OnCallTraffic}, {"IA", 4, &HeadState::OnAuthResponse},
      {"ID", 3, &HeadState::OnDialled},     {"IE", 1, &HeadState::OnImei},
      {"IS", 1, &HeadState::OnImsi},        {"MC", kClassmarkBytes, &HeadState::OnClassmark},
      {"MF", 1, &HeadState::OnCodec},       {"MM", 6, &HeadState::OnMeasurement},
      {"PS", 2, &HeadState::OnGprsReport},  {"PT", 20, &HeadState::OnGprsAttach},
      {"SR", 1, &HeadState::OnSms},         {"DY", 10, &HeadState::OnTrace},
      {"XE", 1, &HeadState::OnTemperature},
  };
  if (frame.Is("CS")) {
    if (!need(3)) return;
    if (p[0] > kLastHeadState) {
      TraceDroppedFrame(frame, "unknown state, ignored");
      return;
    }
    ApplyProtocolState(p[0], p[1], p[2]);
    return;
  }
  if (frame.Is("IU")) return;  // the mobile's old TMSI: not used
  for (const Entry &entry : kHandlers) {
    if (!frame.Is(entry.pair)) continue;
    if (!need(entry.min_params)) return;
    (this->*entry.handler)(p);
    return;
  }
  TraceDroppedFrame(frame, "unknown, ignored");
}

void HeadState::OnCallTraffic(std::span<const uint8_t> p) {
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  call_traffic_ = p[0] == 0 ? 0 : 1;
}

void HeadState::OnAuthResponse(std::span<const uint8_t> p) {
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    auth_response_ = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  }
  Signal(FrameEvent::kAuthResponse);
}

void HeadState::OnDialled(std::span<const uint8_t> p) {
  std::string digits;
  bool cut = false;
  if (!DecodeDialledDigits(p, &digits, &cut)) {
    TraceReply("head report ID: digit count past the frame, dropped");
    return;
  }
  if (cut) TraceReply("head report ID: more than 49 characters, cut");
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    dialled_.digits = std::move(digits);
    dialled_.emergency = 0;
  }
  Signal(FrameEvent::kDialledDigits);
}

void HeadState::OnImei(std::span<const uint8_t> p) {
  std::string digits;
  bool cut = false;
  if (!DecodeDigitBytes(p, kImeiMax, &digits, &cut)) {
    TraceReply("head report IE: not digits, dropped");
    return;
  }
  if (cut) TraceReply("head report IE: more than 20 digits, cut");
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    imei_ = std::move(digits);
  }
  Signal(FrameEvent::kImei);
}

// The registered mobile's IMSI also becomes the one the head pages with.
void HeadState::OnImsi(std::span<const uint8_t> p) {
  std::string digits;
  bool cut = false;
  if (!DecodeDigitBytes(p, kImsiMax, &digits, &cut)) {
    TraceReply("head report IS: not digits, dropped");
    return;
  }
  if (cut) TraceReply("head report IS: more than 19 digits, cut");
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    imsi_ = digits;
    UpdateStore([&](Store &st) {
      st.imsi.fill('\0');
      std::copy(digits.begin(), digits.end(), st.imsi.begin());
    });
  }
  // "IP" carries exactly 15 digits; the head refuses any other IMSI.
  if (digits.size() == kPagingImsiDigits) {
    HeadMessage ip("IP");
    for (char c : digits) ip.Byte(static_cast<uint8_t>(c - '0'));
    follow_.Send(ip);
  } else {
    TraceReply("head report IS: not 15 digits, no IP sent");
  }
  Signal(FrameEvent::kImsi);
}

void HeadState::OnClassmark(std::span<const uint8_t> p) {
  const Store st = ReadStore();
  Classmark c;
  if (!DecodeClassmark(p, st.system_type, st.working.bcch_arfcn, &c)) return;
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    classmark_ = c;
    UpdateStore([&](Store &s) {
      s.mobile.power_class = c.power_class;
      s.mobile.power_class_low = c.power_class_low;
      s.mobile.power_class_high = c.power_class_high;
      s.mobile.revision = c.revision;
    });
  }
  Signal(FrameEvent::kClassmark);
}

void HeadState::OnCodec(std::span<const uint8_t> p) {
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    codec_ = p[0];
    UpdateStore([&](Store &s) { s.efr_codec_active = p[0]; });
  }
  Signal(FrameEvent::kCodecAck);
}

void HeadState::OnMeasurement(std::span<const uint8_t> p) {
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    rx_.reported_power_level = p[0];
    rx_.reported_timing_advance = p[1];
    rx_.valid = p[3] == 0 ? 1 : 0;
    rx_.rx_lev = p[4];
    rx_.rx_qual = p[5];
  }
  Signal(FrameEvent::kReport);
}

void HeadState::OnGprsReport(std::span<const uint8_t> p) {
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    gprs_rx_.rx_lev = p[0];
    gprs_rx_.rx_qual = p[1];
    gprs_rx_.received = 1;
  }
  Signal(FrameEvent::kGprsReport);
}

// "PT": GEA (byte 0), three values (1-3), the identity as 15 digit bytes
// (4-18, ended early by a byte above 9), count n (19), n records of 5 bytes.
void HeadState::OnGprsAttach(std::span<const uint8_t> p) {
  GprsAttachRecord info;
  info.gea = p[0];
  for (size_t k = 0; k < 3; ++k) info.report_values[k] = p[1 + k];
  for (size_t k = 4; k < 19 && p[k] <= 9; ++k) info.identity += static_cast<char>('0' + p[k]);
  size_t count = p[19];
  const size_t room = (p.size() - 20) / 5;
  if (count > room) {
    TraceReply("head report PT: records past the frame, dropped");
    return;
  }
  if (count > kAccessRecordsMax) {
    TraceReply("head report PT: more than 9 records, cut");
    count = kAccessRecordsMax;
  }
  info.count = static_cast<int>(count);
  for (size_t r = 0; r < count; ++r) {
    std::copy_n(p.begin() + static_cast<ptrdiff_t>(20 + 5 * r), 5, info.records[r].octets);
  }
  {
    std::lock_guard<kplatform::Mutex> lock(StateMutex());
    gprs_attach_ = info;
  }
  Signal(FrameEvent::kGprsAttachReport);
}

void HeadState::OnSms(std::span<const uint8_t> p) {
  const uint8_t sub = p[0];
  const std::span<const uint8_t> data = p.subspan(1);
  bool cut = false;
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  switch (sub) {
    case 0: {
      MoSmsRecord sms;
      if (!DecodeSmsHeader(data, &sms, &cut)) {
        TraceReply("head report SR 0: header past the frame, dropped");
        return;
      }
      if (cut) TraceReply("head report SR 0: destination over 50 digits, cut");
      mo_sms_ = std::move(sms);
      return;
    }
    case 1:
      if (!ApplySmsTextChunk(data, &mo_sms_, &cut)) {
        TraceReply("head report SR 1: chunk past the frame, dropped");
        return;
      }
      if (cut) TraceReply("head report SR 1: text past 160 characters, cut");
      return;
    case 2:
      Signal(FrameEvent::kMoSmsReceived);
      return;
    case 3:
      if (!DecodeMoSmsBlock(data, &mo_sms_block_, &cut)) {
        TraceReply("head report SR 3: block past the frame, dropped");
        return;
      }
      if (cut) TraceReply("head report SR 3: more than 22 bytes, cut");
      return;
    default:
      TraceReply("head report SR: unknown sub-code, ignored");
      return;
  }
}

// "DY" takes no lock while it checks the frame; the block is written under
// StateMutex like the other mobile data.
void HeadState::OnTrace(std::span<const uint8_t> p) {
  const int request = p[0];
  const int top = SignedWord(p, 1);
  const int bottom = SignedWord(p, 3);
  const uint16_t total = Word(p, 5);
  const uint16_t offset = Word(p, 7);
  const size_t count = p[9];
  const std::span<const uint8_t> samples = p.subspan(10);
  if (count > samples.size()) {
    TraceReply("head report DY: samples past the frame, dropped");
    return;
  }
  std::lock_guard<kplatform::Mutex> lock(StateMutex());
  if (request != trace_request_) return;  // a chunk of an older request
  if (request != trace_chunk_request_) {
    trace_chunk_request_ = request;
    trace_received_ = 0;
  }
  PutLittle32(trace_, 1, bottom / 10);
  PutLittle32(trace_, 5, top / 10);
  PutLittle32(trace_, 9, total);
  const size_t fit = offset < kTraceSampleBytes ? std::min(count, kTraceSampleBytes - offset) : 0;
  if (fit < count) TraceReply("head report DY: samples past the sample area, cut");
  std::copy_n(samples.begin(), fit,
              trace_.begin() + static_cast<ptrdiff_t>(kTraceSampleOffset + offset));
  trace_received_ += static_cast<int>(count);
  if (trace_received_ == total) Signal(FrameEvent::kTraceDone);
}

// No lock is held while the hook runs: the operator may take long to answer.
void HeadState::OnTemperature(std::span<const uint8_t> p) {
  const int id = p[0] == 0 ? kHeadTemperature70Id : kHeadTemperature105Id;
  ReportHeadTemperature(std::string(CurrentText(id)));
}

}  // namespace cdlib::head

// The recorders of the step executors (result_recorders.h).
#include "core/run/steps/result_recorders.h"

#include <cstdio>

#include "cdlib.h"
#include "core/unit/current_unit.h"
#include "core/results/helpers.h"
#include "core/results/result_types.h"
#include "core/run/script_step.h"
#include "core/config/settings.h"
#include "core/connection/testset_calls.h"

namespace kestrova {
namespace {

using testset_calls::Call;

// Kinds whose result shows the GPRS coding scheme.
bool ReadsCodingScheme(int kind) {
  // A kind with no row in the result-type table never reads the coding scheme.
  const ResultTypeDef* row = FindResultType(kind);
  return row != nullptr && (row->display_flags & RTF_CODING_SCHEME) != 0;
}

// A result counts as failed when pass is 0 or error is nonzero, even if pass is set. The pass/fail
// counter is updated here, before the caller calls AddResult.
void CountAndHeader(ResultRecord& record, int kind, int pass, int error) {
  record.kind = kind;
  record.failed = (pass == 0 || error != 0) ? 1 : 0;
  record.error = error;
  TestRuns().CountResult(record.failed != 0);
}

// Words 0-12 of a registration result from GetRegistrationInfo.
void FillRegistration(ResultRecord& record) {
  // Each buffer is one byte longer than the library's field and zero-filled, so the text stays
  // terminated.
  char imsi[CDLIB_REG_IMSI_BYTES + 1] = {};
  char imei[CDLIB_REG_IMEI_BYTES + 1] = {};
  int power = 0, low = 0, high = 0, revision = 0, a5 = 0, bands = 0, auth_ok = 0, sms = 0;
  unsigned response = 0;
  Call("GetRegistrationInfo", GetRegistrationInfo, imsi, imei, &power, &low, &high, &revision,
       &a5, &bands, &auth_ok, &response, &sms);
  RegistrationFields& r = record.registration;
  r.imsi = FormatImsi(imsi, cfg::CurrentImsiMNC3);
  r.imei = FormatImei(imei, revision);
  r.power_class = power;
  r.low_band_class = low;
  // The single high-band class is stored under each band whose bit is set in the mask: bands 12
  // fills both fields, bands 4 only class_1800, and any field whose bit is clear is 0.
  r.class_1800 = (bands & 4) != 0 ? high : 0;
  r.class_1900 = (bands & 8) != 0 ? high : 0;
  r.revision = revision;
  r.a5_algorithms = a5;
  int check = 0;
  GetAuthentCheck(&check);
  r.auth_check = check;
  r.auth_result = auth_ok;
  r.auth_response = response;
  r.band_mask = bands;
  // The manufacturer text is built before the match is moved into the pending identity; after the
  // move it can no longer be read. No match gives an empty string.
  std::optional<ImeiRefMatch> match = FindImeiRef(imei);
  r.manufacturer_type = match ? match->manufacturer + " (" + match->type + ")" : std::string();
  SetPendingIdentity(std::move(match));
}

// This takes an explicit kind instead of the step's id, so each part of a combined measurement is
// stored under its own kind.
void RecordCombined(const ScriptStep& step, StepId kind, double value, double lower, double upper,
                    int pass, int count, int error) {
  ResultRecord record;
  record.value = value;
  record.lower = lower;
  record.upper = upper;
  BuildResultRecordOfKind(record, kind, &step, pass, count, error);
}

// The burst counts are read first and attached to frequency, RMS phase and peak phase; timing and
// power carry count 0. Frequency limits are symmetric (-limit to +limit), phase limits run from 0
// to the limit, and the profile stores value 0 within 0..1 so that only its pass flag matters.
void RecordTxSix(const ScriptStep& step, const AllTxOutputs& o, int error, const StepId kinds[6]) {
  int freq_bursts = 0, rms_bursts = 0, peak_bursts = 0;
  GetTxFreqBursts(&freq_bursts);
  GetTxRmsPhaseBursts(&rms_bursts);
  GetTxPeakPhaseBursts(&peak_bursts);
  RecordCombined(step, kinds[0], o.freq_hz, -o.freq_limit, o.freq_limit, o.freq_pass, freq_bursts,
                 error);
  RecordCombined(step, kinds[1], o.rms_phase, 0.0, o.rms_limit, o.rms_pass, rms_bursts, error);
  RecordCombined(step, kinds[2], o.peak_phase, 0.0, o.peak_limit, o.peak_pass, peak_bursts, error);
  RecordCombined(step, kinds[3], o.timing, o.timing_lower, o.timing_upper, o.timing_pass, 0,
                 error);
  RecordCombined(step, kinds[4], o.dbm, o.power_lower, o.power_upper, o.power_pass, 0, error);
  RecordCombined(step, kinds[5], 0.0, 0.0, 1.0, o.profile_pass, 0, error);
}

}  // namespace

// When not recording, this returns before touching the library. Otherwise it reads the current
// band's offsets and passes `first` through to RecordCableGain.
void RecordCableGainNow(bool first) {
  if (!TestRuns().recording()) return;
  int input = 0, output = 0;
  GetCurrentBandRfOffset(&input, &output);
  TestRuns().RecordCableGain(first, input, output);
}

void RecordCableGainChange() { RecordCableGainNow(false); }

void BuildResultRecordOfKind(ResultRecord& record, int kind, const ScriptStep* step, int pass,
                             int count, int error) {
  // The recording check comes before any library read, so a non-recording run makes no test-set
  // calls here.
  if (!TestRuns().recording()) return;
  RecordCableGainNow(true);
  CountAndHeader(record, kind, pass, error);
  // This overwrites whatever values the caller put in the record.
  if (error != 0) {
    record.value = record.lower = record.upper = 0.0;
    record.int_value = record.int_lower = record.int_upper = 0;
  }
  int system_type = 0;
  GetSystemType(&system_type);
  // The channel and timeslot come from the step's first two parameter slots only when the kind has
  // that flag and a step is given; otherwise they are read from the test set for the current
  // system type.
  if (ResultKindHas(kind, kKindChannelOfStep) && step != nullptr) {
    record.arfcn = step->params.slots[0];
    record.timeslot = step->params.slots[1];
  } else {
    GetTchArfcn(system_type, &record.arfcn);
    GetTchTn(system_type, &record.timeslot);
  }
  GetMsTiming(&record.timing_advance);
  GetMsPower(system_type, &record.ms_power);
  GetRfgenLevel(&record.rfgen_level);
  record.count = count;
  if (ReadsCodingScheme(kind)) GPRS_GetCcs(&record.coding_scheme);
  TestRuns().AddResult(record);
}

void BuildResultRecord(ResultRecord& record, const ScriptStep& step, int pass, int count,
                       int error) {
  // A step with no definition is recorded under kind 0.
  BuildResultRecordOfKind(record, step.def != nullptr ? step.def->step_id : 0, &step, pass, count,
                          error);
}

void RecordStepResult(const ScriptStep& step, double value, double lower, double upper, int pass,
                      int count, int error) {
  ResultRecord record;
  record.value = value;
  record.lower = lower;
  record.upper = upper;
  BuildResultRecord(record, step, pass, count, error);
}

void RecordIntResult(const ScriptStep& step, int32_t value, int32_t lower, int32_t upper,
                     int pass, int count, int error) {
  ResultRecord record;
  record.int_value = value;
  record.int_lower = lower;
  record.int_upper = upper;
  BuildResultRecord(record, step, pass, count, error);
}

// Identical to RecordStepResult: the coding scheme is read only because BuildResultRecordOfKind
// checks the kind's display flag.
void RecordGprsRxResult(const ScriptStep& step, double value, double lower, double upper,
                        int pass, int count, int error) {
  RecordStepResult(step, value, lower, upper, pass, count, error);
}

void RecordCallResult(const ScriptStep& step, int pass, const std::string& digits, int error) {
  ResultRecord record;
  // Value stays 0 with bounds 0..1, so only the pass flag distinguishes the result.
  record.upper = 1.0;
  record.dialled_digits = digits;
  BuildResultRecord(record, step, pass, 0, error);
}

void RecordMoSmsResult(const ScriptStep& step, int pass, const std::string& text, int error) {
  ResultRecord record;
  record.upper = 1.0;
  if (pass != 0) record.sms_text = text;
  BuildResultRecord(record, step, pass, 0, error);
}

// This bypasses BuildResultRecordOfKind, so no channel, timing or power context is read and no
// value words are zeroed on error.
void RecordRegistrationResult(const ScriptStep& /*step*/, int pass, int error) {
  if (!TestRuns().recording()) return;
  RecordCableGainNow(true);
  ResultRecord record;
  CountAndHeader(record, kResultRegistration, pass, error);
  FillRegistration(record);
  TestRuns().AddResult(record);
}

void RecordGprsRegistrationResult(const ScriptStep& /*step*/, int pass, int error) {
  if (!TestRuns().recording()) return;
  RecordCableGainNow(true);
  ResultRecord record;
  CountAndHeader(record, kResultGprsRegistration, pass, error);
  char identity[CDLIB_GPRS_IDENTITY_BYTES + 1] = {};
  char imei[CDLIB_REG_IMEI_BYTES + 1] = {};
  int gea = 0, v1 = 0, v2 = 0, v3 = 0, count = 0;
  GprsAccessCapability caps[9] = {};
  Call("GPRS_GetAttachInfo", GPRS_GetAttachInfo, identity, imei, &gea, &v1, &v2, &v3, &count,
       caps);
  record.registration.gprs_ciphering = gea;
  // The library's count is clamped to the nine-entry array. Octet 0 selects the slot and octet 3
  // is stored there; types outside 0..8 are skipped, and a repeated type overwrites the earlier
  // entry.
  for (int i = 0; i < count && i < 9; ++i) {
    const int type = caps[i].octets[0];
    if (type >= 0 && type <= 8) record.registration.access_capability[type] = caps[i].octets[3];
  }
  // FillRegistration runs after the GPRS fields, making its own GetRegistrationInfo call for the
  // IMSI, IMEI and classes.
  FillRegistration(record);
  TestRuns().AddResult(record);
}

// Each rate is stored with a lower bound of 0 and its own sample count.
void RecordAllBerResults(const ScriptStep& step, const AllBerOutputs& o, int error) {
  int n1 = 0, n2 = 0;
  GetRxber1Samples(&n1);
  GetRxber2Samples(&n2);
  RecordCombined(step, kMeasureRxBer1, o.ber1, 0.0, o.limit1, o.pass1, n1, error);
  RecordCombined(step, kMeasureRxBer2, o.ber2, 0.0, o.limit2, o.pass2, n2, error);
}

void RecordAllRberResults(const ScriptStep& step, const AllRberOutputs& o, int error) {
  int n1 = 0, n2 = 0, nf = 0;
  GetRxrber1bSamples(&n1);
  GetRxrber2Samples(&n2);
  GetRxferSamples(&nf);
  RecordCombined(step, kMeasureRxRber1b, o.rber1b, 0.0, o.limit1b, o.pass1b, n1, error);
  RecordCombined(step, kMeasureRxRber2, o.rber2, 0.0, o.limit2, o.pass2, n2, error);
  RecordCombined(step, kMeasureRxFer, o.fer, 0.0, o.limit_fer, o.pass_fer, nf, error);
}

void RecordAllTxResults(const ScriptStep& step, const AllTxOutputs& o, int error) {
  // The order of kinds must match the indices RecordTxSix reads, so kinds[4] is the power result.
  static constexpr StepId kKinds[6] = {kMeasureTxFreq, kMeasureRmsPhase, kMeasurePeakPhase,
                                       kMeasureTiming, kMeasurePower,    kMeasurePowerProfile};
  RecordTxSix(step, o, error, kKinds);
}

void RecordGprsAllTxResults(const ScriptStep& step, const AllTxOutputs& o, int error) {
  static constexpr StepId kKinds[6] = {kGprsMeasureTxFreq,    kGprsMeasureRmsPhase,
                                       kGprsMeasurePeakPhase, kGprsMeasureTiming,
                                       kGprsMeasurePower,     kGprsMeasurePowerProfile};
  RecordTxSix(step, o, error, kKinds);
}

}  // namespace kestrova

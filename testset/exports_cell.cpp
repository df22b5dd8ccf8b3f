// Exported settings of the cell and the channel: the system type and its
// records, channels, the mobile's power and timing, the RF generator and the
// cable offsets, and the traffic-channel modes.
//
// Every setter checks first (in the order given), then hands the value to
// the back end in use (export_support.h: SendThenStore) and stores it only
// when that returned 0. Getters copy from the store and have no result.
#include <array>
#include <cstdint>
#include <memory>

#include "backend.h"
#include "cdlib.h"
#include "export_support.h"
#include "frame.h"
#include "gsm.h"
#include "level_settle.h"
#include "settings_rules.h"
#include "store.h"

namespace cdlib {
namespace {

// The band options a system type needs.
struct BandNeeds {
  bool gsm900, dcs1800, pcs1900, gsm850;
};
constexpr std::array<BandNeeds, kSystemTypeCount> kBandNeeds = {{
    {true, false, false, false},  // 0 GSM 900
    {false, true, false, false},  // 1 DCS 1800
    {false, false, true, false},  // 2 PCS 1900
    {false, true, false, false},  // 3 900/1800: the dual-band option is DCS
    {false, false, true, false},  // 4 900/1900
    {false, false, false, true},  // 5 GSM 850
    {false, false, true, true},   // 6 850/1900
}};

bool HasBands(const BandNeeds& needs, const EnabledOptions& options, int gsm850) {
  return (!needs.gsm900 || options.gsm900 != 0) && (!needs.dcs1800 || options.dcs1800 != 0) &&
         (!needs.pcs1900 || options.pcs1900 != 0) && (!needs.gsm850 || gsm850 != 0);
}

// Switch the record, let the back end set up the band, switch back when it
// cannot.
TestSetError SwitchSystemType(int type) {
  // Holds the back end for the whole switch, so the option reads, the band set-up and any rollback
  // all go to the same one.
  Backend& backend = ActiveBackend();
  EnabledOptions options;
  int gsm850 = 0;
  // Both option reads come before the type is checked, so a failing read is returned even for a
  // type that would be refused.
  TestSetError result = backend.GetEnabledOptions(&options);
  if (result != TS_OK) return result;
  result = backend.GetEnabledOptionsExt(&gsm850);
  if (result != TS_OK) return result;
  // The check short-circuits, so kBandNeeds is indexed only after IsSystemType has accepted the
  // type. A type whose row needs a disabled band is refused before anything changes.
  if (!IsSystemType(type) || !HasBands(kBandNeeds[type], options, gsm850)) {
    return TS_ERR_OPTION_NOT_AVAILABLE;
  }
  // Holds the two store fields that the switch overwrites, so they can be put back if the back end
  // refuses.
  struct Previous {
    int type;
    CellSettings working;
  };
  // The store switches before the back end is asked: working becomes a copy of the new type's
  // record. The old type and working copy come back out of the update.
  const Previous previous = UpdateStore([type](Store& store) {
    const Previous kept{store.system_type, store.working};
    store.system_type = type;
    store.working = store.cells[type];
    return kept;
  });
  result = backend.SetSystemType(type);
  // On refusal both fields go back to what they were. store.cells is not written by the switch, so
  // it needs no restore.
  if (result != TS_OK) {
    UpdateStore([&previous](Store& store) {
      store.system_type = previous.type;
      store.working = previous.working;
    });
  }
  // The back end's result is returned whether or not the store was rolled back.
  return result;
}

// The record of `system_type` for a getter: nothing for another type.
template <typename Field>
void CopyFromRecord(int system_type, int* out, Field field) {
  // The type is the caller's, not the current one, so a getter can read the record of any type. An
  // unknown type or a null output leaves the caller's variable unwritten.
  if (!IsSystemType(system_type) || out == nullptr) return;
  CopyFromStore([&](const Store& store) { *out = field(store, store.cells[system_type]); });
}

// Turns a SetMsPower level (maybe a code relative to the power class) into a
// level, 60 when the system type has no such level.
TestSetError ResolveLegalPowerLevel(int level, int* resolved) {
  const GsmContext context = CurrentGsmContext();
  // The legal range comes from the traffic-channel side (use_tch) for the RACH setter as well as
  // the TCH setter.
  const PowerLevelRange range = MobilePowerLevelRange(context, /*use_tch=*/true);
  // Resolves the level against the highest and lowest levels of that range. The result is 64-bit
  // until it has passed the system-type check.
  const int64_t wanted = ResolvePowerLevel(level, range.highest, range.lowest);
  // Only a level the current system type has is written to *resolved. On refusal, *resolved keeps
  // its value.
  if (!IsPowerLevelOfSystemType(context.system_type, wanted)) return TS_ERR_ILLEGAL_POWER_LEVEL;
  *resolved = static_cast<int>(wanted);
  return TS_OK;
}

// The generator level against the output offsets of the bands it feeds.
TestSetError CheckLevelAgainstOffsets(int level) {
  const LevelRange range = GeneratorRange();
  return ReadStoreWith([&](const Store& store) {
    // Every band of the current system type must allow the level with its own output offset. A
    // dual-band type therefore checks both bands, and the first band that fails ends the loop with
    // TS_ERR_LEVEL_OFFSET.
    for (RfBand band : BandsOfSystemType(store.system_type)) {
      if (!GeneratorAllows(level, store.offsets(band).output, range)) return TS_ERR_LEVEL_OFFSET;
    }
    return TS_OK;
  });
}

// An output offset against the stored generator level.
TestSetError CheckOffsetAgainstLevel(int output_offset) {
  const LevelRange range = GeneratorRange();
  // Only the stored generator level is used, whichever band the offset belongs to.
  const int level = ReadStoreWith([](const Store& store) { return store.rf_gen_level; });
  return GeneratorAllows(level, output_offset, range) ? TS_OK : TS_ERR_LEVEL_OFFSET;
}

// Both offsets are range-checked for the current test-set type. Only the output offset is checked
// against the generator level. The function itself is not guarded; its exported callers wrap it in
// Guarded.
int SetBandOffsets(RfBand band, int input, int output) {
  const int type = CurrentTestSetType();
  if (!IsCableOffset(input, type) || !IsCableOffset(output, type)) return TS_ERR_OUT_OF_RANGE;
  const TestSetError level_check = CheckOffsetAgainstLevel(output);
  if (level_check != TS_OK) return level_check;
  // Both halves go to the back end together and are stored as one pair, only when the back end
  // returned 0.
  const CableOffsets offsets{input, output};
  return SendThenStore([&](Backend& b) { return b.SetBandRfOffset(band, offsets); },
                       [&](Store& s) { s.offsets(band) = offsets; });
}

// Reads both halves of one band in a single store access, so the pair is consistent.
void CopyBandOffsets(RfBand band, int* input, int* output) {
  CopyFromStore([&](const Store& store) {
    Put(input, store.offsets(band).input);
    Put(output, store.offsets(band).output);
  });
}

// SetTchMode values from this one upward are stored less this amount and never reach the back end.
constexpr int kStoreOnlyTchMode = 100;
// Upper bound of the levels that PowerToDbm accepts.
constexpr int kHighestPowerLevel = 31;

}  // namespace
}  // namespace cdlib

using namespace cdlib;

// ---- System type and channels -----------------------------------------------

extern "C" CDLIB_API int SetSystemType(int type) {
  // All the switch work, including the rollback, runs inside Guarded.
  return Guarded([&] { return SwitchSystemType(type); });
}

extern "C" CDLIB_API void GetSystemType(int* type) {
  CopyFromStore([&](const Store& s) { Put(type, s.system_type); });
}

extern "C" CDLIB_API int SetBcchArfcn(int arfcn) {
  // The channel is checked before anything reaches the back end.
  if (!IsBcchArfcn(arfcn)) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetBcchArfcn(arfcn); },
                       [&](Store& s) {
                         s.working.bcch_arfcn = arfcn;
                         // Both the working copy and the record of the current type change, so
                         // GetBcchArfcn for the current type returns the new channel.
                         s.current_cell().bcch_arfcn = arfcn;
                       });
}

extern "C" CDLIB_API void GetBcchArfcn(int systemType, int* arfcn) {
  if (!IsSystemType(systemType) || arfcn == nullptr) return;
  // The channels are refreshed before the read, and the refresh result is dropped: a failed
  // refresh still returns the stored value. The early check keeps a bad call from refreshing at
  // all.
  GuardedVoid([] { (void)ActiveBackend().RefreshChannels(); });
  CopyFromRecord(systemType, arfcn,
                 [](const Store&, const CellSettings& c) { return c.bcch_arfcn; });
}

extern "C" CDLIB_API int SetTchArfcn(int arfcn, int timeslot) {
  // Whether the channel is valid depends on the test-set type. If either the channel or the
  // timeslot is out of range, neither is sent.
  if (!IsTchArfcn(arfcn, CurrentTestSetType()) || !IsTimeslot(timeslot)) {
    return TS_ERR_OUT_OF_RANGE;
  }
  return SendThenStore([&](Backend& b) { return b.SetTchArfcn(arfcn, timeslot); },
                       [&](Store& s) {
                         s.working.tch_arfcn = arfcn;
                         s.working.tch_timeslot = timeslot;
                         // The pair is kept in both the working copy and the current record, like
                         // the BCCH channel.
                         s.current_cell().tch_arfcn = arfcn;
                         s.current_cell().tch_timeslot = timeslot;
                       });
}

// Another name for SetTchArfcn, with the same checks and store.
extern "C" CDLIB_API int SetTchTn(int arfcn, int timeslot) { return SetTchArfcn(arfcn, timeslot); }

extern "C" CDLIB_API void GetTchArfcn(int systemType, int* arfcn) {
  if (!IsSystemType(systemType) || arfcn == nullptr) return;
  // Refreshes before the read, as GetBcchArfcn does.
  GuardedVoid([] { (void)ActiveBackend().RefreshChannels(); });
  CopyFromRecord(systemType, arfcn,
                 [](const Store&, const CellSettings& c) { return c.tch_arfcn; });
}

extern "C" CDLIB_API void GetTchTn(int systemType, int* timeslot) {
  if (!IsSystemType(systemType) || timeslot == nullptr) return;
  GuardedVoid([] { (void)ActiveBackend().RefreshChannels(); });
  CopyFromRecord(systemType, timeslot,
                 [](const Store&, const CellSettings& c) { return c.tch_timeslot; });
}

// ---- Mobile power and timing ------------------------------------------------

extern "C" CDLIB_API int SetMsPower(int level) {
  return Guarded([&] {
    int resolved = 0;
    const TestSetError legal = ResolveLegalPowerLevel(level, &resolved);
    if (legal != TS_OK) return legal;
    // Does not go through SendThenStore, because what is stored depends on the kind of the back
    // end, read after it has accepted the level.
    Backend& backend = ActiveBackend();
    const TestSetError result = backend.SetMsPower(resolved);
    if (result != TS_OK) return result;
    // A text-command set has one level for both channels.
    const bool one_level = backend.kind() == BackendKind::kText;
    UpdateStore([&](Store& s) {
      s.working.ms_power_level = resolved;
      s.current_cell().ms_power_level = resolved;
      // On a text-command set only the working RACH level follows. The record keeps its own RACH
      // level, which GetMsRachPower does not read on such a set.
      if (one_level) s.working.ms_rach_power_level = resolved;
    });
    return TS_OK;
  });
}

extern "C" CDLIB_API void GetMsPower(int systemType, int* level) {
  CopyFromRecord(systemType, level,
                 [](const Store&, const CellSettings& c) { return c.ms_power_level; });
}

extern "C" CDLIB_API int SetMsRachPower(int level) {
  return Guarded([&] {
    int resolved = 0;
    const TestSetError legal = ResolveLegalPowerLevel(level, &resolved);
    if (legal != TS_OK) return legal;
    // The RACH level is resolved exactly as in SetMsPower and stored in both the working copy and
    // the current record.
    return static_cast<TestSetError>(
        SendThenStore([&](Backend& b) { return b.SetMsRachPower(resolved); },
                      [&](Store& s) {
                        s.working.ms_rach_power_level = resolved;
                        s.current_cell().ms_rach_power_level = resolved;
                      }));
  });
}

extern "C" CDLIB_API void GetMsRachPower(int systemType, int* level) {
  // On a text-command set the RACH level reported is the TCH level that SetMsPower stored.
  const bool one_level = CurrentTestSetType() == kTestSetText;
  CopyFromRecord(systemType, level, [one_level](const Store&, const CellSettings& c) {
    return one_level ? c.ms_power_level : c.ms_rach_power_level;
  });
}

// The power tables hold levels 0-31 only; a caller's level outside them is
// refused rather than read past the table.
extern "C" CDLIB_API int PowerToDbm(int level, double* dbm) {
  // The bounds are inclusive: 31 passes, 32 and -1 are refused before any store read.
  if (level < 0 || level > kHighestPowerLevel) return TS_ERR_OUT_OF_RANGE;
  return Guarded([&] {
    const GsmContext context = CurrentGsmContext();
    double value = 0;
    // The conversion uses the current system type and TCH channel. When it reports failure, *dbm
    // is left as it was and the result is still TS_OK.
    if (PowerLevelToDbm(context.system_type, level, context.tch_arfcn, &value)) Put(dbm, value);
    return TS_OK;
  });
}

extern "C" CDLIB_API int SetMsTiming(int timingAdvance) {
  // The range is inclusive: 0 and 63 pass, 64 is refused.
  if (timingAdvance < 0 || timingAdvance > 63) return TS_ERR_OUT_OF_RANGE;
  return SendThenStore([&](Backend& b) { return b.SetMsTiming(timingAdvance); },
                       [&](Store& s) { s.timing_advance = timingAdvance; });
}

extern "C" CDLIB_API void GetMsTiming(int* timingAdvance) {
  CopyFromStore([&](const Store& s) { Put(timingAdvance, s.timing_advance); });
}

extern "C" CDLIB_API int WaitForMsPower(KpHandle abortEvent) {
  return Guarded([&] {
    std::shared_ptr<kplatform::Event> abort;
    // The handle must resolve to an event. The shared pointer keeps that event alive while the
    // back end waits on it.
    if (!AbortEventOf(abortEvent, &abort)) return TS_ERR_INVALID_REQUEST;
    return ActiveBackend().WaitForMsPower(abort.get());
  });
}

extern "C" CDLIB_API int WaitForMsTiming(KpHandle abortEvent) {
  return Guarded([&] {
    std::shared_ptr<kplatform::Event> abort;
    if (!AbortEventOf(abortEvent, &abort)) return TS_ERR_INVALID_REQUEST;
    return ActiveBackend().WaitForMsTiming(abort.get());
  });
}

extern "C" CDLIB_API int GetReportedMsPower(int* level, int* valid) {
  return Guarded([&] {
    Reported reported;
    const TestSetError result = ActiveBackend().GetReportedMsPower(&reported);
    // The outputs are written only on success; after an error both keep their old values.
    if (result == TS_OK) {
      Put(level, reported.value);
      Put(valid, reported.valid);
    }
    return result;
  });
}

extern "C" CDLIB_API int GetReportedMsTiming(int* timingAdvance, int* valid) {
  return Guarded([&] {
    Reported reported;
    const TestSetError result = ActiveBackend().GetReportedMsTiming(&reported);
    // The same rule applies: no output changes unless the back end returned TS_OK.
    if (result == TS_OK) {
      Put(timingAdvance, reported.value);
      Put(valid, reported.valid);
    }
    return result;
  });
}

// ---- RF generator and offsets -----------------------------------------------

extern "C" CDLIB_API int SetRfgenLevel(int level) {
  const LevelRange allowed;  // -1200 to -400 whatever the set
  // The range is checked before Guarded and before the offsets. For example, -1300 returns out of
  // range without reading the store.
  if (level < allowed.lowest || level > allowed.highest) return TS_ERR_OUT_OF_RANGE;
  return Guarded([&] {
    // The level must also fit every band's output offset, and nothing is sent if one does not.
    const TestSetError offsets = CheckLevelAgainstOffsets(level);
    if (offsets != TS_OK) return offsets;
    return static_cast<TestSetError>(
        SendThenStore([&](Backend& b) { return b.SetRfgenLevel(level); },
                      [&](Store& s) { s.rf_gen_level = level; }));
  });
}

extern "C" CDLIB_API void GetRfgenLevel(int* level) {
  CopyFromStore([&](const Store& s) { Put(level, s.rf_gen_level); });
}

extern "C" CDLIB_API int WaitForRfgenLevel(KpHandle abortEvent) {
  return Guarded([&] {
    std::shared_ptr<kplatform::Event> abort;
    if (!AbortEventOf(abortEvent, &abort)) return TS_ERR_INVALID_REQUEST;
    // Waits through WaitLevelSettled rather than a back-end call of its own.
    return WaitLevelSettled(abort.get());
  });
}

extern "C" CDLIB_API int SetRfOffset(int lowBand, int highBand) {
  const int type = CurrentTestSetType();
  if (!IsCableOffset(lowBand, type) || !IsCableOffset(highBand, type)) {
    return TS_ERR_OUT_OF_RANGE;
  }
  return Guarded([&] {
    // The low band is checked first; the high band is checked only if the low band passed.
    TestSetError check = CheckOffsetAgainstLevel(lowBand);
    if (check == TS_OK) check = CheckOffsetAgainstLevel(highBand);
    if (check != TS_OK) return check;
    return static_cast<TestSetError>(
        SendThenStore([&](Backend& b) { return b.SetRfOffset(lowBand, highBand); },
                      [&](Store& s) {
                        // One value per band fills both the input and the output half. For
                        // example, SetRfOffset(5, 7) stores low {5, 5} and high {7, 7}.
                        s.offsets(RfBand::kLow) = {lowBand, lowBand};
                        s.offsets(RfBand::kHigh) = {highBand, highBand};
                      }));
  });
}

extern "C" CDLIB_API int SetLoBandRfOffset(int input, int output) {
  return Guarded([&] { return SetBandOffsets(RfBand::kLow, input, output); });
}

extern "C" CDLIB_API int SetHiBandRfOffset(int input, int output) {
  return Guarded([&] { return SetBandOffsets(RfBand::kHigh, input, output); });
}

extern "C" CDLIB_API void GetRfOffset(int* current, int* lowBand, int* highBand) {
  CopyFromStore([&](const Store& s) {
    // Only the input halves are returned. The output halves come from GetCurrentBandRfOffset or
    // the per-band getters.
    Put(current, s.offsets_in_use.input);
    Put(lowBand, s.offsets(RfBand::kLow).input);
    Put(highBand, s.offsets(RfBand::kHigh).input);
  });
}

extern "C" CDLIB_API void GetCurrentBandRfOffset(int* input, int* output) {
  CopyFromStore([&](const Store& s) {
    // offsets_in_use is not written by any setter here.
    Put(input, s.offsets_in_use.input);
    Put(output, s.offsets_in_use.output);
  });
}

extern "C" CDLIB_API void GetLoBandRfOffset(int* input, int* output) {
  CopyBandOffsets(RfBand::kLow, input, output);
}

extern "C" CDLIB_API void GetHiBandRfOffset(int* input, int* output) {
  CopyBandOffsets(RfBand::kHigh, input, output);
}

extern "C" CDLIB_API int AddTchFreqOffset(int offsetHz) {
  // No range check and no store: the offset goes straight to the back end, and no getter reads it
  // back.
  return Guarded([&] { return ActiveBackend().AddTchFreqOffset(offsetHz); });
}

extern "C" CDLIB_API int SetModulation(int on) {
  // Any int is accepted and stored once the back end returns 0.
  return SendThenStore([&](Backend& b) { return b.SetModulation(on); },
                       [&](Store& s) { s.modulation = on; });
}

extern "C" CDLIB_API void GetModulation(int* on) {
  CopyFromStore([&](const Store& s) { Put(on, s.modulation); });
}

// ---- Traffic-channel modes --------------------------------------------------

extern "C" CDLIB_API int SetTchMode(int mode) {
  // For example, 103 stores 3, sends nothing and returns TS_OK. Values below 100, negatives
  // included, go to the back end as they are.
  if (mode >= kStoreOnlyTchMode) {
    return Guarded([&] {
      UpdateStore([&](Store& s) { s.tch_mode = mode - kStoreOnlyTchMode; });
      return TS_OK;
    });
  }
  return SendThenStore([&](Backend& b) { return b.SetTchMode(mode); },
                       [&](Store& s) { s.tch_mode = mode; });
}

extern "C" CDLIB_API void GetTchMode(int* mode) {
  CopyFromStore([&](const Store& s) { Put(mode, s.tch_mode); });
}

extern "C" CDLIB_API int SetEnableEFRCodec(int on) {
  // Only the requested flag is stored. The active flag that GetEnableEFRCodec reports is not
  // written here.
  return SendThenStore([&](Backend& b) { return b.SetEnableEfrCodec(on); },
                       [&](Store& s) { s.efr_codec_requested = on; });
}

// The text-command sets have no EFR codec to report.
extern "C" CDLIB_API void GetEnableEFRCodec(int* requested, int* active) {
  const bool none = CurrentTestSetType() == kTestSetText;
  CopyFromStore([&](const Store& s) {
    Put(requested, none ? 0 : s.efr_codec_requested);
    Put(active, none ? 0 : s.efr_codec_active);
  });
}

extern "C" CDLIB_API int SetFFTMode(int mode) {
  // Neither checked nor stored; the back end's answer is the whole result.
  return Guarded([&] { return ActiveBackend().SetFftMode(mode); });
}

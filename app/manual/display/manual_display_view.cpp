/*
 * Builds what one refresh shows from a manual display state, separately for the Tx blocks and the
 * Rx blocks. The expanded side gets each value with its range or limit and gauge; the other side
 * gets only the value text, and the rest of each show stays at its defaults. The Tx builder also
 * marks power and timing as failed when the reported level or timing advance differs from the
 * commanded values in its inputs.
 */
#include "manual/display/manual_display_view.h"

#include "core/bridge/string_table.h"
#include "kplatform/numbers.h"
#include "manual/unit_strings.h"

namespace kestrova {
namespace {

constexpr const char* kNoValue = "-----   ";

}  // namespace

TxView BuildTxView(const ManualDisplayState& s, ManualLayoutKind kind, const TxViewInputs& in) {
  // The access-burst text loaded below comes from the layout string table, so the table is
  // registered before any LoadStr.
  RegisterManualLayoutStrings();
  const bool tx = kind == ManualLayoutKind::kTxExpanded;
  const std::string dbm = LoadStr(kStrDbm);
  const std::string deg = LoadStr(kStrDeg);
  const std::string bit = LoadStr(kStrBit);
  const std::string hz = LoadStr(kStrHz);
  const ValueTextFormat power{dbm, false, in.txOffset != 0};

  TxView v;
  const auto& p = s.txPower;
  if (tx) {
    v.power = ShowValueWithRange(p.value, p.verdict, p.status, p.lowerLimit, p.upperLimit, power);
  } else {
    v.power.value = ShowValueText(p.value, p.verdict, p.status, power);
  }
  // A profile with status 0 shows the blank placeholder and loads no text.
  v.profile.text = s.profile.status != 0 ? LoadStr(s.profile.textId) : kNoValue;
  v.profile.failPicture = s.profile.verdict == kVerdictFail;
  // The access-burst note needs the Tx-expanded layout and a profile with non-zero status whose
  // trafficBurst is 0.
  if (tx && s.profile.status != 0 && s.profile.trafficBurst == 0) {
    v.accessBurst = LoadStr(kStrAccessBurst);
  }

  // In the Tx-expanded layout a block gets its text, limit and gauge. Otherwise it is a default
  // GaugedShow holding only the value text.
  auto limited = [&](const LimitValueBlock& b, const std::string& unit) {
    if (tx) return ShowValueWithLimit(b.value, b.verdict, b.status, b.limit, ValueTextFormat{unit});
    GaugedShow g;
    g.value = ShowValueText(b.value, b.verdict, b.status, ValueTextFormat{unit});
    return g;
  };
  v.rmsPhase = limited(s.rmsPhase, deg);
  v.peakPhase = limited(s.peakPhase, deg);
  v.freqError = limited(s.freqError, hz);
  const auto& t = s.timing;
  if (tx) {
    v.timing = ShowValueWithRange(t.value, t.verdict, t.status, t.lowerLimit, t.upperLimit,
                                  ValueTextFormat{bit});
  } else {
    v.timing.value = ShowValueText(t.value, t.verdict, t.status, ValueTextFormat{bit});
  }

  // A reported value that differs from the commanded one only ever sets the
  // fail picture; the next display of the quantity resets it by its verdict.
  if (s.reportedPower.valid) {
    if (tx) v.reportedPower = ReportedPowerText(s.reportedPower.level, s.reportedPower.dbm, dbm);
    // This runs in both layouts. For example, a reported level of 5 against a commanded
    // msPowerLevel of 7 marks the power as failed even where the reported text stays empty.
    if (s.reportedPower.level != in.msPowerLevel) v.power.value.failPicture = true;
  }
  // Both layouts keep a differing reported timing advance marked: an
  // operator who expands the Rx side still needs to see the mobile is off.
  if (s.reportedTiming.valid) {
    if (tx) v.reportedTiming = kplatform::FormatInt(s.reportedTiming.value);
    if (s.reportedTiming.value != in.timingAdvance) v.timing.value.failPicture = true;
  }
  return v;
}

RxView BuildRxView(const ManualDisplayState& s, ManualLayoutKind kind,
                   const std::array<bool, 3>& rowsShown) {
  const bool rx = kind == ManualLayoutKind::kRxExpanded;
  const std::string dbm = LoadStr(kStrDbm);
  RxView v;
  v.rxLev = ShowRxLev(s.rxLev.value, s.rxLev.verdict, s.rxLev.valid, s.rxLev.lowerLimit,
                      s.rxLev.upperLimit, dbm);
  v.rxQual = ShowRxQual(s.rxQual.value, s.rxQual.verdict, s.rxQual.valid, s.rxQual.limit);
  if (!rx) {
    // The Tx-expanded layout has no Rx gauges or limit texts.
    for (RxShow* r : {&v.rxLev, &v.rxQual}) {
      r->lowerText.clear();
      r->upperText.clear();
      r->gauge = 0;
    }
  }
  const std::string percentUnit = LoadStr(kStrPercentUnit);
  const ValueTextFormat percent{percentUnit, true, false};
  const RxRateBlock* blocks[] = {&s.rxRow1, &s.rxRow2, &s.rxRow3};
  // Rows keep the record's order, so rxRow1 goes to rows[0]. The progress uses the caller's shown
  // flag for the same index in either layout.
  for (size_t i = 0; i < 3; ++i) {
    const RxRateBlock& b = *blocks[i];
    RxRowView& row = v.rows[i];
    if (rx) {
      row.value = ShowValueWithLimit(b.value, b.verdict, b.status, b.limit, percent);
    } else {
      row.value.value = ShowValueText(b.value, b.verdict, b.status, percent);
    }
    row.progress = ShowRowProgress(b.progress, rowsShown[i]);
  }
  return v;
}

}  // namespace kestrova

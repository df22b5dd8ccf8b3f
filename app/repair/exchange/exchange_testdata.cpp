/*
 * Converts between result records and the flat row of thirty-four TestData columns, in both
 * directions. TestDataOf chooses which columns to fill by the result's kind: registration, header,
 * summary, system type, or a row of the result types found by kind. AddTestDataParams sends the
 * columns in the fixed order of kColumns, and AddTestDataReturns and ReadTestDataReturns declare
 * and read the same columns back. kColumns ties each column name to its member and value type
 * through member pointers, so these three loops always walk the same columns in the same order.
 * ResultOf turns a row back into a result by its TESTTYPE, unpacking the registration bytes in the
 * order they were packed.
 */
#include "repair/exchange/exchange_testdata.h"

#include "core/results/helpers.h"
#include "core/results/result_types.h"
#include "core/bridge/string_table.h"
#include "repair/manager/manager_record.h"

namespace kestrova {
namespace {

// Selects which of Column's three member pointers is set and which block call (Text, Int or Real)
// the loops use.
enum class Kind { kText, kInt, kReal };

// One column: its name and a pointer to the TestDataColumns member holding its value; only the
// pointer that matches kind is non-null.
struct Column {
  const char* name;
  Kind kind;
  std::string TestDataColumns::*text = nullptr;
  int32_t TestDataColumns::*integer = nullptr;
  double TestDataColumns::*real = nullptr;
};

constexpr Column T(const char* n, std::string TestDataColumns::*m) {
  return {n, Kind::kText, m, nullptr, nullptr};
}
constexpr Column I(const char* n, int32_t TestDataColumns::*m) {
  return {n, Kind::kInt, nullptr, m, nullptr};
}
constexpr Column R(const char* n, double TestDataColumns::*m) {
  return {n, Kind::kReal, nullptr, nullptr, m};
}

using C = TestDataColumns;
// This order is the parameter order of every TestData block and the order returns are read back.
// Adding a column needs a TestDataColumns member, an entry here and a new count in the
// static_assert.
constexpr Column kColumns[] = {
    T("TESTTYPE", &C::test_type),      T("STATUS", &C::status),
    I("ERRORCODE", &C::error_code),    T("ERRORSTRING", &C::error_string),
    R("FRESULT", &C::f_result),        R("FLOLIMIT", &C::f_low),
    R("FHILIMIT", &C::f_high),         I("IRESULT", &C::i_result),
    I("ILOLIMIT", &C::i_low),          I("IHILIMIT", &C::i_high),
    T("UNITS", &C::units),             I("TCH", &C::tch),
    I("TN", &C::tn),                   I("TA", &C::ta),
    T("GENLEVEL", &C::gen_level),      I("PL", &C::pl),
    I("SAMPLES", &C::samples),         T("IMSI", &C::imsi),
    I("CLASS", &C::mobile_class),      I("REVISION", &C::revision),
    I("ENCRYPTION", &C::encryption),   I("AUTHRESPONSE", &C::auth_response),
    I("AUTHDONE", &C::auth_done),      I("AUTHENTICATED", &C::authenticated),
    T("IMEI", &C::imei),               T("TYPE", &C::type),
    T("NAME", &C::name),               T("ADDRESS", &C::address),
    T("TELEPHONE", &C::telephone),     T("SYSTEM", &C::system),
    I("GPRS_ENCRYPTION", &C::gprs_encryption), I("GPRS_MCLASS1", &C::gprs_mclass1),
    I("GPRS_MCLASS2", &C::gprs_mclass2),       I("GPRS_MCLASS3", &C::gprs_mclass3),
};
// Stops the build if an entry is added or removed without the count being changed.
static_assert(std::size(kColumns) == 34);

// a goes in the lowest byte and d in the highest, each masked to 8 bits. For example (1, 2, 3, 4)
// gives 0x04030201 = 67305985. Shifting as uint32 lets a top byte of 128 or more give a negative
// int32 instead of overflowing a signed shift.
int32_t PackBytes(int a, int b, int c, int d) {
  return static_cast<int32_t>(static_cast<uint32_t>(a & 0xFF) |
                              static_cast<uint32_t>(b & 0xFF) << 8 |
                              static_cast<uint32_t>(c & 0xFF) << 16 |
                              static_cast<uint32_t>(d & 0xFF) << 24);
}
// The inverse of PackBytes: byte n, with 0 the lowest. Byte(0x04030201, 2) is 3.
int Byte(int32_t word, int n) { return static_cast<int>((static_cast<uint32_t>(word) >> (8 * n)) & 0xFF); }

void RegistrationColumns(const ResultRecord& r, TestDataColumns* c) {
  const RegistrationFields& g = r.registration;
  // Fills only the registration columns; the value, limit and channel columns stay at their
  // defaults.
  c->test_type = r.kind == kResultGprsRegistration ? "GPRS_REGISTER" : "REGISTER";
  c->status = ResultVerdictCode(r);
  // Power class in byte 0, then low band, 1800 and 1900 classes in bytes 1 to 3.
  c->mobile_class = PackBytes(g.power_class, g.low_band_class, g.class_1800, g.class_1900);
  c->imsi = g.imsi;
  c->imei = g.imei;
  c->type = g.manufacturer_type;
  c->revision = g.revision;
  c->encryption = g.a5_algorithms;
  c->auth_response = static_cast<int32_t>(g.auth_response);
  c->auth_done = g.auth_check;
  c->authenticated = g.auth_result;
  // The GPRS columns are filled only for the GPRS kind, so a plain registration leaves them 0.
  if (r.kind != kResultGprsRegistration) return;
  const auto& a = g.access_capability;  // c1..c9 at 0..8
  c->gprs_encryption = g.gprs_ciphering;
  // The nine capability bytes are packed out of order: mclass1 holds c1, c2, c4, c5; mclass2 holds
  // c3, c8, c6, c7; mclass3 holds c9 unpacked. ReadRegistration undoes exactly this mapping.
  c->gprs_mclass1 = PackBytes(a[0], a[1], a[3], a[4]);
  c->gprs_mclass2 = PackBytes(a[2], a[7], a[5], a[6]);
  c->gprs_mclass3 = a[8];
}

// Each group of columns is filled only when its bit is set in the row's log_flags; any other
// column keeps its zero or empty default.
void GeneralColumns(const ResultRecord& r, const ResultTypeDef& row, TestDataColumns* c) {
  const int f = row.log_flags;
  c->test_type = row.log_name;
  c->status = ResultVerdictCode(r);
  if (f & RTF_REAL_VALUE) {
    c->f_result = r.value;
    c->f_low = r.lower;
    c->f_high = r.upper;
  }
  if (f & (RTF_INT_VALUE | RTF_TEST_MODE)) {
    c->i_result = r.int_value;
    // With RTF_SPLIT_OFFSETS the integer limits are sent only when int_value is kCableGainMarker;
    // otherwise they stay 0.
    if (!(f & RTF_SPLIT_OFFSETS) || r.int_value == kCableGainMarker) {
      c->i_low = r.int_lower;
      c->i_high = r.int_upper;
    }
  }
  // units takes the dialled digits, else the SMS text, else the row's unit text from the string
  // table; the first matching case wins.
  if (f & RTF_DIGITS) {
    c->units = r.dialled_digits;
  } else if (f & RTF_MESSAGE) {
    c->units = r.sms_text;
  } else if (row.unit_text_id != 0) {
    c->units = LoadStr(row.unit_text_id);
  }
  if (f & RTF_CHANNEL) {
    c->tch = r.arfcn;
    c->tn = r.timeslot;
  }
  if (f & RTF_TIMING_ADVANCE) c->ta = r.timing_advance;
  if (f & RTF_GENERATOR_LEVEL) c->gen_level = FormatTenths(r.rfgen_level);
  if (f & RTF_POWER_LEVEL) c->pl = r.ms_power;
  if (f & RTF_SAMPLE_COUNT) c->samples = r.count;
  // For rows with RTF_CODING_SCHEME, the mobile_class column carries the coding scheme.
  if (f & RTF_CODING_SCHEME) c->mobile_class = r.coding_scheme;
}

void ReadRegistration(const TestDataColumns& c, ResultRecord* r) {
  RegistrationFields& g = r->registration;
  g.imsi = c.imsi;
  g.imei = c.imei;
  g.manufacturer_type = c.type;
  // Unpacks mobile_class in the byte order RegistrationColumns packed it, power class from byte 0.
  g.power_class = Byte(c.mobile_class, 0);
  g.low_band_class = Byte(c.mobile_class, 1);
  g.class_1800 = Byte(c.mobile_class, 2);
  g.class_1900 = Byte(c.mobile_class, 3);
  g.revision = c.revision;
  g.a5_algorithms = c.encryption;
  g.auth_response = static_cast<uint32_t>(c.auth_response);
  g.auth_check = c.auth_done;
  g.auth_result = c.authenticated;
  if (r->kind != kResultGprsRegistration) return;
  auto& a = g.access_capability;
  g.gprs_ciphering = c.gprs_encryption;
  // Rebuilds c1..c9 in order. For example c3 is byte 0 of mclass2 and c4 is byte 2 of mclass1,
  // matching the packing in RegistrationColumns.
  a = {Byte(c.gprs_mclass1, 0), Byte(c.gprs_mclass1, 1), Byte(c.gprs_mclass2, 0),
       Byte(c.gprs_mclass1, 2), Byte(c.gprs_mclass1, 3), Byte(c.gprs_mclass2, 2),
       Byte(c.gprs_mclass2, 3), Byte(c.gprs_mclass2, 1), c.gprs_mclass3};
}

void ReadGeneral(const TestDataColumns& c, const ResultTypeDef& row, ResultRecord* r) {
  const int f = row.log_flags;
  // The kind comes from the matched row's step_id. failed is 1 only when the status text is a fail
  // verdict.
  r->kind = row.step_id;
  r->failed = IsFailVerdict(c.status.c_str()) ? 1 : 0;
  if (f & RTF_REAL_VALUE) {
    r->value = c.f_result;
    r->lower = c.f_low;
    r->upper = c.f_high;
  }
  // int_value is read under either flag, but the integer limits are read only under RTF_INT_VALUE.
  if (f & (RTF_INT_VALUE | RTF_TEST_MODE)) r->int_value = c.i_result;
  if (f & RTF_INT_VALUE) {
    r->int_lower = c.i_low;
    r->int_upper = c.i_high;
  }
  if (f & RTF_DIGITS) {
    r->dialled_digits = c.units;
  } else if (f & RTF_MESSAGE) {
    r->sms_text = c.units;
  }
  // These columns are copied whatever the flags; a column that was never filled reads back as its
  // default.
  r->arfcn = c.tch;
  r->timeslot = c.tn;
  r->timing_advance = c.ta;
  r->rfgen_level = ParseTenths(c.gen_level.c_str());
  r->ms_power = c.pl;
  r->count = c.samples;
  if (f & RTF_CODING_SCHEME) r->coding_scheme = c.mobile_class;
}

}  // namespace

bool TestDataOf(const RunRecord& run, const ResultRecord& r, TestDataColumns* out) {
  TestDataColumns c;
  // The error code and text are set first for the registration and general paths. The header,
  // summary and system-type cases reset the whole row, so they carry error 0 and no error text.
  c.error_code = r.error;
  c.error_string = ResultErrorText(r.error);
  switch (r.kind) {
    case kResultRegistration:
    case kResultGprsRegistration:
      RegistrationColumns(r, &c);
      break;
    case kResultHeader:
      c = TestDataColumns{};
      c.test_type = "HEADER";
      c.name = run.company_name;
      c.address = run.company_address;
      c.telephone = run.company_telephone;
      break;
    case kResultSummary:
      c = TestDataColumns{};
      c.test_type = "SUMMARY";
      break;
    case kResultSystemType:
      c = TestDataColumns{};
      c.test_type = "SYSTYPE";
      c.system = BandName(r.int_value);
      break;
    default: {
      const ResultTypeDef* row = FindResultType(r.kind);
      // An unknown kind returns false and leaves *out untouched; TestRun skips such a result
      // without using an INDEX.
      if (row == nullptr) return false;
      GeneralColumns(r, *row, &c);
    }
  }
  *out = std::move(c);
  return true;
}

void AddTestDataParams(ExchangeBlock& block, const TestDataColumns& c) {
  // Every column is sent for every kind, default values included, so each block has the same
  // thirty-four parameters.
  for (const Column& col : kColumns) {
    switch (col.kind) {
      case Kind::kText: block.Text(col.name, c.*col.text); break;
      case Kind::kInt: block.Int(col.name, c.*col.integer); break;
      case Kind::kReal: block.Real(col.name, c.*col.real); break;
    }
  }
}

void AddTestDataReturns(ExchangeBlock& block) {
  for (const Column& col : kColumns) {
    switch (col.kind) {
      case Kind::kText: block.ReturnText(col.name); break;
      case Kind::kInt: block.ReturnInt(col.name); break;
      case Kind::kReal: block.ReturnReal(col.name); break;
    }
  }
}

TestDataColumns ReadTestDataReturns(const ExchangeBlock& block) {
  TestDataColumns c;
  // Reads each column by the same name AddTestDataReturns declared, into a fresh default row.
  for (const Column& col : kColumns) {
    switch (col.kind) {
      case Kind::kText: c.*col.text = block.TextOf(col.name); break;
      case Kind::kInt: c.*col.integer = block.IntOf(col.name); break;
      case Kind::kReal: c.*col.real = block.RealOf(col.name); break;
    }
  }
  return c;
}

ResultRecord ResultOf(const TestDataColumns& c, RunRecord* run) {
  ResultRecord r;
  r.error = c.error_code;
  // TESTTYPE picks the decoding: the four fixed names first, then a lookup by log name. An unknown
  // name gives a default ResultRecord, which also resets the error code set above.
  if (c.test_type == "REGISTER" || c.test_type == "GPRS_REGISTER") {
    r.kind = c.test_type == "REGISTER" ? kResultRegistration : kResultGprsRegistration;
    r.failed = IsFailVerdict(c.status.c_str()) ? 1 : 0;
    ReadRegistration(c, &r);
  } else if (c.test_type == "SYSTYPE") {
    r.kind = kResultSystemType;
    // BandCode turns the band name, written through BandName, back into its code.
    r.int_value = BandCode(c.system.c_str());
  } else if (c.test_type == "SUMMARY") {
    r.kind = kResultSummary;
  } else if (c.test_type == "HEADER") {
    r.kind = kResultHeader;
    // A HEADER row carries no result data of its own; its company texts are copied into the run.
    run->company_name = c.name;
    run->company_address = c.address;
    run->company_telephone = c.telephone;
  } else if (const ResultTypeDef* row = FindResultTypeByLogName(c.test_type)) {
    r.error = c.error_code;
    ReadGeneral(c, *row, &r);
  } else {
    r = ResultRecord{};
  }
  return r;
}

}  // namespace kestrova

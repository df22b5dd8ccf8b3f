// The thirty-four TestData columns of one result, as the exchange stores
// and reads them: filled by the result's kind, every column present for
// every kind.
#pragma once

#include <cstdint>
#include <string>

#include "core/results/results_store.h"
#include "repair/exchange/exchange_block.h"

namespace kestrova {

struct TestDataColumns {
  std::string test_type, status;
  int32_t error_code = 0;
  std::string error_string;
  double f_result = 0.0, f_low = 0.0, f_high = 0.0;
  int32_t i_result = 0, i_low = 0, i_high = 0;
  std::string units;
  int32_t tch = 0, tn = 0, ta = 0;
  std::string gen_level;
  int32_t pl = 0, samples = 0;
  std::string imsi;
  int32_t mobile_class = 0, revision = 0, encryption = 0, auth_response = 0, auth_done = 0,
          authenticated = 0;
  std::string imei, type, name, address, telephone, system;
  int32_t gprs_encryption = 0, gprs_mclass1 = 0, gprs_mclass2 = 0, gprs_mclass3 = 0;
};

// False for a kind that is neither special nor in the result types: it has
// no columns and is not logged.
bool TestDataOf(const RunRecord& run, const ResultRecord& result, TestDataColumns* out);

void AddTestDataParams(ExchangeBlock& block, const TestDataColumns& columns);
void AddTestDataReturns(ExchangeBlock& block);
TestDataColumns ReadTestDataReturns(const ExchangeBlock& block);

// The result a row stands for, by its TESTTYPE; a HEADER row also gives the
// run its company texts.
ResultRecord ResultOf(const TestDataColumns& columns, RunRecord* run);

}  // namespace kestrova

/*
 * Tests CustomerLibrary against a substitute library built beside the tests, so the real customer
 * library never has to be present. Each test loads the substitute by path and then checks one
 * direction of traffic: job details and visit histories coming from the library, and units going
 * out to it. Histories are checked after conversion into DatalogRecord, down to runs, results and
 * nested repair sections, and null C texts must arrive as empty strings. The last test reads the
 * substitute's own counters and also round-trips FullUnit through the C form without the library.
 */
#include "repair/customer_library.h"

#include <gtest/gtest.h>

#include <string>

#include "repair/manager/manager_record.h"
#include "test_support.h"

namespace kestrova {
namespace {

using testing::FullUnit;
using testing::ScopedTimeZone;

// Full path of the substitute: the build's substitute directory joined with the library file name
// that Load otherwise looks for.
const std::string kSubstitute = std::string(KESTROVA_SUBSTITUTE_CUSTOMER_DIR) + "/" +
                                kCustomerLibraryName;

TEST(CustomerLibrary, LoadsByNameOnceAndGivesNothingWithoutALibrary) {
  // Load with no argument searches only its default place, where these tests put no library, so
  // every later call must return nothing rather than fail.
  CustomerLibrary none;
  EXPECT_FALSE(none.Load());  // no library beside the program
  EXPECT_FALSE(none.Loaded());
  EXPECT_FALSE(none.GetJob(JobKeyKind::kImei, "", "351234567890123").has_value());
  EXPECT_FALSE(none.GetHistory("351234567890123").has_value());
  none.LogData(FullUnit());  // nothing to call, nothing happens

  CustomerLibrary lib;
  // Once this succeeds, a later Load with any name keeps the library already held and still
  // reports success.
  ASSERT_TRUE(lib.Load(kSubstitute));
  EXPECT_TRUE(lib.Load("no-such-library"));  // loaded earlier: kept
}

TEST(CustomerLibrary, JobDetailsFromTheLibrary) {
  CustomerLibrary lib;
  ASSERT_TRUE(lib.Load(kSubstitute));
  // The substitute knows one job, keyed by this IMEI; an unknown IMEI gives nullopt, not an empty
  // record.
  std::optional<JobRecord> job = lib.GetJob(JobKeyKind::kImei, "", "351234567890123");
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->name, "Ann");
  EXPECT_EQ(job->address, "");  // left null by the library
  EXPECT_EQ(job->imei, "351234567890123");
  EXPECT_EQ(job->job_number, "J7");
  EXPECT_EQ(job->user_field4, "u4");
  EXPECT_EQ(job->warranty_status, 1);

  EXPECT_FALSE(lib.GetJob(JobKeyKind::kImei, "", "000").has_value());
  // Texts filled with a "nothing" answer are freed (the sanitizer run
  // reports a leak otherwise).
  EXPECT_FALSE(lib.GetJob(JobKeyKind::kUser, "REF", "x").has_value());
}

TEST(CustomerLibrary, HistoryIsConvertedAndFreed) {
  CustomerLibrary lib;
  ASSERT_TRUE(lib.Load(kSubstitute));
  std::optional<DatalogList> history = lib.GetHistory("351234567890123");
  ASSERT_TRUE(history.has_value());
  // The history holds two visits; the checks look at the second one.
  ASSERT_EQ(history->size(), 2u);
  const DatalogRecord& v = (*history)[1];
  EXPECT_EQ(v.status_code, "U");
  // The second visit starts 86400 seconds, one day, after 1110186245.
  EXPECT_EQ(v.start_time, 1110186245 + 86400);
  EXPECT_EQ(v.repair_seconds, 120);
  EXPECT_EQ(v.replacement_imei, "");
  EXPECT_EQ(v.warranty_codes, 1);
  ASSERT_TRUE(v.runs);
  EXPECT_EQ(v.runs->ResultCount(), 2u);
  // results->next is the run's second result, so the list order from the library is kept.
  EXPECT_EQ(v.runs->results->next->sms_text, "hello");
  EXPECT_EQ(v.runs->script_name, std::optional<std::string>("auto.scr"));
  ASSERT_EQ(v.repair.size(), 1u);
  const RepairSection& top = v.repair[0];
  EXPECT_EQ(top.key, "MECH");
  ASSERT_EQ(top.entries.size(), 2u);
  ASSERT_EQ(top.entries[0].path.size(), 2u);
  EXPECT_EQ(top.entries[0].path[1].code, "R2");
  EXPECT_EQ(top.entries[0].path[1].value, std::optional<std::string>("12"));
  ASSERT_EQ(top.entries[0].children.size(), 1u);
  // A child section's entry keeps its code text, so the conversion reaches entries nested below
  // entries.
  EXPECT_EQ(top.entries[0].children[0].entries[0].path[0].code_text,
            std::optional<std::string>("Dome"));
  ASSERT_TRUE(top.entries[1].path[0].part.has_value());
  EXPECT_EQ(top.entries[1].path[0].part->cost, "2.50");
  ASSERT_TRUE(v.job.has_value());
  EXPECT_EQ(v.job->name, "Ann");

  EXPECT_FALSE(lib.GetHistory("unknown").has_value());
}

TEST(CustomerLibrary, NullTextsReadAsEmpty) {
  CustomerLibrary lib;
  ASSERT_TRUE(lib.Load(kSubstitute));
  // The key "null-texts" makes the substitute send a visit whose C strings are null.
  std::optional<DatalogList> history = lib.GetHistory("null-texts");
  ASSERT_TRUE(history.has_value());
  ASSERT_EQ(history->size(), 1u);
  const DatalogRecord& v = history->front();
  EXPECT_EQ(v.imei, "");
  EXPECT_EQ(v.status_code, "");
  ASSERT_TRUE(v.runs);
  // An optional text such as script_name stays nullopt for null, while plain texts read as empty.
  EXPECT_EQ(v.runs->script_name, std::nullopt);
  ASSERT_EQ(v.repair.size(), 1u);
  EXPECT_EQ(v.repair[0].name, "");
  ASSERT_TRUE(v.job.has_value());
  EXPECT_EQ(v.job->name, "");
}

TEST(CustomerLibrary, UnitsGoOutWholeAndComeBackTheSame) {
  ScopedTimeZone utc("UTC");
  CustomerLibrary lib;
  ASSERT_TRUE(lib.Load(kSubstitute));
  // The substitute exports SubstituteLogged, which fills in the IMEI of the last logged unit and
  // counts of its runs, results and entries, and returns how many units it has received.
  auto* logged = reinterpret_cast<int (*)(char*, int*, int*, int*)>(
      kplatform::LoadModule(kSubstitute)->Symbol("SubstituteLogged"));
  ASSERT_NE(logged, nullptr);
  char imei[64];
  int runs = 0, results = 0, entries = 0;
  const int before = logged(imei, &runs, &results, &entries);
  // FullUnit has 2 runs, 11 results over them and 3 repair entries, as the counts below show.
  lib.LogData(FullUnit());
  EXPECT_EQ(logged(imei, &runs, &results, &entries), before + 1);
  EXPECT_STREQ(imei, "351234567890123");
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(results, 11);
  EXPECT_EQ(entries, 3);

  // Every field survives the C form: the round trip writes the same unit.
  KcDatalogRecord* c = ToCustomerRecord(FullUnit());
  // back is read before c is freed and compared only afterwards, so the check holds only if the
  // converted list keeps nothing that points into c.
  DatalogList back = FromCustomerList(c);
  FreeDatalogRecord(c);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(EncodeUnit(back[0]), EncodeUnit(FullUnit()));
}

}  // namespace
}  // namespace kestrova

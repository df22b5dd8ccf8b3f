// The records that travel between the main program and its outside data
// sources (manager server, ODBC exchange, customer library): one visit of a
// unit, its job details, its repair data and the repair hints. The unit
// pages, the data log writers and the history readers all share this one
// set. The customer library's plain C form of them is customer_api.h;
// customer_library.h converts between the two.
//
// Plain C++ without Qt: the records own their texts and children by value,
// so freeing a list is destroying it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/results/results_store.h"

namespace kestrova {

// DbJob and DbHistory: where job details and histories come from.
enum class DataSourceKind : int {
  kNone = 0,
  kManager = 1,
  kExchange = 2,
  kCustomer = 3,
};

// How a job is looked up.
enum class JobKeyKind : int {
  kName = 0,
  kImei = 1,
  kMsn = 2,
  kJobNumber = 3,
  kUser = 4,  // a database key typed by the operator, given as key name
};
// Job keys as the dialogs pass them: kind 1 looks up by IMEI.
inline constexpr int kJobKeyImei = static_cast<int>(JobKeyKind::kImei);

// The 19 fields of a job (customer, unit, warranty and the four user fields).
struct JobRecord {
  std::string name;
  std::string address;
  std::string telephone;
  std::string imei;
  std::string msn;
  std::string datecode;
  std::string purchase_date;
  std::string proof_of_purchase;
  std::string problem;
  std::string job_number;
  std::string date_received;
  int32_t warranty_status = 0;  // 1: under warranty
  std::string warranty_ref;
  std::string contract_ref;
  std::string centre_code;
  std::string user_field1;
  std::string user_field2;
  std::string user_field3;
  std::string user_field4;
};

// The job details by the names that claim forms and exchange scripts use,
// in the exchange's column order; the warranty status, the one integer, has
// no text member.
struct JobRecordField {
  const char* name;
  std::string JobRecord::*text;
};
std::span<const JobRecordField> JobRecordFields();

// A part fitted in a repair (the PartRecord copy).
struct RepairPart {
  std::string id;
  std::string man_stock_code;
  std::string user_stock_code;
  std::string cost;
  std::string type;
  std::string desc;
};

// One element of a repair entry's chosen path: a repair code or a part,
// which ends the path, and the value the operator entered for it.
struct RepairPathElement {
  std::optional<std::string> code_text;  // the code's description
  std::optional<RepairPart> part;
  std::string code = {};                  // the code itself ("" with a part)
  std::optional<std::string> value = {};  // entered value, none when not asked
};

struct RepairSection;

struct RepairEntry {
  std::vector<RepairPathElement> path;  // in the order of the path's links
  std::vector<RepairSection> children;  // the first element's sub-sections
};

struct RepairSection {
  std::string name;
  std::vector<RepairEntry> entries;
  std::string key = {};
  int32_t level = 0;  // 0 for top sections
};

// One visit (session) of a unit, as the data log records it.
struct DatalogRecord {
  std::string imei;
  std::string status_code;  // "C", "P", "S", "U" ...
  std::string status_text;
  int64_t start_time = 0;  // seconds since 1970 UTC
  int64_t end_time = 0;
  int32_t repair_seconds = 0;
  std::string operator_name;
  std::string manufacturer;  // of the unit, as the visit knew it
  std::string type;
  RunChain runs;  // complete runs of the visit
  std::string notes;
  std::string replacement_imei;
  std::vector<RepairSection> repair;
  std::optional<JobRecord> job;
  int32_t warranty_codes = 0;  // 1: the repair used the warranty codes
};
// A unit history in the data log's order; the vector owns every record.
using DatalogList = std::vector<DatalogRecord>;

// One repair hint of the manager server.
struct HintRecord {
  int32_t failure_number = 0;  // 0: all results of the run; n: the n-th failed one
  int32_t unit_count = 0;
  double unit_percentage = 0.0;
  std::vector<RepairSection> sections;
};
using HintList = std::vector<HintRecord>;

// The deepest level a manager or exchange reply may give a repair section:
// levels are the depth of a section in a set's Index, a few in practice, and
// a level past the bound would nest the sections as deep as the reply is
// long.
inline constexpr int32_t kMaxRepairLevel = 63;

// Rebuilds nesting from records that carry a level (manager and exchange
// replies come depth first): the entry joins the last section of equal level
// and key, or a new section opens at `level` below the last entry of the
// level above. True when a new section was made, false when the entry joined
// an existing one.
bool AddRepairSection(std::vector<RepairSection>& sections, RepairEntry entry,
                      const std::string& name, const std::string& key, int level);

}  // namespace kestrova

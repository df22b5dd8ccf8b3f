/*
 * Maps the exchange's job column names to JobRecord members and rebuilds nested repair sections
 * from depth-first records that carry a level. The field table is a function-local constexpr array
 * returned as a span, so callers walk it in column order and read or write each column through its
 * member pointer, skipping the null WARRANTYSTATUS entry. AddRepairSection walks down the last
 * section at each level to find where a record belongs.
 */
#include "repair/repair_records.h"

#include <utility>

namespace kestrova {

std::span<const JobRecordField> JobRecordFields() {
  static constexpr JobRecordField kFields[] = {
      {"NAME", &JobRecord::name},
      {"ADDRESS", &JobRecord::address},
      {"TELEPHONE", &JobRecord::telephone},
      {"IMEI", &JobRecord::imei},
      {"MSN", &JobRecord::msn},
      {"PURCHASEDATE", &JobRecord::purchase_date},
      {"PROOFOFPURCHASE", &JobRecord::proof_of_purchase},
      {"PROBLEM", &JobRecord::problem},
      {"DATECODE", &JobRecord::datecode},
      {"JOBNUMBER", &JobRecord::job_number},
      {"DATERECEIVED", &JobRecord::date_received},
      {"WARRANTYSTATUS", nullptr},
      {"WARRANTYREF", &JobRecord::warranty_ref},
      {"CONTRACTREF", &JobRecord::contract_ref},
      {"CENTRECODE", &JobRecord::centre_code},
      {"USERFIELD1", &JobRecord::user_field1},
      {"USERFIELD2", &JobRecord::user_field2},
      {"USERFIELD3", &JobRecord::user_field3},
      {"USERFIELD4", &JobRecord::user_field4},
  };
  return kFields;
}

bool AddRepairSection(std::vector<RepairSection>& sections, RepairEntry entry,
                      const std::string& name, const std::string& key, int level) {
  auto make = [&] {
    RepairSection s;
    s.name = name;
    s.key = key;
    s.level = level;
    s.entries.push_back(std::move(entry));
    return s;
  };
  std::vector<RepairSection>* list = &sections;
  while (true) {
    if (list->empty()) {
      list->push_back(make());
      return true;
    }
    RepairSection& last = list->back();
    // The walk descends only while the last section is shallower and has entries. For example,
    // with a top section of level 0 and key A, a record of level 1 and key B nests under A's last
    // entry, another level 0 record with key A joins A, and level 0 with key C opens a sibling.
    if (last.level >= level || last.entries.empty()) {
      if (last.level >= level && last.key == key) {
        last.entries.push_back(std::move(entry));
        return false;
      }
      list->push_back(make());
      return true;
    }
    // A deeper record nests under the last entry of the level above.
    list = &last.entries.back().children;
  }
}

}  // namespace kestrova

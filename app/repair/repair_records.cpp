#include "repair/repair_records.h"

#include <utility>

namespace kestrova {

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

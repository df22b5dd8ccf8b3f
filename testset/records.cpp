#include "records.h"

#include "language.h"
#include "text_table.h"

namespace cdlib {

DialledRecord EmergencyCallRecord() {
  DialledRecord record;
  record.digits = std::string(LoadText(CurrentTexts(), kEmergencyCallId));
  record.emergency = 1;
  return record;
}

}  // namespace cdlib

/*
 * Builds the emergency-call dialled record from the current language's text, with the emergency
 * flag set.
 */
#include "records.h"

#include "cdlib_strings.h"
#include "language.h"

namespace cdlib {

DialledRecord EmergencyCallRecord() {
  DialledRecord record;
  record.digits = std::string(CurrentText(kEmergencyCallId));
  record.emergency = 1;
  return record;
}

}  // namespace cdlib

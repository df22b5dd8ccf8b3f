// The readers of the manager's HISTORY and HINTS replies: records read
// field by field (manager_socket.h's ReadFieldAlloc) into visits and hints.
//
//   HISTORY reply  per visit: DATALOG, then INFO, TESTRUN (each followed by
//                  its TEST records) and REPAIR in any order; then END
//   HINTS reply    per hint: HINT (failure number, count, percentage), then
//                  REPAIR records; then END
//
// Each record is appended in constant time: the readers keep the last run
// of a visit and the last result of a run at hand.
//
// Rules every record keeps: a record ends at SYN, and fields it does not
// carry stay absent (no text, 0); fields past the ones known are skipped;
// EOT in place of the record's SYN fails the reply. After the last record
// the caller closes the connection, so END's EOT is never waited for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "repair/repair_records.h"

namespace kestrova {

// Where the readers take their fields from.
class FieldSource {
 public:
  virtual ~FieldSource() = default;
  // ReadFieldAlloc: false on a read failure.
  virtual bool Read(std::string* text, char* separator) = 0;
};

// Bounds of one reply, far above any unit's history (a busy unit's reply
// runs to some thousands of records): a broken or hostile server can
// neither keep the client reading nor fill its memory. REPAIR levels are
// bounded by kMaxRepairLevel (repair_records.h).
inline constexpr size_t kMaxReplyRecords = 50000;
inline constexpr size_t kMaxReplyFields = 500000;

enum class ReplyEnd {
  kEnd,            // END: the records read are the reply
  kUnknownRecord,  // a record name the reply may not hold there (27916)
  kFailed,         // a read failed or EOT came in place of SYN
  kTooLarge,       // past a bound above, or a REPAIR level outside 0..63
};

// The visits of a HISTORY reply, in reply order. On kUnknownRecord
// `unknown` holds the name; on anything but kEnd the caller drops `visits`.
ReplyEnd ReadHistoryReply(FieldSource& in, DatalogList* visits, std::string* unknown);

// The hints of a HINTS reply. Several REPAIR records after one HINT each
// replace the hint's sections: the later one is kept.
ReplyEnd ReadHintsReply(FieldSource& in, HintList* hints, std::string* unknown);

}  // namespace kestrova

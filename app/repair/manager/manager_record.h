// The manager record format: everything that travels to or from the manager
// server, and everything the spool file keeps for it.
//
//   record   the record name in plain characters, its fields, then SYN
//   field    ESC, then the field's text encoded as below (<= 255 bytes, ESC
//            included)
//   message  one or more records, then EOT
//   reply    a field whose first byte is ACK (accepted) or NAK (rejected,
//            optionally followed by ESC and a message text)
//
// Text encoding: EOT is written as DC1; DC1, SYN, SUB and ESC are written
// as SUB and the byte; every other byte unchanged. A reader ends a field at
// an unescaped NUL, EOT, SYN or ESC, takes the byte after SUB literally and
// reads an unescaped DC1 as EOT.
//
// Time stamps are the 13 characters YYMMDDhhmm.ss of the local time.
//
// This file writes a unit (DATALOG, INFO, TESTRUN, TEST, REPAIR, END) into a
// byte buffer and reads fields back; sending and spooling are elsewhere
// (manager_spool.h, and the manager link behind manager_link.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/results/results_store.h"
#include "repair/repair_records.h"

namespace kestrova {

inline constexpr char kMgrEot = 0x04;
inline constexpr char kMgrAck = 0x06;
inline constexpr char kMgrDc1 = 0x11;
inline constexpr char kMgrNak = 0x15;
inline constexpr char kMgrSyn = 0x16;
inline constexpr char kMgrSub = 0x1A;
inline constexpr char kMgrEsc = 0x1B;
// An encoded field, ESC included, never passes this.
inline constexpr size_t kMgrMaxFieldBytes = 255;

// Appends ESC and the encoded `text`. A text that would pass the field's
// 255 bytes is cut before the first character that no longer fits whole, so
// a SUB pair is never split.
void AppendField(std::string* out, std::string_view text);
void AppendIntField(std::string* out, int64_t value);

// Reads one field's text starting at `*pos` (just after its ESC). Stops at
// an unescaped NUL, EOT, SYN or ESC, which is stored in `*separator` and
// left unread (`*separator` is 0 at the end of `in`). At most 255
// characters are kept; the rest of an over-long field is skipped.
std::string ReadField(std::string_view in, size_t* pos, char* separator);

// One record as read back: its name and its fields' texts.
struct ManagerRecord {
  std::string name;
  std::vector<std::string> fields;
};
// Reads the record that starts at `*pos` through its SYN and moves `*pos`
// past it. False, with `*pos` unchanged, at the message's EOT, at the end
// of `in`, or for a record cut short (no SYN before EOT or the end).
bool ReadRecord(std::string_view in, size_t* pos, ManagerRecord* record);

// YYMMDDhhmm.ss of the local time `t`.
std::string FormatStamp(int64_t t);
// The stamp back as seconds since 1970: years 00-69 are 2000-2069, 70-99
// 1970-1999; the daylight-saving state is the one of the stamp's own date.
// An empty or malformed stamp reads as 0.
int64_t ParseStamp(std::string_view stamp);

// One TEST record of `result` of `run`; nothing for a result whose kind is
// neither special nor in the result types.
void WriteTestRecord(std::string* out, const RunRecord& run, const ResultRecord& result);
// The REPAIR records of `sections` (level 0 for the list given), depth first.
void WriteRepairRecords(std::string* out, const std::vector<RepairSection>& sections);
// A whole unit message: DATALOG, INFO when the unit has job details,
// TESTRUN and TEST records of each enabled run, REPAIR, END and EOT.
std::string EncodeUnit(const DatalogRecord& unit);

// GetErrorString of a test-set error code; empty for 0.
std::string ResultErrorText(int code);

}  // namespace kestrova

/* The customer extension library "KestrovaCust.Dll" (libKestrovaCust.so):
 * an installation's own plug-in that supplies job details and unit
 * histories and receives every completed unit.
 *
 * Rules every library keeps:
 *  - Each export is a data symbol, a pointer-sized cell holding the address
 *    of the function; the program looks the cell up by name at every use
 *    and calls through it. An empty cell is as a missing export.
 *  - Every text, run, result, section and record the library hands back
 *    (the job record's texts, the whole history list) is allocated with the
 *    C run-time's malloc; the program frees it with free. Texts may be
 *    NULL, read as empty.
 *  - Records the program hands over (the unit of KcLogData) stay the
 *    program's; the library copies what it keeps.
 *
 * The layout of these records is this program's own; times are seconds
 * since 1970 UTC in 64 bits. */
#ifndef KESTROVA_CUSTOMER_API_H_
#define KESTROVA_CUSTOMER_API_H_

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KcJobRecord {
  char* name;
  char* address;
  char* telephone;
  char* imei;
  char* msn;
  char* purchase_date;
  char* proof_of_purchase;
  char* problem;
  char* datecode;
  char* job_number;
  char* date_received;
  int32_t warranty_status; /* 1: under warranty */
  char* warranty_ref;
  char* contract_ref;
  char* centre_code;
  char* user_field1;
  char* user_field2;
  char* user_field3;
  char* user_field4;
} KcJobRecord;

typedef struct KcResultRecord {
  struct KcResultRecord* next;
  int32_t kind; /* the producing step's id */
  int32_t failed;
  int32_t error;
  double value, lower, upper;             /* real-valued kinds */
  int32_t int_value, int_lower, int_upper; /* integer kinds */
  int32_t arfcn, timeslot, timing_advance, ms_power, rfgen_level, count, coding_scheme;
  char* dialled_digits;
  char* sms_text;
  /* registration kinds 3 and 94 */
  char* imsi;
  char* imei;
  int32_t power_class, low_band_class, class_1800, class_1900, revision, a5_algorithms;
  int32_t auth_check, auth_result;
  uint32_t auth_response;
  char* manufacturer_type;
  int32_t band_mask, gprs_ciphering;
  int32_t access_capability[9];
} KcResultRecord;

typedef struct KcRunRecord {
  struct KcRunRecord* next;
  KcResultRecord* results;
  char* company_name;
  char* company_address;
  char* company_telephone;
  int32_t tester_type;
  char* operator_name;
  int64_t start_time;
  char* script_name; /* NULL: untitled */
  int32_t passed, failed, aborted, failed_and_aborted;
  char* serial_number;
  int32_t system_type;
  int32_t enabled;
} KcRunRecord;

typedef struct KcRepairCode {
  char* code;
  char* text;
} KcRepairCode;

typedef struct KcPartRecord {
  char* id;
  char* man_stock_code;
  char* user_stock_code;
  char* type;
  char* desc;
  char* cost;
} KcPartRecord;

struct KcRepairSection;

/* One element of a chosen path; the first element of an entry carries its
 * child sections. */
typedef struct KcRepairEntry {
  struct KcRepairEntry* next_entry;   /* next entry of the section */
  struct KcRepairEntry* next_element; /* next element of the path */
  KcRepairCode* code;                 /* or NULL */
  KcPartRecord* part;                 /* or NULL */
  char* value;                        /* entered value or NULL */
  struct KcRepairSection* children;
} KcRepairEntry;

typedef struct KcRepairSection {
  struct KcRepairSection* next;
  char* key;
  char* name;
  int32_t level;
  KcRepairEntry* entries;
} KcRepairSection;

typedef struct KcDatalogRecord {
  struct KcDatalogRecord* next; /* next visit */
  char* imei;
  char* status;
  char* substatus;
  int64_t start_time;
  int64_t end_time;
  int32_t repair_seconds;
  char* operator_name;
  char* manufacturer;
  char* type;
  KcRunRecord* runs;
  int32_t warranty_codes;
  char* notes;
  char* replacement_imei;
  KcRepairSection* sections;
  KcJobRecord* job; /* or NULL */
} KcDatalogRecord;

/* "GetJobdata": fills the zeroed job for the key (key kind 0 NAME, 1 IMEI,
 * 2 MSN, 3 JOBNUMBER, 4 USER with the key name); nonzero when filled. */
typedef int (*KcGetJobdataFn)(int key_kind, const char* key_name, const char* value,
                              KcJobRecord* job);
/* "LogData": one completed unit. */
typedef void (*KcLogDataFn)(const KcDatalogRecord* unit);
/* "GetHistory": the unit's visits, or NULL. */
typedef KcDatalogRecord* (*KcGetHistoryFn)(const char* imei);

#ifdef __cplusplus
}
#endif

#endif /* KESTROVA_CUSTOMER_API_H_ */

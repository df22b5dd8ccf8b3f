// The Repair Configuration, General, Database and Job Details pages of the
// System Configuration sheet without their windows: repair options, the
// company details, the database interfaces with their checks, and the job
// detail fields with their automatic import.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "authoring/sysconfig/sysconfig_page.h"

namespace kestrova {

class RepairConfigPageModel : public ConfigPageModel {
 public:
  RepairConfigPageModel();

  int use_repair;
  int use_alarm;
  int alarm_time;
  int no_pass_reqd;
  int local_codes;  // radio index
  int part_entry;   // combo index
  std::string config_dir;

  // Every control but "Enable use of repair" follows it; the minutes need
  // the alarm too. Disabled controls keep and store their values.
  bool RepairControlsEnabled() const { return use_repair != 0; }
  bool MinutesEnabled() const { return use_repair != 0 && use_alarm != 0; }

 protected:
  void Store() override;
};

// The Address is stored with CR LF line breaks (the core's save turns them
// into 01 02); a multi-line edit gives and takes LF.
std::string AddressForEdit(std::string_view stored);
std::string AddressFromEdit(std::string_view edited);

class InfoPageModel : public ConfigPageModel {
 public:
  InfoPageModel();

  std::string name;
  std::string address;  // stored form, CR LF
  std::string telephone;
  std::string fax;

 protected:
  void Store() override;
};

// Data-source kinds, the full lists' positions.
inline constexpr int kSourceNone = 0;
inline constexpr int kSourceManager = 1;
inline constexpr int kSourceExchange = 2;
inline constexpr int kSourceCustom = 3;
inline constexpr const char* kDataSourceNames[] = {
    "No database interface", "Extract from Kestrova-Manager", "Extract using Kestrova-Exchange",
    "Extract using Custom Interface"};

class DatabasePageModel : public ConfigPageModel {
 public:
  DatabasePageModel();

  // The window's set-up: the custom interface is offered only with the
  // customer library loaded, the manager never for job details. A stored
  // kind that is not offered shows no selection.
  void InitLists(bool customer_library_loaded);
  // The kinds the lists show, in order (set by InitLists).
  std::vector<int> job_kinds;
  std::vector<int> history_kinds;
  bool custom_interface_shown = true;

  // Before InitLists: the stored kinds; after it, list positions.
  int job;
  int history;
  int log_vardeni;
  int log_odbc;
  int log_custom;
  int vd_remote;  // radio index: 0 local, 1 remote host
  std::string vd_system;
  std::string vd_file;
  std::string odbc_file;

  bool IpAddressEnabled() const { return vd_remote == 1; }
  // Asks 27428 when `current_name` names an existing file; true: go on.
  static bool ConfirmLeavingIntermediateFile(const std::string& current_name);

 protected:
  bool Check(ConfigPageHost& host) override;
  void Store() override;

 private:
  int JobKind() const;
  bool ExchangeInUse() const;
};

inline constexpr int kKeyFieldUserDefined = 4;

class DetailsPageModel : public ConfigPageModel {
 public:
  DetailsPageModel();

  std::string field1, field2, field3, field4;
  int use_imei;
  int use_field;
  int field;  // combo index
  std::string user_key;

  bool ImeiNoteShown() const { return use_imei != 0; }
  bool KeyFieldEnabled() const { return use_field != 0; }
  bool UserKeyEnabled() const { return use_field != 0 && field == kKeyFieldUserDefined; }

 protected:
  bool Check(ConfigPageHost& host) override;
  void Store() override;
};

}  // namespace kestrova

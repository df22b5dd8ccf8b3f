// The customer extension library: loading it by name, calling its three
// exports through their cells, and carrying records across in the plain C
// form of customer_api.h. What the library returns is converted and freed
// at once with the C run-time's free, so nothing of it outlives the call.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kplatform/module.h"
#include "repair/customer_api.h"
#include "repair/repair_records.h"

namespace kestrova {

inline constexpr const char* kCustomerLibraryName = "KestrovaCust.Dll";

// The customer library as the dispatch sees it; tests give fakes.
class CustomerSource {
 public:
  virtual ~CustomerSource() = default;
  virtual bool Loaded() const = 0;
  // "GetJobdata": none when the library or export is missing or it filled
  // nothing.
  virtual std::optional<JobRecord> GetJob(JobKeyKind kind, const std::string& key_name,
                                          const std::string& value) = 0;
  // "LogData"; nothing when the library or export is missing.
  virtual void LogData(const DatalogRecord& unit) = 0;
  // "GetHistory": none when missing or the library has none.
  virtual std::optional<DatalogList> GetHistory(const std::string& imei) = 0;
};

class CustomerLibrary final : public CustomerSource {
 public:
  // LoadCustomerLibrary: loads `name` by the module rule the first time;
  // true when loaded (now or earlier).
  bool Load(const std::string& name = kCustomerLibraryName);

  bool Loaded() const override { return module_ != nullptr; }
  std::optional<JobRecord> GetJob(JobKeyKind kind, const std::string& key_name,
                                  const std::string& value) override;
  void LogData(const DatalogRecord& unit) override;
  std::optional<DatalogList> GetHistory(const std::string& imei) override;

 private:
  // The function in the export's cell, nullptr when either is missing.
  template <typename Fn>
  Fn Cell(const char* name) const;

  std::unique_ptr<kplatform::Module> module_;
};

// The C records: conversion both ways and the free operations (the whole
// list, texts, runs, results, sections and job details, with free).
KcDatalogRecord* ToCustomerRecord(const DatalogRecord& unit);
DatalogList FromCustomerList(const KcDatalogRecord* list);
JobRecord FromCustomerJob(const KcJobRecord& job);
void FreeDatalogRecord(KcDatalogRecord* list);
void FreeJobRecord(KcJobRecord* job);  // the texts and the record
void FreeJobTexts(KcJobRecord* job);   // the texts only
void FreeRepairSectionList(KcRepairSection* list);
void FreeRepairEntry(KcRepairEntry* element);

}  // namespace kestrova

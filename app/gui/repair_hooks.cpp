/*
 * Connects the repair subsystem to the program's hook tables. The two free functions install and
 * clear a matching set: the repair configuration load and free hooks, the Imei.Ref services and
 * the manufacturer chooser. A RepairHooks object fills the customer-library, history, job-import,
 * hints and Imei.Ref slots of AppHooks, RunHooks and the given UnitServices with lambdas that
 * capture it. Its destructor empties each of those slots again, so no hook outlives the members it
 * uses.
 */
#include "repair_hooks.h"

#include "core/run_services.h"
#include "main_dlg.h"
#include "manufacturer_select_dlg.h"
#include "repair/repair_config.h"
#include "startup_sequence.h"

namespace kestrova {

void InstallRepairConfigHooks() {
  AppHooks().load_repair_config = [] { LoadRepairConfig(); };
  AppHooks().free_repair_config = [] { FreeRepairConfig(); };
  InstallRepairConfigServices();
  // OwnerWindow() is asked on each call, so the dialog gets whatever owner window exists when a
  // shared TAC needs a choice.
  SetManufacturerChooser([](const ImeiRefList& candidates) {
    return AskManufacturerChoice(OwnerWindow(), candidates);
  });
}

void RemoveRepairConfigHooks() {
  AppHooks().load_repair_config = nullptr;
  AppHooks().free_repair_config = nullptr;
  RemoveRepairConfigServices();
  SetManufacturerChooser(nullptr);
}

RepairHooks::RepairHooks(UnitServices& services) : services_(services) {
  sources_.SetSettingsSource(&DataSourceSettings::FromConfig);
  manager_.SetSpool(&sources_.spool());
  AppHooks().load_customer_library = [this] { return customer_.Load() ? 1 : 0; };
  // The window takes the list over with request 80 and frees it with
  // delete (RunHooks().free_history).
  RunHooks().fetch_history = [this](const std::string& imei) -> void* {
    std::optional<DatalogList> history = sources_.FetchHistory(imei);
    // A missing history and an empty one both give nullptr, so the caller gets either null or a
    // non-empty heap list it must free.
    if (!history || history->empty()) return nullptr;
    return new DatalogList(std::move(*history));
  };
  services_.import_job = [this](int kind, const std::string& key_name, const std::string& value,
                                JobRecord* job) {
    std::optional<JobRecord> found =
        sources_.FetchJobData(static_cast<JobKeyKind>(kind), key_name, value);
    // When nothing is found, false is returned and the caller's record is left as it was.
    if (!found) return false;
    *job = std::move(*found);
    return true;
  };
  services_.show_hints = [this](const std::string& imei_digits, RunChain failures,
                                const std::string& imei_text, const std::string& row_text) {
    // Without a failure chain nothing is fetched. False also comes back when there are no hints or
    // no hints window is set, so the caller can show its own message.
    if (!failures) return false;
    std::optional<HintList> hints = sources_.FetchHints(imei_digits, *failures);
    if (!hints || hints->empty() || !show_hints_window) return false;
    return show_hints_window(std::move(*hints), std::move(failures), imei_text, row_text);
  };
  services_.list_manufacturer_names = [] { return ListManufacturerNames(); };
  services_.is_imei_ref_writable = [] { return IsImeiRefWritable(); };
  services_.append_imei_ref = [](const std::string& tac, const std::string& manufacturer,
                                 const std::string& type) {
    AppendImeiRef(tac, manufacturer, type);
  };
}

RepairHooks::~RepairHooks() {
  AppHooks().load_customer_library = nullptr;
  RunHooks().fetch_history = nullptr;
  services_.import_job = nullptr;
  services_.show_hints = nullptr;
  services_.list_manufacturer_names = nullptr;
  services_.is_imei_ref_writable = nullptr;
  services_.append_imei_ref = nullptr;
}

}  // namespace kestrova

/*
 * Wires the repair subsystem into the program's global hook tables. The two free functions install
 * and remove program-wide hooks for the repair configuration, the manufacturer choice, printing
 * and the claim-form prompt. RepairHooks does the same for one window, filling AppHooks, RunHooks
 * and the window's UnitServices with lambdas over its data sources, customer library and exchange.
 * Its destructor closes the exchange and clears each hook its constructor set.
 */
#include "repair_hooks.h"

#include <QCoreApplication>
#include <QThread>

#include "core/config/settings.h"
#include "core/unit/current_unit.h"
#include "core/config/run_services.h"
#include "gui/main/main_dlg.h"
#include "gui/unit/manufacturer_select_dlg.h"
#include "repair/repair_config.h"
#include "core/bridge/ui_requests.h"
#include "kplatform/paths.h"
#include "gui/main/model/startup_sequence.h"
#include "gui/repair/printing_hooks.h"
#include "gui/repair/claim_form_data_dlg.h"
#include "repair/claim/claim_form.h"
#include "repair/printing/printer_setup.h"

namespace kestrova {

void InstallRepairConfigHooks() {
  AppHooks().load_repair_config = [] { LoadRepairConfig(); };
  AppHooks().free_repair_config = [] { FreeRepairConfig(); };
  InstallRepairConfigServices();
  SetManufacturerChooser([](const ImeiRefList& candidates) {
    return AskManufacturerChoice(OwnerWindow(), candidates);
  });
  InstallPrinting([] { return OwnerWindow(); });
  // The claim-form hooks are read, changed and written back, so only the prompt is replaced and
  // the other hooks keep their values.
  ClaimFormHooks hooks = GetClaimFormHooks();
  hooks.prompt = [](const std::string& prompt) {
    CClaimFormDataDlg dialog(OwnerWindow());
    dialog.prompt = prompt;
    dialog.DoModal();
    return dialog.text;
  };
  SetClaimFormHooks(std::move(hooks));
  AppHooks().check_gonogo_printers = [] { CheckGoNogoPrinters(); };
}

void RemoveRepairConfigHooks() {
  AppHooks().load_repair_config = nullptr;
  AppHooks().free_repair_config = nullptr;
  RemoveRepairConfigServices();
  SetManufacturerChooser(nullptr);
  RemovePrinting();
  ClaimFormHooks hooks = GetClaimFormHooks();
  hooks.prompt = nullptr;
  SetClaimFormHooks(std::move(hooks));
  AppHooks().check_gonogo_printers = nullptr;
}

// The exchange is given a function that resolves its file path. sources_ is built from pointers to
// customer_, manager_ and exchange_, which are declared before it and so already exist when it is
// constructed.
RepairHooks::RepairHooks(UnitServices& services)
    : services_(services), exchange_([] {
        // ODBCfile may be a Windows path, in any case.
        return kplatform::ResolvePathNoCase(kplatform::NormalizePath(cfg::ODBCfile));
      }) {
  sources_.SetSettingsSource(&DataSourceSettings::FromConfig);
  manager_.SetSpool(&sources_.spool());
  AppHooks().load_customer_library = [this] { return customer_.Load() ? 1 : 0; };
  AppHooks().close_exchange = [this] {
    // The exchange is closed under the sources' lock, in the same order the destructor uses.
    sources_.Lock();
    exchange_.CloseExchange();
    sources_.Unlock();
  };
  // The window takes the list over with request 80 and frees it with
  // delete (RunHooks().free_history).
  RunHooks().fetch_history = [this](const std::string& imei) -> void* {
    std::optional<DatalogList> history = sources_.FetchHistory(imei);
    // A failed fetch and an empty history both give null, so the window is handed a list only when
    // there is something in it.
    if (!history || history->empty()) return nullptr;
    return new DatalogList(std::move(*history));
  };
  services_.import_job = [this](int kind, const std::string& key_name, const std::string& value,
                                JobRecord* job) {
    std::optional<JobRecord> found =
        sources_.FetchJobData(static_cast<JobKeyKind>(kind), key_name, value);
    // When the fetch fails, the caller's job record is left as it was.
    if (!found) return false;
    *job = std::move(*found);
    return true;
  };
  services_.ask_job_key = [](int* key_kind, std::string* key_name, std::string* value) {
    // The window thread asks at once; a worker goes through request 93.
    const QCoreApplication* app = QCoreApplication::instance();
    // With no QCoreApplication there is no window thread to post to, so the dialog runs on the
    // calling thread.
    if (app == nullptr || QThread::currentThread() == app->thread()) {
      return AskJobKey(nullptr, key_kind, key_name, value);
    }
    return UiImportJobDetails(key_kind, key_name, value) == kui::IDOK;
  };
  services_.edit_job = [this](std::optional<JobRecord>& job) {
    CJobDetailsDlg dlg(
        services_, [] { return TheCurrentUnit().CurrentImeiDigits(); },
        [this] { return customer_.Loaded(); });
    dlg.SetJobRecord(job);
    // Cancel returns false and leaves job untouched. On OK, job is replaced only when the dialog
    // yields a record, yet true is returned either way.
    if (dlg.DoModal() != kui::IDOK) return false;
    JobRecord edited;
    if (dlg.GetJobRecord(&edited)) job = std::move(edited);
    return true;
  };
  services_.show_hints = [this](const std::string& imei_digits, RunChain failures,
                                const std::string& imei_text, const std::string& row_text) {
    if (!failures) return false;
    std::optional<HintList> hints = sources_.FetchHints(imei_digits, *failures);
    // No failures, no hints, or no show_hints_window each give false without showing anything.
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
  // The exit sequence's CloseExchange comes after the window, and with it
  // this hook, are gone: the exchange is closed here, or its connections
  // (and a SQLite file) stay open for the rest of the process.
  sources_.Lock();
  exchange_.CloseExchange();
  sources_.Unlock();
  // The hooks are cleared so that none is called after this object is gone; several of them
  // capture this.
  AppHooks().load_customer_library = nullptr;
  AppHooks().close_exchange = nullptr;
  RunHooks().fetch_history = nullptr;
  services_.import_job = nullptr;
  services_.show_hints = nullptr;
  services_.list_manufacturer_names = nullptr;
  services_.is_imei_ref_writable = nullptr;
  services_.append_imei_ref = nullptr;
  services_.ask_job_key = nullptr;
  services_.edit_job = nullptr;
}

}  // namespace kestrova

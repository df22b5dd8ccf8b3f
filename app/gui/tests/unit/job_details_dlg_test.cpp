// Job Details (174) and Import Job Details (175), offscreen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>

#include "core/config/settings.h"
#include "gui/unit/job_details_dlg.h"
#include "gui/main/repair_hooks.h"
#include "gui/tests/unit_pages_fixture.h"

namespace kestrova {
namespace {

using JobDetails = testing::UnitPagesTest;

// Fills the name, IMEI, warranty and fourth user field that later tests read back; warranty_status
// 1 is the ticked warranty check.
JobRecord SampleJob(const char* name) {
  JobRecord job;
  job.name = name;
  job.imei = "351234567890123";
  job.warranty_status = 1;
  job.warranty_ref = "WR1";
  job.user_field4 = "u4";
  return job;
}

// A job source that knows one job, by any key with the value "found".
struct FakeSource {
  // Only import_job is set here; the other UnitServices hooks stay empty.
  UnitServices services;
  // Each import request in call order, as "kind|key|value".
  std::vector<std::string> asked;
  FakeSource() {
    // The lambda keeps this, so a FakeSource must stay where it was built while its services are
    // in use; a copy's hook would still write to the original's asked list.
    services.import_job = [this](int kind, const std::string& key, const std::string& value,
                                 JobRecord* job) {
      asked.push_back(std::to_string(kind) + "|" + key + "|" + value);
      // Any value other than "found" fails and leaves *job untouched.
      if (value != "found") return false;
      *job = SampleJob("Imported");
      return true;
    };
  }
};

TEST_F(JobDetails, UserDefinedKeyEnablesTheDatabaseKeyOnly) {
  ui_.DriveDialog([](kui::Dialog& d) {
    auto* kinds = d.GetDlgItemAs<QComboBox>(IDC_IMPORT_KEY_KIND);
    EXPECT_EQ(kinds->currentIndex(), 1);  // IMEI
    EXPECT_FALSE(d.IsControlEnabled(IDC_IMPORT_KEY));
    EXPECT_FALSE(d.IsControlEnabled(IDC_IMPORT_KEY_LABEL));
    // Index 4 is the only kind here that enables the database key and its label; 2 and 0 disable
    // them again, and 4 comes twice to show it re-enables them.
    const std::pair<int, bool> steps[] = {{4, true}, {2, false}, {4, true}, {0, false}};
    for (const auto& [index, enabled] : steps) {
      SCOPED_TRACE(index);
      kinds->setCurrentIndex(index);
      // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the
      // test emits it to run the dialog's handler.
      Q_EMIT kinds->activated(index);
      EXPECT_EQ(d.IsControlEnabled(IDC_IMPORT_KEY), enabled);
      EXPECT_EQ(d.IsControlEnabled(IDC_IMPORT_KEY_LABEL), enabled);
    }
    kinds->setCurrentIndex(4);
    Q_EMIT kinds->activated(4);
    d.SetDlgItemText(IDC_IMPORT_KEY, QStringLiteral("CUSTOMERREF"));
    d.SetDlgItemText(IDC_IMPORT_VALUE, QStringLiteral("C-2"));
    d.OnCommand(kui::IDOK);
  });
  CImportJobDlg dlg;
  ASSERT_EQ(dlg.DoModal(), kui::IDOK);
  EXPECT_EQ(dlg.key_kind, 4);
  EXPECT_EQ(dlg.key_name, "CUSTOMERREF");
  EXPECT_EQ(dlg.value, "C-2");
}

TEST_F(JobDetails, ImportIsOfferedForTheExchangeAndALoadedCustomerLibrary) {
  struct Case {
    int db_job;
    bool loaded;
    bool enabled;
  };
  // db_job 0 and 1 never offer import; 2 offers it even with no library loaded; 3 offers it only
  // when the customer library is loaded.
  const Case cases[] = {{0, true, false}, {1, true, false}, {2, false, true},
                        {3, false, false}, {3, true, true}};
  FakeSource source;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.db_job) + (c.loaded ? " loaded" : ""));
    cfg::DbJob = c.db_job;
    // Starts opposite to the expectation, so a script that never ran fails the check.
    bool enabled = !c.enabled;
    ui_.DriveDialog([&](kui::Dialog& d) { enabled = d.IsControlEnabled(IDC_JOB_IMPORT); });
    // The first callback supplies the value that the import key dialog starts with (the Cancel
    // test's "found" reaches the source); the second reports whether the customer library is
    // loaded.
    CJobDetailsDlg dlg(source.services, [] { return std::string(); },
                       [&] { return c.loaded; });
    dlg.DoModal();
    EXPECT_EQ(enabled, c.enabled);
  }
  // cfg::DbJob is a global setting, so it is set back to 0 for the tests that follow.
  cfg::DbJob = 0;
}

TEST_F(JobDetails, CaptionsAndWarrantyRefFollowSettingsAndTheCheck) {
  // Captions come from the settings, so the first caption shows "Colour" while the fourth keeps
  // "Field #4"; Field1 is restored after DoModal.
  cfg::Field1 = "Colour";
  FakeSource source;
  CJobDetailsDlg dlg(source.services, nullptr, nullptr);
  JobRecord job = SampleJob("Ann");
  // With warranty_status 0 the check starts clear, and the warranty reference stays disabled until
  // the check is clicked.
  job.warranty_status = 0;
  dlg.SetJobRecord(job);
  ui_.DriveDialog([](kui::Dialog& d) {
    EXPECT_EQ(d.GetDlgItemText(IDC_JOB_FIELD1_CAPTION), "Colour");
    EXPECT_EQ(d.GetDlgItemText(IDC_JOB_FIELD4_CAPTION), "Field #4");
    EXPECT_EQ(d.GetDlgItemText(1366), "Ann");
    EXPECT_FALSE(d.IsControlEnabled(IDC_JOB_WARRANTY_REF));
    auto* check = d.GetDlgItemAs<QCheckBox>(IDC_JOB_UNDER_WARRANTY);
    check->click();
    EXPECT_TRUE(d.IsControlEnabled(IDC_JOB_WARRANTY_REF));
    EXPECT_TRUE(d.IsControlEnabled(IDC_JOB_WARRANTY_REF_LABEL));
    d.SetDlgItemText(1440, QStringLiteral("edited"));
    d.OnCommand(kui::IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), kui::IDOK);
  cfg::Field1 = "Field #1";
  JobRecord got;
  EXPECT_TRUE(dlg.GetJobRecord(&got));
  // The click is read back as warranty_status 1, and the untouched name survives.
  EXPECT_EQ(got.warranty_status, 1);
  EXPECT_EQ(got.user_field4, "edited");
  EXPECT_EQ(got.name, "Ann");
}

// Cancel after editing, and after an import into the controls, keeps the
// earlier values and job-present flag.
TEST_F(JobDetails, CancelKeepsTheEarlierValues) {
  FakeSource source;
  // Both passes use one dialog object, so the second pass also shows that the first Cancel left
  // nothing behind.
  CJobDetailsDlg dlg(source.services, [] { return std::string("found"); }, [] { return true; });
  cfg::DbJob = 2;
  for (bool import : {false, true}) {
    SCOPED_TRACE(import ? "import" : "edit");
    ui_.DriveDialog([&](kui::Dialog& d) {
      d.SetDlgItemText(1366, QStringLiteral("typed"));
      if (import) {
        // This script is queued from inside the running dialog and answers the import key dialog
        // that IDC_JOB_IMPORT opens; OK takes its preset value.
        ui_.DriveDialog([](kui::Dialog& ask) { ask.OnCommand(kui::IDOK); });
        d.OnCommand(IDC_JOB_IMPORT);
        EXPECT_EQ(d.GetDlgItemText(1366), "Imported");
        EXPECT_TRUE(d.IsControlEnabled(IDC_JOB_IMPORT));
      }
      d.OnCommand(kui::IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), kui::IDCANCEL);
    JobRecord got;
    EXPECT_FALSE(dlg.GetJobRecord(&got));
    EXPECT_EQ(got.name, "");
  }
  // Only the import pass reached the source, with kind 1, an empty key and the value "found".
  EXPECT_EQ(source.asked, std::vector<std::string>{"1||found"});
  cfg::DbJob = 0;
}

TEST_F(JobDetails, ImportIntoTheValuesOrTheControls) {
  FakeSource source;
  CJobDetailsDlg dlg(source.services, nullptr, nullptr);
  // The last argument picks the target: false writes into the dialog's stored values and shows no
  // box, even when the import fails.
  EXPECT_FALSE(dlg.ImportJob(0, "", "missing", false));
  EXPECT_FALSE(dlg.job_present());
  EXPECT_EQ(boxes_.count(), 0u);  // silent into the values
  EXPECT_TRUE(dlg.ImportJob(4, "CUSTOMERREF", "found", false));
  EXPECT_TRUE(dlg.job_present());
  JobRecord got;
  EXPECT_TRUE(dlg.GetJobRecord(&got));
  EXPECT_EQ(got.name, "Imported");
  // ClearFields drops the imported job, so GetJobRecord reports no job and gives an empty record.
  dlg.ClearFields();
  EXPECT_FALSE(dlg.GetJobRecord(&got));
  EXPECT_EQ(got.name, "");

  // With true the import goes into the open dialog's controls, and a failure is reported in a
  // message box.
  ui_.DriveDialog([&](kui::Dialog&) {
    EXPECT_FALSE(dlg.ImportJob(1, "", "missing", true));
  });
  dlg.DoModal();
  ASSERT_EQ(boxes_.count(), 1u);
  EXPECT_EQ(boxes_.last().text, "Failed to import job details");
  EXPECT_EQ(boxes_.last().caption, "Kestrova");
}

// The hooks fill ask_job_key (dialog 175 preset with the three values) and
// edit_job (dialog 174 over the page's job) while they are installed.
TEST_F(JobDetails, HooksOpenTheDialogsOverTheCallersValues) {
  UnitServices services;
  {
    // RepairHooks fills ask_job_key and edit_job for as long as it lives; leaving this block
    // clears both.
    RepairHooks hooks(services);
    ASSERT_TRUE(services.ask_job_key && services.edit_job);
    int kind = 4;
    std::string key = "REF", value = "v1";
    ui_.DriveDialog([](kui::Dialog& d) {
      EXPECT_EQ(d.GetDialogId(), IDD_IMPORT_JOB);
      EXPECT_EQ(d.GetDlgItemText(IDC_IMPORT_KEY), "REF");
      d.SetDlgItemText(IDC_IMPORT_VALUE, QStringLiteral("v2"));
      d.OnCommand(kui::IDOK);
    });
    // On OK, ask_job_key returns true and writes the edited value back through the pointers,
    // leaving kind at 4.
    EXPECT_TRUE(services.ask_job_key(&kind, &key, &value));
    EXPECT_EQ(value, "v2");
    EXPECT_EQ(kind, 4);
    EXPECT_FALSE(services.ask_job_key(&kind, &key, &value));  // no script: Cancel

    std::optional<JobRecord> job = SampleJob("Ann");
    ui_.DriveDialog([](kui::Dialog& d) {
      EXPECT_EQ(d.GetDialogId(), IDD_JOB_DETAILS);
      EXPECT_EQ(d.GetDlgItemText(1366), "Ann");
      d.SetDlgItemText(1366, QStringLiteral("Bea"));
      d.OnCommand(kui::IDOK);
    });
    // edit_job edits the optional in place: only the changed name differs, and user_field4 is
    // kept.
    EXPECT_TRUE(services.edit_job(job));
    ASSERT_TRUE(job);
    EXPECT_EQ(job->name, "Bea");
    EXPECT_EQ(job->user_field4, "u4");
    // An empty optional stays empty when the dialog is cancelled.
    std::optional<JobRecord> none;
    EXPECT_FALSE(services.edit_job(none));  // Cancel
    EXPECT_FALSE(none);
  }
  EXPECT_FALSE(services.ask_job_key);
  EXPECT_FALSE(services.edit_job);
}

}  // namespace
}  // namespace kestrova

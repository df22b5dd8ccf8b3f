// The Initial and Current settings sheets, their page base and the
// Information page.
#include "authoring/settings/settings_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <initializer_list>

#include "authoring/settings/settings_sheet_strings.h"
#include "authoring/sysconfig/system_config_controls.h"
#include "core/bridge/string_table.h"

namespace kestrova {

using sysconfig_controls::Text;

// --- page base ----------------------------------------------------------------------

CSettingsPageBase::CSettingsPageBase(int dialog_id, const char* caption,
                                     SettingsPageModel& model, bool check_on_leave)
    : kui::PropertyPage(dialog_id, Text(caption)), model_(model), check_on_leave_(check_on_leave) {}

// The base OnInitDialog runs first; from SetCreated on, the model's Validate, Apply and
// ResetToDefaults go through the controls instead of only the copied values.
bool CSettingsPageBase::OnInitDialog() {
  kui::PropertyPage::OnInitDialog();
  model_.SetCreated();
  return true;
}

// Without check_on_leave the base class decides. With it, the page is checked as it is left and
// Validate's result is returned to the sheet.
bool CSettingsPageBase::OnKillActive() {
  if (!check_on_leave_) return kui::PropertyPage::OnKillActive();
  return model_.Validate(*this);
}

// Returns UpdateData's result, which is false when an entry was refused and its prompt shown.
bool CSettingsPageBase::ReadControls() { return UpdateData(true); }

// The result is ignored: writing members into controls has no entry to refuse.
void CSettingsPageBase::WriteControls() { (void)UpdateData(false); }

// --- Information ----------------------------------------------------------------------

CInitialInfoPage::CInitialInfoPage() : kui::PropertyPage(kDlgInitialInfo, Text("Information")) {
  // The information page has no help.
  SetHasHelp(false);
  auto* layout = new QVBoxLayout(this);
  for (const char* line :
       {"The settings on these pages define the settings that will be used when initialising "
        "the test set.",
        "They will be used when Kestrova first starts communications with the test set, and "
        "also whenever it is re-initialised using the (Re)initialise item on the Test menu.",
        "The settings on these pages do not affect the current settings used by the test set. "
        "These can be modified by selecting 'Current Settings' in the Test menu."}) {
    // Word wrap lets each long sentence fit the page width.
    auto* label = new QLabel(Text(line), this);
    label->setWordWrap(true);
    layout->addWidget(label);
  }
  layout->addStretch();
}

// --- the sheets -----------------------------------------------------------------------

CSettingsSheetBase::CSettingsSheetBase(QWidget* parent, SettingsSheetKind kind,
                                       TestSettingsPageModel& test, TxLimitsPageModel& tx,
                                       RxLimitsPageModel& rx, NetworkPageModel& network,
                                       MobilePageModel& mobile, GprsPageModel& gprs)
    : kui::PropertySheet(QString(), parent),
      kind_(kind),
      // Only OK checks the Current Test Settings page.
      test_page_(test, kind == SettingsSheetKind::kInitial),
      tx_page_(tx),
      rx_page_(rx),
      network_page_(network),
      mobile_page_(mobile),
      gprs_page_(gprs),
      pages_{&test_page_, &tx_page_, &rx_page_, &network_page_, &mobile_page_, &gprs_page_},
      sequence_{SheetPage{&test, &test_page_}, SheetPage{&tx, &tx_page_},
                SheetPage{&rx, &rx_page_},     SheetPage{&network, &network_page_},
                SheetPage{&mobile, &mobile_page_}, SheetPage{&gprs, &gprs_page_}} {
  // The sheet's strings are registered before LoadStr fetches the title.
  RegisterSettingsSheetStrings();
  SetTitle(QString::fromStdString(LoadStr(kStrPropertySheet)));
  // The handler is set here, but the button itself is made only on the first show.
  SetCommandHandler(kIdResetButton, [this] { OnReset(); });
  // No system menu and no close box: the sheet ends by OK or Cancel only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

CSettingsSheetBase::~CSettingsSheetBase() = default;

// Pages are added in pages_ order; on the Initial sheet the info page is added before this.
void CSettingsSheetBase::AddSettingsPages() {
  for (CSettingsPageBase* page : pages_) AddPage(page);
}

// The base show runs first, and reset_ acts as a latch so the Reset button is added once only.
void CSettingsSheetBase::showEvent(QShowEvent* event) {
  kui::PropertySheet::showEvent(event);
  if (reset_ != nullptr) return;
  // One button pitch left of OK, made once however often the sheet shows.
  reset_ = AddButton(kIdResetButton, QString::fromStdString(LoadStr(kStrResetButton)));
  // The Reset button takes the OK button's font when there is an OK button.
  if (QPushButton* ok = Button(kui::IDOK)) reset_->setFont(ok->font());
}

// The sheet closes only when SettingsSheetOk accepts every page in sequence_; otherwise it stays
// open.
void CSettingsSheetBase::OnOK() {
  if (SettingsSheetOk(sequence_, kind_)) EndDialog(kui::IDOK);
}

// A refused reset puts the focus back on the sheet. After a reset the test page's lists are
// rebuilt only if its window exists, because RefillLists reads and writes controls.
void CSettingsSheetBase::OnReset() {
  if (!SettingsSheetReset(sequence_)) {
    setFocus();
    return;
  }
  if (test_page_.HasWindow()) test_page_.RefillLists();
}

CKestrovaInitialProp::CKestrovaInitialProp(QWidget* parent, bool run_active)
    : CSettingsSheetBase(parent, SettingsSheetKind::kInitial, InitialModels::test,
                         InitialModels::tx, InitialModels::rx, InitialModels::network,
                         InitialModels::mobile, InitialModels::gprs) {
  // The shared Initial model gets run_active before any page is added or shown.
  InitialModels::test.SetRunActive(run_active);
  AddPage(&info_);
  AddSettingsPages();
}

CKestrovaInitialProp::~CKestrovaInitialProp() = default;

// The Current sheet has no Information page; its pages start with Test Settings.
CKestrovaCurrentProp::CKestrovaCurrentProp(QWidget* parent)
    : CSettingsSheetBase(parent, SettingsSheetKind::kCurrent, CurrentModels::test,
                         CurrentModels::tx, CurrentModels::rx, CurrentModels::network,
                         CurrentModels::mobile, CurrentModels::gprs) {
  AddSettingsPages();
}

CKestrovaCurrentProp::~CKestrovaCurrentProp() = default;

namespace {

// The caption set here replaces the title the base constructor set, and the Apply button is hidden
// before the modal run.
int RunSheet(CSettingsSheetBase& sheet, int caption_id) {
  sheet.SetTitle(QString::fromStdString(LoadStr(caption_id)));
  sheet.SetApplyButtonVisible(false);
  return sheet.DoModal();
}

}  // namespace

// The sheet lives on the stack and is destroyed when the modal run returns its result.
int RunInitialSettings(QWidget* parent, bool run_active) {
  CKestrovaInitialProp sheet(parent, run_active);
  return RunSheet(sheet, kStrInitialSettingsCaption);
}

int RunCurrentSettings(QWidget* parent) {
  CKestrovaCurrentProp sheet(parent);
  return RunSheet(sheet, kStrCurrentSettingsCaption);
}

}  // namespace kestrova

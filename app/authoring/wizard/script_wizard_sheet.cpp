// The wizard sheet, the page base, and pages 0 and 1.
#include "authoring/wizard/script_wizard_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "authoring/wizard/wizard_script.h"
#include "authoring/wizard/wizard_shared.h"
#include "core/run/current_script.h"
#include "core/bridge/string_table.h"
#include "kui/ddx.h"

namespace kestrova {

namespace {

// Page 1's controls.
constexpr int kIdcTitle = 1241;
// Ids under which the page registers its controls; DoDataExchange and GotoDlgCtrl find the
// controls through them.
constexpr int kIdcAuthor = 1316;
constexpr int kIdcDescription = 1317;
constexpr int kIdcDefaultsSource = 1443;

// The label is parented to the page and word-wrapped, so each paragraph folds to the page width
// instead of widening the page.
QLabel* WrappedLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  label->setWordWrap(true);
  return label;
}

}  // namespace

// --- the page base -------------------------------------------------------------

CScriptWizardPageBase::CScriptWizardPageBase(int dialog_id, const char* caption)
    : kui::PropertyPage(dialog_id, QString::fromUtf8(caption)) {}

// The static cast is valid because the sheet's constructor is what adds every page to a
// CScriptWizardSheet.
CScriptWizardSheet* CScriptWizardPageBase::Sheet() const {
  return static_cast<CScriptWizardSheet*>(GetSheet());
}

// Builds a fresh WizardFlow from the flags as they stand on each call, so Next and Back reflect
// ticks changed on earlier pages.
WizardFlow CScriptWizardPageBase::Flow() const { return WizardFlow(Sheet()->FlowFlags()); }

// The intro page gets Next only, the Finish page gets Back and Finish, and every other page gets
// Back and Next; the buttons are set before the base activation runs.
bool CScriptWizardPageBase::OnSetActive() {
  unsigned buttons = kui::PSWIZB_BACK | kui::PSWIZB_NEXT;
  if (GetDialogId() == kWizardIntro) buttons = kui::PSWIZB_NEXT;
  if (GetDialogId() == kWizardFinish) buttons = kui::PSWIZB_BACK | kui::PSWIZB_FINISH;
  GetSheet()->SetWizardButtons(buttons);
  return kui::PropertyPage::OnSetActive();
}

// The flow's result for this page's id is returned as the page to move to.
int CScriptWizardPageBase::OnWizardNext() { return Flow().Next(GetDialogId()); }

// When the flow has no earlier page, -1 is returned, the same value Page 1's Next uses to stay
// where it is.
int CScriptWizardPageBase::OnWizardBack() {
  const int target = Flow().Back(GetDialogId());
  return target == kWizardNoPage ? -1 : target;
}

// --- page 0 --------------------------------------------------------------------

CScriptWizardPage0::CScriptWizardPage0()
    : CScriptWizardPageBase(kWizardIntro, "New Script Wizard (Introduction)") {
  // Neither the intro page nor the Finish page shows Help.
  SetHasHelp(false);
  auto* layout = new QVBoxLayout(this);
  // "perfomed" as the program has always shown it.
  for (const char* text :
       {"The script wizard enables you to create a new script based on your own selections of "
        "the tests to be perfomed, channels and power levels to be tested and the settings and "
        "limits for these tests..",
        "You may step forward and back through the various screens using the Next and Back "
        "buttons. The new script will only be generated when you press the Finish button on "
        "the last screen.",
        "The script which is generated will become the current script. To save the script to "
        "a file, select the \"Save As\" option from the File menu.",
        "To exit the script wizard without generating a script, press Cancel at any time."}) {
    layout->addWidget(WrappedLabel(text, this));
  }
  // The stretch keeps the paragraphs packed at the top of the page.
  layout->addStretch();
}

// --- page 1 --------------------------------------------------------------------

CScriptWizardPage1::CScriptWizardPage1()
    : CScriptWizardPageBase(kWizardGeneral, "New Script Wizard (General)") {
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(
      WrappedLabel("The following will be inserted into the generated script as comments.", this));
  auto* form = new QFormLayout;
  auto* title = new QLineEdit(this);
  auto* author = new QLineEdit(this);
  // The trailing comment says why the description gets a QPlainTextEdit rather than a QLineEdit.
  auto* description = new QPlainTextEdit(this);  // Enter starts a new line
  RegisterControl(kIdcTitle, title);
  RegisterControl(kIdcAuthor, author);
  RegisterControl(kIdcDescription, description);
  form->addRow(QStringLiteral("Title:"), title);
  form->addRow(QStringLiteral("Author:"), author);
  form->addRow(QStringLiteral("Description:"), description);
  layout->addLayout(form);
  layout->addWidget(WrappedLabel("Select default values to be used in the script wizard:", this));
  auto* source = new QComboBox(this);
  // The item position, 0 to 2, is what DDX_CBIndex stores in defaults_source, so the order of
  // these three items must match how that index is read.
  source->addItems({QStringLiteral("Default settings"), QStringLiteral("Initial settings"),
                    QStringLiteral("Current settings")});
  RegisterControl(kIdcDefaultsSource, source);
  layout->addWidget(source);
}

// One mapping serves both directions: UpdateData(true) copies the controls into model, and
// UpdateData(false) copies model back into the controls.
void CScriptWizardPage1::DoDataExchange(kui::DataExchange& dx) {
  kui::DDX_Text(dx, kIdcTitle, model.title);
  kui::DDX_Text(dx, kIdcAuthor, model.author);
  kui::DDX_Text(dx, kIdcDescription, model.description);
  kui::DDX_CBIndex(dx, kIdcDefaultsSource, model.defaults_source);
}

// Reads the controls into model first; if that read fails the page stays, with -1.
int CScriptWizardPage1::OnWizardNext() {
  if (!UpdateData(true)) return -1;
  HeaderField refused{};
  // model.Next names the field it refused; focus goes to Author or Title by name, and to
  // Description for any other value.
  if (!model.Next(&refused)) {
    GotoDlgCtrl(refused == kHeaderAuthor  ? kIdcAuthor
                : refused == kHeaderTitle ? kIdcTitle
                                          : kIdcDescription);
    return -1;
  }
  // Only a page the model accepts asks the flow for the next page.
  return CScriptWizardPageBase::OnWizardNext();
}

// --- the Finish page -------------------------------------------------------------

CScriptWizardPage5::CScriptWizardPage5()
    : CScriptWizardPageBase(kWizardFinish, "New Script Wizard (Finish)") {
  SetHasHelp(false);
  auto* layout = new QVBoxLayout(this);
  for (const char* text :
       {"The script wizard is now ready to generate a new script based on your settings.",
        "To generate the new script, press Finish. The script will be generated and become the "
        "current script. To save the script to a file, select the \"Save As\" option from the "
        "File menu.",
        "To review and/or modify your settings, press Back",
        "To exit the script wizard without generating a script, press Cancel"}) {
    layout->addWidget(WrappedLabel(text, this));
  }
  layout->addStretch();
}

// --- the sheet -------------------------------------------------------------------

CScriptWizardSheet::CScriptWizardSheet(QWidget* parent)
    : kui::PropertySheet(QString::fromStdString(LoadStr(kStrWizardCaption)), parent) {
  // The order of AddPage is the page order: the GPRS pages sit between page4a and Finish, and
  // WizardFlow decides which pages are actually visited.
  for (kui::PropertyPage* page :
       std::initializer_list<kui::PropertyPage*>{&page0, &page1, &page2, &page2a, &page3, &page3a,
                                                 &page4, &page4a, &gprs1, &gprs2, &gprs3, &gprs4,
                                                 &gprs5, &gprs6, &page5}) {
    AddPage(page);
  }
  // Wizard mode is switched on only after every page has been added.
  SetWizardMode();
}

// Reads the models live at the time of the call; for example, unticking Enable Tx on page 3 clears
// tx_on for the next Next or Back.
WizardFlowFlags CScriptWizardSheet::FlowFlags() const {
  WizardFlowFlags f;
  f.no_tx = page2.model.no_tx_tests;
  f.no_rx = page2.model.no_rx_tests;
  f.gprs = page2.model.gprs_attach;
  f.tx_on = page3.model.values.enable_tx;
  f.rx_on = page4.model.values.enable_rx;
  // Four of the flags come from GPRS page 4's Rx values.
  const WizardAnswers::GprsRx& grx = gprs4.model.values;
  f.gtx_on = gprs2.model.values.enable_tx;
  f.grx_on = grx.enable_rx;
  f.gber = grx.ber_chosen;
  f.gbler = grx.bler_chosen;
  f.grxlev = grx.rxlev_chosen;
  f.grxqual = grx.rxqual_chosen;
  return f;
}

// Page 1, page 2 and page 2a are copied field by field from their page models; the other pages
// copy their whole values struct.
WizardAnswers CScriptWizardSheet::Answers() const {
  WizardAnswers a;
  // The brace order is author, title, description, which is not the order the controls appear on
  // page 1.
  a.page1 = {page1.model.author, page1.model.title, page1.model.description};
  const WizardPage2Model& p2 = page2.model;
  auto& q2 = a.page2;
  q2.system_type = p2.system_type;
  q2.control_channel = p2.control_channel;
  q2.registration = p2.registration;
  q2.gprs_attach = p2.gprs_attach;
  q2.place_call = p2.place_call;
  q2.clear_from_mobile = p2.clear_from_mobile;
  q2.page_mobile = p2.page_mobile;
  q2.clear_from_land = p2.clear_from_land;
  q2.speech_quality = p2.speech_quality;
  q2.use_efr = p2.use_efr;
  q2.sms_to_mobile = p2.sms_to_mobile;
  q2.sms_text = p2.sms_text;
  q2.sms_from_mobile = p2.sms_from_mobile;
  q2.channels = p2.channels;
  q2.timeslots = p2.timeslots;
  q2.power_levels = p2.power_levels;
  q2.no_tx_tests = p2.no_tx_tests;
  q2.no_rx_tests = p2.no_rx_tests;
  const WizardPage2aModel& p2a = page2a.model;
  auto& q2a = a.page2a;
  q2a.gen_level = p2a.gen_level;
  q2a.power_level = p2a.power_level;
  q2a.timing_advance = p2a.timing_advance;
  q2a.min_rx_level = p2a.min_rx_level;
  q2a.mcc = p2a.mcc;
  q2a.mnc = p2a.mnc;
  q2a.ncc = p2a.ncc;
  q2a.bcc = p2a.bcc;
  q2a.lo_band_tx_offset = p2a.lo_band_tx_offset;
  q2a.lo_band_rx_offset = p2a.lo_band_rx_offset;
  q2a.hi_band_tx_offset = p2a.hi_band_tx_offset;
  q2a.hi_band_rx_offset = p2a.hi_band_rx_offset;
  q2a.cable_gain = p2a.cable_gain;
  q2a.set_min_rx = p2a.set_min_rx;
  q2a.set_mcc = p2a.set_mcc;
  q2a.set_mnc = p2a.set_mnc;
  q2a.set_ncc = p2a.set_ncc;
  q2a.set_bcc = p2a.set_bcc;
  q2a.broadcast_mnc3 = p2a.broadcast_mnc3;
  q2a.display_mnc3 = p2a.display_mnc3;
  q2a.authentication = p2a.authentication;
  q2a.imsi_attach = p2a.imsi_attach;
  q2a.registration_timeout = p2a.registration_timeout;
  q2a.protocol_timeout = p2a.protocol_timeout;
  a.page3 = page3.model.values;
  a.page3a = page3a.model.values;
  a.page4 = page4.model.values;
  a.page4a = page4a.model.values;
  a.gprs1 = gprs1.model.values;
  a.gprs2 = gprs2.model.values;
  a.gprs3 = gprs3.model.values;
  a.gprs4 = gprs4.model.values;
  a.gprs5 = gprs5.model.values;
  a.gprs6 = gprs6.model.values;
  return a;
}

// The sheet lives only for this call; any result other than Finish returns false and leaves *steps
// as it was.
bool RunScriptWizard(QWidget* parent, ScriptStepList* steps) {
  CScriptWizardSheet sheet(parent);
  if (sheet.DoModal() != kui::ID_WIZFINISH) return false;
  *steps = BuildWizardSteps(sheet.Answers());
  return true;
}

void InstallScriptWizard(QWidget* owner) {
  // Captures owner as a plain pointer, so every New Script run through ScriptServices is parented
  // to that same widget.
  ScriptServices().run_script_wizard = [owner](ScriptStepList* steps) {
    return RunScriptWizard(owner, steps);
  };
}

}  // namespace kestrova

/*
 * Builds the dialogs a test run shows around its steps, and the view object that opens them
 * modally over an owner window. StepDialogViews turns request 72 into a CTestExecutionWarningDlg
 * and request 74 into a CHandoffDlg. It then maps each dialog's outcome back to the integer the
 * request returns. The core supplies the texts, the button sets and the accepted values
 * (ExecutionWarningMessage, ExecutionWarningButtons, HandoffChannelSuggestions,
 * AcceptHandoffTexts). Controls are registered under their resource ids so the kui::Dialog helpers
 * (ShowControl, GetDlgItem, SetDlgItemText) can reach them after construction. CUserActionDlg
 * takes its texts from a static table keyed by template id, and passes key presses to the
 * process-wide FunctionKeyHook before its own handling.
 */
#include "step_dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "cdlib.h"
#include "core/bridge/ui_requests.h"
#include "kui/win_ids.h"

namespace kestrova {

namespace {

// Pairs a warning button's control id with the answer the run receives. ExecutionWarningAnswer
// searches only this table, so Help, which is not listed, gives no answer.
struct WarningButton {
  int id;
  int answer;
};
constexpr WarningButton kWarningButtons[] = {
    {IDC_WARN_ABORT, kWarnAbort},
    {IDC_WARN_RETRY, kWarnRetry},
    {IDC_WARN_CONTINUE, kWarnContinue},
    {IDC_WARN_MANUAL, kWarnManualMode},
};

// Operator prompts keyed by dialog template id: window caption, bold title and prompt line. An
// empty prompt shows the title alone. A shown '&' is written "&&" and passes through StaticText.
constexpr UserActionTexts kUserActions[] = {
    {178, "User Action Required", "Mobile Originated SMS Test", "Please Send SMS from Mobile"},
    {179, "User Action Required", "Place Call Test", "Please Place Call from Mobile"},
    {180, "User Action Required", "Registration Test", "Please Power Up Mobile"},
    {181, "User Action Required", "Clear From MobileTest", "Please Clear Down Call from Mobile"},
    {182, "User Action Required", "Page Mobile Test", "Please Answer Call On Mobile"},
    {311, "User Action Required", "Registration\n&& GPRS Attach Test", "Please Power Up Mobile"},
    {238, "Information", "Starting Communications ...", ""},
    {239, "Information", "Initialising Test Set ...", ""},
    {248, "Information", "Using Simulated Test Set ...", ""},
};

// Resource texts escape a shown '&' as "&&".
QString StaticText(const char* text) {
  // For example, "Registration\n&& GPRS Attach Test" becomes "Registration\n& GPRS Attach Test".
  return QString::fromUtf8(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// A wrapping, mouse-selectable label for messages of any length, kept at least 320 pixels wide so
// a long message wraps instead of widening the dialog without bound.
QLabel* MessageLabel(QWidget* parent, const std::string& text) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setMinimumWidth(320);
  return label;
}

}  // namespace

// Linear search of kWarningButtons. IDC_WARN_RETRY gives kWarnRetry. IDC_WARN_HELP or any unlisted
// id gives nullopt, which OnCommand uses to tell answer buttons from the rest.
std::optional<int> ExecutionWarningAnswer(int button_id) {
  for (const WarningButton& b : kWarningButtons) {
    if (b.id == button_id) return b.answer;
  }
  return std::nullopt;
}

// --- Test Execution Warning ------------------------------------------------

CTestExecutionWarningDlg::CTestExecutionWarningDlg(const std::string& message,
                                                   WarningButtons buttons, QWidget* parent)
    : kui::Dialog(IDD_EXECUTION_WARNING, parent), buttons_(buttons) {
  setWindowTitle(QStringLiteral("Test Execution Warning"));
  auto* icon = new QLabel(this);
  // The icon is sized by the style's message-box metric, so it matches the platform's own warning
  // boxes.
  const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size));
  QLabel* text = MessageLabel(this, message);
  RegisterControl(IDC_WARN_TEXT, text);
  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(text, 1);

  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // All five buttons are always created. OnInitDialog then hides the ones buttons_ rules out, so
  // Abort and Help are the only ones that are always shown.
  const std::pair<int, const char*> kButtons[] = {{IDC_WARN_ABORT, "&Abort"},
                                                  {IDC_WARN_RETRY, "&Retry"},
                                                  {IDC_WARN_CONTINUE, "&Continue"},
                                                  {IDC_WARN_MANUAL, "&Manual Mode"},
                                                  {IDC_WARN_HELP, "&Help"}};
  for (const auto& [id, label] : kButtons) {
    QPushButton* button = MakeButton(id, QString::fromUtf8(label));
    // Without auto-default, a button that takes the focus does not become the one Enter presses.
    button->setAutoDefault(false);
    row->addWidget(button);
  }
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addLayout(row);
}

bool CTestExecutionWarningDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  // Cleared on every init, so an answer from an earlier modal run of the same object is never
  // reported for this one.
  answer_.reset();
  ShowControl(IDC_WARN_RETRY, buttons_.retry);
  ShowControl(IDC_WARN_CONTINUE, buttons_.cont);
  ShowControl(IDC_WARN_MANUAL, buttons_.manual);
  // The focus starts on Abort, the one answer that is always shown.
  if (QWidget* abort = GetDlgItem(IDC_WARN_ABORT)) abort->setFocus();
  return true;
}

bool CTestExecutionWarningDlg::OnCommand(int id) {
  // answer_ is stored before EndDialog so that ExecutionWarning can read it once DoModal returns.
  // For example, Manual Mode stores kWarnManualMode and ends with that same value.
  if (const std::optional<int> answer = ExecutionWarningAnswer(id)) {
    answer_ = answer;
    EndDialog(*answer);
    return true;
  }
  // Help has no action of its own.
  if (id == IDC_WARN_HELP) return true;
  // Any other id goes to the base, whose cancel path reaches the empty OnCancel and so leaves the
  // dialog open.
  return kui::Dialog::OnCommand(id);
}

// --- Test Timeout ----------------------------------------------------------

CTestTimeoutDlg::CTestTimeoutDlg(const std::string& message, QWidget* parent)
    : kui::Dialog(IDD_TEST_TIMEOUT, parent) {
  setWindowTitle(QStringLiteral("Test Timeout"));
  QLabel* text = MessageLabel(this, message);
  RegisterControl(IDC_TIMEOUT_TEXT, text);
  QLabel* fixed = MessageLabel(
      this,
      "This Test Failure could be due to a faulty mobile, or incorrect test execution (e.g. "
      "failure to complete operator action within timeout).\n\nPlease press the approriate "
      "button below.");
  // Faulty Mobile ends with IDOK and Execution error with IDCANCEL; Ask maps these two codes to
  // the core's timeout answers.
  QPushButton* faulty = MakeButton(kui::IDOK, QStringLiteral("Faulty Mobile"));
  QPushButton* error = MakeButton(kui::IDCANCEL, QStringLiteral("Execution error"));
  // As the default, Faulty Mobile is the button Enter presses.
  faulty->setDefault(true);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(faulty);
  row->addWidget(error);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text);
  layout->addWidget(fixed);
  layout->addLayout(row);
}

int CTestTimeoutDlg::Ask() {
  // Button 1 and 2 are the two answers; anything else (a dialog that could
  // not run) counts as an execution error, as an unset hook does.
  return DoModal() == kui::IDOK ? kTimeoutFaultyMobile : kTimeoutExecutionError;
}

// --- operator prompts ------------------------------------------------------

const UserActionTexts* FindUserActionTexts(int template_id) {
  // Returns a pointer into the static table, valid for the program's life, or nullptr for an
  // unlisted id. For example, 238 finds the "Information" entry, whose prompt is empty.
  for (const UserActionTexts& t : kUserActions) {
    if (t.id == template_id) return &t;
  }
  return nullptr;
}

CUserActionDlg::CUserActionDlg(int template_id, QWidget* parent)
    : kui::Dialog(template_id, parent) {
  setObjectName(QStringLiteral("user_action"));
  // No system menu: only the request closes it.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  const UserActionTexts* texts = FindUserActionTexts(template_id);
  // An unknown template id still gets the generic caption.
  setWindowTitle(QString::fromUtf8(texts != nullptr ? texts->caption : "User Action Required"));
  auto* layout = new QVBoxLayout(this);
  // An unknown id leaves an empty layout. The return comes before the labels and before
  // setMinimumWidth.
  if (texts == nullptr) return;
  auto* title = new QLabel(StaticText(texts->title), this);
  title->setAlignment(Qt::AlignCenter);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  layout->addWidget(title);
  // Entries with an empty prompt (238, 239, 248) show only the bold title.
  if (texts->prompt[0] != '\0') {
    auto* prompt = new QLabel(StaticText(texts->prompt), this);
    prompt->setAlignment(Qt::AlignCenter);
    layout->addWidget(prompt);
  }
  setMinimumWidth(260);
}

void CUserActionDlg::keyPressEvent(QKeyEvent* event) {
  // The function keys work while a prompt has the focus (Esc aborts).
  if (FunctionKeyHook() && FunctionKeyHook()(event)) {
    event->accept();
    return;
  }
  kui::Dialog::keyPressEvent(event);
}

std::function<bool(QKeyEvent*)>& FunctionKeyHook() {
  // A function-local static gives one hook per process, created on first use. Callers install or
  // clear it by assigning through the returned reference.
  static std::function<bool(QKeyEvent*)> hook;
  return hook;
}

// --- Handoff ---------------------------------------------------------------

CHandoffDlg::CHandoffDlg(int channel, int timeslot, int system_type, QWidget* parent)
    : kui::Dialog(IDD_HANDOFF, parent),
      system_type_(system_type),
      channel_(channel),
      timeslot_(timeslot) {
  setWindowTitle(QStringLiteral("Handoff"));
  auto* channel_box = new QComboBox(this);
  channel_box->setEditable(true);
  // NoInsert lets the operator type a channel that is not in the list without adding it to the
  // list.
  channel_box->setInsertPolicy(QComboBox::NoInsert);
  RegisterControl(IDC_HANDOFF_CHANNEL, channel_box);
  auto* timeslot_box = new QComboBox(this);
  timeslot_box->setEditable(true);
  timeslot_box->setInsertPolicy(QComboBox::NoInsert);
  // Timeslots 0 to 7 are offered; a typed value is checked by AcceptHandoffTexts in OnOK.
  for (int slot = 0; slot <= 7; ++slot) timeslot_box->addItem(QString::number(slot));
  RegisterControl(IDC_HANDOFF_TIMESLOT, timeslot_box);
  auto* channel_label = new QLabel(QStringLiteral("Handoff to &Traffic Channel:"), this);
  // The buddy makes the label's mnemonic (Alt+T) move the focus to the channel box.
  channel_label->setBuddy(channel_box);
  auto* timeslot_label = new QLabel(QStringLiteral("T&imeslot:"), this);
  timeslot_label->setBuddy(timeslot_box);
  auto* grid = new QGridLayout;
  grid->addWidget(channel_label, 0, 0);
  grid->addWidget(channel_box, 0, 1);
  grid->addWidget(timeslot_label, 1, 0);
  grid->addWidget(timeslot_box, 1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addLayout(MakeButtonRow({kui::IDOK, kui::IDCANCEL, kui::IDHELP}));
}

bool CHandoffDlg::OnInitDialog() {
  kui::Dialog::OnInitDialog();
  auto* channel_box = GetDlgItemAs<QComboBox>(IDC_HANDOFF_CHANNEL);
  // The list is refilled on every init, so suggestions follow system_type_ and never pile up
  // across runs. The edit texts are set afterwards: channel 62 shows "62" even when it is not
  // among the suggestions.
  channel_box->clear();
  for (const std::string& s : HandoffChannelSuggestions(system_type_)) {
    channel_box->addItem(QString::fromStdString(s));
  }
  SetDlgItemText(IDC_HANDOFF_CHANNEL, QString::number(channel_));
  SetDlgItemText(IDC_HANDOFF_TIMESLOT, QString::number(timeslot_));
  return true;
}

void CHandoffDlg::OnOK() {
  // OnOK works on copies. When AcceptHandoffTexts rejects the texts, channel_ and timeslot_ keep
  // their earlier values and the dialog stays open.
  int channel = channel_, timeslot = timeslot_;
  if (!AcceptHandoffTexts(GetDlgItemText(IDC_HANDOFF_CHANNEL).toStdString(),
                          GetDlgItemText(IDC_HANDOFF_TIMESLOT).toStdString(), system_type_,
                          &channel, &timeslot)) {
    return;  // the parser has said why
  }
  // The members are updated only after the parser has accepted both texts, which is what channel()
  // and timeslot() then report.
  channel_ = channel;
  timeslot_ = timeslot;
  EndDialog(kui::IDOK);
}

void CHandoffDlg::OnCancel() {
  // UiEnableManualSettings(1) is called before the dialog ends. HandoffPrompt then returns 0 and
  // leaves the caller's values as they were.
  UiEnableManualSettings(1);
  EndDialog(kui::IDCANCEL);
}

// --- the window side of requests 72 and 74 --------------------------------

StepDialogViews::StepDialogViews(std::function<QWidget*()> owner, std::function<bool()> gonogo)
    : owner_(std::move(owner)), gonogo_(std::move(gonogo)) {}

int StepDialogViews::ExecutionWarning(int text_id, const char* detail, const char* second_line,
                                      int kind) {
  // gonogo_ is evaluated on every call, so the button set follows the mode at the moment of the
  // failure. DoModal's result is discarded because only answer() tells the answers apart.
  const std::string message = ExecutionWarningMessage(text_id, detail, second_line);
  CTestExecutionWarningDlg dialog(message, ExecutionWarningButtons(kind, gonogo_()), owner_());
  (void)dialog.DoModal();
  // A dialog that ended without an answer aborts: the run never goes on
  // past a failure nobody answered.
  return dialog.answer().value_or(kWarnAbort);
}

// Both pointers must be valid. They seed the dialog and are overwritten only on IDOK. The result
// is 1 for OK and 0 for any other ending.
int StepDialogViews::HandoffPrompt(int* channel, int* timeslot) {
  int system_type = 0;
  // The system type is read again on each prompt and chooses both the channel suggestions and the
  // parser's rules.
  GetSystemType(&system_type);
  CHandoffDlg dialog(*channel, *timeslot, system_type, owner_());
  if (dialog.DoModal() != kui::IDOK) return 0;
  *channel = dialog.channel();
  *timeslot = dialog.timeslot();
  return 1;
}

}  // namespace kestrova

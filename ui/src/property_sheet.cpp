// Property sheets and pages, plain and in wizard mode.
#include "kui/property_sheet.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>

#include "kui/win_ids.h"

namespace kui {
namespace {

// Focus to the first control of a page that takes it from the keyboard.
void FocusFirstControl(QWidget* page) {
  // Follows the focus chain from the page until it wraps back to the page. Widgets outside the
  // page are skipped rather than stopped at, because the chain runs through the whole window. If
  // no widget qualifies, focus stays where it was.
  for (QWidget* w = page->nextInFocusChain(); w != nullptr && w != page; w = w->nextInFocusChain()) {
    if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() &&
        w->isVisibleTo(page)) {
      w->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

}  // namespace

// --- PropertyPage -----------------------------------------------------------

PropertyPage::PropertyPage(int dialog_id, const QString& caption, QWidget* parent)
    : QWidget(parent), ControlHost(dialog_id), caption_(caption) {
  // For example, dialog id 102 gives the object name "page_102".
  setObjectName(QStringLiteral("page_%1").arg(dialog_id));
}

PropertyPage::~PropertyPage() {
  // Takes the page out of its sheet's list and tabs so the sheet keeps no pointer to it; sheet_ is
  // null when the sheet went first.
  if (sheet_ != nullptr) sheet_->ForgetPage(this);
}

void PropertyPage::SetCaption(const QString& caption) {
  caption_ = caption;
  // The sheet updates the tab text, refits the tab row and retitles the window.
  if (sheet_ != nullptr) sheet_->PageCaptionChanged(this);
}

void PropertyPage::SetHasHelp(bool has_help) {
  has_help_ = has_help;
  // The sheet's Help button is shown while any page has help and enabled only for the active page.
  if (sheet_ != nullptr) sheet_->UpdateHelpButton();
}

void PropertyPage::SetModified(bool modified) {
  modified_ = modified;
  // Apply is enabled while any page of the sheet is modified.
  if (sheet_ != nullptr) sheet_->UpdateApplyButton();
}

void PropertyPage::CreateWindowOnce() {
  // OnInitDialog runs once per page, on the first LeaveAndShow that reaches it. The flag is what
  // HasWindow reports, and OnCancel and ApplyAll use it to skip pages never shown.
  if (has_window_) return;
  has_window_ = true;
  OnInitDialog();
}

// The first showing follows OnInitDialog, which loaded the controls already.
bool PropertyPage::OnSetActive() {
  if (first_activation_) {
    first_activation_ = false;
  } else {
    // Later showings reload the controls from the members, which may have changed while the page
    // was hidden.
    UpdateData(false);
  }
  return true;
}

// Saves the controls into the members. Returning false keeps the page shown, because LeaveAndShow
// and ApplyAll stop on it.
bool PropertyPage::OnKillActive() { return UpdateData(true); }

// Navigate treats an answer of 0 as a step along the page order and reads other answers as a
// page's dialog id. An answer it cannot place leaves the wizard on this page, with a warning
// unless the answer was -1 or 0.
int PropertyPage::OnWizardBack() { return 0; }

int PropertyPage::OnWizardNext() { return 0; }

// Saves the last page's values too, so that whoever reads the pages after
// Finish finds them in the members; a refused value keeps the wizard open.
bool PropertyPage::OnWizardFinish() { return UpdateData(true); }

// By default this commits through OnOK and never refuses. An override returning false makes
// ApplyAll stop and show this page.
bool PropertyPage::OnApply() {
  OnOK();
  return true;
}

void PropertyPage::OnOK() {}

// OnCancel of the sheet calls this only for pages whose window was created.
void PropertyPage::OnReset() { OnCancel(); }

void PropertyPage::OnCancel() {}

// False from the active page stops the sheet's OnCancel before any page is reset.
bool PropertyPage::OnQueryCancel() { return true; }

// --- PropertySheet ----------------------------------------------------------

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int start_page)
    : Dialog(0, parent), start_page_(start_page), caption_(caption) {
  setObjectName(QStringLiteral("property_sheet"));
  setWindowTitle(caption);
  setSizeGripEnabled(true);

  // A tab's index always equals its page's index in pages_; AddPage, ShowPage and ForgetPage keep
  // the two in step.
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("tabs"));
  tabs_->setExpanding(false);
  // Every caption whole: the sheet grows to its tabs (FitTabs) rather than
  // hiding some behind scroll arrows.
  tabs_->setElideMode(Qt::ElideNone);
  tabs_->setUsesScrollButtons(false);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("pages"));
  // The line between the page and the buttons, which ApplyMode shows only in wizard mode.
  wizard_rule_ = new QFrame(this);
  wizard_rule_->setFrameShape(QFrame::HLine);
  wizard_rule_->setFrameShadow(QFrame::Sunken);

  // The buttons of both modes are built here, and ApplyMode hides those of the other mode, so
  // SetWizardMode needs no rebuilding.
  button_row_ = new QHBoxLayout;
  // The stretch sits at index 0 and pushes the buttons right; AddButton counts on it staying
  // first.
  button_row_->addStretch(1);
  back_ = MakeButton(ID_WIZBACK, QStringLiteral("< &Back"));
  next_ = MakeButton(ID_WIZNEXT, QStringLiteral("&Next >"));
  finish_ = MakeButton(ID_WIZFINISH, QStringLiteral("Finish"));
  ok_ = MakeButton(IDOK, QStringLiteral("OK"));
  cancel_ = MakeButton(IDCANCEL, QStringLiteral("Cancel"));
  apply_ = MakeButton(ID_APPLY_NOW, QStringLiteral("&Apply"));
  help_ = MakeButton(IDHELP, QStringLiteral("&Help"));
  for (QPushButton* button : {back_, next_, finish_, ok_, cancel_, apply_, help_}) {
    button_row_->addWidget(button);
  }

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(stack_, 1);
  layout->addWidget(wizard_rule_);
  layout->addLayout(button_row_);

  // Tab clicks go through OnTabChanged, which may refuse them. Changes the sheet makes itself set
  // syncing_tabs_ so that they do not come back in.
  connect(tabs_, &QTabBar::currentChanged, this, &PropertySheet::OnTabChanged);
  InstallPageKeys();
  // Sets up plain mode until SetWizardMode is called.
  ApplyMode();
}

void PropertySheet::InstallPageKeys() {
  struct PageKey {
    QKeyCombination keys;
    int step;
  };
  // Shift+Tab arrives as Backtab on most platforms, as Tab on some.
  const PageKey kPageKeys[] = {
      {Qt::CTRL | Qt::Key_Tab, +1},
      {Qt::CTRL | Qt::Key_PageDown, +1},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab, -1},
      {Qt::CTRL | Qt::SHIFT | Qt::Key_Tab, -1},
      {Qt::CTRL | Qt::Key_PageUp, -1},
  };
  // Each key combination gets its own shortcut on the sheet, stepping one page forward or back.
  for (const PageKey& key : kPageKeys) {
    auto* shortcut = new QShortcut(QKeySequence(key.keys), this);
    const int step = key.step;
    // step is captured by value, so each shortcut keeps its own direction.
    connect(shortcut, &QShortcut::activated, this, [this, step] { StepPage(step); });
  }
}

// Tabs in one row as wide as their captions; only a row wider than the
// screen falls back to scroll arrows, so that the sheet stays on screen.
void PropertySheet::FitTabs() {
  // Scroll arrows are turned off first so that minimumSizeHint measures the whole row of unelided
  // captions.
  tabs_->setUsesScrollButtons(false);
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QMargins margins = layout() != nullptr ? layout()->contentsMargins() : QMargins();
  // For example, a 1920-pixel-wide screen with 11-pixel margins leaves room 1898, and a tab row
  // needing 2000 turns the arrows back on.
  const int room = screen->availableGeometry().width() - margins.left() - margins.right();
  if (tabs_->minimumSizeHint().width() > room) tabs_->setUsesScrollButtons(true);
}

PropertySheet::~PropertySheet() {
  // The pages sit in the stack and are destroyed after this body runs; a null sheet_ keeps their
  // destructors from calling ForgetPage on this sheet.
  for (PropertyPage* page : pages_) page->sheet_ = nullptr;
}

void PropertySheet::AddPage(PropertyPage* page) {
  pages_.push_back(page);
  page->sheet_ = this;
  stack_->addWidget(page);
  // addTab may make the new tab current and emit currentChanged. The flag stops OnTabChanged from
  // acting on that, and setCurrentIndex puts the bar back on the active page's tab.
  syncing_tabs_ = true;
  tabs_->addTab(page->Caption());
  tabs_->setCurrentIndex(active_);
  syncing_tabs_ = false;
  FitTabs();
  UpdateHelpButton();
}

PropertyPage* PropertySheet::GetPage(int index) const {
  // Any index out of range, including -1, gives nullptr. GetActivePage relies on this when no page
  // is shown.
  if (index < 0 || index >= GetPageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

int PropertySheet::GetPageIndex(const PropertyPage* page) const {
  const auto it = std::find(pages_.begin(), pages_.end(), page);
  // Returns -1 for a page that is not in the sheet; SetActivePage(PropertyPage*) then fails
  // through GetPage.
  return it == pages_.end() ? -1 : static_cast<int>(it - pages_.begin());
}

PropertyPage* PropertySheet::GetActivePage() const { return GetPage(active_); }

bool PropertySheet::SetActivePage(int index) {
  if (GetPage(index) == nullptr) return false;
  // A negative active_ means no page is shown yet.
  if (active_ < 0) {
    // Not running yet: the page to start on.
    start_page_ = index;
    return true;
  }
  if (index == active_) return true;
  // Refusing pages are not passed over here: if the target refuses, the old page stays shown and
  // the call returns false.
  return LeaveAndShow(index, index > active_ ? WizardStep::kNext : WizardStep::kBack, false);
}

bool PropertySheet::SetActivePage(PropertyPage* page) { return SetActivePage(GetPageIndex(page)); }

void PropertySheet::SetTitle(const QString& caption) {
  caption_ = caption;
  UpdateTitle();
}

void PropertySheet::SetWizardMode() {
  wizard_ = true;
  ApplyMode();
}

void PropertySheet::SetWizardButtons(unsigned flags) {
  // The state is kept even outside wizard mode, where ApplyWizardState does nothing until
  // SetWizardMode applies it.
  wizard_state_ = WizardButtonState::FromFlags(flags);
  ApplyWizardState();
}

void PropertySheet::SetFinishText(const QString& text) {
  finish_->setText(text);
  // After this, only the renamed Finish button is shown and enabled; Back and Next are hidden.
  wizard_state_.back_shown = false;
  wizard_state_.next_shown = false;
  wizard_state_.next_enabled = false;
  wizard_state_.finish_shown = true;
  wizard_state_.finish_enabled = true;
  ApplyWizardState();
}

void PropertySheet::SetApplyButtonVisible(bool visible) {
  apply_visible_ = visible;
  ApplyMode();
}

QPushButton* PropertySheet::AddButton(int id, const QString& text) {
  QPushButton* button = MakeButton(id, text);
  // After the stretch and the extra buttons added before, left of the
  // sheet's own buttons.
  button_row_->insertWidget(1 + extra_buttons_, button);
  ++extra_buttons_;
  return button;
}

QPushButton* PropertySheet::Button(int command_id) const {
  switch (command_id) {
    case IDOK: return ok_;
    case IDCANCEL: return cancel_;
    case IDHELP: return help_;
    case ID_APPLY_NOW: return apply_;
    case ID_WIZBACK: return back_;
    case ID_WIZNEXT: return next_;
    case ID_WIZFINISH: return finish_;
    default: return nullptr;
  }
}

void PropertySheet::PressButton(int psbtn) {
  // psbtn indexes this list; any index outside it is ignored.
  static constexpr int kCommands[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK,
                                      ID_APPLY_NOW, IDCANCEL, IDHELP};
  if (psbtn < 0 || psbtn >= static_cast<int>(std::size(kCommands))) return;
  const int command = kCommands[psbtn];
  QPushButton* button = Button(command);
  // A hidden or disabled button ignores the press as a click would, so the keyboard and OK in
  // wizard mode obey SetWizardButtons.
  if (button == nullptr || button->isHidden() || !button->isEnabled()) return;
  OnCommand(command);
}

bool PropertySheet::StepPage(int step) {
  const int before = active_;
  if (wizard_) {
    PressButton(step > 0 ? PSBTN_NEXT : PSBTN_BACK);
    // Reports whether the wizard actually moved to another page.
    return active_ != before;
  }
  const int count = GetPageCount();
  if (count < 2 || before < 0) return false;
  // Wraps around both ends. For example, with 3 pages on page 0 and step -1: ((0-1)%3+3)%3 = 2,
  // the last page.
  const int target = ((before + step) % count + count) % count;
  // Succeeds only if the target itself is now shown.
  return SetActivePage(target) && active_ == target;
}

bool PropertySheet::OnInitDialog() {
  ApplyMode();
  // Set before any page is activated, so the first page's OnSetActive can change these buttons.
  if (wizard_) SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
  // With no active page, LeaveAndShow has no page to leave and OnTabChanged ignores tab signals
  // until a page is shown.
  active_ = -1;
  if (pages_.empty()) return true;
  // For example, start_page_ 5 with 3 pages starts on page 2, and a negative start_page_ starts on
  // page 0.
  const int start = std::clamp(start_page_, 0, GetPageCount() - 1);
  // Refusing pages are passed over in the forward direction. If none accepts, the start page is
  // shown anyway; its window was already created in LeaveAndShow.
  if (!LeaveAndShow(start, WizardStep::kNext, true)) ShowPage(start);
  UpdateApplyButton();
  return true;
}

void PropertySheet::OnOK() {
  // In wizard mode OK and Enter act as Finish, and only while Finish is shown and enabled.
  if (wizard_) {
    PressButton(PSBTN_FINISH);
    return;
  }
  // If any page refuses, ApplyAll returns false and the dialog stays open.
  if (ApplyAll()) EndDialog(IDOK);
}

void PropertySheet::OnCancel() {
  if (PropertyPage* page = GetActivePage(); page != nullptr && !page->OnQueryCancel()) return;
  for (PropertyPage* page : pages_) {
    // Pages never shown loaded no controls and are not reset.
    if (page->HasWindow()) page->OnReset();
  }
  EndDialog(IDCANCEL);
}

bool PropertySheet::OnCommand(int id) {
  // ControlHost::OnCommand is asked first. Only ids it leaves unhandled reach the sheet's buttons,
  // and any others go to Dialog.
  if (ControlHost::OnCommand(id)) return true;
  switch (id) {
    case ID_APPLY_NOW: OnApplyNow(); return true;
    case ID_WIZBACK: Navigate(WizardStep::kBack); return true;
    case ID_WIZNEXT: Navigate(WizardStep::kNext); return true;
    case ID_WIZFINISH: WizardFinish(); return true;
    default: return Dialog::OnCommand(id);
  }
}

// A page without a Help button still answers F1 with its own topic: F1
// opens help in every dialog.
void PropertySheet::OnHelp() {
  if (PropertyPage* page = GetActivePage()) page->OnHelp();
}

bool PropertySheet::OnApplyNow() { return ApplyAll(); }

WizardPageOrder PropertySheet::Order() const {
  WizardPageOrder order;
  // The order is built from the pages' dialog ids on each call, so it follows pages added or
  // forgotten.
  for (const PropertyPage* page : pages_) order.Add(page->GetDialogId());
  return order;
}

void PropertySheet::ApplyMode() {
  tabs_->setVisible(!wizard_);
  wizard_rule_->setVisible(wizard_);
  ok_->setVisible(!wizard_);
  // Apply shows only in plain mode, and only while SetApplyButtonVisible has not turned it off.
  apply_->setVisible(!wizard_ && apply_visible_);
  back_->setVisible(wizard_);
  next_->setVisible(wizard_);
  finish_->setVisible(wizard_);
  if (wizard_) {
    ApplyWizardState();
  } else {
    // In wizard mode the default button is chosen in ApplyWizardState instead.
    ok_->setDefault(true);
  }
  UpdateHelpButton();
}

void PropertySheet::ApplyWizardState() {
  // Outside wizard mode the stored state waits for SetWizardMode.
  if (!wizard_) return;
  back_->setVisible(wizard_state_.back_shown);
  back_->setEnabled(wizard_state_.back_enabled);
  next_->setVisible(wizard_state_.next_shown);
  next_->setEnabled(wizard_state_.next_enabled);
  finish_->setVisible(wizard_state_.finish_shown);
  finish_->setEnabled(wizard_state_.finish_enabled);
  // Enter presses Finish where it stands in for Next.
  next_->setDefault(!wizard_state_.finish_shown);
  finish_->setDefault(wizard_state_.finish_shown);
}

void PropertySheet::ShowPage(int index) {
  PropertyPage* page = GetPage(index);
  if (page == nullptr) return;
  // Does not call OnSetActive; callers run it first and act on its answer.
  active_ = index;
  stack_->setCurrentWidget(page);
  syncing_tabs_ = true;
  tabs_->setCurrentIndex(index);
  syncing_tabs_ = false;
  UpdateTitle();
  UpdateHelpButton();
  FocusFirstControl(page);
}

// Leaves the shown page (it may refuse) and shows `target`; a target that
// refuses activation is passed over in `direction` when asked. When no page
// takes over, the old page stays and is activated again, which also restores
// the wizard buttons a refusing page may have changed.
bool PropertySheet::LeaveAndShow(int target, WizardStep direction, bool pass_over_refusals) {
  PropertyPage* old = GetActivePage();
  // If the old page refuses to leave, nothing else happens and no target page is touched.
  if (old != nullptr && !old->OnKillActive()) return false;
  const WizardPageOrder order = Order();
  std::optional<int> candidate = target;
  while (candidate) {
    PropertyPage* page = GetPage(*candidate);
    // The window is created before OnSetActive, so a first activation finds its controls already
    // loaded.
    page->CreateWindowOnce();
    if (page->OnSetActive()) {
      ShowPage(*candidate);
      return true;
    }
    if (!pass_over_refusals) break;
    // Moves on to the next page in the given direction; the loop ends when Beyond gives no page.
    candidate = order.Beyond(*candidate, direction);
  }
  // Reactivating the old page reloads its controls, since OnKillActive already saved them.
  if (old != nullptr) old->OnSetActive();
  return false;
}

void PropertySheet::Navigate(WizardStep step) {
  PropertyPage* page = GetActivePage();
  if (page == nullptr) return;
  const int answer = step == WizardStep::kBack ? page->OnWizardBack() : page->OnWizardNext();
  // Target resolves the page's answer against the page order, from the active page in the given
  // direction.
  const std::optional<int> target = Order().Target(active_, step, answer);
  if (!target) {
    if (answer != -1 && answer != 0) {
      qWarning("kui: page %d answered with page %d, which the wizard does not have",
               page->GetDialogId(), answer);
    }
    return;
  }
  // When the target is the current page, the page is not left, so OnKillActive does not run and
  // the values are not saved.
  if (*target == active_) return;
  LeaveAndShow(*target, step, true);
}

void PropertySheet::WizardFinish() {
  PropertyPage* page = GetActivePage();
  // A refusing page keeps the wizard open; otherwise the modal result is ID_WIZFINISH.
  if (page != nullptr && !page->OnWizardFinish()) return;
  EndDialog(ID_WIZFINISH);
}

bool PropertySheet::ApplyAll() {
  // The active page saves its controls first; if it refuses, no page is applied.
  if (PropertyPage* page = GetActivePage(); page != nullptr && !page->OnKillActive()) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    PropertyPage* page = GetPage(i);
    // A page that was never shown has nothing to apply.
    if (!page->HasWindow()) continue;
    if (!page->OnApply()) {
      // The failing page is shown if it accepts activation. The page that was shown already passed
      // OnKillActive at the top, so it is not asked again.
      if (i != active_ && page->OnSetActive()) ShowPage(i);
      return false;
    }
    // The flag is cleared directly rather than through SetModified, so the Apply button is updated
    // once, after the loop.
    page->modified_ = false;
  }
  UpdateApplyButton();
  return true;
}

void PropertySheet::UpdateApplyButton() {
  const bool any = std::any_of(pages_.begin(), pages_.end(),
                               [](const PropertyPage* page) { return page->IsModified(); });
  apply_->setEnabled(any);
}

void PropertySheet::UpdateTitle() {
  const PropertyPage* page = GetActivePage();
  // A wizard titles itself with the page's caption unless that caption is empty; plain mode always
  // uses the sheet's caption.
  if (wizard_ && page != nullptr && !page->Caption().isEmpty()) {
    setWindowTitle(page->Caption());
  } else {
    setWindowTitle(caption_);
  }
}

void PropertySheet::UpdateHelpButton() {
  const bool any = std::any_of(pages_.begin(), pages_.end(),
                               [](const PropertyPage* page) { return page->HasHelp(); });
  // Help is shown if any page has help and enabled only when the active page has it.
  help_->setVisible(any);
  const PropertyPage* page = GetActivePage();
  help_->setEnabled(page != nullptr && page->HasHelp());
}

void PropertySheet::OnTabChanged(int index) {
  // Ignores changes the sheet makes itself, a click on the current tab, and clicks before any page
  // is shown.
  if (syncing_tabs_ || index == active_ || active_ < 0) return;
  if (!LeaveAndShow(index, index > active_ ? WizardStep::kNext : WizardStep::kBack, false)) {
    // When the switch is refused, the bar goes back to the page still shown.
    syncing_tabs_ = true;
    tabs_->setCurrentIndex(active_);
    syncing_tabs_ = false;
  }
}

void PropertySheet::ForgetPage(PropertyPage* page) {
  const int index = GetPageIndex(page);
  if (index < 0) return;
  pages_.erase(pages_.begin() + index);
  syncing_tabs_ = true;
  tabs_->removeTab(index);
  syncing_tabs_ = false;
  // If the forgotten page was active, no page is active until another is shown.
  if (active_ == index) {
    active_ = -1;
  } else if (active_ > index) {
    // For example, with active page 3, forgetting page 1 makes it 2, so active_ still names the
    // same page.
    --active_;
  }
}

void PropertySheet::PageCaptionChanged(PropertyPage* page) {
  const int index = GetPageIndex(page);
  // A page not in the sheet gets no tab update, but the tabs are refitted and the title refreshed
  // anyway.
  if (index >= 0) tabs_->setTabText(index, page->Caption());
  FitTabs();
  UpdateTitle();
}

}  // namespace kui
